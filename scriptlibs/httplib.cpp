// httplib: one ov_http request object per handle, events to a script
// function named by the script. Library functions may raise engine errors:
// none holds an object with a destructor.
#include "platform/http/ov_http.h"
#include "platform/ov_debug.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Names the metatable that marks this library's handles. Creation, checking and opening all use
// it, so the three must keep the same name.
constexpr const char* kMeta = "HttpMetaTableName";
constexpr int kStatusRedirect = 302;

LuaCallbackHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaCallbackHandle*>(ScriptCheckHandle(L, index, kMeta));
}

// The result can be null when no request object was made, so sGet and sPost test the handle before
// they start anything.
ov_http* sHttp(LuaCallbackHandle* h) { return static_cast<ov_http*>(h->handle); }

bool sIsHttpUrl(const char* url) { return url && ov_strncmp(url, "http://", 7) == 0; }

// fname(context, kind, a, data); the start event stays native.
void sNotify(void* user, int event, int value, intptr_t data) {
  // This is the handle that sRegisterNotify passed as the user pointer; it lives in the script's
  // userdata, which Lua does not move.
  auto* h = static_cast<LuaCallbackHandle*>(user);
  if (event == 1) return;
  ScriptCall call;
  // The 4 is the number of arguments pushed below; a change to one needs the same change to the
  // other. Once the call has begun, each path must reach ScriptCallEnd.
  if (!ScriptCallBegin(&call, h->L, h->fname, 4)) return;
  lua_State* L = call.L;
  ScriptPushString(L, h->context);
  lua_pushinteger(L, event);
  lua_pushinteger(L, value);
  if (event == 3) {
    const char* bytes = reinterpret_cast<const char*>(data);
    // For event 3 data is an address and value its byte count, so zero bytes inside the body
    // survive. A null address or a count of zero or less gives an empty string.
    lua_pushlstring(L, bytes ? bytes : "", bytes && value > 0 ? static_cast<size_t>(value) : 0);
  } else if (event == 2 && value == kStatusRedirect) {
    // A redirect carries its location text, never an address for the script.
    ScriptPushString(L, reinterpret_cast<const char*>(data));
  } else {
    // Here data is a plain number. Event 2 with a status of 200 or 301 comes this way too, since
    // 302 is the one status whose data is read as text.
    lua_pushinteger(L, static_cast<lua_Integer>(data));
  }
  ScriptCallEnd(&call);
}

void sPushHandle(lua_State* L, ov_http* http) {
  auto* h = static_cast<LuaCallbackHandle*>(ScriptNewHandle(L, sizeof(LuaCallbackHandle), kMeta));
  // The handle is pushed even if http is null; get and post on it then answer false.
  h->handle = http;
}

int sCreate(lua_State* L) {
  sPushHandle(L, ov_httpcreate());
  return 1;
}

int sPluginCreate(lua_State* L) {
  // A plugin request gets the same metatable as an ordinary one, so every function here takes it
  // and sDestroy releases it with ov_httpdestroy.
  sPushHandle(L, HttpPluginCreate());
  return 1;
}

int sDestroy(lua_State* L) {
  // Runs both for the script's destroy and for collection, so a handle the script has destroyed
  // comes through here again.
  LuaCallbackHandle* h = sCheck(L, 1);
  ScriptReleaseCallbackHandle(h, [](void* p) { ov_httpdestroy(static_cast<ov_http*>(p)); });
  return ScriptLastArgument(L);
}

int sRegisterNotify(lua_State* L) {
  // The count is checked before negative indexes are used: with two arguments, -3 would lie below
  // the first one.
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  // The callback is bound before the notify is registered, so the first event already finds its
  // state, function name and context.
  ScriptBindCallback(L, -2, -1, &h->L, &h->fname, &h->context);
  ov_httpregisternotify(sHttp(h), sNotify, h);
  return 0;
}

int sAddHeader(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  const char* name = ScriptCheckString(L, -2, nullptr);
  const char* value = ScriptCheckString(L, -1, nullptr);
  ScriptPushBoolean(L, ov_httpaddheader(sHttp(h), name, value));
  return 1;
}

int sRemoveHeader(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaCallbackHandle* h = sCheck(L, -2);
  ov_httpremoveheader(sHttp(h), ScriptCheckString(L, -1, nullptr));
  return ScriptLastArgument(L);
}

int sGet(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaCallbackHandle* h = sCheck(L, -2);
  const char* url = ScriptCheckString(L, -1, nullptr);
  // The tests run left to right, so a null handle or a URL without the http prefix gives false and
  // no request is started.
  ScriptPushBoolean(L, h->handle && sIsHttpUrl(url) && ov_httpget(sHttp(h), url));
  return 1;
}

int sPost(lua_State* L) {
  ScriptCheckArgs(L, 5);
  LuaCallbackHandle* h = sCheck(L, -5);
  const char* type = ScriptCheckString(L, -4, nullptr);
  const char* url = ScriptCheckString(L, -3, nullptr);
  size_t have = 0;
  const char* body = ScriptCheckString(L, -2, &have);
  // The length comes from the script, while have is the real size of the body; the request must
  // not be told of more bytes than the string holds.
  const int32_t length = ScriptCheckLength(L, -1, have, "httplib.post");
  ScriptPushBoolean(L, h->handle && sIsHttpUrl(url) && ov_httppost(sHttp(h), type, url, body, length));
  return 1;
}

int sCancel(lua_State* L) {
  ScriptCheckArgs(L, 1);
  ov_httpcancel(sHttp(sCheck(L, -1)));
  return ScriptLastArgument(L);
}

int sSetTimeout(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  ov_httpsettimeout(sHttp(h), ScriptCheckInt32(L, -2), ScriptCheckInt32(L, -1));
  return 0;
}

int sSetServiceType(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaCallbackHandle* h = sCheck(L, -3);
  ov_httpsetservicetype(sHttp(h), ScriptCheckString(L, -2, nullptr), ScriptCheckString(L, -1, nullptr));
  return 0;
}

// sDestroy stands here under both destroy and __gc, and luaopen_http also gives it to the
// metatable.
const luaL_Reg kFunctions[] = {
    {"create", sCreate},
    {"plugincreate", sPluginCreate},
    {"destroy", sDestroy},
    {"registernotify", sRegisterNotify},
    {"addheader", sAddHeader},
    {"removeheader", sRemoveHeader},
    {"get", sGet},
    {"post", sPost},
    {"cancel", sCancel},
    {"settimeout", sSetTimeout},
    {"setservicetype", sSetServiceType},
    {"__gc", sDestroy},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_http(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "httplib", kFunctions);
}
