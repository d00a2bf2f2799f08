// Debug channel and the host's random numbers.
#pragma once

#ifndef NDEBUG
#include <stdio.h>
#include <stdlib.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

void ov_assert(int condition);
void ov_dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ov_rand(void);
void ov_srand(int seed);

void sys_assert(int condition);
void sys_dbgprintf(const char* text);
int sys_rand(void);
void sys_srand(int seed);

// OV_ASSERT(condition): an internal invariant, checked in debug builds only; a
// broken one logs its file and line and aborts. Never for outside input: bad
// input gets a failure result and one ov_dbgprintf line where it enters.
#ifndef NDEBUG
static inline void ov_assertfailed(const char* file, int line, const char* condition) {
  ov_dbgprintf("%s:%d: invariant broken: %s\n", file, line, condition);
  fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  abort();
}
#define OV_ASSERT(condition)                                           \
  do {                                                                 \
    if (!(condition)) ov_assertfailed(__FILE__, __LINE__, #condition); \
  } while (0)
#else
#define OV_ASSERT(condition) ((void)sizeof((condition) ? 1 : 0))
#endif

#ifdef __cplusplus
}
#endif
