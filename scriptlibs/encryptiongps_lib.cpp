// encryptiongpslib: a coordinate-offset stub; it checks its two numbers and
// answers 0, 0.
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

int sEncryptionGps(lua_State* L) {
  luaL_checknumber(L, -2);
  luaL_checknumber(L, -1);
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0);
  return 2;
}

}  // namespace

extern "C" int luaopen_encryptiongps(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"encryptiongps", sEncryptionGps}, {nullptr, nullptr}};
  return ScriptRegisterLibrary(L, "encryptiongpslib", kFunctions);
}
