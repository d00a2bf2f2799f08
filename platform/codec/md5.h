// MD5 digests (RFC 1321): two state layouts used by different callers, the
// lowercase hexadecimal text helpers and the digest of a file.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Incremental form used by the text helpers.
typedef struct md5_state_s {
  uint32_t count[2];  // message length in bits, low word first
  uint32_t abcd[4];   // chaining state
  uint8_t buf[64];    // partial block
} md5_state_t;

void md5_init(md5_state_t* state);
// Does nothing for a length of 0 or less.
void md5_append(md5_state_t* state, const void* data, int length);
void md5_finish(md5_state_t* state, uint8_t digest[16]);

// Second form: the digest stays in the state after OV_MD5Final.
typedef struct OV_MD5_CTX_s {
  uint32_t count[2];  // message length in bits, low word first
  uint32_t state[4];
  uint8_t buffer[64];
  uint8_t digest[16];
} OV_MD5_CTX;

void OV_MD5Init(OV_MD5_CTX* ctx);
void OV_MD5Update(OV_MD5_CTX* ctx, const void* data, uint32_t length);
void OV_MD5Final(OV_MD5_CTX* ctx);

// Text helpers: 32 lowercase hex digits in a new 33-byte block (ov_free it).
char* md5_passwd(const char* text);
char* md5_passwd_byte(const void* data, int length);
// A new state (its owner releases it with ov_free); append ignores a null state,
// finish gives null for one.
md5_state_t* md5_passwd_init(void);
void md5_passwd_append(md5_state_t* state, const void* data, int length);
char* md5_passwd_finish(md5_state_t* state);

// Digest of a file read through the platform file API. length 32: the whole
// digest text; 16: the middle half (digest bytes 4 to 11); anything else, or an
// unreadable file: null.
char* OV_MD5_file(const char* path, int length);

#ifdef __cplusplus
}
#endif
