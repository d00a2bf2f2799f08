// Texts the host builds for scripts and for the page.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A single-quoted Lua string literal of text (null: ''), as a new ov_malloc
// block: backslash, quote, CR and LF escaped, other control bytes as \ddd.
char* ScriptQuoteLua(const char* text);
// A single-quoted JavaScript string literal: backslash, quote, CR, LF,
// U+2028, U+2029 and every other control character escaped.
char* ScriptQuoteJs(const char* text);
// printf into a new ov_malloc block; null when memory runs out.
char* ScriptFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif
