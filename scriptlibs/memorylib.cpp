// memorylib: heap blocks that know their size, and the memory functions over
// them. Every offset and length is checked against the blocks: out of range
// acts as a null block, with one debug line. Library functions may raise
// engine errors: none holds an object with a destructor.
#include "platform/ov_debug.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// A size the platform allocator takes: 0..INT32_MAX; -1 for anything else.
int32_t sSize(int64_t n, const char* what) {
  if (n < 0 || n > INT32_MAX) {
    ov_dbgprintf("%s: size %lld refused\n", what, static_cast<long long>(n));
    return -1;
  }
  return static_cast<int32_t>(n);
}

int sMalloc(lua_State* L) {
  ScriptCheckArgs(L, 1);
  const int32_t size = sSize(ScriptCheckInt64(L, -1), "memorylib.malloc");
  ScriptPushBlock(L, size >= 0 ? ov_malloc(size) : nullptr, size);
  return 1;
}

int sCalloc(lua_State* L) {
  ScriptCheckArgs(L, 2);
  const int64_t count = ScriptCheckInt64(L, -2);
  const int64_t each = ScriptCheckInt64(L, -1);
  int32_t size = -1;
  if (count >= 0 && each >= 0 && (each == 0 || count <= INT32_MAX / each))
    size = static_cast<int32_t>(count * each);
  else
    ov_dbgprintf("memorylib.calloc: %lld x %lld refused\n", static_cast<long long>(count),
                 static_cast<long long>(each));
  ScriptPushBlock(L, size >= 0 ? ov_calloc(static_cast<int32_t>(count), static_cast<int32_t>(each)) : nullptr, size);
  return 1;
}

int sRealloc(lua_State* L) {
  ScriptCheckArgs(L, 2);
  LuaMemoryBlock* b = ScriptCheckBlock(L, -2);
  const int32_t size = sSize(ScriptCheckInt64(L, -1), "memorylib.realloc");
  if (size == 0) {
    if (b->pointer) ov_free(b->pointer);
    b->pointer = nullptr;
    b->size = 0;
  } else if (size > 0) {
    void* moved = ov_realloc(b->pointer, size);
    if (moved) {
      b->pointer = moved;
      b->size = size;
    } else {
      // The old block stays whole and stays owned.
      ov_dbgprintf("memorylib.realloc: no memory for %d bytes\n", size);
    }
  }
  lua_pushvalue(L, -2);
  return 1;
}

// dst, src, length: the range of both, or null.
bool sTwoRanges(lua_State* L, const char* what, void** dst, void** src, int32_t* length) {
  ScriptCheckArgs(L, 3);
  LuaMemoryBlock* a = ScriptCheckBlock(L, -3);
  LuaMemoryBlock* b = ScriptCheckBlock(L, -2);
  const int64_t n = ScriptCheckInt64(L, -1);
  *dst = ScriptBlockRange(a, 0, n, what);
  *src = ScriptBlockRange(b, 0, n, what);
  *length = static_cast<int32_t>(n);
  return *dst && *src;
}

int sMemcpy(lua_State* L) {
  void *dst, *src;
  int32_t n;
  // The blocks may be one and the same.
  if (sTwoRanges(L, "memorylib.memcpy", &dst, &src, &n)) ov_memmove(dst, src, n);
  lua_pushvalue(L, -3);
  return 1;
}

int sMemmove(lua_State* L) {
  void *dst, *src;
  int32_t n;
  if (sTwoRanges(L, "memorylib.memmove", &dst, &src, &n)) ov_memmove(dst, src, n);
  lua_pushvalue(L, -3);
  return 1;
}

int sMemset(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaMemoryBlock* b = ScriptCheckBlock(L, -3);
  const int value = static_cast<int>(ScriptCheckInt64(L, -2) & 0xFF);
  const int64_t n = ScriptCheckInt64(L, -1);
  void* p = ScriptBlockRange(b, 0, n, "memorylib.memset");
  if (p) ov_memset(p, value, static_cast<int32_t>(n));
  lua_pushvalue(L, -3);
  return 1;
}

int sMemcmp(lua_State* L) {
  void *a, *b;
  int32_t n;
  if (!sTwoRanges(L, "memorylib.memcmp", &a, &b, &n)) return ScriptLastArgument(L);
  lua_pushinteger(L, ov_memcmp(a, b, n));
  return 1;
}

// The 0-based offset of the first byte of the string within the first length bytes, or nil.
int sMemchr(lua_State* L) {
  ScriptCheckArgs(L, 3);
  LuaMemoryBlock* b = ScriptCheckBlock(L, -3);
  const char* s = ScriptCheckString(L, -2, nullptr);
  const int64_t n = ScriptCheckInt64(L, -1);
  void* p = ScriptBlockRange(b, 0, n, "memorylib.memchr");
  const void* found = p ? ov_memchr(p, static_cast<unsigned char>(s[0]), static_cast<int32_t>(n)) : nullptr;
  if (found)
    lua_pushinteger(L, static_cast<const char*>(found) - static_cast<const char*>(p));
  else
    lua_pushnil(L);
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"malloc", sMalloc}, {"calloc", sCalloc},          {"realloc", sRealloc}, {"free", ScriptBlockRelease},
    {"memcpy", sMemcpy}, {"memmove", sMemmove},        {"memset", sMemset},   {"memcmp", sMemcmp},
    {"memchr", sMemchr}, {"__gc", ScriptBlockRelease}, {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_memory(lua_State* L) {
  ScriptNewMetatable(L, SCRIPT_MEMORY_META, ScriptBlockRelease);
  return ScriptRegisterLibrary(L, "memorylib", kFunctions);
}
