// The offline building blocks: the input's header picks the scale (14 or 15)
// and the vector mesh, the rest is the block file at that mesh's path, read
// by BuildingLocalReadMesh (the file's index, the record, its inflated index
// of 16 places and the place's record). A record it hands out is parsed and
// kept in the building memory as the view keeps it.
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "fuzz/sample_config.h"
#include "maplayers/buildings/building_mesh.h"
#include "maplayers/buildings/building_provider.h"
#include "maplayers/buildings/building_view.h"
#include "platform/ov_stdlib.h"

namespace {

// The view as the block reader uses it: the configuration's building levels.
BuildingView* sView() {
  static BuildingView* v = [] {
    auto* view = static_cast<BuildingView*>(ov_calloc(1, sizeof(BuildingView)));
    view->config = const_cast<MapConfig*>(fuzzhost::sampleConfig());
    view->protocolVersion = 1;
    view->levelCount = MapConfigLevelCount(view->config);
    view->levelTable = static_cast<uint8_t*>(ov_calloc(view->levelCount ? view->levelCount : 1, 6));
    for (uint8_t i = 0; i < view->levelCount; ++i)
      if (const uint8_t* p = MapConfigGetBuildingLevelParam(view->config, i)) ov_memcpy(view->levelTable + 6 * i, p, 6);
    return view;
  }();
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sView();
  return 0;
}

// Input: u8 scale (bit 0: 14 or 15), u32 mesh row, u32 mesh column, then the block file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BuildingView* v = sView();
  fuzzhost::Input in{data, size};
  const uint8_t scale = 14 + (in.take() & 1);
  const uint32_t low = in.take32(), high = in.take32();
  const uint8_t wire = BuildingNPWireScale(v->config, scale);
  if (wire == 0 || wire > v->levelCount) return 0;
  const uint8_t* p = v->levelTable + 6 * (wire - 1);
  for (int i = 0; i < 6; ++i)
    if (p[i] == 0) return 0;
  char* path = BuildingLocalPath(v, wire, high / p[4], low / p[5]);
  if (!path) return 0;
  fuzzhost::putFile(path, in.data, in.size);
  uint32_t length = 0;
  uint8_t* record = BuildingLocalReadMesh(v, scale, low, high, &length);
  if (record) {
    if (record[length] != 0) std::abort();  // the zero after the record
    BuildingMesh* mesh = BuildingMeshCreate(record, length, 0);
    ov_free(record);
    if (mesh) {
      BuildingMeshDataMemory* table = BuildingMeshDataMemoryCreate(v->config);
      const _Point centre{128, 128};
      const uint64_t id = MapConfigCombineXYToMeshID(high, low);
      if (table && BuildingMeshDataMemorySaveBuildingMesh(table, nullptr, id, wire, mesh, &centre, 0, 0) &&
          BuildingMeshDataMemoryIsExistMesh(table, wire, id) < 0)
        std::abort();  // a kept mesh is found under its key
      if (!table) BuildingMeshDestroy(mesh);
      BuildingMeshDataMemoryCleanAll(table);
      BuildingMeshDataMemoryDestroy(table);
    }
  }
  fuzzhost::removeTree(path);
  ov_free(path);
  return 0;
}
