// File helpers: whole-file reads and writes, folder deletion, gzip inflate.
// Shared by the script host and the navigation engine; the names are theirs.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Whole file into a new ov_malloc block (caller frees). Missing file: null,
// sizeOut untouched; unreadable, empty or short file: null with *sizeOut = 0.
uint8_t* Base_ReadFileInfo(const char* path, int32_t* sizeOut);
// Mode 0 replaces the file, mode 1 appends (creating it when missing); any
// other mode writes nothing. 1 when every byte was written.
int Base_WriteFileInfo(const char* path, const void* data, int32_t length, int mode);
// Deletes a folder with everything below it; stops (keeping the folder) at
// the first file that cannot be removed. Paths longer than 255 characters
// are not followed.
void Base_DelteFolder(const char* path);
// Deletes everything inside a folder and keeps the folder; 1 when it is empty afterwards.
int Base_DelteFolderContents(const char* path);
// Inflates a gzip stream whose last four bytes give the inflated size; the
// new block (caller frees) and its size, or null on an empty or damaged stream.
uint8_t* Base_Decompression(const uint8_t* data, int32_t length, int32_t* sizeOut);
void NaviEngineFileStrLog(void);
void NaviEngineFileLog(void);

#ifdef __cplusplus
}
#endif
