// Engine adaptations. Every function here may raise engine errors (longjmp):
// none of them holds an object with a destructor.
#include "scripthost/script_engine.h"

#include <atomic>

#include "platform/archive/archive_path.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr int32_t kReadPiece = 512;
// Module file names: up to 250 characters of name plus ".lua".
constexpr int32_t kModuleFileBuf = 255;
constexpr size_t kModuleNameMax = 250;

struct FileReader {
  int pendingNewline;
  ov_file* file;
  char buffer[kReadPiece];
};

// Installed once at load, read by whichever thread opens a state.
std::atomic<const luaL_Reg*> gLibraryList{nullptr};

// Marks a module whose chunk is still running.
char gLoadingSentinel;

const char* script_file_reader(lua_State*, void* data, size_t* size) {
  auto* r = static_cast<FileReader*>(data);
  if (r->pendingNewline) {
    r->pendingNewline = 0;
    *size = 1;
    return "\n";
  }
  const int32_t n = ov_fread(r->file, r->buffer, kReadPiece);
  if (n <= 0) {
    *size = 0;
    return nullptr;
  }
  *size = static_cast<size_t>(n);
  return r->buffer;
}

// The engine does not verify precompiled chunks, and a damaged one can write
// anywhere: they are taken only from the installed scripts, the folder "lua"
// of the app's files that the script package unpacks into.
bool sInstalledScript(const char* path) {
  const char* p = path;
  if (ov_strncmp(p, "fs0:", 4) == 0) p += 4;
  while (*p == '/') ++p;
  return ov_strncmp(p, "lua/", 4) == 0 && !archive::hasParentSegment(p);
}

int sOpenFailure(lua_State* L, int nameIndex, const char* shown, const char* reason) {
  lua_pushfstring(L, "cannot %s %s: %s", "open", shown, reason);
  lua_remove(L, nameIndex);
  return LUA_ERRFILE;
}

}  // namespace

extern "C" {

void* script_alloc(void*, void* block, size_t, size_t newSize) {
  if (newSize == 0) {
    ov_free(block);
    return nullptr;
  }
  if (newSize > 0x7FFFFFFFu) return nullptr;
  return ov_realloc(block, static_cast<int32_t>(newSize));
}

int script_panic(lua_State*) { return 0; }

void ScriptSetLibraryList(const luaL_Reg* list) { gLibraryList.store(list, std::memory_order_release); }

int ScriptOpenLibraries(lua_State* L) {
  const luaL_Reg* list = gLibraryList.load(std::memory_order_acquire);
  if (!list) {
    ov_dbgprintf("script engine: no library list installed, no libraries opened\n");
    return 0;
  }
  for (const luaL_Reg* e = list; e->name; ++e) {
    if (!e->func) continue;
    lua_pushcfunction(L, e->func);
    lua_pushstring(L, e->name);
    lua_call(L, 1, 0);
  }
  return 1;
}

void luaL_openlibs(lua_State* L) { ScriptOpenLibraries(L); }

lua_State* luaL_newstate(void) {
  lua_State* L = lua_newstate(script_alloc, nullptr);
  if (!L) return nullptr;
  lua_atpanic(L, script_panic);
  lua_pushthread(L);
  lua_setfield(L, LUA_REGISTRYINDEX, SCRIPT_MAIN_THREAD_KEY);
  return L;
}

int script_open_base(lua_State* L) {
  lua_pushcfunction(L, luaopen_base);
  lua_pushstring(L, "");
  lua_call(L, 1, 0);
  lua_pushcfunction(L, script_print);
  lua_setfield(L, LUA_GLOBALSINDEX, "print");
  return 0;
}

int script_open_package(lua_State* L) {
  lua_pushcfunction(L, luaopen_package);
  lua_pushstring(L, LUA_LOADLIBNAME);
  lua_call(L, 1, 0);
  lua_pushcfunction(L, script_require);
  lua_setfield(L, LUA_GLOBALSINDEX, "require");
  // Scripts never load native modules.
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadlib");
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
      // Keep the preload and Lua-file searchers; drop the C searchers.
      for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 3; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
      }
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "path");
    if (lua_isstring(L, -1)) {
      luaL_gsub(L, lua_tostring(L, -1), "./?.lua;", "./?.lua;./?.out;");
      lua_setfield(L, -3, "path");
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return 0;
}

