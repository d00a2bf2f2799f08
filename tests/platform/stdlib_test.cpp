#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"

namespace {

std::vector<ov_wchar> sWide(const char* s) {
  std::vector<ov_wchar> w;
  for (; *s; ++s) w.push_back(static_cast<unsigned char>(*s));
  w.push_back(0);
  return w;
}

std::basic_string<ov_wchar> sW(const char* s) {
  auto v = sWide(s);
  return std::basic_string<ov_wchar>(v.data());
}

// ---- strings ----

TEST(StdlibStrings, ByteFamily) {
  char buf[16];
  memset(buf, 'x', sizeof buf);
  ov_strncpy(buf, "ab", 5);
  EXPECT_EQ(0, memcmp(buf, "ab\0\0\0x", 6));  // padded with zeros up to n
  ov_strcpy(buf, "ab");
  ov_strncat(buf, "cdef", 2);
  EXPECT_STREQ("abcd", buf);
  ov_strcat(buf, "!");
  EXPECT_STREQ("abcd!", buf);
  EXPECT_EQ(5, ov_strlen(buf));

  EXPECT_GT(ov_strcmp("\xFF", "a"), 0);  // bytes compare unsigned
  EXPECT_LT(ov_strncmp("abc", "abd", 3), 0);
  EXPECT_EQ(0, ov_strncmp("abc", "abd", 2));
  EXPECT_EQ(0, ov_strcmp("", ""));

  const char* s = "a/b/c";
  EXPECT_EQ(s + 5, ov_strchr(s, 0));
  EXPECT_EQ(s + 1, ov_strchr(s, '/'));
  EXPECT_EQ(s + 3, ov_strrchr(s, '/'));
  EXPECT_EQ(nullptr, ov_strchr(s, 'z'));
  EXPECT_EQ(s, ov_strstr(s, ""));
  EXPECT_EQ(s + 2, ov_strstr(s, "b/c"));
  EXPECT_EQ(nullptr, ov_strstr(s, "b/d"));
  EXPECT_EQ(s + 1, ov_strpbrk(s, "/c"));
  EXPECT_EQ(1, ov_strcspn(s, "/"));
  EXPECT_EQ(5, ov_strcspn(s, "?"));

  char* d = ov_strdup(s);
  ASSERT_NE(nullptr, d);
  EXPECT_STREQ(s, d);
  ov_free(d);
}

TEST(StdlibStrings, WideFamily) {
  auto s = sWide("Hello World");
  EXPECT_EQ(11, ov_wcslen(s.data()));
  EXPECT_EQ(s.data() + 4, ov_wcschr(s.data(), 'o'));
  EXPECT_EQ(s.data() + 7, ov_wcsrchr(s.data(), 'o'));
  EXPECT_EQ(s.data() + 11, ov_wcschr(s.data(), 0));
  EXPECT_EQ(s.data() + 6, ov_wcsstr(s.data(), sWide("World").data()));
  EXPECT_EQ(s.data(), ov_wcsstr(s.data(), sWide("").data()));
  EXPECT_EQ(s.data() + 5, ov_wcspbrk(s.data(), sWide(" W").data()));
  EXPECT_EQ(5, ov_wcscspn(s.data(), sWide(" ").data()));
  EXPECT_EQ(4, ov_wcsspn(s.data(), sWide("eHl").data()));

  ov_wchar buf[16];
  std::fill(std::begin(buf), std::end(buf), ov_wchar{0x7777});
  ov_wcsncpy(buf, sWide("ab").data(), 4);
  EXPECT_EQ((std::vector<ov_wchar>{'a', 'b', 0, 0, 0x7777}), std::vector<ov_wchar>(buf, buf + 5));
  ov_wcsncat(buf, sWide("cdef").data(), 2);
  ov_wcscat(buf, sWide("!").data());
  EXPECT_EQ(sW("abcd!"), std::basic_string<ov_wchar>(buf));
  EXPECT_EQ(0, ov_wcscmp(buf, ov_wcscpy(buf + 8, buf)));

  const ov_wchar hi[] = {0x8000, 0};
  EXPECT_GT(ov_wcscmp(hi, sWide("a").data()), 0);  // units compare unsigned
  EXPECT_LT(ov_wcsncmp(sWide("abc").data(), sWide("abd").data(), 3), 0);

  EXPECT_EQ(0, ov_wcsicmp(sWide("HeLLo").data(), sWide("hello").data()));
  EXPECT_EQ('c' - 'd', ov_wcsicmp(sWide("ABC").data(), sWide("abd").data()));
  EXPECT_EQ(0, ov_wcsnicmp(sWide("ABC").data(), sWide("abd").data(), 2));
  const ov_wchar e_upper[] = {0xC9, 0}, e_lower[] = {0xE9, 0};
  EXPECT_EQ(0xC9 - 0xE9, ov_wcsicmp(e_upper, e_lower));  // only A-Z fold

  ov_wchar* d = ov_wcsdup(s.data());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(0, ov_wcscmp(s.data(), d));
  ov_free(d);
}

// ---- integer conversions ----

enum Width { I32, I64, U32, U64 };

struct IntCase {
  const char* text;
  int base;
  Width width;
  uint64_t expected;  // bit pattern of the result, sign-extended to 64 bits
  int end;            // offset of the end pointer
};

constexpr uint64_t S(int64_t v) { return static_cast<uint64_t>(v); }

const IntCase kIntCases[] = {
    {"  -2147483649", 10, I32, S(INT32_MIN), 13},
    {"  -2147483649", 10, I64, S(-2147483649LL), 13},
    {"-2147483648", 10, I32, S(INT32_MIN), 11},
    {"2147483647", 10, I32, S(INT32_MAX), 10},
    {"2147483648", 10, I32, S(INT32_MAX), 10},
    {"99999999999999999999x", 10, I32, S(INT32_MAX), 20},
    {"-1", 10, U32, 4294967295u, 2},
    {"-4294967295", 10, U32, 1, 11},
    {"4294967296", 10, U32, 4294967295u, 10},
    {"-4294967296", 10, U32, 4294967295u, 11},
    {"9223372036854775808", 10, I64, S(INT64_MAX), 19},
    {"-9223372036854775808", 10, I64, S(INT64_MIN), 20},
    {"-9223372036854775809", 10, I64, S(INT64_MIN), 20},
    {"18446744073709551615", 10, U64, UINT64_MAX, 20},
    {"18446744073709551616", 10, U64, UINT64_MAX, 20},
    {"-1", 10, U64, UINT64_MAX, 2},
    {"0x1A", 0, I32, 26, 4},
    {"017", 0, I32, 15, 3},
    {"019", 0, I32, 1, 2},
    {"08", 0, I32, 0, 1},
    {"42", 0, I32, 42, 2},
    {"0X1f", 16, I32, 31, 4},
    {"1fg", 16, I32, 31, 2},
    {"0x1A", 10, I32, 0, 1},
    {"z", 36, I32, 35, 1},
    {"Zz", 36, I32, 1295, 2},
    {"zz", 35, I32, 0, 0},
    {"101", 2, I32, 5, 3},
    {" \t\n\v\f\r+42 ", 10, I32, 42, 9},
    {"12a", 10, I32, 12, 2},
    {"abc", 10, I32, 0, 0},
    {"  +", 10, I32, 0, 0},
    {"", 10, I32, 0, 0},
    {"-0", 10, I32, 0, 2},
    {"0x", 16, I32, 0, 0},
    {"7", 1, I32, 0, 0},
    {"7", 37, I32, 0, 0},
};

template <typename C>
uint64_t sConvert(Width w, const C* s, C** end, int base) {
  if constexpr (sizeof(C) == 1) {
    switch (w) {
      case I32: return S(ov_strtoi(s, end, base));
      case I64: return S(ov_strtol(s, end, base));
      case U32: return ov_strtoui(s, end, base);
      case U64: return ov_strtoul(s, end, base);
    }
  } else {
    switch (w) {
      case I32: return S(ov_wcstoi(s, end, base));
      case I64: return S(ov_wcstol(s, end, base));
      case U32: return ov_wcstoui(s, end, base);
      case U64: return ov_wcstoul(s, end, base);
    }
  }
  return 0;
}

TEST(StdlibConvert, IntegerTable) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base) + " width " + std::to_string(c.width));
    char* end = nullptr;
    EXPECT_EQ(c.expected, sConvert(c.width, c.text, &end, c.base));
    EXPECT_EQ(c.end, end - c.text);
    EXPECT_EQ(c.expected, sConvert<char>(c.width, c.text, nullptr, c.base));

    auto w = sWide(c.text);
    ov_wchar* wend = nullptr;
    EXPECT_EQ(c.expected, sConvert(c.width, w.data(), &wend, c.base));
    EXPECT_EQ(c.end, wend - w.data());
  }
}

TEST(StdlibConvert, WideUnitsAbove255AreNeitherDigitsNorSpace) {
  const ov_wchar letter[] = {'1', 0x141, 0};  // low byte 'A'
  ov_wchar* end = nullptr;
  EXPECT_EQ(1, ov_wcstoi(letter, &end, 36));
  EXPECT_EQ(letter + 1, end);
  const ov_wchar space[] = {0x120, '5', 0};  // low byte ' '
  EXPECT_EQ(0, ov_wcstoi(space, &end, 10));
  EXPECT_EQ(space, end);
}

// ---- decimal conversion ----

struct DoubleCase {
  const char* text;
  double expected;
  int end;
};

const double kInf = std::numeric_limits<double>::infinity();

const DoubleCase kDoubleCases[] = {
    {"1.5e3", 1500.0, 5},
    {"1.5e", 0.0, 0},
    {"1.5ex", 0.0, 0},
    {"  .5x", 0.5, 4},
    {"-2.25", -2.25, 5},
    {"+7", 7.0, 2},
    {"5.", 5.0, 2},
    {"2E+2", 200.0, 4},
    {"25e-1", 2.5, 5},
    {"1e-3", 0.001, 4},
    {"  -x", 0.0, 3},
    {".", 0.0, 0},
    {"0x10", 0.0, 1},
    {"inf", 0.0, 0},
    {"nan", 0.0, 0},
    {"1e400", kInf, 5},
    {"-1e400", -kInf, 6},
    {"1e-400", 0.0, 6},
    {"0e999999", 0.0, 8},  // must not become 0 x inf = NaN
};

