// What the bridges share: a snippet format with up to two text arguments,
// each escaped as the contents of a single-quoted script literal (null: empty).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The formatted snippet as a new ov_malloc text; null when memory runs out.
char* MNCBridge_Format(const char* format, const char* first, const char* second);
// Formats and runs it: 0, or the load or run error (-1 when it could not be made).
int MNCBridge_RunTexts(const char* format, const char* first, const char* second);
// Formats and runs it: a new copy of its text result, or null.
char* MNCBridge_RunTextsForText(const char* format, const char* first, const char* second);

#ifdef __cplusplus
}
#endif
