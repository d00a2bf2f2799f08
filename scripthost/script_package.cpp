#include "scripthost/script_package.h"

#include <unzip.h>

#include "platform/archive/archive_path.h"
#include "platform/archive/qlz_archive.h"
#include "platform/archive/quicklz/quicklz.h"
#include "platform/archive/unzip_extract.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/universal_tool.h"

namespace {

// The zip check takes names exactly as far as the extractor does.
constexpr int32_t kNameBuf = archive::kZipNameBuf;
// The lz archive reader keeps stored paths of up to 255 bytes.
constexpr int32_t kLzNameBuf = 256;
constexpr uint32_t kPiece = 2048;

bool sSafeName(const char* name, int32_t length, const char* prefix) {
  if (length <= 0 || archive::pathLength(name) != length) return false;
  if (archive::isSeparator(name[0]) || archive::hasParentSegment(name) || archive::hasRoot(name)) return false;
  if (prefix && ov_strncmp(name, prefix, ov_strlen(prefix)) != 0) return false;
  return true;
}

bool sZipNamesSafe(const char* zipPath, const char* prefix) {
  zlib_filefunc_def table;
  archive::fill_fopen_filefunc(&table);
  unzFile zip = unzOpen2(zipPath, &table);
  if (!zip) return false;
  bool ok = true;
  int r = unzGoToFirstFile(zip);
  for (; ok && r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info info;
    char name[kNameBuf];
    ok = unzGetCurrentFileInfo(zip, &info, name, kNameBuf - 1, nullptr, 0, nullptr, 0) == UNZ_OK;
    name[kNameBuf - 1] = '\0';
    ok = ok && info.size_filename < static_cast<uLong>(kNameBuf) &&
         sSafeName(name, static_cast<int32_t>(info.size_filename), prefix);
    if (!ok) ov_dbgprintf("package %s: unsafe or damaged entry", zipPath);
  }
  unzClose(zip);
  return ok && r == UNZ_END_OF_LIST_OF_FILE;
}

uint32_t sGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Decodes every block of one record; true when they give exactly size bytes.
bool sBlocksWhole(const uint8_t* p, uint32_t blockBytes, uint32_t size, qlz::DecompressState* state, uint8_t* out) {
  uint64_t produced = 0;
  while (blockBytes > 0) {
    if (blockBytes < 1) return false;
    const uint32_t header = qlz::size_header(p);
    if (blockBytes < header) return false;
    const uint32_t block = qlz::size_compressed(p);
    if (block < header || block > blockBytes) return false;
    const int32_t n = qlz::decompress(p, block, out, kPiece, state);
    if (n < 0) return false;
    produced += static_cast<uint32_t>(n);
    p += block;
    blockBytes -= block;
  }
  return produced == size;
}

bool sLzWhole(const char* lzPath, const char* prefix) {
  int32_t length = 0;
  uint8_t* data = Base_ReadFileInfo(lzPath, &length);
  if (!data) return false;
  auto* state = static_cast<qlz::DecompressState*>(ov_malloc(sizeof(qlz::DecompressState)));
  auto* out = static_cast<uint8_t*>(ov_malloc(kPiece));
  bool ok = state && out;
  uint64_t at = 0;
  while (ok && at < static_cast<uint64_t>(length)) {
    ok = static_cast<uint64_t>(length) - at >= 12;
    if (!ok) break;
    const uint8_t* head = data + at;
    const uint32_t size = sGet32(head);
    const uint32_t blockBytes = sGet32(head + 4);
    const uint32_t pathLength = sGet32(head + 8);
    const uint64_t end = at + 12 + static_cast<uint64_t>(pathLength) + blockBytes;
    ok = pathLength < static_cast<uint32_t>(kLzNameBuf) && end <= static_cast<uint64_t>(length);
    if (!ok) break;
    char name[kLzNameBuf];
    ov_memcpy(name, head + 12, static_cast<int32_t>(pathLength));
    name[pathLength] = '\0';
    ok = sSafeName(name, static_cast<int32_t>(pathLength), prefix) &&
         sBlocksWhole(head + 12 + pathLength, blockBytes, size, state, out);
    at = end;
  }
  if (!ok) ov_dbgprintf("package %s: unsafe or damaged", lzPath);
  ov_free(out);
  ov_free(state);
  ov_free(data);
  return ok;
}

}  // namespace

extern "C" {

int ScriptPackageUnzip(const char* zipPath, const char* destination, const char* prefix) {
  if (!zipPath || !sZipNamesSafe(zipPath, prefix)) return 0;
  // A package counts as unpacked only when every entry was written: the
  // scheduler deletes it afterwards.
  if (!UnzipOpenFile(zipPath)) return 0;
  const int whole = archive::UnzipFileToWhole(destination);
  const int closed = UnzipCloseFile();
  if (!whole) ov_dbgprintf("package %s: not every entry unpacked", zipPath);
  return whole && closed ? 1 : 0;
}

int ScriptPackageUnlz(const char* lzPath, const char* destination, const char* prefix) {
  if (!lzPath || !sLzWhole(lzPath, prefix)) return 0;
  UniversalTool_qlz_decompress_dir(lzPath, destination);
  return 1;
}

}  // extern "C"
