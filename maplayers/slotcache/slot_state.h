// Slot state shared by the table code and the claims.
#pragma once
#include "maplayers/slotcache/image_memory.h"

namespace slotcache {
inline bool isFree(uint8_t scaleId, uint64_t meshId) {
  return scaleId == IMAGE_MEMORY_FREE_SCALE && meshId == IMAGE_MEMORY_EMPTY_MESH;
}
inline bool isFree(const ImageMesh& s) { return isFree(s.scaleId, s.meshId); }
}  // namespace slotcache
