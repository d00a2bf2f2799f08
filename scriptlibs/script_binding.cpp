// Shared binding helpers. Functions that take a lua_State may raise engine
// errors: none of them holds an object with a destructor.
#include "scriptlibs/script_binding.h"

#include <stdint.h>

#ifndef NDEBUG
#include <atomic>
#endif

#include "platform/ov_debug.h"
#include "platform/ov_thread.h"
#include "scripthost/script_engine.h"

namespace {

#ifndef NDEBUG
// Dispatches running anywhere, and on this thread: they may nest, never overlap.
std::atomic<int> gDispatching{0};
thread_local int tDispatching = 0;
#endif

}  // namespace

extern "C" {

int64_t ScriptNumberToInt64(double d) {
  if (d != d) return 0;
  if (d >= 9223372036854775808.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

uint64_t ScriptNumberToUInt64(double d) {
  if (d >= 18446744073709551616.0) return UINT64_MAX;
  if (d >= 9223372036854775808.0) return static_cast<uint64_t>(d);
  return static_cast<uint64_t>(ScriptNumberToInt64(d));
}

uint32_t ScriptNumberToUInt32(double d) { return static_cast<uint32_t>(static_cast<uint64_t>(ScriptNumberToInt64(d))); }

int32_t ScriptNumberToInt32(double d) { return static_cast<int32_t>(ScriptNumberToUInt32(d)); }

void ScriptCheckArgs(lua_State* L, int count) {
  if (lua_gettop(L) < count) luaL_argerror(L, lua_gettop(L) - count, "value expected");
}

int64_t ScriptCheckInt64(lua_State* L, int index) { return ScriptNumberToInt64(luaL_checknumber(L, index)); }

uint64_t ScriptCheckUInt64(lua_State* L, int index) { return ScriptNumberToUInt64(luaL_checknumber(L, index)); }

int32_t ScriptCheckInt32(lua_State* L, int index) { return ScriptNumberToInt32(luaL_checknumber(L, index)); }

uint32_t ScriptCheckUInt32(lua_State* L, int index) { return ScriptNumberToUInt32(luaL_checknumber(L, index)); }

uint32_t ScriptOptUInt32(lua_State* L, int index) {
  return lua_isnoneornil(L, index) ? 0 : ScriptCheckUInt32(L, index);
}

const char* ScriptCheckString(lua_State* L, int index, size_t* length) { return luaL_checklstring(L, index, length); }

int32_t ScriptCheckLength(lua_State* L, int lengthIndex, size_t available, const char* what) {
  const int64_t asked = ScriptCheckInt64(L, lengthIndex);
  const int64_t limit = available > INT32_MAX ? INT32_MAX : static_cast<int64_t>(available);
  if (asked < 0 || asked > limit) {
    const int64_t used = asked < 0 ? 0 : limit;
    ov_dbgprintf("%s: length %lld clamped to %lld\n", what, static_cast<long long>(asked),
                 static_cast<long long>(used));
    return static_cast<int32_t>(used);
  }
  return static_cast<int32_t>(asked);
}

int ScriptLastArgument(lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; }

void ScriptPushString(lua_State* L, const char* text) {
  if (text)
    lua_pushstring(L, text);
  else
    lua_pushnil(L);
}

void ScriptPushBoolean(lua_State* L, int platformResult) { lua_pushboolean(L, platformResult & 0xFF); }

void ScriptNewMetatable(lua_State* L, const char* name, lua_CFunction release) {
  luaL_newmetatable(L, name);
  if (release) {
    lua_pushlstring(L, "__gc", 4);
    lua_pushcclosure(L, release, 0);
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
}

int ScriptRegisterLibrary(lua_State* L, const char* name, const luaL_Reg* functions) {
  luaL_register(L, name, functions);
  return 1;
}

void* ScriptNewHandle(lua_State* L, size_t size, const char* metatable) {
  void* record = lua_newuserdata(L, size);
  ov_memset(record, 0, static_cast<int32_t>(size));
  if (metatable) {
    luaL_getmetatable(L, metatable);
    if (lua_istable(L, -1))
      lua_setmetatable(L, -2);
    else
      lua_pop(L, 1);
  }
  return record;
}

void* ScriptCheckHandle(lua_State* L, int index, const char* metatable) { return luaL_checkudata(L, index, metatable); }

lua_State* ScriptBindState(lua_State* L) {
  lua_State* main = ScriptMainThread(L);
  return main ? main : L;
}

int ScriptCopyText(char** slot, const char* text, size_t length) {
  ScriptFreeText(slot);
  if (!text) return 1;
  if (length >= INT32_MAX) return 0;
  char* copy = static_cast<char*>(ov_malloc(static_cast<int32_t>(length) + 1));
  if (!copy) return 0;
  ov_memcpy(copy, text, static_cast<int32_t>(length));
  copy[length] = '\0';
  *slot = copy;
  return 1;
}

void ScriptFreeText(char** slot) {
  if (*slot) ov_free(*slot);
  *slot = nullptr;
}

void ScriptBindCallback(lua_State* L, int nameIndex, int contextIndex, lua_State** state, char** fname,
                        char** context) {
  size_t nameLength = 0;
  const char* name = luaL_checklstring(L, nameIndex, &nameLength);
  const char* text = nullptr;
  size_t textLength = 0;
  if (contextIndex && lua_isstring(L, contextIndex)) text = lua_tolstring(L, contextIndex, &textLength);
  *state = ScriptBindState(L);
  ScriptCopyText(fname, name, nameLength);
  if (context) ScriptCopyText(context, text, textLength);
}

void ScriptUnbindCallback(char** fname, char** context) {
  if (fname) ScriptFreeText(fname);
  if (context) ScriptFreeText(context);
}

void ScriptReleaseCallbackHandle(LuaCallbackHandle* h, void (*release)(void* platformObject)) {
  ScriptUnbindCallback(&h->fname, &h->context);
  if (h->handle) release(h->handle);
  h->handle = nullptr;
  h->L = nullptr;
}

int ScriptCallBegin(ScriptCall* call, lua_State* L, const char* fname, int values) {
  if (!L || !fname) return 0;
  // The name, the function and the values.
  if (!lua_checkstack(L, values + 3)) {
    ov_dbgprintf("script callback %s: no stack room\n", fname);
    return 0;
  }
#ifndef NDEBUG
  OV_ASSERT(gDispatching.load() == tDispatching);
  ++gDispatching;
  ++tDispatching;
#endif
  call->L = L;
  call->top = lua_gettop(L);
  call->fname = fname;
  // The name stays below the function: the callback may free the handle's copy.
  // A raw lookup: a metamethod on the globals could raise outside any protected call.
  lua_pushstring(L, fname);
  lua_pushvalue(L, -1);
  lua_rawget(L, LUA_GLOBALSINDEX);
  return 1;
}

int ScriptCallEnd(ScriptCall* call) {
  lua_State* L = call->L;
  const int args = lua_gettop(L) - call->top - 2;
  const int status = lua_pcall(L, args, 0, 0);
  if (status != 0) {
    const char* message = lua_tostring(L, -1);
    ov_dbgprintf("script callback %s failed: %s\n", lua_tostring(L, call->top + 1), message ? message : "(no message)");
  }
  lua_settop(L, call->top);
#ifndef NDEBUG
  --tDispatching;
  --gDispatching;
#endif
  return status == 0;
}

}  // extern "C"

struct ScriptDoomed {
  void* object;
  ScriptDoomed* next;
};

namespace {
void sReap(void* user) {
  auto* d = static_cast<ScriptDeferral*>(user);
  while (ScriptDoomed* doomed = d->doomed) {
    d->doomed = doomed->next;
    d->destroy(doomed->object);
    ov_free(doomed);
  }
}
}  // namespace

extern "C" {

int ScriptCallEndDeferring(ScriptDeferral* deferral, ScriptCall* call) {
  ++deferral->dispatching;
  const int ok = ScriptCallEnd(call);
  --deferral->dispatching;
  return ok;
}

void ScriptDestroyDeferred(ScriptDeferral* d, void* object) {
  if (!object) return;
  if (d->dispatching == 0) {
    d->destroy(object);
    return;
  }
  d->detach(object);
  if (!d->reaper) d->reaper = ov_tmrcreate();
  auto* doomed = static_cast<ScriptDoomed*>(ov_malloc(sizeof(ScriptDoomed)));
  if (!d->reaper || !doomed) {
    ov_free(doomed);
    ov_dbgprintf("%s destroyed inside its callback with no room to wait; kept\n", d->what);
    return;
  }
  doomed->object = object;
  doomed->next = d->doomed;
  d->doomed = doomed;
  ov_tmrstart(d->reaper, 0, sReap, d);
}

int ScriptServiceHandleDestroy(lua_State* L, const char* meta, ScriptDeferral* deferral) {
  auto* h = static_cast<LuaServiceHandle*>(ScriptCheckHandle(L, 1, meta));
  ScriptFreeText(&h->fname);
  ScriptDestroyDeferred(deferral, h->service);
  h->service = nullptr;
  h->L = nullptr;
  return ScriptLastArgument(L);
}

LuaServiceHandle* ScriptServiceHandleBindNotify(lua_State* L, const char* meta) {
  ScriptCheckArgs(L, 2);
  auto* h = static_cast<LuaServiceHandle*>(ScriptCheckHandle(L, -2, meta));
  char* noContext = nullptr;
  ScriptBindCallback(L, -1, 0, &h->L, &h->fname, &noContext);
  ScriptFreeText(&noContext);
  return h;
}

LuaMemoryBlock* ScriptCheckBlock(lua_State* L, int index) {
  return static_cast<LuaMemoryBlock*>(luaL_checkudata(L, index, SCRIPT_MEMORY_META));
}

LuaMemoryBlock* ScriptPushBlock(lua_State* L, void* pointer, int32_t size) {
  auto* b = static_cast<LuaMemoryBlock*>(ScriptNewHandle(L, sizeof(LuaMemoryBlock), SCRIPT_MEMORY_META));
  b->pointer = pointer;
  b->size = pointer && size > 0 ? size : 0;
  return b;
}

void* ScriptBlockRange(const LuaMemoryBlock* block, int64_t offset, int64_t length, const char* what) {
  if (!block || !block->pointer) return nullptr;
  if (offset < 0 || length < 0 || offset > block->size || length > block->size - offset) {
    ov_dbgprintf("%s: offset %lld, length %lld outside a block of %d bytes\n", what, static_cast<long long>(offset),
                 static_cast<long long>(length), block->size);
    return nullptr;
  }
  return static_cast<char*>(block->pointer) + offset;
}

int ScriptBlockRelease(lua_State* L) {
  LuaMemoryBlock* b = ScriptCheckBlock(L, 1);
  if (b->pointer) ov_free(b->pointer);
  b->pointer = nullptr;
  b->size = 0;
  return ScriptLastArgument(L);
}

LuaWideString* ScriptCheckWide(lua_State* L, int index) {
  return static_cast<LuaWideString*>(luaL_checkudata(L, index, SCRIPT_WIDE_META));
}

ov_wchar* ScriptWideText(const LuaWideString* wide, int32_t* capacity) {
  if (capacity) *capacity = 0;
  if (!wide) return nullptr;
  const LuaWideString* home = wide->owner ? wide->owner : wide;
  const int32_t offset = wide->owner ? wide->offset : 0;
  if (!home->text || offset < 0 || offset >= home->capacity) return nullptr;
  if (capacity) *capacity = home->capacity - offset;
  return reinterpret_cast<ov_wchar*>(reinterpret_cast<char*>(home->text) + offset);
}

LuaWideString* ScriptPushWide(lua_State* L, ov_wchar* text, int32_t capacity) {
  auto* w = static_cast<LuaWideString*>(ScriptNewHandle(L, sizeof(LuaWideString), SCRIPT_WIDE_META));
  w->text = text;
  w->capacity = text && capacity > 0 ? capacity : 0;
  return w;
}

LuaWideString* ScriptPushWideRest(lua_State* L, int ownerIndex, const ov_wchar* text) {
  const int owner = ownerIndex < 0 ? lua_gettop(L) + ownerIndex + 1 : ownerIndex;
  LuaWideString* o = ScriptCheckWide(L, owner);
  LuaWideString* home = o->owner ? o->owner : o;
  auto* rest = static_cast<LuaWideString*>(ScriptNewHandle(L, sizeof(LuaWideString), SCRIPT_WIDE_META));
  rest->owner = home;
  rest->offset =
      home->text ? static_cast<int32_t>(reinterpret_cast<const char*>(text) - reinterpret_cast<const char*>(home->text))
                 : 0;
  // The owner lives as long as the rest: its environment table holds it.
  lua_createtable(L, 1, 0);
  lua_pushvalue(L, owner);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, -2);
  return rest;
}

int ScriptWideRelease(lua_State* L) {
  LuaWideString* w = ScriptCheckWide(L, 1);
  if (w->owner) {
    // A rest owns nothing; afterwards it designates nothing.
    w->owner = nullptr;
    w->offset = 0;
    return 0;
  }
  if (w->text) ov_free(w->text);
  w->text = nullptr;
  w->capacity = 0;
  return 0;
}

}  // extern "C"
