// Buffer-to-buffer wrappers around zlib. dstlen holds the size of the output
// area on entry and the number of bytes produced on a successful return.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// zlib format, default level. 0 done; -1 for empty or null input or a zlib error
// (also when the stream cannot be finished in the output area); a positive
// count of input bytes left over when the area filled up first. dstlen is only
// written on success.
int zcompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen);
// Raw deflate (no header or trailer); results as zcompress.
int gzcompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen);

// Decompressors: stop at the end of the stream, when dstlen bytes were produced
// or when the input is used up; 0 done (dstlen = bytes produced), -1 on error.
int zdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen);
// zlib or gzip, detected from the header.
int httpgzdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen);
// Raw deflate.
int gzdecompress(const unsigned char* src, uint32_t srclen, unsigned char* dst, uint32_t* dstlen);

#ifdef __cplusplus
}
#endif
