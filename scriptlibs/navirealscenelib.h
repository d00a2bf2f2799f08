// The navirealscenelib opener (junction real-scene pictures); defined in
// scriptlibs/navirealscene_lib.cpp.
#pragma once
#include <lua.hpp>

extern "C" {

int luaopen_navirealscene(lua_State* L);

}  // extern "C"
