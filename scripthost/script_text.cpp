#include "scripthost/script_text.h"

#include <stdarg.h>

#include "platform/ov_stdlib.h"

namespace {

const char kHex[] = "0123456789abcdef";

// Quoted text in two passes: measure, then write. escape(byte, at, out)
// writes the escaped form (out may be null) and returns its length and how
// many input bytes it took.
template <typename Escape>
char* sQuote(const char* text, Escape escape) {
  const char* s = text ? text : "";
  int64_t size = 3;
  for (int32_t i = 0; s[i];) {
    int32_t taken = 1;
    size += escape(s + i, nullptr, &taken);
    i += taken;
  }
  if (size > 0x7FFFFFFF) return nullptr;
  char* out = static_cast<char*>(ov_malloc(static_cast<int32_t>(size)));
  if (!out) return nullptr;
  char* p = out;
  *p++ = '\'';
  for (int32_t i = 0; s[i];) {
    int32_t taken = 1;
    p += escape(s + i, p, &taken);
    i += taken;
  }
  *p++ = '\'';
  *p = '\0';
  return out;
}

int32_t sPut(char* out, const char* text, int32_t n) {
  if (out) ov_memcpy(out, text, n);
  return n;
}

// The four escapes both literal forms share; 0 for any other byte.
int32_t sCommonEscape(unsigned char c, char* out) {
  switch (c) {
    case '\\': return sPut(out, "\\\\", 2);
    case '\'': return sPut(out, "\\'", 2);
    case '\r': return sPut(out, "\\r", 2);
    case '\n': return sPut(out, "\\n", 2);
    default: break;
  }
  return 0;
}

int32_t sLuaEscape(const char* at, char* out, int32_t*) {
  const unsigned char c = static_cast<unsigned char>(*at);
  if (const int32_t n = sCommonEscape(c, out)) return n;
  if (c < 0x20 || c == 0x7F) {
    char d[4] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                 static_cast<char>('0' + c % 10)};
    return sPut(out, d, 4);
  }
  return sPut(out, at, 1);
}

int32_t sJsEscape(const char* at, char* out, int32_t* taken) {
  const unsigned char c = static_cast<unsigned char>(*at);
  if (const int32_t n = sCommonEscape(c, out)) return n;
  unsigned code = 0x10000;
  if (c < 0x20 || c == 0x7F) {
    code = c;
  } else if (c == 0xE2 && static_cast<unsigned char>(at[1]) == 0x80 &&
             (static_cast<unsigned char>(at[2]) == 0xA8 || static_cast<unsigned char>(at[2]) == 0xA9)) {
    // Line and paragraph separators end a line in older JavaScript.
    code = static_cast<unsigned char>(at[2]) == 0xA8 ? 0x2028 : 0x2029;
    *taken = 3;
  } else if (c == 0xC2 && static_cast<unsigned char>(at[1]) >= 0x80 && static_cast<unsigned char>(at[1]) <= 0x9F) {
    code = static_cast<unsigned char>(at[1]);
    *taken = 2;
  }
  if (code > 0xFFFF) return sPut(out, at, 1);
  const char u[6] = {'\\', 'u', kHex[code >> 12 & 15], kHex[code >> 8 & 15], kHex[code >> 4 & 15], kHex[code & 15]};
  return sPut(out, u, 6);
}

}  // namespace

extern "C" {

char* ScriptQuoteLua(const char* text) { return sQuote(text, sLuaEscape); }
char* ScriptQuoteJs(const char* text) { return sQuote(text, sJsEscape); }

char* ScriptFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = ov_vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) return nullptr;
  char* out = static_cast<char*>(ov_malloc(n + 1));
  if (!out) return nullptr;
  va_start(args, format);
  ov_vsnprintf(out, n + 1, format, args);
  va_end(args);
  return out;
}

}  // extern "C"
