// timelib: the millisecond clock, calendar time (UTC) and its seconds count.
// Library functions may raise engine errors: none holds an object with a
// destructor.
#include "platform/ov_time.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

int sClock(lua_State* L) {
  lua_pushnumber(L, ov_clock());
  return 1;
}

int sTime(lua_State* L) {
  _DateTime dt;
  ov_memset(&dt, 0, sizeof dt);
  ov_time(&dt);
  lua_pushnumber(L, dt.year);
  lua_pushnumber(L, dt.month);
  lua_pushnumber(L, dt.day);
  lua_pushnumber(L, dt.hour);
  lua_pushnumber(L, dt.minute);
  lua_pushnumber(L, dt.second);
  return 6;
}

int sMktime(lua_State* L) {
  ScriptCheckArgs(L, 6);
  _DateTime dt;
  dt.year = static_cast<int16_t>(ScriptCheckInt32(L, -6));
  dt.month = static_cast<uint8_t>(ScriptCheckInt32(L, -5));
  dt.day = static_cast<uint8_t>(ScriptCheckInt32(L, -4));
  dt.hour = static_cast<uint8_t>(ScriptCheckInt32(L, -3));
  dt.minute = static_cast<uint8_t>(ScriptCheckInt32(L, -2));
  dt.second = static_cast<uint8_t>(ScriptCheckInt32(L, -1));
  lua_pushnumber(L, static_cast<uint32_t>(ov_mktime(&dt)));
  return 1;
}

const luaL_Reg kFunctions[] = {{"clock", sClock}, {"time", sTime}, {"mktime", sMktime}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_time(lua_State* L) { return ScriptRegisterLibrary(L, "timelib", kFunctions); }
