// timerlib: one-shot platform timers that call a script function. Library
// functions may raise engine errors: none holds an object with a destructor.
#include "platform/ov_thread.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Each script timer is a callback handle under one metatable. Starting it stores a function name
// and a context in the handle and arms the platform timer, whose expiry calls that function by
// name. Explicit destruction and garbage collection share one release path.
constexpr const char* kMeta = "TimerMetaTableName";

LuaCallbackHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaCallbackHandle*>(ScriptCheckHandle(L, index, kMeta));
}

ov_tmr* sTimer(LuaCallbackHandle* h) { return static_cast<ov_tmr*>(h->handle); }

// fname(context).
void sExpired(void* user) {
  auto* h = static_cast<LuaCallbackHandle*>(user);
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 1)) return;
  ScriptPushString(call.L, h->context);
  ScriptCallEnd(&call);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaCallbackHandle*>(ScriptNewHandle(L, sizeof(LuaCallbackHandle), kMeta));
  // The handle exists before the timer, so an engine error raised while making it leaves no timer
  // without an owner.
  h->handle = ov_tmrcreate();
  return 1;
}

int sDestroy(lua_State* L) {
  LuaCallbackHandle* h = sCheck(L, 1);
  ScriptReleaseCallbackHandle(h, [](void* p) { ov_tmrdestroy(static_cast<ov_tmr*>(p)); });
  return ScriptLastArgument(L);
}

int sStart(lua_State* L) {
  ScriptCheckArgs(L, 4);
  LuaCallbackHandle* h = sCheck(L, -4);
  const int32_t ms = ScriptCheckInt32(L, -3);
  // Arguments are timer, milliseconds, function name and context. Binding comes before arming
  // because sExpired reads L, fname and context from the handle.
  ScriptBindCallback(L, -2, -1, &h->L, &h->fname, &h->context);
  ov_tmrstart(sTimer(h), ms, sExpired, h);
  return ScriptLastArgument(L);
}

int sIsBusy(lua_State* L) {
  ScriptPushBoolean(L, ov_tmrisbusy(sTimer(sCheck(L, 1))));
  return 1;
}

int sCancel(lua_State* L) {
  ov_tmrcancel(sTimer(sCheck(L, 1)));
  return ScriptLastArgument(L);
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate}, {"destroy", sDestroy}, {"start", sStart},  {"isbusy", sIsBusy},
    {"cancel", sCancel}, {"__gc", sDestroy},    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_timer(lua_State* L) {
  // sDestroy also goes in here, so that collected handles release their timer.
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "timerlib", kFunctions);
}
