// The flat UniversalTool functions: archives and the script engine.
// Host code runs script text with UniversalToolluaL_dostring/_dofile and
// reads what the chunk returned from the top of the stack; the run functions
// never pop.
#pragma once
#include <stddef.h>

// The engine state, as the engine declares it (no engine header needed here).
typedef struct lua_State lua_State;

extern "C" {

// 0 when every entry was unpacked, 1 when the archive cannot be opened or
// an entry failed. The last two arguments are not used.
int UniversalTool_UnzipDoExtract(const char* zipPath, const char* destination, int third, int fourth);
int UniversalTool_qlz_compress_dir(const char* folder, const char* archivePath);
int UniversalTool_qlz_decompress_dir(const char* archivePath, const char* destination);
int UniversalTool_ZipDoCompressDir(void);

lua_State* UniversalToolLua_open(void);
void UniversalToolLua_close(lua_State* L);
// 0 on success, 1 when loading or running failed (the message stays on the stack).
int UniversalToolluaL_dofile(lua_State* L, const char* path);
int UniversalToolluaL_dostring(lua_State* L, const char* text);

void UniversalToollua_getglobal(lua_State* L, const char* name);
void UniversalToollua_call(lua_State* L, int arguments, int results);
void UniversalToollua_pushnil(lua_State* L);
void UniversalToollua_pushnumber(lua_State* L, double n);
void UniversalToollua_pushinteger(lua_State* L, ptrdiff_t n);
void UniversalToollua_pushboolean(lua_State* L, int b);
void UniversalToollua_pushstring(lua_State* L, const char* s);
double UniversalToollua_tonumber(lua_State* L, int index);
ptrdiff_t UniversalToollua_tointeger(lua_State* L, int index);
int UniversalToollua_toboolean(lua_State* L, int index);
const char* UniversalToollua_tostring(lua_State* L, int index);
int UniversalToollua_isnumber(lua_State* L, int index);
int UniversalToollua_isstring(lua_State* L, int index);
int UniversalToollua_iscfunction(lua_State* L, int index);
int UniversalToollua_isuserdata(lua_State* L, int index);
int UniversalToollua_type(lua_State* L, int index);
const char* UniversalToollua_typename(lua_State* L, int type);

}  // extern "C"
