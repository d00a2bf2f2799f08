// wcharlib: 16-bit wide strings that keep their capacity. The last code unit
// of every storage stays zero, so the platform's wide-string functions never
// read past it, and every write is capped to the destination's capacity.
// Library functions may raise engine errors: none holds an object with a
// destructor.
#include "platform/ov_debug.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr int32_t kUtfPiece = 512;

struct Wide {
  ov_wchar* text;
  int32_t units;  // code units of storage, the terminator's included
};

// The text of the wide string at index and its storage; text null when there
// is none, or when the storage lost its final zero (refused, one debug line).
Wide sWide(lua_State* L, int index) {
  int32_t capacity = 0;
  ov_wchar* text = ScriptWideText(ScriptCheckWide(L, index), &capacity);
  Wide w{text, capacity / 2};
  if (w.text && (w.units < 1 || w.text[w.units - 1] != 0)) {
    ov_dbgprintf("wcharlib: a wide string without its final zero refused\n");
    w.text = nullptr;
  }
  return w;
}

int32_t sLength(const ov_wchar* s) { return ov_wcslen(s); }

// Writes count units of src at dst[at] within the storage, then a zero; the
// part that does not fit is cut (one debug line). src may overlap dst.
void sPut(const Wide& dst, int32_t at, const ov_wchar* src, int32_t count, const char* what) {
  const int32_t room = dst.units - 1 - at;
  if (count > room) {
    ov_dbgprintf("%s: cut to the capacity of %d code units\n", what, dst.units);
    count = room > 0 ? room : 0;
  }
  if (count > 0) ov_memmove(dst.text + at, src, count * static_cast<int32_t>(sizeof(ov_wchar)));
  if (at + count < dst.units) dst.text[at + count] = 0;
}

