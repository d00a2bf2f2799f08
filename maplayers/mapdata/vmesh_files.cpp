// Cache file names and folder-tree removal.
#include "maplayers/mapdata/vmesh_files.h"

#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr int32_t kNameBuffer = 256;

// Entry path "folder//name"; false when it does not fit the buffer.
bool sEntryPath(char* out, const char* folder, const char* name) {
  int n = ov_snprintf(out, kNameBuffer, "%s//%s", folder, name);
  return n >= 0 && n < kNameBuffer;
}

void sRemoveFolderTree(const char* path) {
  if (!path || !ov_fexist(path)) return;
  char entry[kNameBuffer];
  if (ov_fenum* e = ov_fenumstart(path, 1)) {
    while (const char* name = ov_fenumnext(e)) {
      // A sub-folder whose path does not fit stays, and so does this folder.
      if (sEntryPath(entry, path, name)) sRemoveFolderTree(entry);
    }
    ov_fenumend(e);
  }
  if (ov_fenum* e = ov_fenumstart(path, 0)) {
    while (const char* name = ov_fenumnext(e)) {
      if (!sEntryPath(entry, path, name) || !ov_fremove(entry)) {
        ov_fenumend(e);
        return;
      }
    }
    ov_fenumend(e);
  }
  ov_frmdir(path);
}

}  // namespace

extern "C" {

char* CombineFileName(uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh) {
  return CombineCacheFileName(VMESH_CACHE_FOLDER, scaleId, meshIdLow, meshIdHigh);
}

char* CombineCacheFileName(const char* folder, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh) {
  // The level and the id are kept apart by a separator, so level 3 of mesh
  // 11 and level 31 of mesh 1 cannot share a file.
  if (!folder) return nullptr;
  unsigned long long id = (static_cast<unsigned long long>(meshIdHigh) << 32) | meshIdLow;
  int n = ov_snprintf(nullptr, 0, "%s/%u_%llu", folder, static_cast<unsigned>(scaleId), id);
  if (n < 0 || n >= kNameBuffer) return nullptr;
  auto* name = static_cast<char*>(ov_malloc(n + 1));
  if (name) ov_snprintf(name, n + 1, "%s/%u_%llu", folder, static_cast<unsigned>(scaleId), id);
  return name;
}

int RemoveAllFile(const char* path) {
  sRemoveFolderTree(path);
  return 1;
}

}  // extern "C"
