// The vector mesh parser: the input as one whole mesh record (its length
// field made to match), in the wire and the block layout (first byte picks),
// then the element queries the drawing side makes.
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/mesh_walk.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "maplayers/mapdata/vmesh_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const int flag = (in.take() & 1) ? VMAPMESH_BLOCK : VMAPMESH_WIRE;
  if (in.size < MESHRECORD_HEAD_SIZE) return 0;
  std::vector<uint8_t> record(in.data, in.data + in.size);
  const uint32_t body = static_cast<uint32_t>(record.size() - MESHRECORD_HEAD_SIZE);
  for (int i = 0; i < 4; ++i) record[10 + i] = static_cast<uint8_t>(body >> (8 * i));
  VMapMesh* mesh = VMapMeshCreate(record.data(), flag);
  if (!mesh) return 0;
  for (uint16_t i = 0, n = VMapMeshGetLayerCount(mesh); i < n + 1; ++i) VMapMeshGetLayer(mesh, i);
  volatile uint64_t sum = fuzzhost::touchMesh(mesh);
  (void)sum;
  VMapMeshDestroy(mesh);
  return 0;
}
