// Zip extraction with the minizip unzip library over the platform file API.
// One archive is open at a time, process-wide; extractions must not overlap.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Unpacks every entry below destination (null: at the entry names; "" puts
// them in the application's folder). The last two arguments are not used.
// Always 0.
int UnzipDoExtract(const char* zipPath, const char* destination, int third, int fourth);
int UnzipOpenFile(const char* zipPath);
// 1 when every entry was processed.
int UnzipFileTo(const char* destination);
// 1 also when none was open.
int UnzipCloseFile(void);

#ifdef __cplusplus
}

#include <minizip/ioapi.h>
#include <stdint.h>

namespace archive {
// The one entry name limit of zip extraction and of every check made before
// it: names of up to kZipNameBuf - 1 (254) bytes.
constexpr int32_t kZipNameBuf = 255;

// Like UnzipFileTo, but 1 only when every entry was written: an entry skipped
// (unsafe or cut name, a file that cannot be made) fails the run too.
int UnzipFileToWhole(const char* destination);

// Fills the unzip library's 32-bit file-function table with the platform
// callbacks. Kept in this namespace: minizip exports a C function of the
// same name, and the two must never be confused by the linker.
void fill_fopen_filefunc(zlib_filefunc_def* table);
}  // namespace archive
#endif
