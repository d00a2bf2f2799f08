// Debug channel and the host's random numbers.
#pragma once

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

#ifdef __cplusplus
}
#endif
