// Memory family: every ov_ call forwards to its sys_ twin over the host's heap.
#include <stdlib.h>
#include <string.h>

#include "platform/ov_stdlib.h"

extern "C" {

void* sys_malloc(int32_t size) { return size < 0 ? nullptr : malloc(static_cast<size_t>(size)); }
void* sys_calloc(int32_t count, int32_t size) {
  if (count < 0 || size < 0) return nullptr;
  return calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}
void* sys_realloc(void* block, int32_t size) {
  return size < 0 ? nullptr : realloc(block, static_cast<size_t>(size));
}
void sys_free(void* block) {
  if (block) free(block);
}
void* sys_memcpy(void* dst, const void* src, int32_t n) {
  return n > 0 ? memcpy(dst, src, static_cast<size_t>(n)) : dst;
}
void* sys_memmove(void* dst, const void* src, int32_t n) {
  return n > 0 ? memmove(dst, src, static_cast<size_t>(n)) : dst;
}
void* sys_memset(void* dst, int byte, int32_t n) {
  return n > 0 ? memset(dst, byte, static_cast<size_t>(n)) : dst;
}
int sys_memcmp(const void* a, const void* b, int32_t n) {
  return n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
}
void* sys_memchr(const void* block, int byte, int32_t n) {
  return n > 0 ? const_cast<void*>(memchr(block, byte & 0xFF, static_cast<size_t>(n))) : nullptr;
}

void* ov_malloc(int32_t size) { return sys_malloc(size); }
void* ov_calloc(int32_t count, int32_t size) { return sys_calloc(count, size); }
void* ov_realloc(void* block, int32_t size) { return sys_realloc(block, size); }
void ov_free(void* block) { sys_free(block); }
void* ov_memcpy(void* dst, const void* src, int32_t n) { return sys_memcpy(dst, src, n); }
void* ov_memmove(void* dst, const void* src, int32_t n) { return sys_memmove(dst, src, n); }
void* ov_memset(void* dst, int byte, int32_t n) { return sys_memset(dst, byte, n); }
int ov_memcmp(const void* a, const void* b, int32_t n) { return sys_memcmp(a, b, n); }
void* ov_memchr(const void* block, int byte, int32_t n) { return sys_memchr(block, byte, n); }

}  // extern "C"
