// Stand-ins for two native script libraries that are built elsewhere: being
// defined in this binary, they join the engine's library list, which shows
// that the list opens the libraries that exist. commlib's notify function
// calls back only registered callbacks; filelib writes through the platform.
#include "platform/ov_file.h"
#include "scripthost/orvaxclib.h"
#include "scripthost/script_callbacks.h"

namespace ox = orvaxclib;

namespace {

int sInitNotify(ox::lua_State* L) {
  const auto fn = static_cast<uint32_t>(ox::luaL_checknumber(L, 1));
  const auto user = static_cast<uint32_t>(ox::luaL_optnumber(L, 2, 0));
  const int a = static_cast<int>(ox::luaL_optinteger(L, 3, 0));
  const int b = static_cast<int>(ox::luaL_checkinteger(L, 4));
  const char* text = ox::lua_isstring(L, 5) ? ox::lua_tolstring(L, 5, nullptr) : nullptr;
  if (fn) ScriptCallbackInvoke(fn, user, static_cast<unsigned>(a), b, text);
  ox::lua_pushnumber(L, 1);
  return 1;
}

int sFopen(ox::lua_State* L) {
  ov_file* f = ov_fopen(ox::luaL_checklstring(L, 1, nullptr), static_cast<int>(ox::luaL_checkinteger(L, 2)));
  if (!f) return 0;
  ox::lua_pushlightuserdata(L, f);
  return 1;
}

int sFwrite(ox::lua_State* L) {
  size_t n = 0;
  const char* data = ox::luaL_checklstring(L, 2, &n);
  ox::lua_pushnumber(L, ov_fwrite(static_cast<ov_file*>(ox::lua_touserdata(L, 1)), data, static_cast<int32_t>(n)));
  return 1;
}

int sFmkdir(ox::lua_State* L) {
  ox::lua_pushboolean(L, ov_fmkdir(ox::luaL_checklstring(L, 1, nullptr)) & 0xFF);
  return 1;
}

int sFremove(ox::lua_State* L) {
  ox::lua_pushboolean(L, ov_fremove(ox::luaL_checklstring(L, 1, nullptr)) & 0xFF);
  return 1;
}

int sFclose(ox::lua_State* L) {
  ov_fclose(static_cast<ov_file*>(ox::lua_touserdata(L, 1)));
  return 0;
}

}  // namespace

extern "C" int luaopen_commlib(ox::lua_State* L) {
  const ox::luaL_Reg functions[] = {{"initNotifyFun", sInitNotify}, {nullptr, nullptr}};
  ox::luaL_register(L, "commlib", functions);
  return 1;
}

extern "C" int luaopen_file(ox::lua_State* L) {
  const ox::luaL_Reg functions[] = {{"fopen", sFopen}, {"fwrite", sFwrite}, {"fclose", sFclose},
                                     {"fmkdir", sFmkdir}, {"fremove", sFremove}, {nullptr, nullptr}};
  ox::luaL_register(L, "filelib", functions);
  return 1;
}
