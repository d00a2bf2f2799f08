#include "scripthost/lua_config.h"

#include <lua.hpp>

#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_text.h"
#include "scripthost/universal_tool.h"

struct luaConfig {
  char* profile;
  char* lastString;
};

namespace {

enum class Want { Nothing, Number, Boolean, String };

struct Result {
  bool ran;
  int type;
  double number;
  int boolean;
  char* text;  // new ov_malloc copy for Want::String
};

// Runs one chunk (format takes the quoted texts in order) and reads what it
// returned before the stack is restored.
Result sRun(Want want, const char* format, const char* a, const char* b, const char* c) {
  Result r{false, LUA_TNONE, 0, 0, nullptr};
  lua_State* L = SchedulerGetLuaState();
  if (!L) return r;
  char* qa = a ? ScriptQuoteLua(a) : nullptr;
  char* qb = b ? ScriptQuoteLua(b) : nullptr;
  char* qc = c ? ScriptQuoteLua(c) : nullptr;
  char* text = nullptr;
  if ((!a || qa) && (!b || qb) && (!c || qc)) text = ScriptFormat(format, qa, qb, qc);
  ov_free(qa);
  ov_free(qb);
  ov_free(qc);
  if (!text) return r;
  const int top = lua_gettop(L);
  r.ran = UniversalToolluaL_dostring(L, text) == 0;
  ov_free(text);
  if (r.ran && lua_gettop(L) > top) {
    r.type = lua_type(L, -1);
    if (want == Want::Number && lua_isnumber(L, -1)) r.number = lua_tonumber(L, -1);
    if (want == Want::Boolean && r.type == LUA_TBOOLEAN) r.boolean = lua_toboolean(L, -1);
    if (want == Want::String && (r.type == LUA_TSTRING || r.type == LUA_TNUMBER)) {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      r.text = static_cast<char*>(ov_malloc(static_cast<int32_t>(n + 1)));
      if (r.text) {
        ov_memcpy(r.text, s, static_cast<int32_t>(n));
        r.text[n] = '\0';
      }
    }
  } else {
    r.ran = false;
  }
  lua_settop(L, top);
  return r;
}

constexpr const char* kStart = "dofile('lua/config.lua'); orvax.config.ProfileStart('framework',%s)";
constexpr const char* kGet = "return orvax.config.getValue(%s,%s)";
constexpr const char* kSet = "return orvax.config.setValue(%s,%s,%s)";
constexpr const char* kRemove = "orvax.config.removeValue(%s,%s)";
constexpr const char* kStop = "return orvax.config.ProfileStop(%s)";

int sToInt(const Result& r) {
  if (!r.ran || (r.type != LUA_TNUMBER && r.type != LUA_TSTRING)) return 0;
  const double v = r.number;
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

int sGetNumber(const char* profile, const char* key) {
  return sToInt(sRun(Want::Number, kGet, profile, key, nullptr));
}

int sGetBoolean(const char* profile, const char* key) {
  const Result r = sRun(Want::Boolean, kGet, profile, key, nullptr);
  return r.ran && r.type == LUA_TBOOLEAN ? r.boolean : 1;
}

char* sGetString(const char* profile, const char* key) { return sRun(Want::String, kGet, profile, key, nullptr).text; }

int sSet(const char* profile, const char* key, const char* value) {
  const Result r = sRun(Want::Boolean, kSet, profile, key, value);
  return r.ran && r.type == LUA_TBOOLEAN ? r.boolean : 1;
}

void sStart(const char* profile) { sRun(Want::Nothing, kStart, profile, nullptr, nullptr); }

// A single set from the profile-name forms is saved at once.
int sSetAndSave(const char* profile, const char* key, const char* value) {
  sStart(profile);
  const int r = sSet(profile, key, value);
  sRun(Want::Nothing, kStop, profile, nullptr, nullptr);
  return r;
}

}  // namespace

extern "C" {

luaConfig* luaConfig_Create(const char* profile) {
  if (!profile) return nullptr;
  auto* store = static_cast<luaConfig*>(ov_calloc(1, sizeof(luaConfig)));
  if (!store) return nullptr;
  store->profile = ov_strdup(profile);
  if (!store->profile) {
    ov_free(store);
    return nullptr;
  }
  sStart(profile);
  return store;
}

void luaConfig_Destroy(luaConfig* store) {
  if (!store) return;
  ov_free(store->profile);
  ov_free(store->lastString);
  ov_free(store);
}

int luaConfig_GetNumber(luaConfig* store, const char* key) {
  return store && key ? sGetNumber(store->profile, key) : 0;
}

int luaConfig_GetBoolean(luaConfig* store, const char* key) {
  return store && key ? sGetBoolean(store->profile, key) : 1;
}

const char* luaConfig_GetString(luaConfig* store, const char* key) {
  if (!store || !key) return nullptr;
  ov_free(store->lastString);
  store->lastString = sGetString(store->profile, key);
  return store->lastString;
}

int luaConfig_SetNumber(luaConfig* store, const char* key, int value) {
  if (!store || !key) return 1;
  char text[16];
  ov_snprintf(text, sizeof text, "%d", value);
  return sSet(store->profile, key, text);
}

int luaConfig_SetBoolean(luaConfig* store, const char* key, int value) {
  return store && key ? sSet(store->profile, key, value ? "1" : "0") : 1;
}

int luaConfig_SetString(luaConfig* store, const char* key, const char* value) {
  return store && key ? sSet(store->profile, key, value ? value : "") : 1;
}

int luaConfig_RemoveValue(luaConfig* store, const char* key) {
  if (store && key) sRun(Want::Nothing, kRemove, store->profile, key, nullptr);
  return 1;
}

int luaConfig_SaveAll(luaConfig* store) {
  if (!store) return 1;
  const Result r = sRun(Want::Boolean, kStop, store->profile, nullptr, nullptr);
  return r.ran && r.type == LUA_TBOOLEAN ? r.boolean : 1;
}

int luaConfig_GetNumber_s(const char* profile, const char* key) {
  if (!profile || !key) return 0;
  sStart(profile);
  return sGetNumber(profile, key);
}

int luaConfig_GetBoolean_s(const char* profile, const char* key) {
  if (!profile || !key) return 1;
  sStart(profile);
  return sGetBoolean(profile, key);
}

char* luaConfig_GetString_s(const char* profile, const char* key) {
  if (!profile || !key) return nullptr;
  sStart(profile);
  return sGetString(profile, key);
}

int luaConfig_SetNumber_s(const char* profile, const char* key, int value) {
  if (!profile || !key) return 1;
  char text[16];
  ov_snprintf(text, sizeof text, "%d", value);
  return sSetAndSave(profile, key, text);
}

int luaConfig_SetBoolean_s(const char* profile, const char* key, int value) {
  return profile && key ? sSetAndSave(profile, key, value ? "1" : "0") : 1;
}

int luaConfig_SetString_s(const char* profile, const char* key, const char* value) {
  return profile && key ? sSetAndSave(profile, key, value ? value : "") : 1;
}

luaConfig* UniversalTool_LuaCfgCreate(const char* profile) { return luaConfig_Create(profile); }
void UniversalTool_LuaCfgDestroy(luaConfig* store) { luaConfig_Destroy(store); }
int UniversalTool_LuaCfgRemoveValue(luaConfig* store, const char* key) { return luaConfig_RemoveValue(store, key); }
int UniversalTool_LuaCfgSaveAll(luaConfig* store) { return luaConfig_SaveAll(store); }
int UniversalTool_LuaCfgGetBoolean(luaConfig* store, const char* key) { return luaConfig_GetBoolean(store, key); }
int UniversalTool_LuaCfgGetNumber(luaConfig* store, const char* key) { return luaConfig_GetNumber(store, key); }
const char* UniversalTool_LuaCfgGetString(luaConfig* store, const char* key) {
  return luaConfig_GetString(store, key);
}
int UniversalTool_LuaCfgSetBoolean(luaConfig* store, const char* key, int value) {
  return luaConfig_SetBoolean(store, key, value);
}
int UniversalTool_LuaCfgSetNumber(luaConfig* store, const char* key, int value) {
  return luaConfig_SetNumber(store, key, value);
}
int UniversalTool_LuaCfgSetString(luaConfig* store, const char* key, const char* value) {
  return luaConfig_SetString(store, key, value);
}
int UniversalTool_LuaCfgGetBoolean_s(const char* profile, const char* key) {
  return luaConfig_GetBoolean_s(profile, key);
}
int UniversalTool_LuaCfgGetNumber_s(const char* profile, const char* key) { return luaConfig_GetNumber_s(profile, key); }
char* UniversalTool_LuaCfgGetString_s(const char* profile, const char* key) {
  return luaConfig_GetString_s(profile, key);
}
int UniversalTool_LuaCfgSetBoolean_s(const char* profile, const char* key, int value) {
  return luaConfig_SetBoolean_s(profile, key, value);
}
int UniversalTool_LuaCfgSetNumber_s(const char* profile, const char* key, int value) {
  return luaConfig_SetNumber_s(profile, key, value);
}
int UniversalTool_LuaCfgSetString_s(const char* profile, const char* key, const char* value) {
  return luaConfig_SetString_s(profile, key, value);
}

char* UniversalTool_ResourceURL_s(const char* resourceName, unsigned int number) {
  if (!resourceName) return nullptr;
  char tail[64];
  ov_snprintf(tail, sizeof tail, ",%u)", number);
  // The number goes in as text of its own; only the name needs quoting.
  char* format = ScriptFormat("dofile('lua/framework.lua'); return orvax.framework.getUrlFromResource(%%s%s", tail);
  if (!format) return nullptr;
  const Result r = sRun(Want::String, format, resourceName, nullptr, nullptr);
  ov_free(format);
  return r.text;
}

}  // extern "C"
