// Gzip bodies of map data records (vector, traffic, building and time-stamp
// channels): the announced inflated size and the inflate itself.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Largest inflated body accepted (16 MiB). A body announcing more is damaged:
// no mesh of the service comes near it.
#define UNGZIP_MAX_SIZE (16u * 1024u * 1024u)

// The inflated size stored in the stream's last four bytes (gzip ISIZE). 0 for
// a body too short to be a gzip member or announcing more than UNGZIP_MAX_SIZE,
// so callers never allocate on a damaged head.
uint32_t ungzipgetsize(const void* body, uint32_t length);
// Inflates the gzip body (one member, 32 KiB window) into out; stops when out
// is full, the stream ends, the input is used up or the data is bad. Returns
// the bytes produced; a caller compares them with the size it expected, never
// trusts the announced size over them. The trailer's CRC is not verified; a
// head with bad magic, method, flags or header CRC produces nothing.
uint32_t ungzipread(const void* body, uint32_t length, void* out, uint32_t size);
// 1 when body is exactly one good gzip member: a sound head, deflate data that
// ends where the 8-byte trailer begins, and the trailer's CRC-32 and size
// matching what inflates; 0 otherwise. Inflates in pieces, keeping nothing.
int ungzipcheck(const void* body, uint32_t length);

#ifdef __cplusplus
}
#endif
