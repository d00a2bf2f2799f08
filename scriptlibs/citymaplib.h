// The citymaplib opener (offline city-map packages). Its service is not built yet, so
// the opener is a weak reference (null at run time, and the library list
// leaves it out); its definition will include this header, and the mark goes
// when it lands.
#pragma once
#include <lua.hpp>

#define CITYMAPLIB_WEAK __attribute__((weak))

extern "C" {

CITYMAPLIB_WEAK int luaopen_citymap(lua_State* L);

}  // extern "C"
