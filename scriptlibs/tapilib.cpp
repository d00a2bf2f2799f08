// tapilib: telephony and device identity. A query on a handle without its
// platform object pushes nothing (its result is the last argument). Library
// functions may raise engine errors: none holds an object with a destructor.
#include "platform/device/ov_device.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kMeta = "TapiMetaTableName";

LuaPointerHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, index, kMeta));
}

ov_tapi* sTapi(lua_State* L, int index) { return static_cast<ov_tapi*>(sCheck(L, index)->pointer); }

void sPushNils(lua_State* L, int n) {
  for (int i = 0; i < n; ++i) lua_pushnil(L);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaPointerHandle*>(ScriptNewHandle(L, sizeof(LuaPointerHandle), kMeta));
  h->pointer = ov_tapicreate();
  return 1;
}

int sDestroy(lua_State* L) {
  LuaPointerHandle* h = sCheck(L, 1);
  if (h->pointer) ov_tapidestroy(static_cast<ov_tapi*>(h->pointer));
  h->pointer = nullptr;
  return ScriptLastArgument(L);
}

int sBsCount(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  lua_pushnumber(L, ov_tapigetbscount(t) & 0xFF);
  return 1;
}

int sBsByIndex(lua_State* L) {
  ScriptCheckArgs(L, 2);
  ov_tapi* t = sTapi(L, -2);
  const int32_t index = ScriptCheckInt32(L, -1);
  if (!t) return ScriptLastArgument(L);
  const ov_tapibsinfo* bs = ov_tapigetbsbyindex(t, index);
  if (!bs) {
    sPushNils(L, 7);
    return 7;
  }
  lua_pushnumber(L, static_cast<uint32_t>(bs->lac));
  lua_pushnumber(L, static_cast<uint32_t>(bs->cellId));
  lua_pushnumber(L, static_cast<uint32_t>(bs->mcc));
  lua_pushnumber(L, static_cast<uint32_t>(bs->mnc));
  lua_pushnumber(L, bs->signalStrength);
  lua_pushnumber(L, bs->lat);
  lua_pushnumber(L, bs->lon);
  return 7;
}

int sWifi(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  const ov_tapiwifiinfo* w = ov_tapigetconnwifiinfo(t);
  if (!w) {
    sPushNils(L, 4);
    return 4;
  }
  ScriptPushString(L, w->name);
  ScriptPushString(L, w->mac);
  ScriptPushString(L, w->ip);
  lua_pushnumber(L, w->signalStrength);
  return 4;
}

int sMobileId(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  ScriptPushString(L, ov_tapigetmobileid(t));
  return 1;
}

int sImsi(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  ScriptPushString(L, ov_tapigetimsi(t));
  return 1;
}

int sNetType(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  lua_pushinteger(L, ov_tapigetnettype(t));
  return 1;
}

int sDeviceInfo(lua_State* L) {
  ov_tapi* t = sTapi(L, 1);
  if (!t) return ScriptLastArgument(L);
  const ov_tapideviceinfo* d = ov_tapigetdeviceinfo(t);
  if (!d) {
    sPushNils(L, 3);
    return 3;
  }
  ScriptPushString(L, d->manufacturer);
  ScriptPushString(L, d->model);
  ScriptPushString(L, d->osVersion);
  return 3;
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},          {"destroy", sDestroy},      {"getbscount", sBsCount},
    {"getbsbyindex", sBsByIndex}, {"getconnwifiinfo", sWifi}, {"getmobileid", sMobileId},
    {"getimsi", sImsi},           {"getnettype", sNetType},   {"getdeviceinfo", sDeviceInfo},
    {"__gc", sDestroy},           {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_tapi(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "tapilib", kFunctions);
}
