#include "controller/bridges/snippet_args.h"

#include <stdio.h>

#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"

extern "C" {

char* MNCBridge_Format(const char* format, const char* first, const char* second) {
  char* a = MNCScript_Escape(first);
  char* b = MNCScript_Escape(second);
  char* text = nullptr;
  if (a && b) {
    // Formats hold at most two "%s" and no other conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = snprintf(nullptr, 0, format, a, b);
    text = length >= 0 ? static_cast<char*>(ov_malloc(length + 1)) : nullptr;
    if (text) snprintf(text, static_cast<size_t>(length) + 1, format, a, b);
#pragma GCC diagnostic pop
  }
  ov_free(a);
  ov_free(b);
  return text;
}

int MNCBridge_RunTexts(const char* format, const char* first, const char* second) {
  char* text = MNCBridge_Format(format, first, second);
  if (!text) return -1;
  const int status = MNCScript_Run(text);
  ov_free(text);
  return status;
}

char* MNCBridge_RunTextsForText(const char* format, const char* first, const char* second) {
  char* text = MNCBridge_Format(format, first, second);
  if (!text) return nullptr;
  char* reply = MNCScript_RunText(text);
  ov_free(text);
  return reply;
}

}  // extern "C"
