// The offline base-map block reader and its cut over a real block file: a
// header picks the scale, the unit and the mesh inside it; the rest is the
// block file of that unit, read through BaseMapReadMesh (index, unit record,
// version record, the block-layout parse and the cut of the mesh).
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "fuzz/mesh_walk.h"
#include "fuzz/sample_config.h"
#include "maplayers/mapdata/offline_basemap.h"
#include "platform/ov_stdlib.h"

// Input: u8 scale id, u32 unit column, u32 unit row, u8 mesh column and row
// inside the unit, then the block file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::sampleConfig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MapConfig* config = fuzzhost::sampleConfig();
  fuzzhost::Input in{data, size};
  const uint8_t scaleId = static_cast<uint8_t>(in.take() % config->scaleCount);
  const uint32_t ux = in.take32(), uy = in.take32();
  const uint8_t dx = in.take(), dy = in.take();
  const MapScale* scale = MapConfigScale(config, scaleId);
  if (!scale || scale->level == 0 || scale->level > config->levelCount) return 0;
  const uint8_t* p = config->baseMapLevelParams + 6 * (scale->level - 1);
  for (int i = 0; i < 6; ++i)
    if (p[i] == 0) return 0;
  BaseMapLocal* local = BaseMapCreate(config, 20);
  if (!local) return 0;
  char* path = CombineBaseMapFileName(local, scale->level, uy, ux);
  if (path) {
    fuzzhost::putFile(path, in.data, in.size);
    const uint32_t column = ux * p[4] + dx % p[4], row = uy * p[5] + dy % p[5];
    BaseMapIsExistMesh(local, scaleId, row, column, 20);
    VMapMesh* mesh = BaseMapReadMesh(local, scaleId, row, column);
    volatile uint64_t sum = fuzzhost::touchMesh(mesh);
    (void)sum;
    // Lines are clipped to the mesh: every point lies inside its square.
    const MapLevel* level = MapConfigLevel(config, scale->level);
    const MapScale* finest = level && level->lastScaleCode ? MapConfigScale(config, level->lastScaleCode - 1) : nullptr;
    const int32_t side = finest ? static_cast<int32_t>(finest->pixelZoom * 256 / 100) : 0;
    auto inside = [&](const VMapPoint* pts, uint32_t n) {
      for (uint32_t k = 0; k < n; ++k)
        if (pts[k].x < 0 || pts[k].y < 0 || pts[k].x >= side || pts[k].y >= side) return false;
      return true;
    };
    for (uint8_t l = 0; mesh && side > 0 && l < mesh->layerCount; ++l) {
      const VMapMeshLayer& layer = mesh->layers[l];
      for (uint16_t i = 0; i < layer.roadCount; ++i)
        if (!inside(layer.roads[i].points, layer.roads[i].pointCount)) abort();
      for (uint16_t i = 0; i < layer.lineCount; ++i)
        if (!inside(layer.lines[i].points, layer.lines[i].pointCount)) abort();
    }
    VMapMeshDestroy(mesh);
    fuzzhost::removeTree(path);
    ov_free(path);
  }
  BaseMapDestroy(local);
  return 0;
}
