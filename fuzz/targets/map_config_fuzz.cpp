// MapConfigCreate over item 20 bytes, then the lookups every view makes.
#include "fuzz/fuzz_host.h"
#include "mapcore/map_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MapConfig* c = MapConfigCreate(data, static_cast<uint32_t>(size));
  if (!c) return 0;
  const _Mercator centre{0, 0};
  // The cap of 32 bounds the work per input and keeps the 8-bit counter from wrapping, whatever
  // count comes back.
  for (uint8_t s = 0; s < MapConfigScaleCount(c) && s < 32; ++s) {
    MapConfigScale(c, s);
    // Each id goes back through its inverse at the same scale, so the inverse runs on ids this
    // configuration produced.
    const MeshId v = MapConfigMercatorToVMeshID(c, s, &centre);
    MapConfigVMeshIDToMercator(c, s, v);
    const MeshId px = MapConfigMercatorToPixelMeshID(c, s, &centre);
    MapConfigPixelMeshIDToMercator(c, s, px);
    MapConfigPixelMeshSide(c, s);
  }
  MapConfigDestroy(c);
  return 0;
}
