// citymaplib: offline city-map packages. Download events call the script
// function named by notify with (kind, code, value). Library functions may
// raise engine errors: none holds an object with a destructor.
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scriptlibs/citymaplib.h"
#include "scriptlibs/script_binding.h"
#include "services/citymap/citymap.h"

namespace {

constexpr const char* kMeta = "CityMapMetaTableName";
constexpr uint32_t kBytesPerMebibyte = 1048576;

LuaServiceHandle* sCheck(lua_State* L, int index) {
  return static_cast<LuaServiceHandle*>(ScriptCheckHandle(L, index, kMeta));
}

CityMap* sMap(lua_State* L, int index) { return static_cast<CityMap*>(sCheck(L, index)->service); }

// City-map callbacks on the stack. The manager goes on using itself after it
// reports, so a manager the script destroys (or the collector frees) inside
// one is detached then and destroyed once the event has unwound.
void sDetachMap(void* map) {
  static_cast<CityMap*>(map)->fn = nullptr;
  static_cast<CityMap*>(map)->user = nullptr;
}
void sDestroyMap(void* map) { CityMapDestory(static_cast<CityMap*>(map)); }
ScriptDeferral gDeferral = {sDestroyMap, sDetachMap, "citymaplib: manager", 0, nullptr, nullptr};

// fname(kind, code, value); the total (kind 1) arrives in mebibytes.
void sMapEvent(void* user, int event, unsigned int code, int value) {
  auto* h = static_cast<LuaServiceHandle*>(user);
  ScriptCall call;
  if (!ScriptCallBegin(&call, h->L, h->fname, 3)) return;
  uint32_t amount = static_cast<uint32_t>(value);
  if (event == CITYMAP_EVENT_TOTAL) amount /= kBytesPerMebibyte;
  lua_pushnumber(call.L, static_cast<uint32_t>(event));
  lua_pushnumber(call.L, code);
  lua_pushnumber(call.L, amount);
  ScriptCallEndDeferring(&gDeferral, &call);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaServiceHandle*>(ScriptNewHandle(L, sizeof(LuaServiceHandle), kMeta));
  h->service = CityMapCreate();
  return 1;
}

int sDestroy(lua_State* L) { return ScriptServiceHandleDestroy(L, kMeta, &gDeferral); }

int sNotify(lua_State* L) {
  LuaServiceHandle* h = ScriptServiceHandleBindNotify(L, kMeta);
  CityMapDownload_Notify(static_cast<CityMap*>(h->service), sMapEvent, h);
  return ScriptLastArgument(L);
}

int sEnumByCode(lua_State* L) {
  ScriptCheckArgs(L, 4);
  CityMap* map = sMap(L, -4);
  const uint32_t code = ScriptCheckUInt32(L, -3);
  const int32_t kind = ScriptCheckInt32(L, -2);
  ScriptPushBoolean(L, CityMapEnumByCode(map, code, kind, lua_toboolean(L, -1)));
  return 1;
}

int sAllCity(lua_State* L) {
  ScriptCheckArgs(L, 2);
  CityMap* map = sMap(L, -2);
  ScriptPushBoolean(L, CityMapAllCity(map, ScriptCheckInt32(L, -1)));
  return 1;
}

int sCheckMapRsByCode(lua_State* L) {
  ScriptCheckArgs(L, 3);
  CityMap* map = sMap(L, -3);
  const uint32_t code = ScriptCheckUInt32(L, -2);
  lua_pushnumber(L, static_cast<uint8_t>(CityMapCheckMapRsByCode(map, code, lua_toboolean(L, -1))));
  return 1;
}

int sGetNewRsStr(lua_State* L) {
  ScriptCheckArgs(L, 1);
  ScriptPushString(L, CityMapGetNewRsStr(sMap(L, -1)));
  return 1;
}

int sGetNewVersion(lua_State* L) {
  lua_pushnumber(L, CityMapGetNewVersion());
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},
    {"destroy", sDestroy},
    {"notify", sNotify},
    {"enumByCode", sEnumByCode},
    {"allCity", sAllCity},
    {"checkMapRsByCode", sCheckMapRsByCode},
    {"getNewRsStr", sGetNewRsStr},
    {"getNewVersion", sGetNewVersion},
    {"__gc", sDestroy},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_citymap(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  return ScriptRegisterLibrary(L, "citymaplib", kFunctions);
}
