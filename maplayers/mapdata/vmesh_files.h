// File names of the mesh disk caches and removal of a folder tree.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Folder of the vector mesh disk cache.
#define VMESH_CACHE_FOLDER "fs2:/vmeshcache"

// "fs2:/vmeshcache/<scale id>_<64-bit mesh id>", both unsigned decimal: a
// new string the caller frees with ov_free, null when memory runs out.
char* CombineFileName(uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh);
// The same name in another cache folder: "<folder>/<scale id>_<mesh id>".
char* CombineCacheFileName(const char* folder, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh);
// Removes the folder's sub-folders (recursively) and files, then the folder.
// A file that cannot be removed (or whose path does not fit the name buffer)
// stops the removal and keeps its folder. Always 1.
int RemoveAllFile(const char* path);

#ifdef __cplusplus
}
#endif
