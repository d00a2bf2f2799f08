// Openers of the native script libraries (the application-service ones are
// declared in their own headers: citymaplib.h, navirealscenelib.h,
// favsynclib.h); each is defined in
// its own scriptlibs/ file, which includes this header, and the library list
// (scriptlibs/script_list.cpp) names them in its fixed order.
// Each opener registers a global table under its list name and returns 1.
#pragma once
#include <lua.hpp>

extern "C" {

int luaopen_http(lua_State* L);
int luaopen_file(lua_State* L);
int luaopen_socket(lua_State* L);
int luaopen_timer(lua_State* L);
int luaopen_gps(lua_State* L);
int luaopen_tapi(lua_State* L);
int luaopen_jansson(lua_State* L);
int luaopen_platgps(lua_State* L);
int luaopen_commlib(lua_State* L);
int luaopen_time(lua_State* L);
int luaopen_memory(lua_State* L);
int luaopen_packed(lua_State* L);
int luaopen_netmanager(lua_State* L);
int luaopen_resource(lua_State* L);
int luaopen_wchar(lua_State* L);
int luaopen_md5(lua_State* L);
int luaopen_font(lua_State* L);
int luaopen_encryptiongps(lua_State* L);
int luaopen_database(lua_State* L);
int luaopen_httpupload(lua_State* L);
int luaopen_tts(lua_State* L);
int luaopen_mediaplayer(lua_State* L);
int luaopen_ttsmanager(lua_State* L);

// The engine's library list, for ScriptSetLibraryList: the engine libraries
// with the system's changes, then the native script libraries, ending with a
// pair of nulls. Static; the binding installs it as the library loads.
const luaL_Reg* ScriptLibraryList(void);

}  // extern "C"
