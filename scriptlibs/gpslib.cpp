// gpslib: the one platform GPS receiver; the handle started last gets the
// fixes. Library functions may raise engine errors: none holds an object with
// a destructor.
#include "platform/ov_debug.h"
#include "platform/position/ov_position.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kMeta = "GpsMetaTableName";

LuaGpsHandle* sCheck(lua_State* L) { return static_cast<LuaGpsHandle*>(ScriptCheckHandle(L, 1, kMeta)); }

// fname(context, four values).
void sNotify(void* user, ov_gpsfix* fix) {
  auto* h = static_cast<LuaGpsHandle*>(user);
  if (!fix) return;
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 5)) return;
  ScriptPushString(call.L, h->context);
  for (double v : fix->value) lua_pushnumber(call.L, v);
  ScriptCallEnd(&call);
}

void sStop(LuaGpsHandle* h) {
  if (!h->busy) return;
  ov_gpsstop();
  h->busy = 0;
}

int sStart(lua_State* L) {
  // Fewer than two arguments: nothing to start (and nothing read below them).
  const bool named = lua_gettop(L) >= 2;
  auto* h = static_cast<LuaGpsHandle*>(ScriptNewHandle(L, sizeof(LuaGpsHandle), kMeta));
  if (named && lua_isstring(L, -3)) {
    if (!lua_isnoneornil(L, -2) && !lua_isstring(L, -2))
      ov_dbgprintf("gpslib.start: a context of type %s is not kept\n", luaL_typename(L, -2));
    ScriptBindCallback(L, -3, -2, &h->L, &h->fname, &h->context);
    ov_gpsstart(sNotify, h);
    h->busy = 1;
  }
  return 1;
}

int sStopFn(lua_State* L) {
  sStop(sCheck(L));
  return ScriptLastArgument(L);
}

int sIsBusy(lua_State* L) {
  lua_pushboolean(L, sCheck(L)->busy);
  return 1;
}

int sGc(lua_State* L) {
  LuaGpsHandle* h = sCheck(L);
  ScriptUnbindCallback(&h->fname, &h->context);
  sStop(h);
  return ScriptLastArgument(L);
}

const luaL_Reg kFunctions[] = {
    {"start", sStart}, {"stop", sStopFn}, {"isbusy", sIsBusy}, {"__gc", sGc}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_gps(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sGc);
  return ScriptRegisterLibrary(L, "gpslib", kFunctions);
}
