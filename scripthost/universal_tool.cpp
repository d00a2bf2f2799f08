#include "scripthost/universal_tool.h"

#include <lua.hpp>

#include "platform/archive/qlz_archive.h"
#include "platform/archive/unzip_extract.h"
#include "scripthost/script_engine.h"

extern "C" {

int UniversalTool_UnzipDoExtract(const char* zipPath, const char* destination, int, int) {
  if (!UnzipOpenFile(zipPath)) return 1;
  const int whole = UnzipFileTo(destination);
  const int closed = UnzipCloseFile();
  return whole && closed ? 0 : 1;
}

int UniversalTool_qlz_compress_dir(const char* folder, const char* archivePath) {
  return qlz_compress_dir(folder, archivePath);
}

int UniversalTool_qlz_decompress_dir(const char* archivePath, const char* destination) {
  return qlz_decompress_dir(archivePath, destination);
}

int UniversalTool_ZipDoCompressDir(void) { return 0; }

lua_State* UniversalToolLua_open(void) {
  lua_State* L = luaL_newstate();
  // A state without its libraries would fail later and obscurely: none at all.
  if (L && !ScriptOpenLibraries(L)) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

void UniversalToolLua_close(lua_State* L) {
  if (L) lua_close(L);
}

int UniversalToolluaL_dofile(lua_State* L, const char* path) {
  if (!L) return 1;
  return luaL_loadfile(L, path) || lua_pcall(L, 0, LUA_MULTRET, 0) ? 1 : 0;
}

int UniversalToolluaL_dostring(lua_State* L, const char* text) {
  if (!L || !text) return 1;
  return luaL_loadstring(L, text) || lua_pcall(L, 0, LUA_MULTRET, 0) ? 1 : 0;
}

void UniversalToollua_getglobal(lua_State* L, const char* name) { lua_getglobal(L, name); }
void UniversalToollua_call(lua_State* L, int arguments, int results) { lua_call(L, arguments, results); }
void UniversalToollua_pushnil(lua_State* L) { lua_pushnil(L); }
void UniversalToollua_pushnumber(lua_State* L, lua_Number n) { lua_pushnumber(L, n); }
void UniversalToollua_pushinteger(lua_State* L, lua_Integer n) { lua_pushinteger(L, n); }
void UniversalToollua_pushboolean(lua_State* L, int b) { lua_pushboolean(L, b); }
void UniversalToollua_pushstring(lua_State* L, const char* s) { lua_pushstring(L, s); }
lua_Number UniversalToollua_tonumber(lua_State* L, int index) { return lua_tonumber(L, index); }
lua_Integer UniversalToollua_tointeger(lua_State* L, int index) { return lua_tointeger(L, index); }
int UniversalToollua_toboolean(lua_State* L, int index) { return lua_toboolean(L, index); }
const char* UniversalToollua_tostring(lua_State* L, int index) { return lua_tostring(L, index); }
int UniversalToollua_isnumber(lua_State* L, int index) { return lua_isnumber(L, index); }
int UniversalToollua_isstring(lua_State* L, int index) { return lua_isstring(L, index); }
int UniversalToollua_iscfunction(lua_State* L, int index) { return lua_iscfunction(L, index); }
int UniversalToollua_isuserdata(lua_State* L, int index) { return lua_isuserdata(L, index); }
int UniversalToollua_type(lua_State* L, int index) { return lua_type(L, index); }
const char* UniversalToollua_typename(lua_State* L, int type) { return lua_typename(L, type); }

}  // extern "C"
