// favsynclib: the favourite-POI store and its sync runs. Sync events call
// the script function named by notify with (code, argument). Library
// functions may raise engine errors: none holds an object with a destructor.
#include "platform/ov_debug.h"
#include "scriptlibs/favsynclib.h"
#include "scriptlibs/script_binding.h"
#include "services/sync/favourite_store.h"

namespace {

constexpr const char* kMeta = "FavoriteSyncMetaTableName";

LuaServiceHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaServiceHandle*>(ScriptCheckHandle(L, index, kMeta));
}

RecordPOIStore* sStore(lua_State* L, int index) { return static_cast<RecordPOIStore*>(sCheck(L, index)->service); }

// Sync callbacks on the stack. The store and its run go on working after a
// callback returns, so a store the script destroys from inside one is only
// detached then, and destroyed once the event has unwound.
void sDetachStore(void* store) { recordpoinotify_sync(static_cast<RecordPOIStore*>(store), nullptr, nullptr); }
void sDestroyStore(void* store) { recordpoidestroy_sync(static_cast<RecordPOIStore*>(store)); }
ScriptDeferral gDeferral = {sDestroyStore, sDetachStore, "favsynclib: store", 0, nullptr, nullptr};

// fname(code, argument).
void sSyncEvent(void* user, int code, int argument) {
  auto* h = static_cast<LuaServiceHandle*>(user);
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 2)) return;
  lua_pushnumber(call.L, static_cast<uint32_t>(code));
  lua_pushnumber(call.L, static_cast<uint32_t>(argument));
  ScriptCallEndDeferring(&gDeferral, &call);
}

int sCreate(lua_State* L) {
  const int type = lua_type(L, 1);
  const char* user = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, 1) : nullptr;
  auto* h = static_cast<LuaServiceHandle*>(ScriptNewHandle(L, sizeof(LuaServiceHandle), kMeta));
  h->service = user ? recordpoicreate_sync(user) : nullptr;
  return 1;
}

int sDestroy(lua_State* L) { return ScriptServiceHandleDestroy(L, kMeta, &gDeferral); }

int sNotify(lua_State* L) {
  LuaServiceHandle* h = ScriptServiceHandleBindNotify(L, kMeta);
  recordpoinotify_sync(static_cast<RecordPOIStore*>(h->service), sSyncEvent, h);
  return ScriptLastArgument(L);
}

int sGetCount(lua_State* L) {
  lua_pushnumber(L, recordpoigetcount_sync(sStore(L, 1)));
  return 1;
}

int sGetData(lua_State* L) {
  ScriptCheckArgs(L, 3);
  RecordPOIStore* s = sStore(L, -3);
  const uint32_t first = ScriptCheckUInt32(L, -2);
  const uint32_t last = ScriptCheckUInt32(L, -1);
  ScriptPushString(L, recordpoigetdata_sync(s, first, last));
  return 1;
}

// The functions of (handle, text) giving text.
template <const char* (*Fn)(RecordPOIStore*, const char*)>
int sTextOfText(lua_State* L) {
  ScriptCheckArgs(L, 2);
  RecordPOIStore* s = sStore(L, -2);
  ScriptPushString(L, Fn(s, ScriptCheckString(L, -1, nullptr)));
  return 1;
}

// The functions of (handle, text) giving a truth value.
template <int (*Fn)(RecordPOIStore*, const char*)>
int sTruthOfText(lua_State* L) {
  ScriptCheckArgs(L, 2);
  RecordPOIStore* s = sStore(L, -2);
  ScriptPushBoolean(L, Fn(s, ScriptCheckString(L, -1, nullptr)));
  return 1;
}

// The functions of the handle alone giving a truth value.
template <typename R, R (*Fn)(RecordPOIStore*)>
int sTruth(lua_State* L) {
  ScriptPushBoolean(L, Fn(sStore(L, 1)));
  return 1;
}

int sAdd(lua_State* L) {
  ScriptCheckArgs(L, 3);
  RecordPOIStore* s = sStore(L, -3);
  const char* json = ScriptCheckString(L, -2, nullptr);
  ScriptPushBoolean(L, recordpoiadddata_sync(s, json, lua_toboolean(L, -1)));
  return 1;
}

int sSyncStop(lua_State* L) {
  recordpoidestroysyncml_sync(sStore(L, 1));
  return 0;
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},
    {"destroy", sDestroy},
    {"notify", sNotify},
    {"getcount", sGetCount},
    {"getdata", sGetData},
    {"getsingledata", sTextOfText<recordpoigetsigndata_sync>},
    {"getpid", sTextOfText<recordpoigetpid_sync>},
    {"add", sAdd},
    {"modify", sTruthOfText<recordpoirepdatabyid_sync>},
    {"delbypid", sTruthOfText<recordpoideldatabyid_sync>},
    {"delall", sTruth<int, recordpoidataclear_sync>},
    {"exist", sTruthOfText<recordpoiIsexist>},
    {"isfull", sTruth<int, recordpoidataisfull_sync>},
    {"startsync", sTruth<int, recordpoisyncml_sync>},
    {"syncisbusy", sTruth<uint8_t, recordpoiisbusy_sync>},
    {"syncstop", sSyncStop},
    {"__gc", sDestroy},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_favsync(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "favsynclib", kFunctions);
}
