// Number conversions (byte and 16-bit text) and UTF-8 <-> UTF-16 conversion.
#include <math.h>

#include "platform/ov_stdlib.h"

namespace {

// Character access for both text widths: units from 256 upward are never
// digits, letters or space.
inline unsigned unit(char c) { return static_cast<unsigned char>(c); }
inline unsigned unit(ov_wchar c) { return c; }
inline bool is_space(unsigned u) { return ov_iswspace(static_cast<int>(u)) != 0; }
inline bool is_digit(unsigned u) { return u >= '0' && u <= '9'; }

// Value of a digit or letter; anything else is 36 and so never below a base.
inline unsigned digit_value(unsigned u) {
  if (is_digit(u)) return u - '0';
  if (ov_iswalpha(static_cast<int>(u))) return ov_isupper(static_cast<int>(u)) ? u - 55 : u - 87;
  return 36;
}

// Shared integer parser. U is the unsigned type of the result's width.
// For signed results `max_pos` is the largest positive value (one more is
// allowed with a minus sign); for unsigned results it is the type's maximum and
// a minus sign negates the accumulated value.
template <typename U, typename C>
U parse_int(const C* s, C** end, int base, bool is_signed, U max_pos, bool* negative, bool* overflow) {
  const C* p = s;
  *negative = false;
  *overflow = false;
  if (base < 0 || base == 1 || base > 36) {
    if (end) *end = const_cast<C*>(s);
    return 0;
  }
  while (is_space(unit(*p))) ++p;
  if (unit(*p) == '-') {
    *negative = true;
    ++p;
  } else if (unit(*p) == '+') {
    ++p;
  }
  if ((base == 16 || base == 0) && unit(p[0]) == '0' && (unit(p[1]) == 'x' || unit(p[1]) == 'X')) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = unit(*p) == '0' ? 8 : 10;
  }

  U limit = max_pos;
  if (is_signed && *negative) limit = static_cast<U>(limit + 1);
  const U b = static_cast<U>(base);
  const U cut = limit / b, cut_digit = limit % b;

  U value = 0;
  bool any = false;
  for (;; ++p) {
    unsigned d = digit_value(unit(*p));
    if (d >= static_cast<unsigned>(base)) break;
    any = true;
    if (*overflow) continue;  // consume the rest of the digits
    if (value > cut || (value == cut && d > cut_digit)) {
      *overflow = true;
      continue;
    }
    value = static_cast<U>(value * b + d);
  }
  if (end) *end = const_cast<C*>(any ? p : s);
  if (!any) return 0;
  return value;
}

template <typename C>
int32_t to_i32(const C* s, C** end, int base) {
  bool neg, ovf;
  uint32_t v = parse_int<uint32_t>(s, end, base, true, uint32_t{INT32_MAX}, &neg, &ovf);
  if (ovf) return neg ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(neg ? 0u - v : v);
}

template <typename C>
int64_t to_i64(const C* s, C** end, int base) {
  bool neg, ovf;
  uint64_t v = parse_int<uint64_t>(s, end, base, true, uint64_t{INT64_MAX}, &neg, &ovf);
  if (ovf) return neg ? INT64_MIN : INT64_MAX;
  return static_cast<int64_t>(neg ? 0u - v : v);
}

template <typename C>
uint32_t to_u32(const C* s, C** end, int base) {
  bool neg, ovf;
  uint32_t v = parse_int<uint32_t>(s, end, base, false, UINT32_MAX, &neg, &ovf);
  if (ovf) return UINT32_MAX;
  return neg ? 0u - v : v;
}

template <typename C>
uint64_t to_u64(const C* s, C** end, int base) {
  bool neg, ovf;
  uint64_t v = parse_int<uint64_t>(s, end, base, false, UINT64_MAX, &neg, &ovf);
  if (ovf) return UINT64_MAX;
  return neg ? 0u - v : v;
}

