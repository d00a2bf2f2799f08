// Inflate of compressed HTTP bodies (zlib or gzip, told apart by the header)
// in parts of at most 4096 bytes, each followed by a zero byte.
#pragma once
#include <stdint.h>
#include <zlib.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HTTP_INFLATE_PART = 4096 };

typedef struct HttpInflater {
  z_stream stream;
  uint8_t active;  // initialised, not yet ended
  uint8_t done;    // the stream reached its end
  uint8_t failed;  // the data did not inflate
} HttpInflater;

// Receives one part (n bytes, a zero behind them); 0 stops the feed.
typedef int (*HttpInflateSink)(void* ctx, unsigned char* part, int32_t n);

// 1 when the inflater is ready (window bits 47), 0 otherwise.
int HttpInflaterStart(HttpInflater* f);
void HttpInflaterEnd(HttpInflater* f);
// Inflates `n` input bytes into `buffer` (HTTP_INFLATE_PART + 1 bytes), one
// part after another, until a part leaves room in the buffer, the data fails
// or the sink stops; 0 when the sink stopped.
int HttpInflaterFeed(HttpInflater* f, const unsigned char* in, int32_t n, unsigned char* buffer, HttpInflateSink sink,
                     void* ctx);

#ifdef __cplusplus
}
#endif
