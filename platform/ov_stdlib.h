// Portable standard-library layer: memory, byte and wide strings, number
// conversions, UTF-8/UTF-16, formatted printing, character classes, sorting, maths.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t ov_wchar;

void* ov_malloc(int32_t size);
void* ov_calloc(int32_t count, int32_t size);
void* ov_realloc(void* block, int32_t size);
void ov_free(void* block);
void* ov_memcpy(void* dst, const void* src, int32_t n);
void* ov_memmove(void* dst, const void* src, int32_t n);
void* ov_memset(void* dst, int byte, int32_t n);
int ov_memcmp(const void* a, const void* b, int32_t n);
void* ov_memchr(const void* block, int byte, int32_t n);

void* sys_malloc(int32_t size);
void* sys_calloc(int32_t count, int32_t size);
void* sys_realloc(void* block, int32_t size);
void sys_free(void* block);
void* sys_memcpy(void* dst, const void* src, int32_t n);
void* sys_memmove(void* dst, const void* src, int32_t n);
void* sys_memset(void* dst, int byte, int32_t n);
int sys_memcmp(const void* a, const void* b, int32_t n);
void* sys_memchr(const void* block, int byte, int32_t n);

int32_t ov_strlen(const char* s);
char* ov_strcpy(char* dst, const char* src);
char* ov_strncpy(char* dst, const char* src, int32_t n);
char* ov_strcat(char* dst, const char* src);
char* ov_strncat(char* dst, const char* src, int32_t n);
int ov_strcmp(const char* a, const char* b);
int ov_strncmp(const char* a, const char* b, int32_t n);
char* ov_strchr(const char* s, int c);
char* ov_strrchr(const char* s, int c);
char* ov_strstr(const char* haystack, const char* needle);
char* ov_strpbrk(const char* s, const char* accept);
int32_t ov_strcspn(const char* s, const char* reject);
char* ov_strdup(const char* s);

int32_t ov_wcslen(const ov_wchar* s);
ov_wchar* ov_wcscpy(ov_wchar* dst, const ov_wchar* src);
ov_wchar* ov_wcsncpy(ov_wchar* dst, const ov_wchar* src, int32_t n);
ov_wchar* ov_wcscat(ov_wchar* dst, const ov_wchar* src);
ov_wchar* ov_wcsncat(ov_wchar* dst, const ov_wchar* src, int32_t n);
int ov_wcscmp(const ov_wchar* a, const ov_wchar* b);
int ov_wcsncmp(const ov_wchar* a, const ov_wchar* b, int32_t n);
ov_wchar* ov_wcschr(const ov_wchar* s, ov_wchar c);
ov_wchar* ov_wcsrchr(const ov_wchar* s, ov_wchar c);
ov_wchar* ov_wcsstr(const ov_wchar* haystack, const ov_wchar* needle);
ov_wchar* ov_wcspbrk(const ov_wchar* s, const ov_wchar* accept);
int32_t ov_wcscspn(const ov_wchar* s, const ov_wchar* reject);
int32_t ov_wcsspn(const ov_wchar* s, const ov_wchar* accept);
ov_wchar* ov_wcsdup(const ov_wchar* s);
int ov_wcsicmp(const ov_wchar* a, const ov_wchar* b);
int ov_wcsnicmp(const ov_wchar* a, const ov_wchar* b, int32_t n);

int32_t ov_strtoi(const char* s, char** end, int base);
int64_t ov_strtol(const char* s, char** end, int base);
uint32_t ov_strtoui(const char* s, char** end, int base);
uint64_t ov_strtoul(const char* s, char** end, int base);
double ov_strtod(const char* s, char** end);
int32_t ov_wcstoi(const ov_wchar* s, ov_wchar** end, int base);
int64_t ov_wcstol(const ov_wchar* s, ov_wchar** end, int base);
uint32_t ov_wcstoui(const ov_wchar* s, ov_wchar** end, int base);
uint64_t ov_wcstoul(const ov_wchar* s, ov_wchar** end, int base);
double ov_wcstod(const ov_wchar* s, ov_wchar** end);
double ov_wcstold(const ov_wchar* s, ov_wchar** end);

int32_t ov_unitoutf(const ov_wchar* src, int32_t count, char* dst, int32_t size);
int32_t ov_utftouni(const char* src, int32_t size, ov_wchar* dst, int32_t count);

int ov_sprintf(char* buf, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ov_snprintf(char* buf, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ov_vsprintf(char* buf, const char* format, va_list args);
int ov_vsnprintf(char* buf, int32_t size, const char* format, va_list args);

int ov_isalnum(int c);
int ov_isalpha(int c);
int ov_iscntrl(int c);
int ov_isdigit(int c);
int ov_islower(int c);
int ov_ispunct(int c);
int ov_isspace(int c);
int ov_isupper(int c);
int ov_isxdigit(int c);
int ov_tolower(int c);
int ov_toupper(int c);
int ov_iswalpha(int u);
int ov_iswdigit(int u);
int ov_iswspace(int u);
int ov_iswupper(int u);
int ov_towlower(int u);

void ov_qsort(void* base, int32_t count, int32_t width, int (*compare)(const void*, const void*));

int ov_abs(int x);
int64_t ov_labs(int64_t x);
double ov_hypot(double x, double y);
int ov_round(double x);
double ov_sqrt(double x);
double ov_floor(double x);
double ov_ceil(double x);
double ov_fabs(double x);
double ov_fmod(double x, double y);
double ov_modf(double x, double* ip);
double ov_frexp(double x, int* exp);
double ov_ldexp(double x, int exp);
double ov_pow(double x, double y);
double ov_exp(double x);
double ov_log(double x);
double ov_log10(double x);
double ov_sin(double x);
double ov_cos(double x);
double ov_tan(double x);
double ov_asin(double x);
double ov_acos(double x);
double ov_atan(double x);
double ov_atan2(double y, double x);
double ov_sinh(double x);
double ov_cosh(double x);
double ov_tanh(double x);

#ifdef __cplusplus
}
#endif