// The system's own decimal parser: digits accumulated in double precision,
// the decimal exponent applied by repeated squaring.
template <typename C>
double to_double(const C* s, C** end) {
  const C* p = s;
  while (is_space(unit(*p))) ++p;
  bool negative = false;
  if (unit(*p) == '-') {
    negative = true;
    ++p;
  } else if (unit(*p) == '+') {
    ++p;
  }
  const C* after_sign = p;

  double value = 0.0;
  bool any = false;
  while (is_digit(unit(*p))) {
    value = value * 10.0 + static_cast<double>(unit(*p) - '0');
    any = true;
    ++p;
  }
  if (unit(*p) == '.') {
    const C* dot = p++;
    double f = 1.0;
    bool frac = false;
    while (is_digit(unit(*p))) {
      f *= 0.1;
      value += static_cast<double>(unit(*p) - '0') * f;
      frac = true;
      ++p;
    }
    any = any || frac;
    if (!any) p = dot;
  }
  if (!any) {
    if (end) *end = const_cast<C*>(after_sign);
    return 0.0;
  }

  if (unit(*p) == 'e' || unit(*p) == 'E') {
    ++p;
    bool exp_negative = false;
    if (unit(*p) == '-') {
      exp_negative = true;
      ++p;
    } else if (unit(*p) == '+') {
      ++p;
    } else if (!is_digit(unit(*p))) {
      if (end) *end = const_cast<C*>(s);
      return 0.0;
    }
    // Exponents beyond this only reach 0 or infinity anyway; the cap keeps
    // the counter from overflowing on absurdly long digit runs.
    unsigned n = 0;
    while (is_digit(unit(*p))) {
      if (n < 100000) n = n * 10 + (unit(*p) - '0');
      ++p;
    }
    double factor = exp_negative ? 0.1 : 10.0;
    // Stop once the value is 0 or infinite: further factors cannot change it
    // and 0 x inf would turn it into NaN.
    while (n != 0 && value != 0.0 && !isinf(value)) {
      if (n & 1u) value *= factor;
      factor *= factor;
      n >>= 1;
    }
  }
  if (end) *end = const_cast<C*>(p);
  return negative ? -value : value;
}

}  // namespace

extern "C" {

int32_t ov_strtoi(const char* s, char** end, int base) { return to_i32(s, end, base); }
int64_t ov_strtol(const char* s, char** end, int base) { return to_i64(s, end, base); }
uint32_t ov_strtoui(const char* s, char** end, int base) { return to_u32(s, end, base); }
uint64_t ov_strtoul(const char* s, char** end, int base) { return to_u64(s, end, base); }
double ov_strtod(const char* s, char** end) { return to_double(s, end); }

int32_t ov_wcstoi(const ov_wchar* s, ov_wchar** end, int base) { return to_i32(s, end, base); }
int64_t ov_wcstol(const ov_wchar* s, ov_wchar** end, int base) { return to_i64(s, end, base); }
uint32_t ov_wcstoui(const ov_wchar* s, ov_wchar** end, int base) { return to_u32(s, end, base); }
uint64_t ov_wcstoul(const ov_wchar* s, ov_wchar** end, int base) { return to_u64(s, end, base); }
double ov_wcstod(const ov_wchar* s, ov_wchar** end) { return to_double(s, end); }
double ov_wcstold(const ov_wchar* s, ov_wchar** end) { return to_double(s, end); }

int32_t ov_unitoutf(const ov_wchar* src, int32_t count, char* dst, int32_t size) {
  if (!dst || size <= 0) return 0;
  if (!src || count < 0) count = 0;
  else if (count == 0) count = ov_wcslen(src);
  int32_t w = 0;
  for (int32_t i = 0; i < count; ++i) {
    unsigned u = src[i];
    int32_t room = size - w;
    if (u < 0x80) {
      if (room < 2) break;
      dst[w++] = static_cast<char>(u);
    } else if (u < 0x800) {
      if (room < 3) break;
      dst[w++] = static_cast<char>(0xC0 | (u >> 6));
      dst[w++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      if (room < 4) break;
      dst[w++] = static_cast<char>(0xE0 | (u >> 12));
      dst[w++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      dst[w++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  if (w < size) dst[w] = 0;
  return w;
}

int32_t ov_utftouni(const char* src, int32_t size, ov_wchar* dst, int32_t count) {
  if (!dst || count <= 0) return 0;
  if (!src || size < 0) size = 0;
  else if (size == 0) size = ov_strlen(src);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  int32_t r = 0, w = 0;
  while (w < count - 1 && r < size) {
    unsigned lead = s[r];
    if (lead < 0x80) {
      dst[w++] = static_cast<ov_wchar>(lead);
      r += 1;
    } else if ((lead & 0xE0) == 0xC0) {
      if (size - r < 2) break;  // sequence cut off by the end of the source
      dst[w++] = static_cast<ov_wchar>(((lead & 0x1F) << 6) | (s[r + 1] & 0x3F));
      r += 2;
    } else {
      if (size - r < 3) break;
      dst[w++] = static_cast<ov_wchar>(((lead & 0x0F) << 12) | ((s[r + 1] & 0x3F) << 6) | (s[r + 2] & 0x3F));
      r += 3;
    }
  }
  dst[w] = 0;
  return w;
}

}  // extern "C"