int32_t sCount(lua_State* L, int index) {
  const int64_t n = ScriptCheckInt64(L, index);
  return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int sCreate(lua_State* L) {
  ScriptCheckArgs(L, 1);
  LuaWideString* w = ScriptPushWide(L, nullptr, 0);
  const int64_t n = ScriptCheckInt64(L, -2);
  if (n < 0 || n > (INT32_MAX - 2) / 2) {
    ov_dbgprintf("wcharlib.create: %lld code units refused\n", static_cast<long long>(n));
    return 1;
  }
  const int32_t bytes = static_cast<int32_t>(2 * n + 2);
  w->text = static_cast<ov_wchar*>(ov_calloc(1, bytes));
  w->capacity = w->text ? bytes : 0;
  return 1;
}

int sUtfToUni(lua_State* L) {
  ScriptCheckArgs(L, 2);
  const char* s = ScriptCheckString(L, -2, nullptr);
  Wide w = sWide(L, -1);
  if (!w.text) return 0;
  lua_pushinteger(L, ov_utftouni(s, ov_strlen(s), w.text, w.units));
  return 1;
}

int sUniToUtf(lua_State* L) {
  Wide w = sWide(L, 1);
  if (!w.text) return 0;
  const int32_t length = sLength(w.text);
  if (length == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  char buffer[kUtfPiece];
  const int64_t want = 3 * static_cast<int64_t>(length) + 1;
  const int32_t n = ov_unitoutf(w.text, length, buffer, want < kUtfPiece ? static_cast<int32_t>(want) : kUtfPiece);
  if (n <= 0) return 0;
  lua_pushlstring(L, buffer, n);
  return 1;
}

int sWcsdup(lua_State* L) {
  Wide w = sWide(L, 1);
  if (!w.text) return 0;
  ov_wchar* copy = ov_wcsdup(w.text);
  if (!copy) {
    lua_pushnil(L);
    return 1;
  }
  ScriptPushWide(L, copy, (sLength(copy) + 1) * static_cast<int32_t>(sizeof(ov_wchar)));
  return 1;
}

// Functions of two wide strings (a at -2, b at -1, or -3 and -2 with a count).
int sWcscat(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  sPut(a, sLength(a.text), b.text, sLength(b.text), "wcharlib.wcscat");
  lua_pushvalue(L, -2);
  return 1;
}

int sWcscpy(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  sPut(a, 0, b.text, sLength(b.text), "wcharlib.wcscpy");
  lua_pushvalue(L, -2);
  return 1;
}

int sWcsncat(lua_State* L) {
  ScriptCheckArgs(L, 3);
  Wide a = sWide(L, -3), b = sWide(L, -2);
  const int32_t n = sCount(L, -1);
  if (!a.text || !b.text) return 0;
  const int32_t lb = sLength(b.text);
  sPut(a, sLength(a.text), b.text, n < lb ? n : lb, "wcharlib.wcsncat");
  lua_pushvalue(L, -3);
  return 1;
}

int sWcsncpy(lua_State* L) {
  ScriptCheckArgs(L, 3);
  Wide a = sWide(L, -3), b = sWide(L, -2);
  int32_t n = sCount(L, -1);
  if (!a.text || !b.text) return 0;
  // As wcsncpy: n units, zero-padded past b's end; never the final zero.
  if (n > a.units - 1) {
    ov_dbgprintf("wcharlib.wcsncpy: cut to the capacity of %d code units\n", a.units);
    n = a.units - 1;
  }
  const int32_t lb = sLength(b.text);
  const int32_t copied = n < lb ? n : lb;
  if (copied > 0) ov_memmove(a.text, b.text, copied * static_cast<int32_t>(sizeof(ov_wchar)));
  for (int32_t i = copied; i < n; ++i) a.text[i] = 0;
  lua_pushvalue(L, -3);
  return 1;
}

template <int (*Compare)(const ov_wchar*, const ov_wchar*)>
int sCompare(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  lua_pushinteger(L, Compare(a.text, b.text));
  return 1;
}

template <int (*Compare)(const ov_wchar*, const ov_wchar*, int32_t)>
int sCompareN(lua_State* L) {
  ScriptCheckArgs(L, 3);
  Wide a = sWide(L, -3), b = sWide(L, -2);
  const int32_t n = sCount(L, -1);
  if (!a.text || !b.text) return 0;
  lua_pushinteger(L, Compare(a.text, b.text, n));
  return 1;
}

template <int32_t (*Span)(const ov_wchar*, const ov_wchar*)>
int sSpan(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  lua_pushinteger(L, Span(a.text, b.text));
  return 1;
}

// a when the search finds something in a, nil otherwise.
int sFound(lua_State* L, const void* found) {
  if (found)
    lua_pushvalue(L, -2);
  else
    lua_pushnil(L);
  return 1;
}

int sWcschr(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  return sFound(L, ov_wcschr(a.text, b.text[0]));
}

int sWcsrchr(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  return sFound(L, ov_wcsrchr(a.text, b.text[0]));
}

int sWcspbrk(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  return sFound(L, ov_wcspbrk(a.text, b.text));
}

int sWcsstr(lua_State* L) {
  ScriptCheckArgs(L, 2);
  Wide a = sWide(L, -2), b = sWide(L, -1);
  if (!a.text || !b.text) return 0;
  return sFound(L, ov_wcsstr(a.text, b.text));
}

int sWcslen(lua_State* L) {
  Wide w = sWide(L, 1);
  if (!w.text) return 0;
  lua_pushinteger(L, sLength(w.text));
  return 1;
}

// The rest of the text from end on, when the conversion did not take it whole.
int sWithRest(lua_State* L, int owner, const ov_wchar* end) {
  if (!end || *end == 0) return 1;
  ScriptPushWideRest(L, owner, end);
  return 2;
}

// wcsto* with a base: (wide at -2, base at -1).
template <typename T, T (*Convert)(const ov_wchar*, ov_wchar**, int)>
int sToBase(lua_State* L, void (*push)(lua_State*, T)) {
  ScriptCheckArgs(L, 2);
  const int owner = lua_gettop(L) - 1;
  Wide w = sWide(L, owner);
  const int base = ScriptCheckInt32(L, -1);
  if (!w.text) return 0;
  ov_wchar* end = nullptr;
  push(L, Convert(w.text, &end, base));
  return sWithRest(L, owner, end);
}

template <double (*Convert)(const ov_wchar*, ov_wchar**)>
int sToDouble(lua_State* L) {
  Wide w = sWide(L, 1);
  if (!w.text) return 0;
  ov_wchar* end = nullptr;
  lua_pushnumber(L, Convert(w.text, &end));
  return sWithRest(L, 1, end);
}

int sWcstoi(lua_State* L) {
  return sToBase<int32_t, ov_wcstoi>(L, [](lua_State* L, int32_t v) { lua_pushinteger(L, v); });
}
int sWcstol(lua_State* L) {
  return sToBase<int64_t, ov_wcstol>(L, [](lua_State* L, int64_t v) { lua_pushnumber(L, static_cast<double>(v)); });
}
int sWcstoui(lua_State* L) {
  return sToBase<uint32_t, ov_wcstoui>(L, [](lua_State* L, uint32_t v) { lua_pushnumber(L, v); });
}
int sWcstoul(lua_State* L) {
  return sToBase<uint64_t, ov_wcstoul>(L, [](lua_State* L, uint64_t v) { lua_pushnumber(L, static_cast<double>(v)); });
}

const luaL_Reg kFunctions[] = {
    {"create", sCreate},
    {"destroy", ScriptWideRelease},
    {"utftouni", sUtfToUni},
    {"unitoutf", sUniToUtf},
    {"wcsdup", sWcsdup},
    {"wcscat", sWcscat},
    {"wcschr", sWcschr},
    {"wcscmp", sCompare<ov_wcscmp>},
    {"wcsicmp", sCompare<ov_wcsicmp>},
    {"wcscpy", sWcscpy},
    {"wcscspn", sSpan<ov_wcscspn>},
    {"wcslen", sWcslen},
    {"wcsncat", sWcsncat},
    {"wcsncmp", sCompareN<ov_wcsncmp>},
    {"wcsnicmp", sCompareN<ov_wcsnicmp>},
    {"wcsncpy", sWcsncpy},
    {"wcsrchr", sWcsrchr},
    {"wcsspn", sSpan<ov_wcsspn>},
    {"wcspbrk", sWcspbrk},
    {"wcsstr", sWcsstr},
    {"wcstoi", sWcstoi},
    {"wcstol", sWcstol},
    {"wcstoui", sWcstoui},
    {"wcstoul", sWcstoul},
    {"wcstod", sToDouble<ov_wcstod>},
    {"wcstold", sToDouble<ov_wcstold>},
    {"__gc", ScriptWideRelease},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_wchar(lua_State* L) {
  ScriptNewMetatable(L, SCRIPT_WIDE_META, ScriptWideRelease);
  return ScriptRegisterLibrary(L, "wcharlib", kFunctions);
}
