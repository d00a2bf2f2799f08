// The citymaplib opener (offline city-map packages); defined in
// scriptlibs/citymap_lib.cpp.
#pragma once
#include <lua.hpp>

extern "C" {

int luaopen_citymap(lua_State* L);

}  // extern "C"
