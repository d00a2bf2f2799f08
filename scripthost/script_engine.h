// The system's adaptations of the Lua 5.1 engine: allocator and panic
// handler through the platform, script files read through the platform file
// API, require of plain files by name, print to the debug output,
// math.round, and the system's library list (no io, os or debug).
//
// luaL_newstate, luaL_openlibs and luaL_loadfile are defined by this library
// under the engine's own names, so every caller in the process, the engine's
// dofile, loadfile and package loader included, reaches these versions.
#pragma once
#include <lua.hpp>

extern "C" {

void* script_alloc(void* user, void* block, size_t oldSize, size_t newSize);
int script_panic(lua_State* L);
int script_require(lua_State* L);
int script_print(lua_State* L);
int script_math_round(lua_State* L);

// Native script libraries: each is present once its library is built into
// the library; an absent one is left out of the list.
int luaopen_http(lua_State* L) __attribute__((weak));
int luaopen_file(lua_State* L) __attribute__((weak));
int luaopen_socket(lua_State* L) __attribute__((weak));
int luaopen_timer(lua_State* L) __attribute__((weak));
int luaopen_gps(lua_State* L) __attribute__((weak));
int luaopen_tapi(lua_State* L) __attribute__((weak));
int luaopen_jansson(lua_State* L) __attribute__((weak));
int luaopen_platgps(lua_State* L) __attribute__((weak));
int luaopen_commlib(lua_State* L) __attribute__((weak));
int luaopen_time(lua_State* L) __attribute__((weak));
int luaopen_memory(lua_State* L) __attribute__((weak));
int luaopen_packed(lua_State* L) __attribute__((weak));
int luaopen_netmanager(lua_State* L) __attribute__((weak));
int luaopen_resource(lua_State* L) __attribute__((weak));
int luaopen_wchar(lua_State* L) __attribute__((weak));
int luaopen_md5(lua_State* L) __attribute__((weak));
int luaopen_font(lua_State* L) __attribute__((weak));
int luaopen_encryptiongps(lua_State* L) __attribute__((weak));
int luaopen_citymap(lua_State* L) __attribute__((weak));
int luaopen_navirealscene(lua_State* L) __attribute__((weak));
int luaopen_database(lua_State* L) __attribute__((weak));
int luaopen_httpupload(lua_State* L) __attribute__((weak));
int luaopen_tts(lua_State* L) __attribute__((weak));
int luaopen_favsync(lua_State* L) __attribute__((weak));
int luaopen_mediaplayer(lua_State* L) __attribute__((weak));
int luaopen_ttsmanager(lua_State* L) __attribute__((weak));

}  // extern "C"
