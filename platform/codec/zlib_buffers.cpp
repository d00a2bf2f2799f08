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

int sDecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen, int windowBits,
                bool retryAsZlib) {
  if (!src || !dst || !dstlen) return -1;
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return -1;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = srclen;
  zs.next_out = dst;
  zs.avail_out = *dstlen;
  bool retried = !retryAsZlib;
  int result = 0;
  while (zs.avail_in > 0 && zs.avail_out > 0) {
    int r = inflate(&zs, Z_SYNC_FLUSH);
    if (r == Z_STREAM_END) break;
    if (r == Z_OK) continue;
    if (r == Z_DATA_ERROR && !retried) {
      // Some servers send raw deflate as "deflate": offer a zlib header once
      // and go on with the rest of the input.
      retried = true;
      static const Bytef kZlibHeader[2] = {0x78, 0x01};
      Bytef* resumeAt = zs.next_in;
      uInt resumeLeft = zs.avail_in;
      zs.next_in = const_cast<Bytef*>(kZlibHeader);
      zs.avail_in = sizeof kZlibHeader;
      int h = inflate(&zs, Z_SYNC_FLUSH);
      zs.next_in = resumeAt;
      zs.avail_in = resumeLeft;
      if (h == Z_OK) continue;
    }
    result = -1;
    break;
  }
  uint32_t produced = static_cast<uint32_t>(zs.total_out);
  inflateEnd(&zs);
  if (result == 0) *dstlen = produced;
  return result;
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
