// Inflate of record bodies.
#include "maplayers/mesh_gzip.h"

#include <zlib.h>

#include "platform/util/field_codec.h"

namespace {
// A gzip member is at least its 10-byte header and 8-byte trailer.
constexpr uint32_t kMinGzipMember = 18;
}  // namespace

extern "C" {

uint32_t ungzipgetsize(const void* body, uint32_t length) {
  if (!body || length < kMinGzipMember) return 0;
  uint32_t size = readuint32(static_cast<const uint8_t*>(body) + length - 4);
  return size > UNGZIP_MAX_SIZE ? 0 : size;
}

uint32_t ungzipread(const void* body, uint32_t length, void* out, uint32_t size) {
  if (!body || !out || length == 0 || size == 0) return 0;
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK) return 0;
  zs.next_in = static_cast<Bytef*>(const_cast<void*>(body));
  zs.avail_in = length;
  zs.next_out = static_cast<Bytef*>(out);
  zs.avail_out = size;
  // One call inflates all it can; Z_BUF_ERROR only means no progress was
  // possible (input used up or output full).
  while (zs.avail_in > 0 && zs.avail_out > 0) {
    int r = inflate(&zs, Z_NO_FLUSH);
    if (r != Z_OK) break;
  }
  uint32_t produced = size - zs.avail_out;
  inflateEnd(&zs);
  return produced;
}

}  // extern "C"
