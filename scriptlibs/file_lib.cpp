// filelib: files and folders under the virtual roots. Paths that name another
// root, or step out of theirs with "..", are refused before they reach the
// platform, which would resolve them outside the roots.
#include "scriptlibs/file_lib.h"

#include "platform/archive/archive_path.h"
#include "platform/ov_debug.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// The engine buffer's piece size; reads go through buffer pieces of this size.
constexpr int32_t kReadPiece = 512;

// Gives the platform file behind a filelib handle, or null once sFclose has cleared the pointer.
// The functions that work on an open file must test for that null before they call the platform.
ov_file* sFile(lua_State* L, int index) {
  return static_cast<ov_file*>(static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, index, SCRIPT_FILE_META))->pointer);
}

LuaPointerHandle* sEnum(lua_State* L, int index) {
  return static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, index, SCRIPT_FILE_ENUM_META));
}

// The path argument at index; null when it is refused.
const char* sPath(lua_State* L, int index, const char* what) {
  const char* path = ScriptCheckString(L, index, nullptr);
  // A refused path and a null path come out alike as null, so callers need one test and the
  // platform sees neither.
  return ScriptPathRefused(path, what) ? nullptr : path;
}

int sFopen(lua_State* L) {
  const char* path = sPath(L, -2, "filelib.fopen");
  const int mode = ScriptCheckInt32(L, -1);
  if (!path) return 0;
  // Failure to open gives the script no value at all rather than a handle holding null, unlike
  // sFenumstart.
  ov_file* f = ov_fopen(path, mode);
  if (!f) return 0;
  static_cast<LuaPointerHandle*>(ScriptNewHandle(L, sizeof(LuaPointerHandle), SCRIPT_FILE_META))->pointer = f;
  return 1;
}

int sFclose(lua_State* L) {
  auto* h = static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, 1, SCRIPT_FILE_META));
  if (h->pointer) ov_fclose(static_cast<ov_file*>(h->pointer));
  // Clearing the pointer keeps the later collection, or a second fclose, from closing the same
  // platform file twice.
  h->pointer = nullptr;
  return 0;
}

int sFwrite(lua_State* L) {
  ov_file* f = sFile(L, -3);
  const void* data = nullptr;
  size_t available = 0;
  // lua_isstring is true for numbers too, and lua_tolstring then turns the number into its text,
  // so writing 12 writes the two characters "12". Anything else must be a memory block.
  if (lua_isstring(L, -2)) {
    data = lua_tolstring(L, -2, &available);
  } else {
    const LuaMemoryBlock* block = ScriptCheckBlock(L, -2);
    data = block->pointer;
    // A block whose pointer is null counts as zero bytes whatever its size says, and the write
    // below is skipped with a result of 0.
    available = data ? static_cast<size_t>(block->size) : 0;
  }
  const int32_t length = ScriptCheckLength(L, -1, available, "filelib.fwrite");
  const int32_t written = f && data ? ov_fwrite(f, data, length) : 0;
  // The count goes out unsigned: 512 stays 512, while a result of -1 would reach the script as
  // 4294967295.
  lua_pushnumber(L, static_cast<uint32_t>(written));
  return 1;
}

int sFread(lua_State* L) {
  // Both arguments are read before the buffer starts, because a luaL_Buffer may leave pieces on
  // the stack and negative indexes would then point at those.
  const int64_t asked = ScriptCheckInt64(L, -1);
  ov_file* f = sFile(L, -2);
  if (!f) {
    lua_pushinteger(L, 0);
    return 1;
  }
  const int64_t count = asked < 0 ? 0 : asked;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int64_t wanted = count;
  int32_t piece = kReadPiece;
  // Reads piece by piece until the count is met or a read comes up short. Asking for 1000 from a
  // file with 600 bytes left reads 512, then asks for 488 and gets 88, which ends the loop with a
  // 600-byte string.
  while (wanted > 0) {
    char* room = luaL_prepbuffer(&b);
    if (piece > wanted) piece = static_cast<int32_t>(wanted);
    const int32_t got = ov_fread(f, room, piece);
    if (got > 0) luaL_addsize(&b, got);
    // The break comes before the subtraction, so wanted stays above zero after a short read; the
    // return test below relies on that.
    if (got < piece) break;
    wanted -= got;
  }
  luaL_pushresult(&b);
  // Asking for zero or fewer bytes gives an empty string. Asking for more and getting nothing
  // gives no value, which is how a script tells the end of the file from an empty read.
  if (wanted == 0 || lua_objlen(L, -1) > 0) return 1;
  return 0;
}

