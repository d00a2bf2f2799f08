// Whole-file read and write, recursive folder deletion, gzip payloads.
#include "platform/file/base_file.h"

#include <zlib.h>

#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr int32_t kPathBuf = 256;
constexpr uint32_t kMaxInflated = 64u << 20;  // 64 MiB
}  // namespace

extern "C" {

uint8_t* Base_ReadFileInfo(const char* path, int32_t* sizeOut) {
  if (!path || !ov_fexist(path)) return nullptr;
  int32_t dummy = 0;
  int32_t* out = sizeOut ? sizeOut : &dummy;
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) {
    *out = 0;
    return nullptr;
  }
  const int32_t size = ov_fgetsize(path);
  uint8_t* buf = size > 0 ? static_cast<uint8_t*>(ov_malloc(size)) : nullptr;
  if (!buf || ov_fread(f, buf, size) != size) {
    ov_free(buf);
    ov_fclose(f);
    *out = 0;
    return nullptr;
  }
  ov_fclose(f);
  *out = size;
  return buf;
}

int Base_WriteFileInfo(const char* path, const void* data, int32_t length, int mode) {
  if (!path || length < 0 || (length > 0 && !data)) return 0;
  ov_file* f = nullptr;
  if (mode == 0) {
    if (ov_fexist(path)) ov_fremove(path);
    f = ov_fopen(path, OV_FCREATE);
  } else if (mode == 1) {
    f = ov_fopen(path, ov_fexist(path) ? OV_FAPPEND : OV_FCREATE);
  } else {
    return 0;
  }
  if (!f) return 0;
  const int32_t written = length > 0 ? ov_fwrite(f, data, length) : 0;
  ov_fclose(f);
  return written == length ? 1 : 0;
}

int Base_DelteFolderContents(const char* path) {
  if (!path || !ov_fexist(path)) return 0;
  char entry[kPathBuf];
  ov_fenum* e = ov_fenumstart(path, 1);
  if (e) {
    for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
      const int n = ov_snprintf(entry, kPathBuf, "%s//%s", path, name);
      if (n > 0 && n < kPathBuf) Base_DelteFolder(entry);
    }
    ov_fenumend(e);
  }
  e = ov_fenumstart(path, 0);
  if (e) {
    for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
      const int n = ov_snprintf(entry, kPathBuf, "%s//%s", path, name);
      // A path that does not fit names no file of this folder: keep the folder.
      if (n <= 0 || n >= kPathBuf || !ov_fremove(entry)) {
        ov_fenumend(e);
        return 0;
      }
    }
    ov_fenumend(e);
  }
  return 1;
}

void Base_DelteFolder(const char* path) {
  if (Base_DelteFolderContents(path)) ov_frmdir(path);
}

uint8_t* Base_Decompression(const uint8_t* data, int32_t length, int32_t* sizeOut) {
  int32_t dummy = 0;
  int32_t* out = sizeOut ? sizeOut : &dummy;
  *out = 0;
  if (!data || length < 4) return nullptr;
  const uint8_t* t = data + length - 4;
  const uint32_t size = static_cast<uint32_t>(t[0]) | static_cast<uint32_t>(t[1]) << 8 |
                        static_cast<uint32_t>(t[2]) << 16 | static_cast<uint32_t>(t[3]) << 24;
  // The size field comes from the sender: never allocate more than a payload can need.
  if (size == 0 || size > kMaxInflated) return nullptr;
  auto* buf = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!buf) return nullptr;
  z_stream z;
  ov_memset(&z, 0, sizeof z);
  if (inflateInit2(&z, 31) != Z_OK) {
    ov_free(buf);
    return nullptr;
  }
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = buf;
  z.avail_out = size;
  int r = Z_OK;
  // inflate answers Z_OK only after progress; a cut stream or a full buffer
  // before the stream's end stops it with Z_BUF_ERROR.
  while (r == Z_OK) r = inflate(&z, Z_NO_FLUSH);
  inflateEnd(&z);
  // Data only for a whole stream of exactly the announced size: a damaged,
  // cut or mis-sized stream yields nothing rather than a half-filled buffer.
  if (r != Z_STREAM_END || z.avail_out != 0) {
    ov_free(buf);
    return nullptr;
  }
  *out = static_cast<int32_t>(size);
  return buf;
}

void NaviEngineFileStrLog(void) {}
void NaviEngineFileLog(void) {}

}  // extern "C"
