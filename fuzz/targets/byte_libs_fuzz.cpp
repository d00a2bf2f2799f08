// The script-visible byte libraries memorylib, packedlib and wcharlib, driven
// by Lua programs made from the input: every three bytes are one call (the
// function, its argument count and where its result goes), each argument one
// more byte choosing a kept block or wide string, nil, a boolean, a table, an
// edge number (0, -1, INT_MIN, INT_MAX, huge, NaN, fractions) or a string.
// A few codes free a slot or collect the garbage, so dead blocks and rests of
// freed wide strings are used again. The libraries are opened as the script
// host opens them; every call runs under pcall, so refusals are raised errors
// and only the sanitizers judge. Allocations above 64 MB fail as the device's
// would, so the largest sizes reach the libraries' out-of-memory paths.
// FUZZ_PRINT_PROGRAM=1 prints each program (to read a crash input).
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>

#include "scripthost/script_engine.h"
#include "scriptlibs/script_libraries.h"

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

const char* const kFunctions[] = {
    "memorylib.malloc",      "memorylib.calloc",      "memorylib.realloc",     "memorylib.free",
    "memorylib.memcpy",      "memorylib.memmove",     "memorylib.memset",      "memorylib.memcmp",
    "memorylib.memchr",      "memorylib.__gc",        "packedlib.readuint8",   "packedlib.readuint16",
    "packedlib.readuint32",  "packedlib.readuint64",  "packedlib.readint8",    "packedlib.readint16",
    "packedlib.readint32",   "packedlib.readint64",   "packedlib.readdouble",  "packedlib.readbool",
    "packedlib.readchar",    "packedlib.readwchar",   "packedlib.writeuint8",  "packedlib.writeuint16",
    "packedlib.writeuint32", "packedlib.writeuint64", "packedlib.writeint8",   "packedlib.writeint16",
    "packedlib.writeint32",  "packedlib.writeint64",  "packedlib.writedouble", "packedlib.writebool",
    "packedlib.writechar",   "packedlib.writewchar",  "wcharlib.create",       "wcharlib.destroy",
    "wcharlib.utftouni",     "wcharlib.unitoutf",     "wcharlib.wcsdup",       "wcharlib.wcscat",
    "wcharlib.wcschr",       "wcharlib.wcscmp",       "wcharlib.wcsicmp",      "wcharlib.wcscpy",
    "wcharlib.wcscspn",      "wcharlib.wcslen",       "wcharlib.wcsncat",      "wcharlib.wcsncmp",
    "wcharlib.wcsnicmp",     "wcharlib.wcsncpy",      "wcharlib.wcsrchr",      "wcharlib.wcsspn",
    "wcharlib.wcspbrk",      "wcharlib.wcsstr",       "wcharlib.wcstoi",       "wcharlib.wcstol",
    "wcharlib.wcstoui",      "wcharlib.wcstoul",      "wcharlib.wcstod",       "wcharlib.wcstold",
    "wcharlib.__gc",
};
constexpr int kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
constexpr int kSlots = 6;

const char* const kValues[] = {
    "nil",
    "true",
    "false",
    "{}",
    "0",
    "1",
    "2",
    "3",
    "4",
    "7",
    "8",
    "16",
    "-1",
    "-2",
    "-8",
    "255",
    "256",
    "65535",
    "65536",
    "2147483647",
    "2147483646",
    "-2147483648",
    "2147483648",
    "4294967295",
    "4294967296",
    "2^53",
    "-2^53",
    "2^63",
    "-2^63",
    "2^64",
    "1e308",
    "-1e308",
    "0/0",
    "1/0",
    "-1/0",
    "0.5",
    "-0.5",
    "1.5",
    "'' ",
    "'a'",
    "'\\0'",
    "'h\\195\\169llo'",
    "'\\226\\130\\172x'",
    "'\\255\\254'",
    "string.rep('z', 700)",
    "'12abc'",
    "'-0x7fffffff'",
    "'1e999'",
    "print",
};
constexpr int kValueCount = sizeof kValues / sizeof kValues[0];

lua_State* sState() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    const struct {
      const char* name;
      lua_CFunction open;
    } libs[] = {{"", script_open_base},
                {LUA_STRLIBNAME, luaopen_string},
                {"memorylib", luaopen_memory},
                {"packedlib", luaopen_packed},
                {"wcharlib", luaopen_wchar}};
    for (const auto& l : libs) {
      lua_pushcfunction(s, l.open);
      lua_pushstring(s, l.name);
      lua_call(s, 1, 0);
    }
    return s;
  }();
  return L;
}

// An argument: a slot (0..kSlots-1), or a value of the table.
std::string sArgument(uint8_t b) {
  if (b < kSlots) return "S[" + std::to_string(b + 1) + "]";
  return kValues[(b - kSlots) % kValueCount];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string program = "local S, ok, r, q = {}\n";
  size_t at = 0;
  int calls = 0;
  while (at + 3 <= size && calls < 64) {
    const uint8_t f = data[at], shape = data[at + 1], where = data[at + 2];
    at += 3;
    ++calls;
    if (f >= 250) {  // housekeeping: free a slot, or collect
      program += f & 1 ? "collectgarbage('collect')\n" : "S[" + std::to_string(where % kSlots + 1) + "] = nil\n";
      continue;
    }
    const int count = (shape & 0x7F) % 5;
    std::string args;
    for (int i = 0; i < count && at < size; ++i) args += ", " + sArgument(data[at++]);
    const std::string slot = std::to_string(where % kSlots + 1), rest = std::to_string((where / kSlots) % kSlots + 1);
    // Results go to a slot (the second, a wide string's rest, to another) or nowhere.
    program += shape & 0x80 ? "ok, r, q = pcall(" : "pcall(";
    program += std::string(kFunctions[f % kFunctionCount]) + args + ")\n";
    if (shape & 0x80) program += "if ok then S[" + slot + "] = r; if q ~= nil then S[" + rest + "] = q end end\n";
  }
  program += "collectgarbage('collect')\n";
  if (getenv("FUZZ_PRINT_PROGRAM")) fprintf(stderr, "%s", program.c_str());
  lua_State* L = sState();
  if (luaL_loadstring(L, program.c_str()) != 0) {
    fprintf(stderr, "does not load:\n%s\n%s\n", program.c_str(), lua_tostring(L, -1));
    std::abort();
  }
  lua_pcall(L, 0, 0, 0);
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
