// The favsynclib opener (favourite-POI synchronisation). Its service is not built yet, so
// the opener is a weak reference (null at run time, and the library list
// leaves it out); its definition will include this header, and the mark goes
// when it lands.
#pragma once
#include <lua.hpp>

#define FAVSYNCLIB_WEAK __attribute__((weak))

extern "C" {

FAVSYNCLIB_WEAK int luaopen_favsync(lua_State* L);

}  // extern "C"
