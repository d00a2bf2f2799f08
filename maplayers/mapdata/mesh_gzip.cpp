// Inflate of record bodies.
#include "maplayers/mapdata/mesh_gzip.h"

#include <string.h>
#include <zlib.h>

#include <initializer_list>

#include "platform/util/field_codec.h"

namespace {
// A gzip member is at least its 10-byte header and 8-byte trailer.
constexpr uint32_t kMinGzipMember = 18;

// Member header flags (RFC 1952); the top three bits are reserved.
constexpr uint8_t kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10, kReserved = 0xE0;

// Length of the member header at the start of body, or 0 when it is bad or
// cut off. The checks are the ones inflate makes on a gzip head (magic,
// method 8, no reserved flag, the header CRC when one is present); the
// deflate data after it then goes to a raw inflate, which spares computing a
// trailer CRC that is never compared.
uint32_t sHeaderLength(const uint8_t* b, uint32_t length) {
  if (length < 10 || b[0] != 0x1f || b[1] != 0x8b || b[2] != Z_DEFLATED || (b[3] & kReserved)) return 0;
  const uint8_t flags = b[3];
  uint32_t at = 10;
  if (flags & kExtra) {
    if (length - at < 2) return 0;
    uint32_t n = readuint16(b + at);
    at += 2;
    if (length - at < n) return 0;
    at += n;
  }
  for (uint8_t zeroEnded : {kName, kComment}) {
    if (!(flags & zeroEnded)) continue;
    const auto* zero = static_cast<const uint8_t*>(memchr(b + at, 0, length - at));
    if (!zero) return 0;
    at = static_cast<uint32_t>(zero - b) + 1;
  }
  if (flags & kHeaderCrc) {
    if (length - at < 2) return 0;
    if ((crc32(0, b, at) & 0xFFFF) != readuint16(b + at)) return 0;
    at += 2;
  }
  return at;
}

// One raw inflate state per thread, reset per body instead of set up and
// torn down each time.
struct Inflater {
  z_stream zs{};
  bool ready = false;

  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
  z_stream* reset() {
    if (ready && inflateReset(&zs) == Z_OK) return &zs;
    if (ready) inflateEnd(&zs);
    zs = z_stream{};
    ready = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
    return ready ? &zs : nullptr;
  }
};

thread_local Inflater tInflater;
}  // namespace

extern "C" {

uint32_t ungzipgetsize(const void* body, uint32_t length) {
  if (!body || length < kMinGzipMember) return 0;
  uint32_t size = readuint32(static_cast<const uint8_t*>(body) + length - 4);
  return size > UNGZIP_MAX_SIZE ? 0 : size;
}

uint32_t ungzipread(const void* body, uint32_t length, void* out, uint32_t size) {
  if (!body || !out || length == 0 || size == 0) return 0;
  const auto* b = static_cast<const uint8_t*>(body);
  uint32_t head = sHeaderLength(b, length);
  if (head == 0) return 0;
  z_stream* zs = tInflater.reset();
  if (!zs) return 0;
  zs->next_in = const_cast<Bytef*>(b + head);
  zs->avail_in = length - head;
  zs->next_out = static_cast<Bytef*>(out);
  zs->avail_out = size;
  // Z_FINISH: the whole output is here, so inflate needs no window of its
  // own. Anything but Z_OK means no more progress (end of stream, input used
  // up, output full or bad data).
  while (zs->avail_in > 0 && zs->avail_out > 0) {
    if (inflate(zs, Z_FINISH) != Z_OK) break;
  }
  return size - zs->avail_out;
}

int ungzipcheck(const void* body, uint32_t length) {
  if (!body || length < kMinGzipMember) return 0;
  const auto* b = static_cast<const uint8_t*>(body);
  const uint32_t head = sHeaderLength(b, length);
  if (head == 0 || length - head < 8) return 0;
  const uint32_t size = ungzipgetsize(body, length);
  if (size == 0 && readuint32(b + length - 4) != 0) return 0;
  z_stream* zs = tInflater.reset();
  if (!zs) return 0;
  const uint32_t deflated = length - head - 8;
  zs->next_in = const_cast<Bytef*>(b + head);
  zs->avail_in = deflated;
  uLong crc = crc32(0, Z_NULL, 0);
  uint64_t total = 0;
  Bytef piece[4096];
  int r = Z_OK;
  while (r == Z_OK) {
    zs->next_out = piece;
    zs->avail_out = sizeof piece;
    r = inflate(zs, Z_NO_FLUSH);
    const uint32_t n = static_cast<uint32_t>(sizeof piece - zs->avail_out);
    crc = crc32(crc, piece, n);
    total += n;
    // Past the announced size the body cannot match its trailer.
    if (total > size) return 0;
    if (r == Z_BUF_ERROR && zs->avail_in == 0) break;  // the stream is cut
  }
  return r == Z_STREAM_END && zs->avail_in == 0 && total == size && crc == readuint32(b + length - 8) ? 1 : 0;
}

}  // extern "C"