int sFseek(lua_State* L) {
  ov_file* f = sFile(L, -3);
  const int origin = ScriptCheckInt32(L, -2);
  const int32_t offset = ScriptCheckInt32(L, -1);
  if (!f) return 0;
  // The origin comes before the offset, both in the script's arguments and in ov_fseek; the C
  // library's fseek has them the other way round.
  lua_pushnumber(L, ov_fseek(f, origin, offset));
  return 1;
}

int sFchsize(lua_State* L) {
  ov_file* f = sFile(L, -2);
  const int32_t size = ScriptCheckInt32(L, -1);
  if (!f) return 0;
  lua_pushnumber(L, ov_fchsize(f, size));
  return 1;
}

int sFrename(lua_State* L) {
  const char* from = sPath(L, -2, "filelib.frename");
  const char* to = sPath(L, -1, "filelib.frename");
  // Both paths are checked before the platform is called, so one refused path is enough to give
  // false and leave both names alone.
  ScriptPushBoolean(L, from && to ? ov_frename(from, to) : 0);
  return 1;
}

// Path functions of one argument (index 1) with a truth-value result.
template <int (*Call)(const char*)>
int sPathTruth(lua_State* L) {
  const char* path = sPath(L, 1, "filelib path");
  // Call is a template argument, so each instance is a plain function that fits the luaL_Reg table
  // without an upvalue. A refused path gives false.
  ScriptPushBoolean(L, path ? Call(path) : 0);
  return 1;
}

// Path functions of one argument (index 1) with an unsigned result.
template <typename R, R (*Call)(const char*)>
int sPathNumber(lua_State* L) {
  const char* path = sPath(L, 1, "filelib path");
  // The cast makes signed and unsigned results alike for the script: a signed -1 becomes
  // 4294967295. A refused path gives 0, the same as a true result of 0.
  lua_pushnumber(L, path ? static_cast<uint32_t>(Call(path)) : 0);
  return 1;
}

int sFenumstart(lua_State* L) {
  const char* dir = sPath(L, -2, "filelib.fenumstart");
  // Lua truth applies here: nil and false give 0, while every other value, the number 0 included,
  // gives 1.
  const int kind = lua_toboolean(L, -1);
  ov_fenum* e = dir ? ov_fenumstart(dir, kind) : nullptr;
  // The script gets a handle even when the path is refused or the enumeration does not start. Its
  // pointer is then null, and fenumnext answers with no value.
  static_cast<LuaPointerHandle*>(ScriptNewHandle(L, sizeof(LuaPointerHandle), SCRIPT_FILE_ENUM_META))->pointer = e;
  return 1;
}

int sFenumnext(lua_State* L) {
  LuaPointerHandle* h = sEnum(L, 1);
  if (!h->pointer) return 0;
  ScriptPushString(L, ov_fenumnext(static_cast<ov_fenum*>(h->pointer)));
  return 1;
}

int sFenumend(lua_State* L) {
  LuaPointerHandle* h = sEnum(L, 1);
  if (h->pointer) ov_fenumend(static_cast<ov_fenum*>(h->pointer));
  // Cleared so that collecting the handle after an explicit fenumend does not end the enumeration
  // again.
  h->pointer = nullptr;
  return 0;
}

