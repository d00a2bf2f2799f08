// JSON text output of jansson values with the system's real-number form.
// jansson's own writer prints reals in its shortest round-trip form and has no
// hook for another form, so every JSON text the system writes from jansson
// values goes through these functions instead. Apart from reals the output is
// byte for byte jansson's, for every dump flag (JSON_REAL_PRECISION is ignored:
// reals always take the fixed form).
#pragma once
#include <jansson.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/ov_file.h"

#ifdef __cplusplus
extern "C" {
#endif

// The fixed-point form of a real: sign, integer part, ".", up to ten fraction
// digits by truncation with trailing zeros removed (at least one kept), e.g.
// 116.3 -> "116.2999999999", 3.0 -> "3.0", 1e-11 -> "0.0". Writes the text and
// a terminator into buffer and returns its length; -1 for a value that has no
// such text (not finite, or 100 characters or more) or a buffer too small.
// Integer parts beyond the signed 32-bit range are written with all their digits.
int json_real_format(double value, char* buffer, int32_t size);

// jansson's json_dump_callback with the real form above: 0, or -1 on failure
// (a value that cannot be written, invalid UTF-8, a loop, a callback error).
int json_out_dump_callback(const json_t* json, json_dump_callback_t callback, void* data, size_t flags);

// jansson's json_dumps: a new text released with ov_free, null on failure.
char* json_out_dumps(const json_t* json, size_t flags);

// Writes to a platform file at its position with ov_fwrite: 0, or -1.
int json_out_dumpf(const json_t* json, ov_file* file, size_t flags);

// Writes the whole text to the platform file at path (created when missing)
// and cuts the file to the text's length: 0, or -1. A value that cannot be
// written leaves an existing file as it was.
int json_out_dump_file(const json_t* json, const char* path, size_t flags);

#ifdef __cplusplus
}
#endif
