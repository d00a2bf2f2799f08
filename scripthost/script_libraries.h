// The native script libraries the engine's library list opens, each under its
// list name ("httplib", "filelib", ...).
//
// The libraries are not built yet. Until each is, its opener is a weak
// reference (null at run time, and the list leaves it out); the libraries'
// definitions will include this header, so a signature that drifts fails to
// compile. When the libraries land, SCRIPT_LIBRARIES_WEAK goes.
#pragma once
#include <lua.hpp>

#define SCRIPT_LIBRARIES_WEAK __attribute__((weak))

extern "C" {

SCRIPT_LIBRARIES_WEAK int luaopen_http(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_file(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_socket(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_timer(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_gps(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_tapi(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_jansson(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_platgps(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_commlib(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_time(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_memory(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_packed(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_netmanager(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_resource(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_wchar(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_md5(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_font(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_encryptiongps(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_citymap(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_navirealscene(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_database(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_httpupload(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_tts(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_favsync(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_mediaplayer(lua_State* L);
SCRIPT_LIBRARIES_WEAK int luaopen_ttsmanager(lua_State* L);

}  // extern "C"
