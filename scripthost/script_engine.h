// The system's adaptations of the Lua 5.1 engine: allocator and panic
// handler through the platform, script files read through the platform file
// API, require of plain files by name, print to the debug output,
// math.round, and the system's library list (no io, os or debug; the native
// libraries of scripthost/script_libraries.h join it once they are built).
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

}  // extern "C"