TEST(StdlibConvert, DecimalTable) {
  for (const DoubleCase& c : kDoubleCases) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    double v = ov_strtod(c.text, &end);
    EXPECT_FALSE(isnan(v));
    if (isinf(c.expected)) {
      EXPECT_EQ(c.expected, v);
    } else {
      EXPECT_DOUBLE_EQ(c.expected, v);
    }
    EXPECT_EQ(c.end, end - c.text);

    auto w = sWide(c.text);
    ov_wchar* wend = nullptr;
    EXPECT_EQ(v, ov_wcstod(w.data(), &wend));
    EXPECT_EQ(c.end, wend - w.data());
    EXPECT_EQ(v, ov_wcstold(w.data(), nullptr));
  }
}

// ---- UTF conversions ----

TEST(StdlibUtf, UniToUtfBounds) {
  struct Case {
    std::vector<ov_wchar> src;
    int32_t count, size;
    std::string out;  // bytes written (terminator not included)
    bool terminated;
  };
  const Case cases[] = {
      {{'A', 0x4E2D}, 2, 4, "A", true},  // the three-byte unit needs 4 bytes of room
      {{'A', 0x4E2D}, 2, 5, "A\xE4\xB8\xAD", true},
      {{'A', 0x4E2D, 0}, 0, 16, "A\xE4\xB8\xAD", true},  // count 0 = length
      {{'A', 'B'}, 2, 2, "A", true},
      {{'A'}, 1, 1, "", true},
      {{0xE9}, 1, 2, "", true},
      {{0xE9}, 1, 3, "\xC3\xA9", true},
      {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, 5, 32, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", true},
      {{0xD83D}, 1, 4, "\xED\xA0\xBD", true},  // surrogates one by one
      {{'A'}, 1, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out + " size " + std::to_string(c.size));
    char buf[40];
    memset(buf, '#', sizeof buf);
    int32_t n = ov_unitoutf(c.src.data(), c.count, buf, c.size);
    EXPECT_EQ(static_cast<int32_t>(c.out.size()), n);
    EXPECT_EQ(c.out, std::string(buf, static_cast<size_t>(n)));
    if (c.terminated) {
      EXPECT_EQ(0, buf[n]);
    }
    EXPECT_EQ('#', buf[std::max(c.size, 0)]);  // nothing beyond size
  }
}

TEST(StdlibUtf, UtfToUniBounds) {
  struct Case {
    const char* src;
    int32_t size, count;
    std::vector<ov_wchar> out;
  };
  const Case cases[] = {
      {"AB", 0, 2, {'A'}},
      {"AB", 0, 1, {}},
      {"AB", 2, 8, {'A', 'B'}},
      {"\xC3\xA9\xE4\xB8\xAD", 0, 8, {0xE9, 0x4E2D}},
      {"\xF0\x9F\x98\x80", 0, 8, {0x07D8}},  // read as three bytes; the rest is cut off
      {"\x80\x80\x80", 0, 8, {0x0000}},       // continuation byte read as a lead
      {"A\xC3", 0, 8, {'A'}},                 // cut-off sequence stops at the terminator
      {"A\xE4\xB8", 0, 8, {'A'}},
      {"A\0B", 3, 8, {'A', 0, 'B'}},  // an explicit size converts zero bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " count " + std::to_string(c.count));
    ov_wchar buf[16];
    std::fill(std::begin(buf), std::end(buf), ov_wchar{0x7777});
    int32_t n = ov_utftouni(c.src, c.size, buf, c.count);
    EXPECT_EQ(c.out, std::vector<ov_wchar>(buf, buf + n));
    EXPECT_EQ(0, buf[n]);
    EXPECT_EQ(0x7777, buf[c.count]);
  }
  ov_wchar buf[2] = {0x7777, 0x7777};
  EXPECT_EQ(0, ov_utftouni("A", 0, buf, 0));
  EXPECT_EQ(0x7777, buf[0]);
}

TEST(StdlibUtf, CutOffSequenceNeverReadsPastSize) {
  // Exactly sized heap blocks, so a read beyond them is an address-sanitizer error.
  const char* texts[] = {"A\xE4\xB8", "A\xE4", "A\xC3"};
  for (const char* t : texts) {
    size_t n = strlen(t);
    std::unique_ptr<char[]> src(new char[n]);
    memcpy(src.get(), t, n);
    ov_wchar buf[8];
    EXPECT_EQ(1, ov_utftouni(src.get(), static_cast<int32_t>(n), buf, 8));
    EXPECT_EQ('A', buf[0]);
    EXPECT_EQ(0, buf[1]);
  }
}

// ---- formatted printing ----

int sV(char* buf, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = ov_vsnprintf(buf, size, format, args);
  va_end(args);
  return r;
}

TEST(StdlibPrintf, Bounds) {
  char buf[8];
  memcpy(buf, "#######", 8);
  EXPECT_EQ(5, ov_snprintf(buf, 4, "%d", 12345));
  EXPECT_STREQ("123", buf);
  EXPECT_EQ('#', buf[4]);

  memcpy(buf, "#######", 8);
  EXPECT_EQ(5, sV(buf, 0, "%d", 12345));  // size 0 writes nothing
  EXPECT_EQ('#', buf[0]);
  EXPECT_EQ(5, sV(buf, -3, "%d", 12345));
  EXPECT_EQ('#', buf[0]);
  EXPECT_EQ(5, sV(nullptr, 100, "%d", 12345));  // null buffer only measures

  EXPECT_EQ(5, ov_snprintf(buf, 6, "%d", 12345));
  EXPECT_STREQ("12345", buf);
  EXPECT_EQ(1, ov_snprintf(buf, 1, "x"));
  EXPECT_STREQ("", buf);

  char big[64];
  EXPECT_EQ(10, ov_sprintf(big, "%s-%03d-%.1f", "ab", 7, 2.25));
  EXPECT_STREQ("ab-007-2.2", big);
  EXPECT_EQ(12, ov_sprintf(big, "%s|%x|%c", "abcdefg", 255, 'Z'));
  EXPECT_STREQ("abcdefg|ff|Z", big);
}

// ---- character classes ----

TEST(StdlibCtype, ByteClassesAreAsciiOnly) {
  struct Pair {
    int (*ov)(int);
    int (*ref)(int);
    const char* name;
  };
  const Pair pairs[] = {
      {ov_isalnum, isalnum, "alnum"}, {ov_isalpha, isalpha, "alpha"}, {ov_iscntrl, iscntrl, "cntrl"},
      {ov_isdigit, isdigit, "digit"}, {ov_islower, islower, "lower"}, {ov_ispunct, ispunct, "punct"},
      {ov_isspace, isspace, "space"}, {ov_isupper, isupper, "upper"}, {ov_isxdigit, isxdigit, "xdigit"},
  };
  for (const Pair& p : pairs) {
    for (int c = 0; c < 256; ++c) {
      int want = c < 128 && p.ref(c) ? 1 : 0;  // the C locale's ASCII classes
      EXPECT_EQ(want, p.ov(c)) << p.name << " " << c;
      EXPECT_EQ(want, p.ov(c + 0x300)) << p.name << " low byte of " << c + 0x300;
    }
  }
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(c < 128 ? tolower(c) : c, ov_tolower(c));
    EXPECT_EQ(c < 128 ? toupper(c) : c, ov_toupper(c));
  }
}

