// janssonlib: jansson's value model for scripts. Each j_<name> calls
// json_<name>; handles carry a value pointer and no reference of their own,
// so the scripts count references with j_incref and j_delete (json_incref and
// json_decref: the shared constants true, false and null keep their count).
// Integers are jansson's 64-bit integers; sizes, indexes and flags come in as
// 32-bit numbers. Texts are written by the system's writer (reals in its
// fixed form), to strings and to platform files.
#include <jansson.h>

#include "platform/json/json_output.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scriptlibs/file_lib.h"
#include "scriptlibs/owned_text.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Marks handles to jansson values. File handles carry another name, which is why sDumpf fetches
// its file through ScriptCheckFile and not through sValue.
constexpr const char* kMeta = "JanssonMetaTableName";

// May give null, for instance for the result of a lookup that found nothing. Jansson's accessors
// and json_decref accept null, so most callers pass it on untested.
json_t* sValue(lua_State* L, int index) {
  return static_cast<json_t*>(static_cast<LuaPointerHandle*>(ScriptCheckHandle(L, index, kMeta))->pointer);
}

int sPushValue(lua_State* L, json_t* value) {
  // A null value still gives a handle and not nil, so a script cannot detect a missing key or a
  // failed parse by testing for nil. No reference is taken here.
  static_cast<LuaPointerHandle*>(ScriptNewHandle(L, sizeof(LuaPointerHandle), kMeta))->pointer = value;
  return 1;
}

size_t sSize(lua_State* L, int index) { return ScriptCheckUInt32(L, index); }

int sPushInt(lua_State* L, long long v) {
  // Lua numbers are normally doubles, so integers beyond 2^53 may lose their last digits:
  // 9007199254740993 arrives as 9007199254740992.
  lua_pushnumber(L, static_cast<lua_Number>(v));
  return 1;
}

// Iterators travel as bare addresses with no type check and no hold on their object. Nil marks the
// end, so a script can loop until it sees nil.
int sPushIter(lua_State* L, void* iter) {
  if (iter)
    lua_pushlightuserdata(L, iter);
  else
    lua_pushnil(L);
  return 1;
}

// Parse failures are outside input refused: one line with jansson's reason.
json_t* sParsed(json_t* value, const json_error_t& error, const char* what) {
  if (!value) ov_dbgprintf("%s: %s (line %d, column %d)\n", what, error.text, error.line, error.column);
  return value;
}

// Constructors and constants (no value argument).
template <json_t* (*Make)()>
int sMake(lua_State* L) {
  // json_object and json_array make a new value whose one reference belongs to the script; the
  // constants are shared and need no release.
  return sPushValue(L, Make());
}

// json_string checks for valid UTF-8 and gives null if the check fails; the nocheck form below
// leaves that to the script. Neither is told a length, so the text ends at its first zero byte.
int sString(lua_State* L) { return sPushValue(L, json_string(ScriptCheckString(L, 1, nullptr))); }
int sStringNocheck(lua_State* L) { return sPushValue(L, json_string_nocheck(ScriptCheckString(L, 1, nullptr))); }
int sInteger(lua_State* L) { return sPushValue(L, json_integer(ScriptCheckInt64(L, 1))); }
// json_real refuses NaN and infinity, and the handle then holds null.
int sReal(lua_State* L) { return sPushValue(L, json_real(luaL_checknumber(L, 1))); }

int sDelete(lua_State* L) {
  // The handle keeps its pointer. Once the last reference is gone, the script must not use this or
  // any other handle to the same value.
  json_decref(sValue(L, 1));
  return 0;
}

// Gives a second handle to the same value; the new reference belongs to the value's count, not to
// either handle.
int sIncref(lua_State* L) { return sPushValue(L, json_incref(sValue(L, 1))); }

int sObjectSize(lua_State* L) { return sPushInt(L, static_cast<long long>(json_object_size(sValue(L, 1)))); }

