// commlib: the way back from scripts to native code. Native callers hand a
// script callback and user ids (scripthost/script_callbacks); the notify
// function of the callback's shape hands them back with the results and the
// registry calls the callback. An id of another shape, or one never
// registered, reaches nothing. Arguments are read from index 1, so a missing
// optional user reads as nil.
#include "platform/archive/unzip_extract.h"
#include "scripthost/script_callbacks.h"
#include "scriptlibs/file_lib.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

const char* sText(lua_State* L, int index) { return ScriptCheckString(L, index, nullptr); }

// An optional text: only a string or a number counts.
const char* sOptText(lua_State* L, int index) {
  return lua_isstring(L, index) ? lua_tolstring(L, index, nullptr) : nullptr;
}

template <int N>
void sNumbers(lua_State* L, int first, double (&values)[N]) {
  for (int i = 0; i < N; ++i) values[i] = luaL_checknumber(L, first + i);
}

int sDone(lua_State* L) {
  lua_pushnumber(L, 1);
  return 1;
}

int sCallJavascript(lua_State* L) { return ScriptLastArgument(L); }

// (address, text, user, a, b, c): httpnotify and socketnotify.
template <int (*Invoke)(uint32_t, const char*, uint32_t, int32_t, int32_t, int32_t)>
int sTextThreeNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const char* text = sText(L, 2);
  const uint32_t user = ScriptOptUInt32(L, 3);
  const int32_t a = ScriptCheckInt32(L, 4), b = ScriptCheckInt32(L, 5), c = ScriptCheckInt32(L, 6);
  if (fn) Invoke(fn, text, user, a, b, c);
  return sDone(L);
}

int sTimerNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const char* text = sText(L, 2);
  const uint32_t user = ScriptOptUInt32(L, 3);
  if (fn) ScriptTimerNotifyInvoke(fn, text, user);
  return sDone(L);
}

int sGpsNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const uint32_t user = ScriptOptUInt32(L, 2);
  double values[4];
  sNumbers(L, 3, values);
  if (fn) ScriptGpsNotifyInvoke(fn, user, values);
  return sDone(L);
}

int sLocationNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const uint32_t user = ScriptOptUInt32(L, 2);
  double values[6];
  sNumbers(L, 3, values);
  const int32_t n = ScriptCheckInt32(L, 9);
  if (fn) ScriptLocationNotifyInvoke(fn, user, values, n);
  return sDone(L);
}

int sPlatGpsNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const char* text = sText(L, 2);
  const uint32_t user = ScriptOptUInt32(L, 3);
  double values[3];
  sNumbers(L, 4, values);
  if (fn) ScriptPlatGpsNotifyInvoke(fn, text, user, values);
  return sDone(L);
}

int sInitNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const uint32_t user = ScriptOptUInt32(L, 2);
  const uint32_t a = ScriptCheckUInt32(L, 3);
  const int32_t b = ScriptCheckInt32(L, 4);
  const char* text = sOptText(L, 5);
  if (fn) ScriptCallbackInvoke(fn, user, a, b, text);
  return sDone(L);
}

int sUniversalNotify(lua_State* L) {
  const uint32_t fn = ScriptCheckUInt32(L, 1);
  const char* text = sText(L, 2);
  const uint32_t user = ScriptOptUInt32(L, 3);
  const int32_t a = ScriptCheckInt32(L, 4), b = ScriptCheckInt32(L, 5);
  const char* text2 = sOptText(L, 6);
  if (fn) ScriptUniversalNotifyInvoke(fn, text, user, a, b, text2);
  return sDone(L);
}

int sMathOperate(lua_State* L) {
  const char* op = sText(L, 1);
  const int64_t a = ScriptCheckInt64(L, 2), b = ScriptCheckInt64(L, 3);
  int64_t r;
  if (op[0] == '&' && !op[1])
    r = a & b;
  else if (op[0] == '|' && !op[1])
    r = a | b;
  else if (op[0] == '^' && !op[1])
    r = a ^ b;
  else
    return 0;
  lua_pushnumber(L, static_cast<lua_Number>(r));
  return 1;
}

int sUnzip(lua_State* L) {
  const char* path = sText(L, -1);
  lua_pushnumber(L, ScriptPathRefused(path, "commlib.unzip") ? 0 : UnzipDoExtract(path, "", 0, 0));
  return 1;
}

}  // namespace

extern "C" int luaopen_commlib(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"calljavascript", sCallJavascript},
      {"httpnotify", sTextThreeNotify<ScriptHttpNotifyInvoke>},
      {"timernotify", sTimerNotify},
      {"gpsnotify", sGpsNotify},
      {"locationnotify", sLocationNotify},
      {"platgpsnotify", sPlatGpsNotify},
      {"initNotifyFun", sInitNotify},
      {"socketnotify", sTextThreeNotify<ScriptSocketNotifyInvoke>},
      {"universalnotifyFun", sUniversalNotify},
      {"mathoperateFun", sMathOperate},
      {"unzip", sUnzip},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "commlib", kFunctions);
}
