// SHA-1 (FIPS 180-1) and HMAC-SHA1 (RFC 2104), used to sign service requests.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Digest of buffer[0, length), written big-endian into digest. The padding is
// written into buffer itself behind the message, so the caller must leave room
// up to the next multiple of 64 bytes that holds 9 more bytes
// (((length + 8) / 64 + 1) * 64 bytes in all).
void sha1(uint8_t* buffer, int length, uint8_t digest[20]);

// HMAC-SHA1 with a 64-byte block; key and message are left unchanged and the
// message may be of any length.
void hmac_sha1(const uint8_t* key, int keylength, const uint8_t* message, int messagelength, uint8_t digest[20]);

#ifdef __cplusplus
}
#endif
