// The system's adaptations of the Lua 5.1 engine: allocator and panic
// handler through the platform, script files read through the platform file
// API, require of plain files by name, print to the debug output,
// math.round, and the engine's own libraries of the system's list (no io, os
// or debug).
//
// luaL_newstate and luaL_loadfile are defined by this library under the
// engine's own names, so every caller in the process, the engine's dofile,
// loadfile and package loader included, reaches these versions. So is
// luaL_openlibs; the list it opens belongs to the native script libraries
// (scriptlibs/, the one place that sees them all), which sit above this
// library: the binding hands the list over as the library loads.
#pragma once
#include <lua.hpp>

extern "C" {

void* script_alloc(void* user, void* block, size_t oldSize, size_t newSize);
int script_panic(lua_State* L);
int script_require(lua_State* L);
int script_print(lua_State* L);
int script_math_round(lua_State* L);

// Openers of the engine libraries with the system's changes, for the list:
// base (print replaced), package (require replaced, no native loaders) and
// math (with round).
int script_open_base(lua_State* L);
int script_open_package(lua_State* L);
int script_open_math(lua_State* L);

// Installs the library list luaL_openlibs opens: {name, opener} pairs in
// order, ending with a pair of nulls; the table must outlive every state.
// Null takes the list away again.
void ScriptSetLibraryList(const luaL_Reg* list);
// Opens every entry of the installed list in order (unprotected, as
// luaL_openlibs does) and returns 1; without a list it opens nothing, says so
// on the debug output and returns 0.
int ScriptOpenLibraries(lua_State* L);

// luaL_newstate records the state's main thread in the registry under this
// key; callbacks run there, never in a coroutine that may have ended.
#define SCRIPT_MAIN_THREAD_KEY "quorbel.mainthread"
// The recorded main thread of L's state; null when none is recorded (a state
// not made by luaL_newstate). Never raises except for lack of memory.
lua_State* ScriptMainThread(lua_State* L);

}  // extern "C"
