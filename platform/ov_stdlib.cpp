// Byte strings, 16-bit wide strings, formatted printing and the byte-based
// character classes. Number/UTF conversions, sorting and maths live in
// platform/stdlib/.
#include "platform/ov_stdlib.h"

#include <stdio.h>

namespace {

// Generic zero-terminated helpers shared by the byte and the wide family.
template <typename C>
int32_t len(const C* s) {
  if (!s) return 0;
  const C* p = s;
  while (*p) ++p;
  return static_cast<int32_t>(p - s);
}

template <typename C>
C* copy(C* dst, const C* src) {
  C* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

template <typename C>
C* ncopy(C* dst, const C* src, int32_t n) {
  int32_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

template <typename C>
C* cat(C* dst, const C* src) {
  copy(dst + len(dst), src);
  return dst;
}

template <typename C>
C* ncat(C* dst, const C* src, int32_t n) {
  C* d = dst + len(dst);
  int32_t i = 0;
  for (; i < n && src[i]; ++i) d[i] = src[i];
  d[i] = 0;
  return dst;
}

// U is the unsigned unit type used for ordering.
template <typename U, typename C>
int cmp(const C* a, const C* b) {
  for (;; ++a, ++b) {
    U x = static_cast<U>(*a), y = static_cast<U>(*b);
    if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
  }
}

template <typename U, typename C>
int ncmp(const C* a, const C* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    U x = static_cast<U>(a[i]), y = static_cast<U>(b[i]);
    if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
  }
  return 0;
}

template <typename C>
C* chr(const C* s, C c) {
  for (;; ++s) {
    if (*s == c) return const_cast<C*>(s);
    if (*s == 0) return nullptr;
  }
}

template <typename C>
C* rchr(const C* s, C c) {
  const C* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return const_cast<C*>(found);
  }
}

template <typename C>
C* str(const C* hay, const C* needle) {
  if (!*needle) return const_cast<C*>(hay);
  for (; *hay; ++hay) {
    const C* h = hay;
    const C* n = needle;
    while (*n && *h == *n) ++h, ++n;
    if (!*n) return const_cast<C*>(hay);
  }
  return nullptr;
}

template <typename C>
bool in_set(C c, const C* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

template <typename C>
C* pbrk(const C* s, const C* accept) {
  for (; *s; ++s)
    if (in_set(*s, accept)) return const_cast<C*>(s);
  return nullptr;
}

template <typename C>
int32_t cspn(const C* s, const C* reject) {
  const C* p = s;
  while (*p && !in_set(*p, reject)) ++p;
  return static_cast<int32_t>(p - s);
}

template <typename C>
int32_t spn(const C* s, const C* accept) {
  const C* p = s;
  while (*p && in_set(*p, accept)) ++p;
  return static_cast<int32_t>(p - s);
}

template <typename C>
C* dup(const C* s) {
  if (!s) return nullptr;
  int32_t n = len(s);
  if (n >= INT32_MAX / static_cast<int32_t>(sizeof(C))) return nullptr;
  C* d = static_cast<C*>(ov_malloc((n + 1) * static_cast<int32_t>(sizeof(C))));
  if (!d) return nullptr;
  ov_memcpy(d, s, (n + 1) * static_cast<int32_t>(sizeof(C)));
  return d;
}

// Byte classes: low byte only, plain ASCII; 0x80..0xFF are in no class.
inline unsigned lb(int c) { return static_cast<unsigned>(c) & 0xFFu; }
inline bool b_upper(unsigned b) { return b >= 'A' && b <= 'Z'; }
inline bool b_lower(unsigned b) { return b >= 'a' && b <= 'z'; }
inline bool b_alpha(unsigned b) { return b_upper(b) || b_lower(b); }
inline bool b_digit(unsigned b) { return b >= '0' && b <= '9'; }
inline bool b_space(unsigned b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

extern "C" {

// ---- byte strings ----

int32_t ov_strlen(const char* s) { return len(s); }
char* ov_strcpy(char* dst, const char* src) { return copy(dst, src); }
char* ov_strncpy(char* dst, const char* src, int32_t n) { return ncopy(dst, src, n); }
char* ov_strcat(char* dst, const char* src) { return cat(dst, src); }
char* ov_strncat(char* dst, const char* src, int32_t n) { return ncat(dst, src, n); }
int ov_strcmp(const char* a, const char* b) { return cmp<unsigned char>(a, b); }
int ov_strncmp(const char* a, const char* b, int32_t n) { return ncmp<unsigned char>(a, b, n); }
char* ov_strchr(const char* s, int c) { return chr(s, static_cast<char>(c)); }
char* ov_strrchr(const char* s, int c) { return rchr(s, static_cast<char>(c)); }
char* ov_strstr(const char* haystack, const char* needle) { return str(haystack, needle); }
char* ov_strpbrk(const char* s, const char* accept) { return pbrk(s, accept); }
int32_t ov_strcspn(const char* s, const char* reject) { return cspn(s, reject); }
char* ov_strdup(const char* s) { return dup(s); }

// ---- wide strings ----

int32_t ov_wcslen(const ov_wchar* s) { return len(s); }
ov_wchar* ov_wcscpy(ov_wchar* dst, const ov_wchar* src) { return copy(dst, src); }
ov_wchar* ov_wcsncpy(ov_wchar* dst, const ov_wchar* src, int32_t n) { return ncopy(dst, src, n); }
ov_wchar* ov_wcscat(ov_wchar* dst, const ov_wchar* src) { return cat(dst, src); }
ov_wchar* ov_wcsncat(ov_wchar* dst, const ov_wchar* src, int32_t n) { return ncat(dst, src, n); }
int ov_wcscmp(const ov_wchar* a, const ov_wchar* b) { return cmp<ov_wchar>(a, b); }
int ov_wcsncmp(const ov_wchar* a, const ov_wchar* b, int32_t n) { return ncmp<ov_wchar>(a, b, n); }
ov_wchar* ov_wcschr(const ov_wchar* s, ov_wchar c) { return chr(s, c); }
ov_wchar* ov_wcsrchr(const ov_wchar* s, ov_wchar c) { return rchr(s, c); }
ov_wchar* ov_wcsstr(const ov_wchar* haystack, const ov_wchar* needle) { return str(haystack, needle); }
ov_wchar* ov_wcspbrk(const ov_wchar* s, const ov_wchar* accept) { return pbrk(s, accept); }
int32_t ov_wcscspn(const ov_wchar* s, const ov_wchar* reject) { return cspn(s, reject); }
int32_t ov_wcsspn(const ov_wchar* s, const ov_wchar* accept) { return spn(s, accept); }
ov_wchar* ov_wcsdup(const ov_wchar* s) { return dup(s); }

int ov_wcsicmp(const ov_wchar* a, const ov_wchar* b) {
  for (;; ++a, ++b) {
    int x = ov_towlower(*a), y = ov_towlower(*b);
    if (x != y || x == 0) return x - y;
  }
}

int ov_wcsnicmp(const ov_wchar* a, const ov_wchar* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int x = ov_towlower(a[i]), y = ov_towlower(b[i]);
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

// ---- formatted printing ----

int ov_vsnprintf(char* buf, int32_t size, const char* format, va_list args) {
  if (!buf || size <= 0) return vsnprintf(nullptr, 0, format, args);
  int r = vsnprintf(buf, static_cast<size_t>(size), format, args);
  if (r < 0) buf[0] = 0;  // never leave a half-written, unterminated buffer
  return r;
}

int ov_vsprintf(char* buf, const char* format, va_list args) {
  if (!buf) return vsnprintf(nullptr, 0, format, args);
  return vsprintf(buf, format, args);
}

int ov_snprintf(char* buf, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = ov_vsnprintf(buf, size, format, args);
  va_end(args);
  return r;
}

int ov_sprintf(char* buf, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = ov_vsprintf(buf, format, args);
  va_end(args);
  return r;
}

// ---- character classes ----

int ov_isalnum(int c) { return b_alpha(lb(c)) || b_digit(lb(c)); }
int ov_isalpha(int c) { return b_alpha(lb(c)); }
int ov_iscntrl(int c) { return lb(c) < 32 || lb(c) == 127; }
int ov_isdigit(int c) { return b_digit(lb(c)); }
int ov_islower(int c) { return b_lower(lb(c)); }
int ov_ispunct(int c) {
  unsigned b = lb(c);
  return b > ' ' && b < 127 && !b_alpha(b) && !b_digit(b);
}
int ov_isspace(int c) { return b_space(lb(c)); }
int ov_isupper(int c) { return b_upper(lb(c)); }
int ov_isxdigit(int c) {
  unsigned b = lb(c);
  return b_digit(b) || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}
int ov_tolower(int c) {
  unsigned b = lb(c);
  return static_cast<int>(b_upper(b) ? b + 32 : b);
}
int ov_toupper(int c) {
  unsigned b = lb(c);
  return static_cast<int>(b_lower(b) ? b - 32 : b);
}

// Wide tests: units from 256 upward are in no class.
int ov_iswalpha(int u) { return static_cast<unsigned>(u) < 256 && ov_isalpha(u); }
int ov_iswdigit(int u) { return static_cast<unsigned>(u) < 256 && ov_isdigit(u); }
int ov_iswspace(int u) { return static_cast<unsigned>(u) < 256 && ov_isspace(u); }
int ov_towlower(int u) { return (u >= 'A' && u <= 'Z') ? u + 32 : u; }
int ov_iswupper(int u) { return ov_towlower(u) != u; }

}  // extern "C"
