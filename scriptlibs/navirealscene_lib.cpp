// navirealscenelib: offline junction real-scene picture packages. The
// library registers no callback; scripts poll the package states. Library
// functions may raise engine errors: none holds an object with a destructor.
#include "scriptlibs/navirealscenelib.h"
#include "scriptlibs/script_binding.h"
#include "services/realscene/realscene.h"

namespace {

constexpr const char* kMeta = "NaviRealSceneMetaTableName";

LuaServiceHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaServiceHandle*>(ScriptCheckHandle(L, index, kMeta));
}

RealScenePackageMap* sObject(lua_State* L, int index) {
  return static_cast<RealScenePackageMap*>(sCheck(L, index)->service);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaServiceHandle*>(ScriptNewHandle(L, sizeof(LuaServiceHandle), kMeta));
  h->service = NaviRealSceneMap_Create();
  return 1;
}

int sDestroy(lua_State* L) {
  ScriptCheckArgs(L, 1);
  LuaServiceHandle* h = sCheck(L, -1);
  if (h->service) NaviRealSceneMap_Destory(static_cast<RealScenePackageMap*>(h->service));
  h->service = nullptr;
  return 0;
}

int sRequestMap(lua_State* L) {
  ScriptCheckArgs(L, 2);
  RealScenePackageMap* object = sObject(L, -2);
  NaviRealSceneMap_RequestMapDownload(object, ScriptCheckUInt32(L, -1));
  return 0;
}

int sCheckMapState(lua_State* L) {
  ScriptCheckArgs(L, 2);
  sCheck(L, -2);
  lua_pushnumber(L, static_cast<uint8_t>(NaviRealSceneMap_CheckMapState(ScriptCheckUInt32(L, -1))));
  return 1;
}

int sCheckAllMapState(lua_State* L) {
  ScriptCheckArgs(L, 1);
  sCheck(L, -1);
  NaviRealSceneMap_CheckAllMapState();
  return 0;
}

// The functions of (handle, id) whose service result the script never sees.
template <int (*Fn)(RealScenePackageMap*, uint32_t)>
int sTrueOfId(lua_State* L) {
  ScriptCheckArgs(L, 2);
  RealScenePackageMap* object = sObject(L, -2);
  Fn(object, ScriptCheckUInt32(L, -1));
  lua_pushboolean(L, 1);
  return 1;
}

int sPauseRequest(lua_State* L) {
  ScriptCheckArgs(L, 2);
  RealScenePackageMap* object = sObject(L, -2);
  luaL_checknumber(L, -1);
  NaviRealSceneMap_PauseMapDownload(object);
  lua_pushboolean(L, 1);
  return 1;
}

int sDelAllMaps(lua_State* L) {
  ScriptCheckArgs(L, 1);
  sCheck(L, -1);
  NaviRealSceneMap_DelAllMaps();
  lua_pushboolean(L, 1);
  return 1;
}

int sGetNewVersion(lua_State* L) {
  lua_pushnumber(L, NaviRealSceneMap_GetNewVersion());
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},
    {"destroy", sDestroy},
    {"requestmap", sRequestMap},
    {"checkmapstate", sCheckMapState},
    {"checkallmapstate", sCheckAllMapState},
    {"cancelrequest", sTrueOfId<NaviRealSceneMap_CancelMapDownload>},
    {"pauserequest", sPauseRequest},
    {"delmap", sTrueOfId<NaviRealSceneMap_DelMap>},
    {"delallmaps", sDelAllMaps},
    {"getNewVersion", sGetNewVersion},
    {"__gc", sDestroy},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_navirealscene(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "navirealscenelib", kFunctions);
}
