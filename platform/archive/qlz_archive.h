// QuickLZ directory archives and the single-file QuickLZ form.
//
// Directory archive: records from the start of the file to its end, no header
// and no trailer. Each record is u32 file size, u32 B (bytes of blocks),
// u32 L (path length), L bytes of path, then B bytes of QuickLZ level-1
// blocks, one per 2048-byte piece of the file (all little-endian). Paths
// ending in "/" or "\\" are folders.
// Single-file form: "12345" and the blocks of the file's 2048-byte pieces.
#pragma once
#include "platform/ov_file.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes the archive of a folder tree; 1 on success, 0 when the archive
// cannot be made or written.
int qlz_compress_dir(const char* folder, const char* archivePath);
// Unpacks an archive below destination (null: at the stored paths; an
// empty text unpacks nothing). Always 0.
int qlz_decompress_dir(const char* archivePath, const char* destination);
// The single-file form between two open files; 1 on success, 0 on a write
// failure or a damaged block.
int qlz_compress_file(ov_file* input, ov_file* output);
int qlz_decompress_file(ov_file* input, ov_file* output);

#ifdef __cplusplus
}
#endif
