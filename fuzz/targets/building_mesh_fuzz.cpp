// The building mesh parser: the input as one whole record (its length field
// made to match); every range a parsed mesh hands out is walked as the
// clipper walks it, and the mesh is kept in the building memory as the view
// keeps it (then found under its key).
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/sample_config.h"
#include "maplayers/buildings/building_mesh.h"
#include "maplayers/mapdata/vmesh_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::sampleConfig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < MESHRECORD_HEAD_SIZE) return 0;
  std::vector<uint8_t> record(data, data + size);
  const uint32_t body = static_cast<uint32_t>(record.size() - MESHRECORD_HEAD_SIZE);
  for (int i = 0; i < 4; ++i) record[10 + i] = static_cast<uint8_t>(body >> (8 * i));
  BuildingMesh* mesh = BuildingMeshCreate(record.data(), static_cast<uint32_t>(record.size()), 0);
  if (!mesh) return 0;
  volatile uint32_t sum = 0;
  if (const BuildingData* d = mesh->data) {
    for (uint8_t l = 0; l < d->levelCount; ++l)
      for (uint8_t k = 0; k < d->levels[l].rangeCount; ++k) {
        const BuildingRange& r = d->levels[l].ranges[k];
        if (static_cast<uint32_t>(r.start) + r.count > d->indexCount) abort();
        for (uint32_t i = r.start; i < static_cast<uint32_t>(r.start) + r.count; ++i) {
          if (3u * d->indices[i] + 2 >= d->valueCount) abort();
          sum += d->vertices[3 * d->indices[i] + 2];
        }
      }
  }
  (void)sum;
  static BuildingMeshDataMemory* table = BuildingMeshDataMemoryCreate(fuzzhost::sampleConfig());
  const uint64_t id = MapConfigCombineXYToMeshID(mesh->meshIdHigh, mesh->meshIdLow);
  const uint8_t wire = mesh->wireScale;  // the table owns the mesh once it takes it
  const _Point centre{128, 128};
  if (!table || !BuildingMeshDataMemorySaveBuildingMesh(table, nullptr, id, mesh->wireScale, mesh, &centre, 0, 0)) {
    if (!table) BuildingMeshDestroy(mesh);  // a refused mesh is destroyed by the table
    return 0;
  }
  if (BuildingMeshDataMemoryIsExistMesh(table, wire, id) < 0) abort();
  BuildingMeshDataMemoryCleanAll(table);
  return 0;
}