int script_open_math(lua_State* L) {
  lua_pushcfunction(L, luaopen_math);
  lua_pushstring(L, LUA_MATHLIBNAME);
  lua_call(L, 1, 0);
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_MATHLIBNAME);
  lua_pushcfunction(L, script_math_round);
  lua_setfield(L, -2, "round");
  lua_pop(L, 1);
  return 0;
}

lua_State* ScriptMainThread(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, SCRIPT_MAIN_THREAD_KEY);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  return main;
}

int luaL_loadfile(lua_State* L, const char* path) {
  const int nameIndex = lua_gettop(L) + 1;
  if (!path) {
    lua_pushfstring(L, "@%s", "");
    return sOpenFailure(L, nameIndex, "", "No such file or directory");
  }
  lua_pushfstring(L, "@%s", path);
  FileReader reader;
  reader.pendingNewline = 0;
  reader.file = ov_fopen(path, OV_FREAD);
  if (!reader.file) return sOpenFailure(L, nameIndex, path, "File open failed");

  unsigned char c = 0;
  bool haveByte = ov_fread(reader.file, &c, 1) == 1;
  if (haveByte && c == '#') {
    reader.pendingNewline = 1;
    while ((haveByte = ov_fread(reader.file, &c, 1) == 1) && c != '\n') {
    }
    if (haveByte) haveByte = ov_fread(reader.file, &c, 1) == 1;
  }
  if (haveByte && c == LUA_SIGNATURE[0]) {
    if (!sInstalledScript(path)) {
      ov_fclose(reader.file);
      ov_dbgprintf("script loader: precompiled chunk %s refused (not an installed script)\n", path);
      lua_pushfstring(L, "cannot load %s: precompiled chunk outside the installed scripts", path);
      lua_remove(L, nameIndex);
      return LUA_ERRSYNTAX;
    }
    reader.pendingNewline = 0;
  }
  // Only a byte actually taken is given back to the reader.
  if (haveByte) ov_fseek(reader.file, OV_SEEK_BACK, 1);

  const int status = lua_load(L, script_file_reader, &reader, lua_tostring(L, nameIndex));
  ov_fclose(reader.file);
  lua_remove(L, nameIndex);
  return status;
}

int script_require(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, 2, name);
  if (lua_toboolean(L, -1)) {
    if (lua_touserdata(L, -1) == &gLoadingSentinel)
      return luaL_error(L, "loop or previous error loading module '%s'", name);
    return 1;
  }
  lua_pop(L, 1);
  if (lua_objlen(L, 1) > kModuleNameMax) return luaL_error(L, "module name too long: '%s'", name);
  char fileName[kModuleFileBuf];
  ov_snprintf(fileName, kModuleFileBuf, "%s.lua", name);
  if (luaL_loadfile(L, fileName) != 0)
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, name, lua_tostring(L, -1));
  lua_pushlightuserdata(L, &gLoadingSentinel);
  lua_setfield(L, 2, name);
  lua_pushstring(L, name);
  lua_call(L, 1, 1);
  if (!lua_isnil(L, -1)) lua_setfield(L, 2, name);
  lua_getfield(L, 2, name);
  if (lua_touserdata(L, -1) == &gLoadingSentinel) {
    lua_pushboolean(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, 2, name);
  }
  return 1;
}

int script_print(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_Buffer b;
  lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
  const int tostringIndex = n + 1;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, tostringIndex);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) luaL_addchar(&b, '\t');
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  ov_dbgprintf("%s", lua_tostring(L, -1));
  return 0;
}

int script_math_round(lua_State* L) {
  lua_pushnumber(L, ov_floor(luaL_checknumber(L, 1) + 0.5));
  return 1;
}

}  // extern "C"
