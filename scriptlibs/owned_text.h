// Heap texts that a platform or jansson call hands over: pushed into the
// engine and freed. Shared by dblib, resourcelib and janssonlib.
#pragma once
#include <lua.hpp>

#include "platform/ov_stdlib.h"

// Pushes text (nil for null, and for "" when emptyIsNil) and frees it with
// ov_free. The stack room is made first; only a memory error can then raise,
// and the text is lost with it.
inline void ScriptPushOwnedText(lua_State* L, char* text, bool emptyIsNil) {
  lua_checkstack(L, 1);
  if (!text || (emptyIsNil && !text[0]))
    lua_pushnil(L);
  else
    lua_pushstring(L, text);
  ov_free(text);
}
