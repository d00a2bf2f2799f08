// httpuploadlib: the chunked file uploader and single data requests, events
// to a script function named by the script. Library functions may raise
// engine errors: none holds an object with a destructor.
#include "platform/http/http_upload.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Names the metatable that marks uploader handles; sCreate and sCheck must use the one that
// luaopen_httpupload makes.
constexpr const char* kMeta = "HttpUploadMetaTableName";
constexpr int kStatusRedirect = 302;

LuaUploadHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaUploadHandle*>(ScriptCheckHandle(L, index, kMeta));
}

// The callback fields and the native pointer sit in base, which lets the shared bind and release
// helpers work on this larger handle.
HttpUpload* sUpload(LuaUploadHandle* u) { return static_cast<HttpUpload*>(u->base.handle); }

// fname(context, kind, a, data). Texts: the picture path of a finished file
// upload, a data request's response piece (at most a bytes) and a redirect's
// location; everything else is the event's number.
void sNotify(void* user, int event, int value, intptr_t data) {
  auto* u = static_cast<LuaUploadHandle*>(user);
  ScriptCall call;
  if (!ScriptCallBegin(&call, u->base.L, u->base.fname, 4)) return;
  lua_State* L = call.L;
  // Only a reinterpretation: for many events data is a number, so text must not be read outside
  // the branches that know it is an address.
  const char* text = reinterpret_cast<const char*>(data);
  ScriptPushString(L, u->base.context);
  lua_pushinteger(L, event);
  // Sent unsigned, unlike in httplib: a value of -1 reaches the script as 4294967295.
  lua_pushnumber(L, static_cast<uint32_t>(value));
  // The same event number means different things in the two modes, 0 for data requests and 1 for
  // file uploads. In mode 1, event 3 falls through to the plain number.
  if (event == 3 && u->mode == 0) {
    // Counts up to value bytes or the first zero byte, whichever comes first: "abc" and a zero
    // with a value of 10 gives 3. The comparison is signed, so a negative value gives 0 where an
    // unsigned one would run on.
    size_t n = 0;
    while (text && static_cast<int64_t>(n) < value && text[n]) ++n;
    lua_pushlstring(L, text ? text : "", n);
  } else if ((event == 4 && u->mode == 1) || (event == 2 && value == kStatusRedirect)) {
    ScriptPushString(L, text);
  } else {
    // Keeps the low 32 bits of data, which is wider on a 64-bit platform.
    lua_pushnumber(L, static_cast<uint32_t>(data));
  }
  ScriptCallEnd(&call);
}

int sCreate(lua_State* L) {
  auto* u = static_cast<LuaUploadHandle*>(ScriptNewHandle(L, sizeof(LuaUploadHandle), kMeta));
  // The userdata is made before the uploader, so an engine error while allocating it leaves no
  // uploader without an owner.
  u->base.handle = HttpUpload_Create();
  // Starts in file-upload mode; sPushFile sets it again, while sData and sPost switch it to 0.
  u->mode = 1;
  return 1;
}

int sDestroy(lua_State* L) {
  LuaUploadHandle* u = sCheck(L, 1);
  // The lambda captures nothing, so it converts to the plain function pointer the helper takes,
  // and it restores the pointer's real type.
  ScriptReleaseCallbackHandle(&u->base, [](void* p) { HttpUpload_Destroy(static_cast<HttpUpload*>(p)); });
  return ScriptLastArgument(L);
}

int sRegisterNotify(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaUploadHandle* u = sCheck(L, -3);
  // Binding comes first so that an event raised as soon as the notify is set finds the function
  // name and context in place.
  ScriptBindCallback(L, -2, -1, &u->base.L, &u->base.fname, &u->base.context);
  HttpUpload_Notify(sUpload(u), sNotify, u);
  return ScriptLastArgument(L);
}

int sSetUrl(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaUploadHandle* u = sCheck(L, -3);
  const char* url = ScriptCheckString(L, -2, nullptr);
  ScriptPushBoolean(L, HttpUpload_SetUrl(sUpload(u), url, ScriptCheckString(L, -1, nullptr)));
  return 1;
}

