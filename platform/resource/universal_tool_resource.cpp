// Resource facade: plain forwarding, so that callers depend on one set of names.
#include "platform/resource/universal_tool_resource.h"

extern "C" {

ResourcePackage* UniversalTool_ResourceOpen(const char* path) { return Resource_Open(path); }
void UniversalTool_ResourceClose(ResourcePackage* handle) { Resource_Close(handle); }
uint32_t UniversalTool_ResourceData(ResourcePackage* handle, int32_t id, void* buffer, uint32_t capacity) {
  return Resource_Data(handle, id, buffer, capacity);
}
char* UniversalTool_ResourceStr(ResourcePackage* handle, int32_t id) { return Resource_Str(handle, id); }
ov_wchar* UniversalTool_ResourceWstr(ResourcePackage* handle, int32_t id) { return Resource_Wstr(handle, id); }
ov_img* UniversalTool_ResourceImage(ResourcePackage* handle, int32_t id) { return Resource_Image(handle, id); }
uint32_t UniversalTool_ResourceData_s(const char* path, int32_t id, void* buffer, uint32_t capacity) {
  return Resource_Data_s(path, id, buffer, capacity);
}
char* UniversalTool_ResourceStr_s(const char* path, int32_t id) { return Resource_Str_s(path, id); }
ov_wchar* UniversalTool_ResourceWstr_s(const char* path, int32_t id) { return Resource_Wstr_s(path, id); }
ov_img* UniversalTool_ResourceImage_s(const char* path, int32_t id) { return Resource_Image_s(path, id); }

}  // extern "C"
