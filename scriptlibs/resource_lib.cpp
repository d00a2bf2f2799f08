// resourcelib: items of resource packages (".rs"), by handle or one-shot by
// path. Texts are copied into the engine and the platform's copy freed; wide
// texts become wide-string handles that own them.
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "scriptlibs/owned_text.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kMeta = "ResourceMetaTableName";

LuaPointerHandle* sResource(lua_State* L, int index) {
  return static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, index, kMeta));
}

// A wide-string handle owning text, capacity (length + 1) x 2 (0 for null).
void sPushOwnedWide(lua_State* L, ov_wchar* text) {
  const int32_t capacity = text ? (ov_wcslen(text) + 1) * 2 : 0;
  ScriptPushWide(L, text, capacity);
}

// The buffer arguments of data and data_s: a block or nil, then the size
// (read as a number also for nil). False when a block holds no memory.
bool sBuffer(lua_State* L, void** buffer, uint32_t* capacity) {
  *buffer = nullptr;
  *capacity = 0;
  if (lua_isnil(L, -2)) {
    ScriptCheckInt64(L, -1);
    return true;
  }
  const LuaMemoryBlock* block = ScriptCheckBlock(L, -2);
  const size_t available = block->pointer ? static_cast<size_t>(block->size) : 0;
  const int32_t size = ScriptCheckLength(L, -1, available, "resourcelib.data");
  if (!block->pointer) return false;
  *buffer = block->pointer;
  *capacity = static_cast<uint32_t>(size);
  return true;
}

int sOpen(lua_State* L) {
  const char* path = ScriptCheckString(L, -1, nullptr);
  auto* h = static_cast<LuaPointerHandle*>(ScriptNewHandle(L, sizeof(LuaPointerHandle), kMeta));
  h->pointer = Resource_Open(path);
  return 1;
}

int sClose(lua_State* L) {
  LuaPointerHandle* h = sResource(L, 1);
  if (h->pointer) Resource_Close(static_cast<ResourcePackage*>(h->pointer));
  h->pointer = nullptr;
  return 0;
}

int sData(lua_State* L) {
  auto* package = static_cast<ResourcePackage*>(sResource(L, -4)->pointer);
  const int32_t id = ScriptCheckInt32(L, -3);
  void* buffer;
  uint32_t capacity;
  if (!sBuffer(L, &buffer, &capacity) || !package) return 0;
  lua_pushnumber(L, Resource_Data(package, id, buffer, capacity));
  return 1;
}

int sStr(lua_State* L) {
  auto* package = static_cast<ResourcePackage*>(sResource(L, -2)->pointer);
  const int32_t id = ScriptCheckInt32(L, -1);
  if (!package) return 0;
  ScriptPushOwnedText(L, Resource_Str(package, id), true);
  return 1;
}

int sWstr(lua_State* L) {
  auto* package = static_cast<ResourcePackage*>(sResource(L, -2)->pointer);
  const int32_t id = ScriptCheckInt32(L, -1);
  if (!package) return 0;
  lua_checkstack(L, 2);
  sPushOwnedWide(L, Resource_Wstr(package, id));
  return 1;
}

int sDataS(lua_State* L) {
  const char* path = ScriptCheckString(L, -4, nullptr);
  const int32_t id = ScriptCheckInt32(L, -3);
  void* buffer;
  uint32_t capacity;
  if (!sBuffer(L, &buffer, &capacity)) return 0;
  lua_pushnumber(L, Resource_Data_s(path, id, buffer, capacity));
  return 1;
}

int sStrS(lua_State* L) {
  const char* path = ScriptCheckString(L, -2, nullptr);
  const int32_t id = ScriptCheckInt32(L, -1);
  ScriptPushOwnedText(L, Resource_Str_s(path, id), true);
  return 1;
}

int sWstrS(lua_State* L) {
  const char* path = ScriptCheckString(L, -2, nullptr);
  const int32_t id = ScriptCheckInt32(L, -1);
  lua_checkstack(L, 2);
  sPushOwnedWide(L, Resource_Wstr_s(path, id));
  return 1;
}

}  // namespace

extern "C" int luaopen_resource(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sClose);
  static const luaL_Reg kFunctions[] = {
      {"open", sOpen},    {"close", sClose}, {"data", sData},    {"str", sStr},    {"wstr", sWstr},
      {"data_s", sDataS}, {"str_s", sStrS},  {"wstr_s", sWstrS}, {"__gc", sClose}, {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "resourcelib", kFunctions);
}