int sObjectGet(lua_State* L) {
  json_t* o = sValue(L, -2);
  // The reference is borrowed from the object: a script that wants to keep the value after the
  // object goes must call j_incref first.
  return sPushValue(L, json_object_get(o, ScriptCheckString(L, -1, nullptr)));
}

int sObjectSetNew(lua_State* L) {
  json_t* o = sValue(L, -3);
  const char* key = ScriptCheckString(L, -2, nullptr);
  json_t* v = sValue(L, -1);
  // json_object_set_new takes over the script's reference to v even when it fails, so the script
  // must not j_delete v afterwards. The result is 0, or -1 on failure.
  return sPushInt(L, json_object_set_new(o, key, v));
}

int sObjectDel(lua_State* L) {
  json_t* o = sValue(L, -2);
  return sPushInt(L, json_object_del(o, ScriptCheckString(L, -1, nullptr)));
}

int sObjectClear(lua_State* L) { return sPushInt(L, json_object_clear(sValue(L, 1))); }

int sObjectUpdate(lua_State* L) {
  json_t* o = sValue(L, -2);
  // Copies the second object's entries into the first, replacing equal keys. Both objects share
  // the values afterwards, each with its own reference, so the script still owns the second
  // object.
  return sPushInt(L, json_object_update(o, sValue(L, -1)));
}

int sObjectIter(lua_State* L) { return sPushIter(L, json_object_iter(sValue(L, 1))); }

int sObjectIterAt(lua_State* L) {
  json_t* o = sValue(L, -2);
  return sPushIter(L, json_object_iter_at(o, ScriptCheckString(L, -1, nullptr)));
}

int sObjectIterNext(lua_State* L) {
  json_t* o = sValue(L, -2);
  void* iter = lua_touserdata(L, -1);
  // Anything that is not userdata, nil included, reads as a null iterator and gives nil again, so
  // stepping past the end is harmless to the loop.
  return sPushIter(L, iter ? json_object_iter_next(o, iter) : nullptr);
}

int sObjectIterKey(lua_State* L) {
  void* iter = lua_touserdata(L, -1);
  if (!iter) return ScriptLastArgument(L);
  ScriptPushString(L, json_object_iter_key(iter));
  return 1;
}

int sObjectIterValue(lua_State* L) {
  void* iter = lua_touserdata(L, -1);
  // The value is borrowed from the object, as in sObjectGet; a null iterator gives a handle
  // holding null.
  return sPushValue(L, iter ? json_object_iter_value(iter) : nullptr);
}

int sObjectIterSetNew(lua_State* L) {
  json_t* o = sValue(L, -3);
  json_t* v = sValue(L, -2);
  void* iter = lua_touserdata(L, -1);
  // The script passes the value before the iterator, while jansson takes the iterator first. The
  // reference to v is taken over here as well.
  return sPushInt(L, json_object_iter_set_new(o, iter, v));
}

int sArraySize(lua_State* L) { return sPushInt(L, static_cast<long long>(json_array_size(sValue(L, 1)))); }

int sArrayGet(lua_State* L) {
  json_t* a = sValue(L, -2);
  // Indexes start at 0, unlike Lua's own tables. An index past the end gives a handle holding
  // null, and a value that is found is borrowed from the array.
  return sPushValue(L, json_array_get(a, sSize(L, -1)));
}

int sArraySetNew(lua_State* L) {
  json_t* a = sValue(L, -3);
  const size_t i = sSize(L, -2);
  // Replaces an existing element and takes over the new value's reference: an array of 3 accepts 0
  // to 2 and answers -1 for 3.
  return sPushInt(L, json_array_set_new(a, i, sValue(L, -1)));
}

int sArrayAppendNew(lua_State* L) {
  json_t* a = sValue(L, -2);
  return sPushInt(L, json_array_append_new(a, sValue(L, -1)));
}

