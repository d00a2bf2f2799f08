// zlib buffer wrappers for upload bodies, HTTP bodies and map data.
#include "platform/codec/zlib_buffers.h"

#include <zlib.h>

namespace {

int sCompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen, int windowBits) {
  if (!src || srclen == 0 || !dst || !dstlen) return -1;
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = srclen;
  zs.next_out = dst;
  zs.avail_out = *dstlen;
  while (zs.avail_in > 0) {
    if (zs.avail_out == 0) {
      uint32_t left = zs.avail_in;
      deflateEnd(&zs);
      return left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
    }
    if (deflate(&zs, Z_NO_FLUSH) != Z_OK) {
      deflateEnd(&zs);
      return -1;
    }
  }
  // A stream that cannot be finished in the area is not a result: the caller
  // would send truncated data.
  int r;
  do {
    r = deflate(&zs, Z_FINISH);
  } while (r == Z_OK && zs.avail_out > 0);
  uint32_t produced = static_cast<uint32_t>(zs.total_out);
  deflateEnd(&zs);
  if (r != Z_STREAM_END) return -1;
  *dstlen = produced;
  return 0;
}

// One inflate over src into dst; prefix, when given, is fed first. Z_OK when
// the stream ended, dst filled up or the input was used up.
int sInflatePass(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t cap, int windowBits,
                 const Bytef* prefix, uInt prefixLength, uint32_t* produced) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return Z_MEM_ERROR;
  zs.next_out = dst;
  zs.avail_out = cap;
  int r = Z_OK;
  if (prefix) {
    zs.next_in = const_cast<Bytef*>(prefix);
    zs.avail_in = prefixLength;
    r = inflate(&zs, Z_SYNC_FLUSH);
  }
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = srclen;
  while (r == Z_OK && zs.avail_in > 0 && zs.avail_out > 0) r = inflate(&zs, Z_SYNC_FLUSH);
  *produced = static_cast<uint32_t>(zs.total_out);
  inflateEnd(&zs);
  return r == Z_STREAM_END ? Z_OK : r;
}

int sDecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen, int windowBits,
                bool retryAsZlib) {
  if (!src || !dst || !dstlen) return -1;
  uint32_t produced = 0;
  int r = sInflatePass(src, srclen, dst, *dstlen, windowBits, nullptr, 0, &produced);
  if (r == Z_DATA_ERROR && retryAsZlib && produced == 0) {
    // Some servers send raw deflate as "deflate". zlib takes no more input
    // after a data error, so a fresh stream is offered a zlib header, then
    // the whole body. An error after output had begun is damage, not that.
    static const Bytef kZlibHeader[2] = {0x78, 0x01};
    r = sInflatePass(src, srclen, dst, *dstlen, MAX_WBITS, kZlibHeader, sizeof kZlibHeader, &produced);
  }
  if (r != Z_OK) return -1;
  *dstlen = produced;
  return 0;
}

}  // namespace

extern "C" {

int zcompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen) {
  return sCompress(src, srclen, dst, dstlen, MAX_WBITS);
}

int gzcompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen) {
  return sCompress(src, srclen, dst, dstlen, -MAX_WBITS);
}

int zdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen) {
  return sDecompress(src, srclen, dst, dstlen, MAX_WBITS, false);
}

int httpgzdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen) {
  return sDecompress(src, srclen, dst, dstlen, MAX_WBITS + 32, true);
}

int gzdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen) {
  return sDecompress(src, srclen, dst, dstlen, -MAX_WBITS, true);
}

}  // extern "C"
