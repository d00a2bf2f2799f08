// Test-side access to what the log stand-in received (not an Android API).
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
// Number of lines logged with this tag and exactly this text since the start.
unsigned quorbel_log_count(const char* tag, const char* text);
#ifdef __cplusplus
}
#endif
