// The favsynclib opener (favourite-POI synchronisation); defined in
// scriptlibs/favsync_lib.cpp.
#pragma once
#include <lua.hpp>

extern "C" {

int luaopen_favsync(lua_State* L);

}  // extern "C"
