// RCMeshCreate over one traffic mesh record (head and gzip body), at zoom
// 100 or 150 (first byte odd); every line's points and name are read to
// their announced lengths.
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "maplayers/traffic/rc_mesh.h"

namespace {

uint64_t sTouch(const RCMesh* m) {
  uint64_t sum = 0;
  for (uint16_t i = 0; i < m->lineCount; ++i) {
    const RCLine& l = m->lines[i];
    if (l.pointCount && !l.points) std::abort();
    for (uint32_t k = 0; k < l.pointCount; ++k) sum += static_cast<uint16_t>(l.points[k].x) + l.points[k].y;
    for (const ov_wchar* c = l.name; c && *c; ++c) sum += *c;
  }
  for (uint16_t i = 0; i < m->itemCount; ++i)
    for (const ov_wchar* c = m->items[i].name; c && *c; ++c) sum += *c;
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t zoom = (data[0] & 1) ? 150 : 100;
  RCMesh* mesh = RCMeshCreate(data + 1, static_cast<uint32_t>(size - 1), zoom);
  if (mesh) {
    volatile uint64_t sink = sTouch(mesh);
    (void)sink;
  }
  RCMeshDestroy(mesh);
  return 0;
}
