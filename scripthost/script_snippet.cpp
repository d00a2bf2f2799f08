#include "scripthost/script_snippet.h"

#include <string.h>

#include <lua.hpp>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_text.h"

namespace {

// Runs text; on success the results lie above base. The caller restores the stack.
int sRun(lua_State* L, const char* text) {
  int status = luaL_loadstring(L, text);
  if (status != 0) {
    ov_dbgprintf("script snippet did not load: %s", lua_tostring(L, -1));
    return status;
  }
  status = lua_pcall(L, 0, LUA_MULTRET, 0);
  if (status != 0) ov_dbgprintf("script snippet failed: %s", lua_tostring(L, -1));
  return status;
}

// Runs text and hands the first result (or nothing) to read; the stack is restored after.
template <typename Read>
int sRunWith(const char* text, Read read) {
  lua_State* L = text ? SchedulerGetLuaState() : nullptr;
  if (!L) {
    read(static_cast<lua_State*>(nullptr), 0);
    return -1;
  }
  int base = lua_gettop(L);
  int status = sRun(L, text);
  int index = (status == 0 && lua_gettop(L) > base) ? base + 1 : 0;
  read(L, index);
  lua_settop(L, base);
  return status;
}

// A new ov_malloc copy of the value at index as text (numbers convert); null for other values.
char* sCopyText(lua_State* L, int index) {
  size_t length = 0;
  const char* s = lua_tolstring(L, index, &length);
  if (!s) return nullptr;
  auto* copy = static_cast<char*>(ov_malloc(static_cast<int32_t>(length + 1)));
  if (copy) {
    memcpy(copy, s, length);
    copy[length] = 0;
  }
  return copy;
}

}  // namespace

extern "C" {

char* MNCScript_Escape(const char* text) {
  char* quoted = ScriptQuoteLua(text);
  if (!quoted) return nullptr;
  size_t length = strlen(quoted);
  // Drop the surrounding quotes in place.
  memmove(quoted, quoted + 1, length - 2);
  quoted[length - 2] = 0;
  return quoted;
}

int MNCScript_Run(const char* text) {
  return sRunWith(text, [](lua_State*, int) {});
}

int MNCScript_RunTruth(const char* text, int* truth) {
  return sRunWith(text, [truth](lua_State* L, int index) {
    if (truth) *truth = (L && index) ? lua_toboolean(L, index) : 0;
  });
}

double MNCScript_RunNumber(const char* text, int* present) {
  double value = 0.0;
  sRunWith(text, [&](lua_State* L, int index) {
    bool has = L && index && !lua_isnil(L, index);
    if (present) *present = has ? 1 : 0;
    if (has) value = lua_tonumber(L, index);
  });
  return value;
}

char* MNCScript_RunText(const char* text) {
  char* copy = nullptr;
  sRunWith(text, [&](lua_State* L, int index) {
    if (L && index && lua_type(L, index) == LUA_TSTRING) copy = sCopyText(L, index);
  });
  return copy;
}

char* MNCScript_RunReply(const char* text) {
  lua_State* L = text ? SchedulerGetLuaState() : nullptr;
  if (!L) return nullptr;
  const int base = lua_gettop(L);
  sRun(L, text);
  char* copy = lua_gettop(L) > base ? sCopyText(L, -1) : nullptr;
  lua_settop(L, base);
  return copy;
}

}  // extern "C"
