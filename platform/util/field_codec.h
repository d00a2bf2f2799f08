// Little-endian field codec: one reader and one writer per field type.
// Fields are packed with no alignment; every access goes byte by byte, so a
// field may start at any address. No bounds checks and no cursor: the caller
// passes the field's address and steps its own cursor by the field's width.
#pragma once
#include <stdint.h>

#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

uint8_t readbool(const void* p);  // the stored byte; non-zero means true
char readchar(const void* p);
int8_t readint8(const void* p);
uint8_t readuint8(const void* p);
int16_t readint16(const void* p);
uint16_t readuint16(const void* p);
ov_wchar readwchar(const void* p);
int32_t readint32(const void* p);
uint32_t readuint32(const void* p);
int64_t readint64(const void* p);
uint64_t readuint64(const void* p);
double readdouble(const void* p);

void writebool(void* p, int value);
void writechar(void* p, char value);
void writeint8(void* p, int8_t value);
void writeuint8(void* p, uint8_t value);
void writeint16(void* p, int16_t value);
void writeuint16(void* p, uint16_t value);
void writewchar(void* p, ov_wchar value);
void writeint32(void* p, int32_t value);
void writeuint32(void* p, uint32_t value);
void writeint64(void* p, int64_t value);
void writeuint64(void* p, uint64_t value);
void writedouble(void* p, double value);

#ifdef __cplusplus
}
#endif
