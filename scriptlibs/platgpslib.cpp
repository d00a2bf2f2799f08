// platgpslib: the platform's network location service. Library functions may
// raise engine errors: none holds an object with a destructor.
#include "platform/position/ov_position.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Spelled so: scripts and the checks use exactly this name.
constexpr const char* kMeta = "PlatgGpsMetaTableName";

LuaCallbackHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaCallbackHandle*>(ScriptCheckHandle(L, index, kMeta));
}

ov_llocation* sLocation(LuaCallbackHandle* h) { return static_cast<ov_llocation*>(h->handle); }

// fname(context, three values).
void sNotify(void* user, ov_llocationfix* fix) {
  auto* h = static_cast<LuaCallbackHandle*>(user);
  if (!fix) return;
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 4)) return;
  ScriptPushString(call.L, h->context);
  for (double v : fix->value) lua_pushnumber(call.L, v);
  ScriptCallEnd(&call);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaCallbackHandle*>(ScriptNewHandle(L, sizeof(LuaCallbackHandle), kMeta));
  h->handle = ov_llocationcreate();
  return 1;
}

int sDestroy(lua_State* L) {
  LuaCallbackHandle* h = sCheck(L, 1);
  ScriptReleaseCallbackHandle(h, [](void* p) { ov_llocationdestory(static_cast<ov_llocation*>(p)); });
  return ScriptLastArgument(L);
}

int sRegist(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  ScriptBindCallback(L, -2, -1, &h->L, &h->fname, &h->context);
  ov_llocationregist(sLocation(h), sNotify, h);
  return ScriptLastArgument(L);
}

int sIsBusy(lua_State* L) {
  ScriptPushBoolean(L, ov_llocationisbusy(sLocation(sCheck(L, 1))));
  return 1;
}

int sStart(lua_State* L) {
  ov_llocationstart(sLocation(sCheck(L, 1)));
  return ScriptLastArgument(L);
}

int sStop(lua_State* L) {
  ov_llocationstop(sLocation(sCheck(L, 1)));
  return ScriptLastArgument(L);
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate}, {"destroy", sDestroy}, {"regist", sRegist}, {"isbusy", sIsBusy},
    {"start", sStart},   {"stop", sStop},       {"__gc", sDestroy},  {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_platgps(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "platgpslib", kFunctions);
}
