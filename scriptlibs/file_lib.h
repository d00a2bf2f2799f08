// What other libraries use of filelib: its file handle (janssonlib writes
// through it) and its path rule.
#pragma once
#include <lua.hpp>

#include "platform/ov_file.h"

#define SCRIPT_FILE_META "FileMetaTableName"
#define SCRIPT_FILE_ENUM_META "FileEnumMetaTableName"

extern "C" {

// True (with one debug line naming what) when a script path steps out of its
// root: a first segment holding ':' other than exactly "fs0:" to "fs4:", or a
// ".." segment after the root. Null paths are not refused here. Never raises.
int ScriptPathRefused(const char* path, const char* what);

// The open platform file of the filelib handle at index (luaL_checkudata
// against "FileMetaTableName"); null when it is closed.
ov_file* ScriptCheckFile(lua_State* L, int index);

}  // extern "C"
