// The one way to run a short script text in the scheduler's
// script state: load, run without arguments when loading succeeded, read the
// first result, and leave the stack as it was found. Texts are formatted with
// ScriptFormat (scripthost/script_text.h), text arguments escaped first.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The contents of a single-quoted script literal holding text (quotes, backslashes
// and line breaks escaped), without the quotes; a new ov_malloc text.
char* MNCScript_Escape(const char* text);
// 0 when the text loaded and ran; the load or run error code otherwise (-1 without a state).
int MNCScript_Run(const char* text);
// Runs the text; *truth = the truth of its first result (0 when it failed or gave none).
int MNCScript_RunTruth(const char* text, int* truth);
// Runs the text; its first result as a number (0 when it failed, gave none or gave nil).
// *present tells whether a non-nil result came back (may be null).
double MNCScript_RunNumber(const char* text, int* present);
// Runs the text; a new ov_malloc copy of its first result when that is text, else null.
char* MNCScript_RunText(const char* text);
// Runs the text; a new ov_malloc copy of the value on top of the stack afterwards
// as text: its last result, or the error message when it did not load or run.
char* MNCScript_RunReply(const char* text);

#ifdef __cplusplus
}
#endif