int sArrayInsertNew(lua_State* L) {
  json_t* a = sValue(L, -3);
  const size_t i = sSize(L, -2);
  // Unlike a set, an insert may also name the end: an array of 3 accepts 0 to 3, and later
  // elements move up by one.
  return sPushInt(L, json_array_insert_new(a, i, sValue(L, -1)));
}

int sArrayRemove(lua_State* L) {
  json_t* a = sValue(L, -2);
  // Later elements move down by one, so a script that removes while counting upwards would skip
  // the element after each removed one.
  return sPushInt(L, json_array_remove(a, sSize(L, -1)));
}

int sArrayClear(lua_State* L) { return sPushInt(L, json_array_clear(sValue(L, 1))); }

int sArrayExtend(lua_State* L) {
  json_t* a = sValue(L, -2);
  return sPushInt(L, json_array_extend(a, sValue(L, -1)));
}

int sStringValue(lua_State* L) {
  json_t* v = sValue(L, 1);
  const char* s = json_string_value(v);
  // The stored length keeps zero bytes inside the text. A value that is not a string gives nil,
  // which sets it apart from an empty string.
  if (s)
    lua_pushlstring(L, s, json_string_length(v));
  else
    lua_pushnil(L);
  return 1;
}

int sIntegerValue(lua_State* L) { return sPushInt(L, json_integer_value(sValue(L, 1))); }

int sRealValue(lua_State* L) {
  // Gives 0 for anything but a real, an integer included; j_number_value takes both kinds.
  lua_pushnumber(L, json_real_value(sValue(L, 1)));
  return 1;
}

int sNumberValue(lua_State* L) {
  lua_pushnumber(L, json_number_value(sValue(L, 1)));
  return 1;
}

int sStringSet(lua_State* L) {
  json_t* v = sValue(L, -2);
  return sPushInt(L, json_string_set(v, ScriptCheckString(L, -1, nullptr)));
}

int sStringSetNocheck(lua_State* L) {
  json_t* v = sValue(L, -2);
  return sPushInt(L, json_string_set_nocheck(v, ScriptCheckString(L, -1, nullptr)));
}

int sIntegerSet(lua_State* L) {
  json_t* v = sValue(L, -2);
  return sPushInt(L, json_integer_set(v, ScriptCheckInt64(L, -1)));
}

int sRealSet(lua_State* L) {
  json_t* v = sValue(L, -2);
  return sPushInt(L, json_real_set(v, luaL_checknumber(L, -1)));
}

int sEqual(lua_State* L) {
  json_t* a = sValue(L, -2);
  // The answer is the number 1 or 0, and 0 counts as true in Lua, so scripts must compare it with
  // 1. Types must match: integer 1 does not equal real 1.0.
  return sPushInt(L, json_equal(a, sValue(L, -1)));
}

// A shallow copy shares its children with the source, so a change inside a child shows in both.
// The deep copy below has its own children.
int sCopy(lua_State* L) { return sPushValue(L, json_copy(sValue(L, 1))); }
int sDeepCopy(lua_State* L) { return sPushValue(L, json_deep_copy(sValue(L, 1))); }

int sLoads(lua_State* L) {
  const char* text = ScriptCheckString(L, -2, nullptr);
  const size_t flags = sSize(L, -1);
  json_error_t error;
  // sParsed takes error by reference, so it reads the fields after json_loads has filled them; a
  // copy made for the call could be taken too early.
  return sPushValue(L, sParsed(json_loads(text, flags, &error), error, "janssonlib.j_loads"));
}

int sLoadb(lua_State* L) {
  size_t available = 0;
  const char* buffer = ScriptCheckString(L, -3, &available);
  // json_loadb reads by length and needs no closing zero, so the length is checked against the
  // string's real size first.
  const int32_t length = ScriptCheckLength(L, -2, available, "janssonlib.j_loadb");
  const size_t flags = sSize(L, -1);
  json_error_t error;
  return sPushValue(
      L, sParsed(json_loadb(buffer, static_cast<size_t>(length), flags, &error), error, "janssonlib.j_loadb"));
}