TEST(StdlibCtype, EdgeValues) {
  EXPECT_EQ(0, ov_isalpha(0xC3));
  EXPECT_EQ(0, ov_iswalpha(0xC3));
  EXPECT_EQ(0, ov_isalpha(0xFF));
  EXPECT_EQ(1, ov_isalpha(0x141));  // byte test: low byte 'A'
  EXPECT_EQ(0, ov_iswalpha(0x141));  // wide test: no class from 256 up
  EXPECT_EQ(0, ov_iswdigit(0x131));
  EXPECT_EQ(0, ov_iswspace(0x120));
  EXPECT_EQ(1, ov_iswspace('\t'));
  EXPECT_EQ(1, ov_iswdigit('7'));
  EXPECT_EQ(0xFF, ov_tolower(0xFF));
  EXPECT_EQ(0xFF, ov_tolower(-1));
  EXPECT_EQ('A', ov_toupper('a' + 0x100));
  EXPECT_EQ(0xC9, ov_towlower(0xC9));
  EXPECT_EQ(0x61, ov_towlower(0x41));
  EXPECT_EQ(0x141, ov_towlower(0x141));
  EXPECT_EQ(1, ov_iswupper('Z'));
  EXPECT_EQ(0, ov_iswupper('z'));
  EXPECT_EQ(0, ov_iswupper(0xC9));
}