int sFmemread(lua_State* L) {
  ov_file* f = sFile(L, -3);
  const LuaMemoryBlock* block = ScriptCheckBlock(L, -2);
  const size_t available = block->pointer ? static_cast<size_t>(block->size) : 0;
  const int32_t count = ScriptCheckLength(L, -1, available, "filelib.fmemread");
  if (!f || !block->pointer) return ScriptLastArgument(L);
  // The bytes go straight into the block's own memory with no copy on the Lua stack, so the length
  // checked against the block's size is what bounds the read.
  lua_pushnumber(L, static_cast<uint32_t>(ov_fread(f, block->pointer, count)));
  return 1;
}

// The collector passes the handle as the one argument, at index 1, which is where sFclose looks
// for it.
int sFileGc(lua_State* L) { return sFclose(L); }
int sEnumGc(lua_State* L) { return sFenumend(L); }

}  // namespace

extern "C" {

int ScriptPathRefused(const char* path, const char* what) {
  if (!path) return 0;
  const char* rest = path;
  // A first segment holding ':' names a root: only ours, exactly, or the host
  // would map (and make) a folder for it outside every root.
  const char* colon = nullptr;
  // The scan stops at the first '/', so a colon further on is part of a name: "a/b:c" names no
  // root and goes on to the ".." test.
  for (const char* p = path; *p && *p != '/'; ++p) {
    if (*p == ':') {
      colon = p;
      break;
    }
  }
  if (colon) {
    // The match is exact and case-sensitive: "fs2:/maps" passes with its colon at offset 3, while
    // "fs5:/maps", "FS0:/maps" and "c:/maps" are refused.
    if (colon - path != 3 || path[0] != 'f' || path[1] != 's' || path[2] < '0' || path[2] > '4') {
      ov_dbgprintf("%s: path refused (not a root of ours): %s\n", what, path);
      return 1;
    }
    // The root is cut off before the ".." test. In "fs1:../x" the first segment would otherwise
    // read "fs1:..", which is not a ".." segment.
    rest = colon + 1;
  }
  if (!archive::hasParentSegment(rest)) return 0;
  ov_dbgprintf("%s: path refused (\"..\" steps out of its root): %s\n", what, path);
  return 1;
}

ov_file* ScriptCheckFile(lua_State* L, int index) { return sFile(L, index); }

int luaopen_file(lua_State* L) {
  // Both metatables are made before the functions are registered, so they exist by the time a
  // script can ask for a handle.
  ScriptNewMetatable(L, SCRIPT_FILE_META, sFileGc);
  ScriptNewMetatable(L, SCRIPT_FILE_ENUM_META, sEnumGc);
  // The result type given to sPathNumber must be exactly the one the platform function declares,
  // since a function pointer used as a template argument is not converted.
  static const luaL_Reg kFunctions[] = {
      {"fopen", sFopen},
      {"fclose", sFclose},
      {"fwrite", sFwrite},
      {"fread", sFread},
      {"fseek", sFseek},
      {"fchsize", sFchsize},
      {"frename", sFrename},
      {"fremove", sPathTruth<ov_fremove>},
      {"fexist", sPathTruth<ov_fexist>},
      {"fmkdir", sPathTruth<ov_fmkdir>},
      {"frmdir", sPathTruth<ov_frmdir>},
      {"fgetsize", sPathNumber<int32_t, ov_fgetsize>},
      {"fgetspace", sPathNumber<uint32_t, ov_fgetspace>},
      {"fgetfreespace", sPathNumber<uint32_t, ov_fgetfreespace>},
      {"fdiskexist", sPathTruth<ov_fdiskexist>},
      {"fenumstart", sFenumstart},
      {"fenumnext", sFenumnext},
      {"fenumend", sFenumend},
      {"fmemread", sFmemread},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "filelib", kFunctions);
}

}  // extern "C"
