// What the bridges share: a snippet format with up to two text arguments,
// each escaped as the contents of a single-quoted script literal (null: empty).
// The bridges' questions themselves live in the script gateway.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The formatted snippet as a new ov_malloc text; null when memory runs out.
char* MNCBridge_Format(const char* format, const char* first, const char* second);

#ifdef __cplusplus
}
#endif
