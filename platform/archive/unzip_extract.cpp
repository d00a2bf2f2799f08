// Zip extraction: the unzip library reads the archive through the platform
// file callbacks below, and entries are written with the platform file API.
#include "platform/archive/unzip_extract.h"

#include <minizip/unzip.h>

#include "platform/archive/archive_path.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr int32_t kPiece = 1 << 20;
constexpr int32_t kNameBuf = archive::kZipNameBuf;

unzFile gZip = nullptr;

voidpf fopen_file_func(voidpf, const char* name, int mode) {
  if (!name) return nullptr;
  int platformMode = OV_FREAD;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
    platformMode = OV_FREAD;
  else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
    platformMode = OV_FREADWRITE;
  else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
    platformMode = OV_FCREATE;
  return ov_fopen(name, platformMode);
}

int32_t sClampSize(uLong size) { return size > 0x7FFFFFFFul ? 0x7FFFFFFF : static_cast<int32_t>(size); }

uLong fread_file_func(voidpf, voidpf stream, void* buf, uLong size) {
  const int32_t n = ov_fread(static_cast<ov_file*>(stream), buf, sClampSize(size));
  return n > 0 ? static_cast<uLong>(n) : 0;
}

uLong fwrite_file_func(voidpf, voidpf stream, const void* buf, uLong size) {
  const int32_t n = ov_fwrite(static_cast<ov_file*>(stream), buf, sClampSize(size));
  return n > 0 ? static_cast<uLong>(n) : 0;
}

long ftell_file_func(voidpf, voidpf stream) { return ov_fseek(static_cast<ov_file*>(stream), OV_SEEK_FORWARD, 0); }

long fseek_file_func(voidpf, voidpf stream, uLong offset, int origin) {
  int platformOrigin;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: platformOrigin = OV_SEEK_SET; break;
    case ZLIB_FILEFUNC_SEEK_CUR: platformOrigin = OV_SEEK_FORWARD; break;
    case ZLIB_FILEFUNC_SEEK_END: platformOrigin = OV_SEEK_END; break;
    default: return -1;
  }
  // The library passes a signed offset in an unsigned type; the platform
  // takes 32 bits, so a larger one cannot be reached at all.
  const long signedOffset = static_cast<long>(offset);
  if (signedOffset > 0x7FFFFFFFL || signedOffset < -0x7FFFFFFFL) return -1;
  ov_fseek(static_cast<ov_file*>(stream), platformOrigin, static_cast<int32_t>(signedOffset));
  return 0;
}

int fclose_file_func(voidpf, voidpf stream) {
  ov_fclose(static_cast<ov_file*>(stream));
  return 0;
}

int ferror_file_func(voidpf, voidpf) { return 0; }

enum class EntryResult { Done, Skipped, Damaged, Stop };

// Writes the open entry to path: created empty, then each piece appended
// with its own open and close. Damaged when the entry cannot be read.
EntryResult sCopyEntry(const char* path, uint8_t* buf) {
  ov_fremove(path);
  ov_file* f = ov_fopen(path, OV_FCREATE);
  if (!f) {
    ov_dbgprintf("unzip: cannot create %s, skipped", path);
    return EntryResult::Skipped;
  }
  ov_fclose(f);
  for (;;) {
    const int n = unzReadCurrentFile(gZip, buf, kPiece);
    if (n == 0) return EntryResult::Done;
    if (n < 0) {
      ov_dbgprintf("unzip: %s damaged (%d)", path, n);
      return EntryResult::Damaged;
    }
    f = ov_fopen(path, OV_FAPPEND);
    const int32_t written = f ? ov_fwrite(f, buf, n) : -1;
    if (f) ov_fclose(f);
    if (written != n) {
      ov_dbgprintf("unzip: cannot write %s", path);
      return EntryResult::Skipped;
    }
  }
}

