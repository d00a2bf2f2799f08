// Reader of resource packages (".rs" files): a numbered set of items, each
// stored as is or as a gzip stream, read through the platform file API.
//
// File layout, little-endian, no padding:
//   "ovrs", u32 N (>= 1), N x {i32 id, u32 offset of the item header},
//   items anywhere: {u32 S stored size, u32 U unpacked size (0 = stored), S bytes}.
// The first directory entry carrying an id is the one used.
#pragma once
#include <stdint.h>

#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ResourcePackage ResourcePackage;
typedef struct ov_img_s ov_img;

// Opens the package (read mode) and loads its directory; null on any failure.
ResourcePackage* Resource_Open(const char* path);
// Closes the file and releases the handle; null is allowed.
void Resource_Close(ResourcePackage* handle);

// With a null buffer: the size the item needs (unpacked size of a gzip item,
// else its stored size). With a buffer: fills it and returns the item's size.
// 0 means missing, damaged, unreadable or not enough room.
uint32_t Resource_Data(ResourcePackage* handle, int32_t id, void* buffer, uint32_t capacity);
// The item as a zero-terminated byte string (ov_free it), or null.
char* Resource_Str(ResourcePackage* handle, int32_t id);
// The item as a zero-terminated string of 16-bit little-endian units (ov_free it), or null.
ov_wchar* Resource_Wstr(ResourcePackage* handle, int32_t id);
// The item decoded as a platform image (release it with ov_imgdestroy), or null.
ov_img* Resource_Image(ResourcePackage* handle, int32_t id);

// One-shot forms: open the package by path, do the one read, close it.
uint32_t Resource_Data_s(const char* path, int32_t id, void* buffer, uint32_t capacity);
char* Resource_Str_s(const char* path, int32_t id);
ov_wchar* Resource_Wstr_s(const char* path, int32_t id);
ov_img* Resource_Image_s(const char* path, int32_t id);

#ifdef __cplusplus
}
#endif
