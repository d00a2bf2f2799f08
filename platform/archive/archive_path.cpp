/*
 * Tests and builds the paths of archive records as plain byte strings, with either slash as
 * separator. The length-based functions take null as an empty string through pathLength. A stored
 * path is judged first, then joined to its destination in the caller's buffer, and the folders
 * above it are made when needed. No state is kept between calls.
 */
#include "platform/archive/archive_path.h"

#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace archive {

int32_t pathLength(const char* s) {
  if (!s) return 0;
  int32_t n = 0;
  while (s[n]) ++n;
  return n;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool endsWithSeparator(const char* s) {
  const int32_t n = pathLength(s);
  return n > 0 && isSeparator(s[n - 1]);
}

bool hasParentSegment(const char* path) {
  if (!path) return false;
  const char* seg = path;
  // The terminator closes the last segment too, so "a/.." is found as well as "a/../b". Only whole
  // segments count: "a..b" and "..." pass.
  for (const char* p = path;; ++p) {
    if (*p == '\0' || isSeparator(*p)) {
      if (p - seg == 2 && seg[0] == '.' && seg[1] == '.') return true;
      if (*p == '\0') return false;
      seg = p + 1;
    }
  }
}

bool hasRoot(const char* path) {
  if (!path) return false;
  for (const char* p = path; *p && !isSeparator(*p); ++p) {
    if (*p == ':') return true;
  }
  return false;
}

bool joinPath(char* buf, int32_t cap, const char* a, const char* sep, const char* b) {
  if (!buf || cap <= 0) return false;
  const int32_t la = pathLength(a), ls = pathLength(sep), lb = pathLength(b);
  // Summed in 64 bits so that long inputs cannot wrap. With cap 256 the longest result has 255
  // characters.
  if (static_cast<int64_t>(la) + ls + lb + 1 > cap) {
    buf[0] = '\0';
    return false;
  }
  ov_memcpy(buf, a, la);
  ov_memcpy(buf + la, sep, ls);
  ov_memcpy(buf + la + ls, b, lb);
  buf[la + ls + lb] = '\0';
  return true;
}

void makeParentFolder(const char* filePath) {
  int32_t cut = -1;
  const int32_t n = pathLength(filePath);
  for (int32_t i = 0; i < n; ++i) {
    if (isSeparator(filePath[i])) cut = i;
  }
  // No separator (-1) or only a leading one (0, as in "/x") leaves no folder to make.
  if (cut <= 0) return;
  char* folder = static_cast<char*>(ov_malloc(cut + 1));
  if (!folder) return;
  ov_memcpy(folder, filePath, cut);
  folder[cut] = '\0';
  if (!ov_fmkdir(folder)) {
    // The copy is cut at each separator in turn: for "a/b/c/f" it makes "a", then "a/b", and the
    // whole "a/b/c" after the loop. Starting at 1 skips a leading separator.
    for (int32_t i = 1; i < cut; ++i) {
      if (!isSeparator(folder[i])) continue;
      const char keep = folder[i];
      folder[i] = '\0';
      ov_fmkdir(folder);
      folder[i] = keep;
    }
    ov_fmkdir(folder);
  }
  ov_free(folder);
}

}  // namespace archive