// One entry. A damaged entry leaves what was written of it and the extraction
// goes on with the next one, but the whole run no longer counts as complete.
EntryResult sExtractEntry(const char* destination, uint8_t* buf) {
  if (unzOpenCurrentFile(gZip) != UNZ_OK) return EntryResult::Stop;
  unz_file_info info;
  // minizip fills the whole buffer and leaves it unterminated when the name
  // does not fit, so the last byte is kept for the terminator.
  char name[kNameBuf];
  if (unzGetCurrentFileInfo(gZip, &info, name, kNameBuf - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
    unzCloseCurrentFile(gZip);
    return EntryResult::Stop;
  }
  name[kNameBuf - 1] = '\0';
  // A cut name (too long, or with a zero byte) is not the name stored.
  const bool whole = info.size_filename < static_cast<uLong>(kNameBuf) &&
                     archive::pathLength(name) == static_cast<int32_t>(info.size_filename);
  // Below a destination an absolute name ("/x", "\\x") is no name inside it either.
  if (!whole || archive::hasParentSegment(name) ||
      (destination && (archive::hasRoot(name) || archive::isSeparator(name[0])))) {
    ov_dbgprintf("unzip: unsafe entry %.*s skipped", kNameBuf - 1, name);
    unzCloseCurrentFile(gZip);
    return EntryResult::Skipped;
  }

  const int32_t cap = archive::pathLength(destination) + kNameBuf + 2;
  char* path = static_cast<char*>(ov_malloc(cap));
  if (!path) {
    unzCloseCurrentFile(gZip);
    return EntryResult::Stop;
  }
  if (destination)
    archive::joinPath(path, cap, destination, "/", name);
  else
    archive::joinPath(path, cap, name, nullptr, nullptr);

  EntryResult result = EntryResult::Done;
  if (archive::endsWithSeparator(name)) {
    ov_fmkdir(path);
  } else {
    int32_t cut = -1;
    for (int32_t i = 0; path[i]; ++i) {
      if (path[i] == '/') cut = i;
    }
    if (cut >= 0) {
      const char keep = path[cut + 1];
      path[cut + 1] = '\0';
      ov_fmkdir(path);
      path[cut + 1] = keep;
    }
    result = sCopyEntry(path, buf);
  }
  ov_free(path);
  if (unzCloseCurrentFile(gZip) != UNZ_OK && result == EntryResult::Done) {
    ov_dbgprintf("unzip: entry %s failed its check", name);
    result = EntryResult::Damaged;
  }
  return result;
}

// Every entry of the open archive; 1 when the list was walked to its end with
// no damaged entry (and, when strict, none skipped).
int sUnzipAll(const char* destination, bool strict) {
  if (!gZip) return 0;
  auto* buf = static_cast<uint8_t*>(ov_malloc(kPiece));
  if (!buf) return 0;
  unz_global_info global;
  int result = unzGetGlobalInfo(gZip, &global) == UNZ_OK ? 1 : 0;
  if (result && global.number_entry > 0) {
    bool incomplete = false;
    int r = unzGoToFirstFile(gZip);
    for (; r == UNZ_OK; r = unzGoToNextFile(gZip)) {
      const EntryResult e = sExtractEntry(destination, buf);
      if (e == EntryResult::Stop) break;
      incomplete = incomplete || e == EntryResult::Damaged || (strict && e == EntryResult::Skipped);
    }
    result = r == UNZ_END_OF_LIST_OF_FILE && !incomplete ? 1 : 0;
  }
  ov_free(buf);
  return result;
}

}  // namespace

namespace archive {

int UnzipFileToWhole(const char* destination) { return sUnzipAll(destination, true); }

void fill_fopen_filefunc(zlib_filefunc_def* table) {
  if (!table) return;
  table->zopen_file = fopen_file_func;
  table->zread_file = fread_file_func;
  table->zwrite_file = fwrite_file_func;
  table->ztell_file = ftell_file_func;
  table->zseek_file = fseek_file_func;
  table->zclose_file = fclose_file_func;
  table->zerror_file = ferror_file_func;
  table->opaque = nullptr;
}

}  // namespace archive

extern "C" {

int UnzipOpenFile(const char* zipPath) {
  UnzipCloseFile();
  if (!zipPath) return 0;
  zlib_filefunc_def table;
  archive::fill_fopen_filefunc(&table);
  gZip = unzOpen2(zipPath, &table);
  if (!gZip) return 0;
  unz_global_info global;
  if (unzGetGlobalInfo(gZip, &global) != UNZ_OK) {
    UnzipCloseFile();
    return 0;
  }
  return 1;
}

int UnzipFileTo(const char* destination) { return sUnzipAll(destination, false); }

int UnzipCloseFile(void) {
  if (!gZip) return 1;
  const int r = unzClose(gZip);
  gZip = nullptr;
  return r == UNZ_OK ? 1 : 0;
}

int UnzipDoExtract(const char* zipPath, const char* destination, int, int) {
  if (!UnzipOpenFile(zipPath)) return 0;
  UnzipFileTo(destination);
  UnzipCloseFile();
  return 0;
}

}  // extern "C"
