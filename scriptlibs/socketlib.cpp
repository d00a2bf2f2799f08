// socketlib: platform sockets, events to the script function given to open.
// Library functions may raise engine errors: none holds an object with a
// destructor.
#include "platform/net/ov_socket.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kMeta = "SocketMetaTableName";

LuaCallbackHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaCallbackHandle*>(ScriptCheckHandle(L, index, kMeta));
}

ov_skt* sSocket(LuaCallbackHandle* h) { return static_cast<ov_skt*>(h->handle); }

uint16_t sPort(lua_State* L, int index) { return static_cast<uint16_t>(ScriptCheckUInt32(L, index)); }

// fname(context, event, data, n): the resolved address text, the received
// bytes, or the event's number.
void sNotify(void* user, int32_t event, void* data, int32_t length) {
  auto* h = static_cast<LuaCallbackHandle*>(user);
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 4)) return;
  lua_State* L = call.L;
  lua_pushstring(L, h->context ? h->context : "");
  lua_pushinteger(L, event);
  if (event == OV_SKT_RESOLVED) {
    ScriptPushString(L, static_cast<const char*>(data));
  } else if (event == OV_SKT_RECEIVED) {
    lua_pushlstring(L, data ? static_cast<const char*>(data) : "", data && length > 0 ? length : 0);
  } else {
    lua_pushnumber(L, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
  }
  lua_pushnumber(L, static_cast<uint32_t>(length));
  ScriptCallEnd(&call);
}

int sOpen(lua_State* L) {
  ScriptCheckArgs(L, 3);
  auto* h = static_cast<LuaCallbackHandle*>(ScriptNewHandle(L, sizeof(LuaCallbackHandle), kMeta));
  const int32_t kind = ScriptCheckInt32(L, -4);
  ScriptBindCallback(L, -3, -2, &h->L, &h->fname, &h->context);
  h->handle = ov_sktopen(kind, sNotify, h);
  return 1;
}

int sClose(lua_State* L) {
  LuaCallbackHandle* h = sCheck(L, 1);
  ScriptReleaseCallbackHandle(h, [](void* p) { ov_sktclose(static_cast<ov_skt*>(p)); });
  return 0;
}

int sObtainIp(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaCallbackHandle* h = sCheck(L, -2);
  ov_sktobtainip(sSocket(h), ScriptCheckString(L, -1, nullptr));
  return 0;
}

int sConnect(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  const char* host = ScriptCheckString(L, -2, nullptr);
  ov_sktconnect(sSocket(h), host, sPort(L, -1));
  return 0;
}

int sBind(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaCallbackHandle* h = sCheck(L, -2);
  ScriptPushBoolean(L, ov_sktbind(sSocket(h), sPort(L, -1)));
  return 1;
}

int sShutdown(lua_State* L) {
  ov_sktshutdown(sSocket(sCheck(L, 1)));
  return 0;
}

int sSend(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  size_t have = 0;
  const char* data = ScriptCheckString(L, -2, &have);
  ov_sktsend(sSocket(h), data, ScriptCheckLength(L, -1, have, "socketlib.send"));
  return 0;
}

int sSendTo(lua_State* L) {
  ScriptCheckArgs(L, 5);
  LuaCallbackHandle* h = sCheck(L, -5);
  const char* host = ScriptCheckString(L, -4, nullptr);
  const uint16_t port = sPort(L, -3);
  size_t have = 0;
  const char* data = ScriptCheckString(L, -2, &have);
  ov_sktsendto(sSocket(h), host, port, data, ScriptCheckLength(L, -1, have, "socketlib.sendto"));
  return 0;
}

int sIsBusy(lua_State* L) {
  ScriptPushBoolean(L, ov_sktisbusy(sSocket(sCheck(L, 1))));
  return 1;
}

int sGc(lua_State* L) {
  sClose(L);
  return ScriptLastArgument(L);
}

const luaL_Reg kFunctions[] = {
    {"open", sOpen},     {"close", sClose},       {"obtainip", sObtainIp}, {"connect", sConnect},
    {"bind", sBind},     {"shutdown", sShutdown}, {"send", sSend},         {"sendto", sSendTo},
    {"isbusy", sIsBusy}, {"__gc", sGc},           {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_socket(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sGc);
  return ScriptRegisterLibrary(L, "socketlib", kFunctions);
}
