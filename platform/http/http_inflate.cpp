/*
 * Runs one zlib inflate state through start, feed and end. A feed hands its output to the sink
 * part by part, and the done and failed flags last beyond it so the caller can judge whether the
 * body was whole.
 */
#include "platform/http/http_inflate.h"

#include "platform/ov_stdlib.h"

extern "C" {

int HttpInflaterStart(HttpInflater* f) {
  // An active inflater is refused, since the wipe below would lose zlib state that only inflateEnd
  // can release.
  if (!f || f->active) return 0;
  ov_memset(f, 0, sizeof *f);
  if (inflateInit2(&f->stream, 47) != Z_OK) return 0;
  f->active = 1;
  return 1;
}

void HttpInflaterEnd(HttpInflater* f) {
  if (!f || !f->active) return;
  inflateEnd(&f->stream);
  f->active = 0;
}

int HttpInflaterFeed(HttpInflater* f, const unsigned char* in, int32_t n, unsigned char* buffer, HttpInflateSink sink,
                     void* ctx) {
  if (!f || !f->active) return 1;
  f->stream.next_in = const_cast<unsigned char*>(in);
  f->stream.avail_in = in && n > 0 ? static_cast<uInt>(n) : 0;
  while (!f->failed) {
    ov_memset(buffer, 0, HTTP_INFLATE_PART + 1);
    f->stream.next_out = buffer;
    f->stream.avail_out = HTTP_INFLATE_PART;
    // After the end of the stream a full last part is closed by an empty one.
    int r = f->done ? Z_STREAM_END : inflate(&f->stream, Z_NO_FLUSH);
    if (r == Z_STREAM_END) f->done = 1;
    if (r == Z_DATA_ERROR || r == Z_STREAM_ERROR || r == Z_MEM_ERROR || r == Z_NEED_DICT) f->failed = 1;
    auto produced = static_cast<int32_t>(HTTP_INFLATE_PART - f->stream.avail_out);
    // A full buffer may mean more output is pending: 5000 inflated bytes arrive as 4096 and then
    // 904.
    bool full = f->stream.avail_out == 0;
    buffer[produced] = 0;
    if (!sink(ctx, buffer, produced)) return 0;
    if (!full) break;
  }
  return 1;
}

}  // extern "C"