// ---- maths ----

TEST(StdlibMath, RoundSaturates) {
  const struct {
    double x;
    int want;
  } cases[] = {
      {-2.5, -2}, {2.5, 3}, {-0.5, 0}, {-0.51, -1}, {0.49, 0}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
      {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {NAN, 0}, {2147483646.6, INT32_MAX}, {-2147483648.4, INT32_MIN},
      {2147483645.2, 2147483645}, {-2147483647.7, -2147483648},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, ov_round(c.x)) << c.x;
}

TEST(StdlibMath, Helpers) {
  EXPECT_EQ(INT32_MIN, ov_abs(INT32_MIN));
  EXPECT_EQ(5, ov_abs(-5));
  EXPECT_EQ(INT64_MIN, ov_labs(INT64_MIN));
  EXPECT_EQ(int64_t{1} << 40, ov_labs(-(int64_t{1} << 40)));
  EXPECT_DOUBLE_EQ(5.0, ov_hypot(3.0, -4.0));
  double ip = 0;
  EXPECT_DOUBLE_EQ(0.25, ov_modf(3.25, &ip));
  EXPECT_DOUBLE_EQ(3.0, ip);
  EXPECT_DOUBLE_EQ(-3.0, ov_floor(-2.5));
  EXPECT_DOUBLE_EQ(1.0, ov_fmod(7.0, 3.0));
  EXPECT_DOUBLE_EQ(M_PI / 4, ov_atan2(1.0, 1.0));
}

// ---- sorting ----

struct Item {
  int key;
  char tag;
};

struct Trace {
  int calls = 0;
  int first_a = -1, first_b = -1;
};
Trace gTrace;

int sCompareItems(const void* a, const void* b) {
  const Item* x = static_cast<const Item*>(a);
  const Item* y = static_cast<const Item*>(b);
  if (gTrace.calls++ == 0) {
    gTrace.first_a = x->key;
    gTrace.first_b = y->key;
  }
  return (x->key > y->key) - (x->key < y->key);
}

std::vector<Item> sSorted(std::vector<Item> v) {
  gTrace = Trace{};
  ov_qsort(v.data(), static_cast<int32_t>(v.size()), sizeof(Item), sCompareItems);
  return v;
}

std::string sTags(const std::vector<Item>& v) {
  std::string s;
  for (const Item& i : v) s += i.tag;
  return s;
}

TEST(StdlibQsort, EightElementsUseOnlySelection) {
  auto v = sSorted({{5, 'a'}, {3, 'b'}, {8, 'c'}, {1, 'd'}, {7, 'e'}, {2, 'f'}, {6, 'g'}, {4, 'h'}});
  EXPECT_EQ("dfbhagec", sTags(v));
  EXPECT_EQ(7 + 6 + 5 + 4 + 3 + 2 + 1, gTrace.calls);  // selection passes only
  EXPECT_EQ(3, gTrace.first_a);                          // compare(second, first)
  EXPECT_EQ(5, gTrace.first_b);
}

TEST(StdlibQsort, SelectionMovesFirstOfEqualMaximaUp) {
  auto v = sSorted({{1, 'A'}, {1, 'B'}, {0, 'C'}});
  EXPECT_EQ("CBA", sTags(v));
  v = sSorted({{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}});
  EXPECT_EQ("bdca", sTags(v));
}

TEST(StdlibQsort, NineElementsPartitionAroundTheFifth) {
  auto v = sSorted({{9, 'a'}, {3, 'b'}, {7, 'c'}, {1, 'd'}, {5, 'e'}, {2, 'f'}, {8, 'g'}, {4, 'h'}, {6, 'i'}});
  EXPECT_EQ("dfbheicga", sTags(v));
  EXPECT_EQ(3, gTrace.first_a);  // compare(second element, pivot moved to the front)
  EXPECT_EQ(5, gTrace.first_b);
}

TEST(StdlibQsort, NothingHappensForTinyInput) {
  Item one[] = {{2, 'x'}};
  gTrace = Trace{};
  ov_qsort(one, 1, sizeof(Item), sCompareItems);
  ov_qsort(one, 0, sizeof(Item), sCompareItems);
  Item two[] = {{2, 'x'}, {1, 'y'}};
  ov_qsort(two, 2, 0, sCompareItems);
  ov_qsort(two, -5, sizeof(Item), sCompareItems);
  EXPECT_EQ(0, gTrace.calls);
  EXPECT_EQ('x', two[0].tag);
}

int sCompareInt(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

TEST(StdlibQsort, LargeArraysMatchStdSort) {
  std::mt19937 rng(12345);
  const std::vector<std::pair<int, int>> shapes = {{5000, 1 << 30}, {5000, 7}, {3001, 1}, {20000, 1 << 20}};
  for (auto [n, range] : shapes) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int& x : v) x = static_cast<int>(rng() % static_cast<unsigned>(range));
    std::vector<int> want = v;
    std::sort(want.begin(), want.end());
    ov_qsort(v.data(), n, sizeof(int), sCompareInt);
    EXPECT_EQ(want, v) << n << " range " << range;
  }
  // Already sorted and reversed inputs.
  std::vector<int> asc(10000), desc(10000);
  for (int i = 0; i < 10000; ++i) asc[i] = i, desc[i] = 10000 - i;
  std::vector<int> want = asc;
  ov_qsort(asc.data(), 10000, sizeof(int), sCompareInt);
  EXPECT_EQ(want, asc);
  ov_qsort(desc.data(), 10000, sizeof(int), sCompareInt);
  for (int i = 0; i < 10000; ++i) want[i] = i + 1;
  EXPECT_EQ(want, desc);

  // Records of 11 bytes inside a packed byte array.
  const int n = 777;
  std::vector<unsigned char> bytes(static_cast<size_t>(n) * 11);
  std::vector<std::string> expect;
  for (int i = 0; i < n; ++i) {
    unsigned char* r = &bytes[static_cast<size_t>(i) * 11];
    for (int k = 0; k < 11; ++k) r[k] = static_cast<unsigned char>(rng() % 4);
    expect.emplace_back(reinterpret_cast<char*>(r), 11);
  }
  std::sort(expect.begin(), expect.end(), [](const std::string& a, const std::string& b) {
    return memcmp(a.data(), b.data(), 11) < 0;
  });
  ov_qsort(bytes.data(), n, 11, [](const void* a, const void* b) { return memcmp(a, b, 11); });
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(expect[static_cast<size_t>(i)], std::string(reinterpret_cast<char*>(&bytes[static_cast<size_t>(i) * 11]), 11)) << i;
}

}  // namespace
