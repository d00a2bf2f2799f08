// Base64 (RFC 4648, section 4) with "=" padding.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// New zero-terminated text of 4 * ceil(length / 3) characters (ov_free it), or
// null when the block cannot be allocated.
char* base64_encode(const unsigned char* data, int length);

// New zero-terminated block of the decoded bytes (ov_free it); the decoded
// length is not returned. Characters outside the alphabet count as zero.
unsigned char* base64_decode(const char* text, int length);

#ifdef __cplusplus
}
#endif