int sDumps(lua_State* L) {
  json_t* v = sValue(L, -2);
  // The flags are read before the text is made, so an engine error over a bad argument cannot
  // leave a dumped text without an owner.
  const size_t flags = sSize(L, -1);
  ScriptPushOwnedText(L, json_out_dumps(v, flags), false);
  return 1;
}

int sDumpf(lua_State* L) {
  json_t* v = sValue(L, -3);
  ov_file* f = ScriptCheckFile(L, -2);
  const size_t flags = sSize(L, -1);
  // A closed file gives -1, jansson's own failure value. An open one stays open for the script to
  // close.
  return sPushInt(L, f ? json_out_dumpf(v, f, flags) : -1);
}

int sDumpFile(lua_State* L) {
  json_t* v = sValue(L, -3);
  const char* path = ScriptCheckString(L, -2, nullptr);
  const size_t flags = sSize(L, -1);
  // The path rule of filelib applies here too; without this test the writer could reach a file
  // outside the roots.
  if (ScriptPathRefused(path, "janssonlib.j_dump_file")) return sPushInt(L, -1);
  return sPushInt(L, json_out_dump_file(v, path, flags));
}

}  // namespace

extern "C" int luaopen_jansson(lua_State* L) {
  // No collector is given, since a handle owns no reference. If collection dropped one, a handle
  // from j_object_get could free a value its object still holds.
  ScriptNewMetatable(L, kMeta, nullptr);
  static const luaL_Reg kFunctions[] = {
      {"j_object", sMake<json_object>},
      {"j_array", sMake<json_array>},
      {"j_string", sString},
      {"j_string_nocheck", sStringNocheck},
      {"j_integer", sInteger},
      {"j_real", sReal},
      {"j_true", sMake<json_true>},
      {"j_false", sMake<json_false>},
      {"j_null", sMake<json_null>},
      {"j_delete", sDelete},
      {"j_object_size", sObjectSize},
      {"j_object_get", sObjectGet},
      {"j_object_set_new", sObjectSetNew},
      {"j_object_del", sObjectDel},
      {"j_object_clear", sObjectClear},
      {"j_object_update", sObjectUpdate},
      {"j_object_update", sObjectUpdate},
      {"j_object_iter", sObjectIter},
      {"j_object_iter_at", sObjectIterAt},
      {"j_object_iter_next", sObjectIterNext},
      {"j_array_size", sArraySize},
      {"j_array_get", sArrayGet},
      {"j_array_set_new", sArraySetNew},
      {"j_array_append_new", sArrayAppendNew},
      {"j_array_insert_new", sArrayInsertNew},
      {"j_array_remove", sArrayRemove},
      {"j_array_clear", sArrayClear},
      {"j_array_extend", sArrayExtend},
      {"j_string_value", sStringValue},
      {"j_integer_value", sIntegerValue},
      {"j_real_value", sRealValue},
      {"j_number_value", sNumberValue},
      {"j_string_set", sStringSet},
      {"j_string_set_nocheck", sStringSetNocheck},
      {"j_integer_set", sIntegerSet},
      {"j_real_set", sRealSet},
      {"j_equal", sEqual},
      {"j_copy", sCopy},
      {"j_deep_copy", sDeepCopy},
      {"j_loads", sLoads},
      {"j_loadb", sLoadb},
      {"j_dumps", sDumps},
      {"j_dumpf", sDumpf},
      {"j_dump_file", sDumpFile},
      {"j_object_iter_key", sObjectIterKey},
      {"j_object_iter_value", sObjectIterValue},
      {"j_object_iter_set_new", sObjectIterSetNew},
      {"j_incref", sIncref},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "janssonlib", kFunctions);
}
