// The quoters that put outside text into Lua or JavaScript source: the first
// byte picks ScriptQuoteLua, ScriptQuoteJs, MNCScript_Escape or
// MNCBridge_Format, the rest (to its first zero) is the text. A quoted text
// must read back as the same text: Lua literals are loaded and run by Lua
// itself, JavaScript literals decoded by the language's rules, and a
// JavaScript literal holds no raw line end of any kind.
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <string>

#include "controller/bridges/snippet_args.h"
#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_text.h"

namespace {

lua_State* sLua() {
  static lua_State* L = luaL_newstate();
  return L;
}

// What Lua makes of the chunk's one result; aborts when it does not load or run.
std::string sLuaValue(const std::string& chunk) {
  lua_State* L = sLua();
  if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    fprintf(stderr, "does not load: %s\n%s\n", chunk.c_str(), lua_tostring(L, -1));
    std::abort();
  }
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string out = s ? std::string(s, n) : std::string("<no text>");
  lua_settop(L, 0);
  return out;
}

void sUtf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The text of a single-quoted JavaScript literal; aborts on a form the
// language would refuse or read as the end of the line.
std::string sJsValue(const std::string& q) {
  if (q.size() < 2 || q.front() != '\'' || q.back() != '\'') std::abort();
  std::string out;
  for (size_t i = 1; i + 1 < q.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(q[i]);
    if (c == '\'' || c == '\n' || c == '\r') std::abort();
    if (c == 0xE2 && i + 2 < q.size() - 1 && static_cast<unsigned char>(q[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(q[i + 2]) & 0xFE) == 0xA8)
      std::abort();  // U+2028 / U+2029 raw
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (++i + 1 >= q.size()) std::abort();  // a backslash before the closing quote
    switch (q[i]) {
      case '\\': out.push_back('\\'); break;
      case '\'': out.push_back('\''); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 'u': {
        if (i + 4 >= q.size() - 1) std::abort();
        const std::string hex = q.substr(i + 1, 4);
        if (hex.size() != 4 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) std::abort();
        sUtf8(static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16)), &out);
        i += 4;
        break;
      }
      default: std::abort();  // no other escape is written
    }
  }
  return out;
}

void sCheck(const std::string& got, const std::string& want, const char* what) {
  if (got == want) return;
  fprintf(stderr, "%s does not read back: %zu bytes in, %zu out\n", what, want.size(), got.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
  switch (mode) {
    case 0: {
      char* q = ScriptQuoteLua(text.c_str());
      if (!q) return 0;
      sCheck(sLuaValue(std::string("return ") + q), text, "ScriptQuoteLua");
      ov_free(q);
      break;
    }
    case 1: {
      char* q = ScriptQuoteJs(text.c_str());
      if (!q) return 0;
      sCheck(sJsValue(q), text, "ScriptQuoteJs");
      ov_free(q);
      break;
    }
    case 2: {
      char* e = MNCScript_Escape(text.c_str());
      if (!e) return 0;
      sCheck(sLuaValue(std::string("return '") + e + "'"), text, "MNCScript_Escape");
      ov_free(e);
      break;
    }
    default: {
      // Two arguments, split at the text's middle.
      const std::string first = text.substr(0, text.size() / 2), second = text.substr(text.size() / 2);
      char* s = MNCBridge_Format("return '%s' .. '|' .. '%s'", first.c_str(), second.c_str());
      if (!s) return 0;
      sCheck(sLuaValue(s), first + "|" + second, "MNCBridge_Format");
      ov_free(s);
      break;
    }
  }
  return 0;
}
