// packedlib: little-endian fields at a byte offset inside a memory block,
// through the field codec. Each access is checked against the block's size:
// out of range acts as a null block (a read reports its last argument, a
// write does nothing), with one debug line. Library functions may raise
// engine errors: none holds an object with a destructor.
#include "platform/util/field_codec.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// The field's address, or null.
void* sField(lua_State* L, int blockIndex, int offsetIndex, int width, const char* what) {
  LuaMemoryBlock* b = ScriptCheckBlock(L, blockIndex);
  return ScriptBlockRange(b, ScriptCheckInt64(L, offsetIndex), width, what);
}

int64_t sInteger(lua_State* L) { return ScriptCheckInt64(L, -1); }

template <int Width>
int sRead(lua_State* L, const char* what, void (*push)(lua_State*, const void*)) {
  ScriptCheckArgs(L, 2);
  const void* p = sField(L, -2, -1, Width, what);
  if (!p) return ScriptLastArgument(L);
  push(L, p);
  return 1;
}

template <int Width>
int sWrite(lua_State* L, const char* what, void (*store)(lua_State*, void*)) {
  ScriptCheckArgs(L, 3);
  // The value is read first: a type error changes nothing.
  luaL_checkany(L, -1);
  void* p = sField(L, -3, -2, Width, what);
  if (p) store(L, p);
  return 0;
}

#define PACKED_FIELD(name, width, pushExpr, storeExpr)                                             \
  int sRead##name(lua_State* L) {                                                                  \
    return sRead<width>(L, "packedlib.read" #name, [](lua_State* L, const void* p) { pushExpr; }); \
  }                                                                                                \
  int sWrite##name(lua_State* L) {                                                                 \
    return sWrite<width>(L, "packedlib.write" #name, [](lua_State* L, void* p) { storeExpr; });    \
  }

PACKED_FIELD(uint8, 1, lua_pushinteger(L, readuint8(p)), writeuint8(p, static_cast<uint8_t>(sInteger(L))))
PACKED_FIELD(uint16, 2, lua_pushnumber(L, readuint16(p)), writeuint16(p, static_cast<uint16_t>(sInteger(L))))
PACKED_FIELD(uint32, 4, lua_pushnumber(L, readuint32(p)), writeuint32(p, ScriptCheckUInt32(L, -1)))
PACKED_FIELD(uint64, 8, lua_pushnumber(L, static_cast<double>(readuint64(p))), writeuint64(p, ScriptCheckUInt64(L, -1)))
PACKED_FIELD(int8, 1, lua_pushinteger(L, readint8(p)), writeint8(p, static_cast<int8_t>(sInteger(L))))
PACKED_FIELD(int16, 2, lua_pushnumber(L, readint16(p)), writeint16(p, static_cast<int16_t>(sInteger(L))))
PACKED_FIELD(int32, 4, lua_pushnumber(L, readint32(p)), writeint32(p, ScriptCheckInt32(L, -1)))
PACKED_FIELD(int64, 8, lua_pushnumber(L, static_cast<double>(readint64(p))), writeint64(p, ScriptCheckInt64(L, -1)))
PACKED_FIELD(double, 8, lua_pushnumber(L, readdouble(p)), writedouble(p, luaL_checknumber(L, -1)))
PACKED_FIELD(bool, 1, lua_pushboolean(L, readbool(p) != 0), writebool(p, lua_toboolean(L, -1) ? 1 : 0))
PACKED_FIELD(char, 1, lua_pushinteger(L, static_cast<uint8_t>(readchar(p))),
             writechar(p, static_cast<char>(sInteger(L))))
PACKED_FIELD(wchar, 2, lua_pushnumber(L, readwchar(p)), writewchar(p, static_cast<ov_wchar>(sInteger(L))))

#undef PACKED_FIELD

const luaL_Reg kFunctions[] = {
    {"readuint8", sReaduint8},
    {"readuint16", sReaduint16},
    {"readuint32", sReaduint32},
    {"readuint64", sReaduint64},
    {"readint8", sReadint8},
    {"readint16", sReadint16},
    {"readint32", sReadint32},
    {"readint64", sReadint64},
    {"readdouble", sReaddouble},
    {"readbool", sReadbool},
    {"readchar", sReadchar},
    {"readwchar", sReadwchar},
    {"writeuint8", sWriteuint8},
    {"writeuint16", sWriteuint16},
    {"writeuint32", sWriteuint32},
    {"writeuint64", sWriteuint64},
    {"writeint8", sWriteint8},
    {"writeint16", sWriteint16},
    {"writeint32", sWriteint32},
    {"writeint64", sWriteint64},
    {"writedouble", sWritedouble},
    {"writebool", sWritebool},
    {"writechar", sWritechar},
    {"writewchar", sWritewchar},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_packed(lua_State* L) { return ScriptRegisterLibrary(L, "packedlib", kFunctions); }
