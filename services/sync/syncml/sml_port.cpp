/*
 * Forwards the layer's memory and string calls to the ov_ platform functions, with C linkage. Most
 * are plain pass-throughs; the duplicate and search functions add null checks and return fresh
 * blocks that the caller owns. The two searches share sCopyTail, which turns a match inside the
 * input into a separate string.
 */
#include "services/sync/syncml/sml_port.h"

#include "platform/ov_stdlib.h"

namespace {

// A fresh copy of the found tail in a block of four times its length (never
// less than length + 1): the scanner compares tail lengths and frees the copy.
char* sCopyTail(const char* tail) {
  // No match arrives here as null and stays null, so the caller can't tell it from a failed
  // allocation.
  if (!tail) return nullptr;
  const int32_t n = ov_strlen(tail);
  int32_t size = n * 4;
  // A tail of 3 characters gets 12 bytes. An empty tail, as when the terminator itself is searched
  // for, would get 0 and is raised to 1 for its terminator.
  if (size < n + 1) size = n + 1;
  char* copy = static_cast<char*>(ov_malloc(size));
  if (!copy) return nullptr;
  ov_memcpy(copy, tail, n + 1);
  return copy;
}

}  // namespace

extern "C" {

void* smlLibMalloc(int32_t size) { return ov_malloc(size); }
void* smlLibRealloc(void* p, int32_t size) { return ov_realloc(p, size); }
void smlLibFree(void* p) {
  if (p) ov_free(p);
}
void* smlLibMemset(void* p, int value, int32_t n) { return ov_memset(p, value, n); }
void* smlLibMemcpy(void* dst, const void* src, int32_t n) { return ov_memcpy(dst, src, n); }
void* smlLibMemmove(void* dst, const void* src, int32_t n) { return ov_memmove(dst, src, n); }
char* smlLibStrcpy(char* dst, const char* src) { return ov_strcpy(dst, src); }
char* smlLibStrncpy(char* dst, const char* src, int32_t n) { return ov_strncpy(dst, src, n); }
char* smlLibStrcat(char* dst, const char* src) { return ov_strcat(dst, src); }
char* smlLibStrncat(char* dst, const char* src, int32_t n) { return ov_strncat(dst, src, n); }
int smlLibStrcmp(const char* a, const char* b) { return ov_strcmp(a, b); }
int smlLibStrncmp(const char* a, const char* b, int32_t n) { return ov_strncmp(a, b, n); }
int32_t smlLibStrlen(const char* s) { return ov_strlen(s); }

char* smlLibStrdup(const char* s) {
  if (!s) return nullptr;
  // The extra byte holds the terminator that smlLibStrcpy writes.
  char* copy = static_cast<char*>(smlLibMalloc(smlLibStrlen(s) + 1));
  if (!copy) return nullptr;
  return smlLibStrcpy(copy, s);
}

char* smlLibStrchr(const char* s, int c) {
  if (!s) return nullptr;
  return sCopyTail(ov_strchr(s, c));
}

char* smlLibStrstr(const char* s, const char* sub) {
  if (!s || !sub) return nullptr;
  return sCopyTail(ov_strstr(s, sub));
}

}  // extern "C"
