// Memory and string port of the SyncML layer: every block the layer allocates
// and every string it copies goes through these, on top of the ov_ platform.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* smlLibMalloc(int32_t size);
void* smlLibRealloc(void* p, int32_t size);
void smlLibFree(void* p);
void* smlLibMemset(void* p, int value, int32_t n);
void* smlLibMemcpy(void* dst, const void* src, int32_t n);
void* smlLibMemmove(void* dst, const void* src, int32_t n);
char* smlLibStrcpy(char* dst, const char* src);
char* smlLibStrncpy(char* dst, const char* src, int32_t n);
char* smlLibStrcat(char* dst, const char* src);
char* smlLibStrncat(char* dst, const char* src, int32_t n);
int smlLibStrcmp(const char* a, const char* b);
int smlLibStrncmp(const char* a, const char* b, int32_t n);
int32_t smlLibStrlen(const char* s);
char* smlLibStrdup(const char* s);
// Unlike strchr/strstr these answer a new copy of the tail from the match to
// the end (null when not found); the caller frees it with smlLibFree.
char* smlLibStrchr(const char* s, int c);
char* smlLibStrstr(const char* s, const char* sub);

#ifdef __cplusplus
}
#endif
