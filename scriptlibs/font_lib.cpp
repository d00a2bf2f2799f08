// fontlib: the script face of a font renderer this system does not contain.
// Every function reads nothing, does nothing and returns no value.
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

int sNothing(lua_State*) { return 0; }

}  // namespace

extern "C" int luaopen_font(lua_State* L) {
  ScriptNewMetatable(L, "FontMetaTableName", sNothing);
  static const luaL_Reg kFunctions[] = {
      {"create", sNothing},      {"destroy", sNothing},   {"setstyle", sNothing},    {"drawtext", sNothing},
      {"getfontsize", sNothing}, {"getheight", sNothing}, {"measuretext", sNothing}, {"drawbegin", sNothing},
      {"drawtext2", sNothing},   {"drawend", sNothing},   {"__gc", sNothing},        {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "fontlib", kFunctions);
}
