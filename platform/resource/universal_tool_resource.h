// The names through which components read resource packages; each forwards
// unchanged to the package reader.
#pragma once
#include "platform/resource/resource_package.h"

#ifdef __cplusplus
extern "C" {
#endif

ResourcePackage* UniversalTool_ResourceOpen(const char* path);
void UniversalTool_ResourceClose(ResourcePackage* handle);
uint32_t UniversalTool_ResourceData(ResourcePackage* handle, int32_t id, void* buffer, uint32_t capacity);
char* UniversalTool_ResourceStr(ResourcePackage* handle, int32_t id);
ov_wchar* UniversalTool_ResourceWstr(ResourcePackage* handle, int32_t id);
ov_img* UniversalTool_ResourceImage(ResourcePackage* handle, int32_t id);
uint32_t UniversalTool_ResourceData_s(const char* path, int32_t id, void* buffer, uint32_t capacity);
char* UniversalTool_ResourceStr_s(const char* path, int32_t id);
ov_wchar* UniversalTool_ResourceWstr_s(const char* path, int32_t id);
ov_img* UniversalTool_ResourceImage_s(const char* path, int32_t id);

#ifdef __cplusplus
}
#endif