int sPushFile(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaUploadHandle* u = sCheck(L, -2);
  const char* path = ScriptCheckString(L, -1, nullptr);
  // The mode is set before the push, so events raised during the call are already read as those of
  // a file upload. It stays 1 even if the push answers false.
  u->mode = 1;
  ScriptPushBoolean(L, HttpUpload_PushFile(sUpload(u), path));
  return 1;
}

int sIsBusy(lua_State* L) {
  ScriptCheckArgs(L, 1);
  ScriptPushBoolean(L, HttpUpload_IsBusy(sUpload(sCheck(L, -1))));
  return 1;
}

int sCancel(lua_State* L) {
  ScriptCheckArgs(L, 1);
  HttpUpload_Cancel(sUpload(sCheck(L, -1)));
  return ScriptLastArgument(L);
}

int sAddHeader(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaUploadHandle* u = sCheck(L, -3);
  const char* name = ScriptCheckString(L, -2, nullptr);
  ScriptPushBoolean(L, HttpUpload_AddHeader(sUpload(u), name, ScriptCheckString(L, -1, nullptr)));
  return 1;
}

int sRemoveHeader(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaUploadHandle* u = sCheck(L, -2);
  HttpUpload_RemoveHeader(sUpload(u), ScriptCheckString(L, -1, nullptr));
  return ScriptLastArgument(L);
}

int sSetTimeout(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaUploadHandle* u = sCheck(L, -3);
  HttpUpload_SetTimeout(sUpload(u), ScriptCheckInt32(L, -2), ScriptCheckInt32(L, -1));
  return ScriptLastArgument(L);
}

int sData(lua_State* L) {
  ScriptCheckArgs(L, 5);
  LuaUploadHandle* u = sCheck(L, -5);
  const char* url = ScriptCheckString(L, -4, nullptr);
  const char* type = ScriptCheckString(L, -3, nullptr);
  size_t have = 0;
  const char* body = ScriptCheckString(L, -2, &have);
  // The script's length is checked against the body's real size, which counts zero bytes inside
  // the string.
  const int32_t length = ScriptCheckLength(L, -1, have, "httpuploadlib.data");
  // Must come before the request starts, or sNotify would take the first response piece for a
  // number.
  u->mode = 0;
  HttpUpload_Data(sUpload(u), url, type, body, length);
  // No success value is pushed, unlike httplib's post; the script follows the request through its
  // events or isbusy.
  return ScriptLastArgument(L);
}

int sPost(lua_State* L) {
  ScriptCheckArgs(L, 6);
  LuaUploadHandle* u = sCheck(L, -6);
  const char* url = ScriptCheckString(L, -5, nullptr);
  // The URL comes before the type here and in sData, while httplib's post takes the type first.
  const char* type = ScriptCheckString(L, -4, nullptr);
  // Only the low byte is kept: 1 stays 1, 256 becomes 0 and -1 becomes 255.
  const int compress = ScriptCheckInt32(L, -3) & 0xFF;
  size_t have = 0;
  const char* body = ScriptCheckString(L, -2, &have);
  const int32_t length = ScriptCheckLength(L, -1, have, "httpuploadlib.post");
  u->mode = 0;
  HttpUpload_post(sUpload(u), url, type, compress, body, length);
  return ScriptLastArgument(L);
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},         {"destroy", sDestroy},     {"registernotify", sRegisterNotify},
    {"seturl", sSetUrl},         {"pushfile", sPushFile},   {"isbusy", sIsBusy},
    {"cancel", sCancel},         {"addheader", sAddHeader}, {"removeheader", sRemoveHeader},
    {"settimeout", sSetTimeout}, {"data", sData},           {"post", sPost},
    {"__gc", sDestroy},          {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_httpupload(lua_State* L) {
  // The metatable gets sDestroy as its collector, so an uploader the script forgets is released
  // along with its handle.
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "httpuploadlib", kFunctions);
}
