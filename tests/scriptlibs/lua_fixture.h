// The shared runner of the script library tests: a state made the system's
// way (luaL_newstate, then the library list), .lua fixtures from
// tests/scriptlibs/lua/ that assert for themselves, and helpers for the C++
// side, which drives the events (pumping the host's main looper).
//
// A fixture file defines globals; the test runs the file, then calls its
// functions with call(). Errors come back as text: EXPECT_EQ(call("f"), "").
// The prelude gives every fixture
//   eq(actual, expected, what)   raises "what: expected E, got A" on a mismatch
//   check(condition, what)       raises what when the condition is false
//   hex(s) / unhex(h)            bytes to lowercase hex and back
//   pack(...)                    {n = select('#', ...), ...}
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "lua.hpp"
#include "tests/support/jvm_environment.h"

namespace slt {

constexpr const char* kPrelude = R"lua(
function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
function check(condition, what)
  if not condition then error(what or "check failed", 2) end
end
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end
function unhex(h)
  return (h:gsub("%x%x", function(x) return string.char(tonumber(x, 16)) end))
end
function pack(...)
  return {n = select('#', ...), ...}
end
)lua";

inline std::string fixturePath(const std::string& name) {
  return std::string(QUORBEL_SOURCE_DIR) + "/tests/scriptlibs/lua/" + name;
}

class LuaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(run(kPrelude), "");
  }
  void TearDown() override {
    if (L) lua_close(L);
    L = nullptr;
  }

  // Runs a chunk; "" on success, otherwise the error message. The stack is restored.
  std::string run(const std::string& text, const std::string& chunkName = "=test") {
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) || lua_pcall(L, 0, 0, 0)) out = sError();
    lua_settop(L, top);
    return out;
  }

  // Runs tests/scriptlibs/lua/<name>.
  std::string runFile(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    if (!in) return "cannot read fixture " + name;
    std::stringstream text;
    text << in.rdbuf();
    return run(text.str(), "@" + name);
  }

  // Calls the global function with string arguments; "" or the error message.
  std::string call(const char* function, std::initializer_list<std::string> args = {}) {
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, function);
    for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
    std::string out;
    if (lua_pcall(L, static_cast<int>(args.size()), 0, 0)) out = sError();
    lua_settop(L, top);
    return out;
  }

  // The value of an expression as text ("nil", "true", a number or string; "<error> ..." on failure).
  std::string eval(const std::string& expression) {
    const int top = lua_gettop(L);
    const std::string text = "return " + expression;
    std::string out;
    if (luaL_loadbuffer(L, text.data(), text.size(), "=eval") || lua_pcall(L, 0, 1, 0)) {
      out = "<error> " + sError();
    } else if (lua_isnil(L, -1)) {
      out = "nil";
    } else if (lua_isboolean(L, -1)) {
      out = lua_toboolean(L, -1) ? "true" : "false";
    } else if (lua_isstring(L, -1)) {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      out.assign(s, n);
    } else {
      out = std::string("<") + luaL_typename(L, -1) + ">";
    }
    lua_settop(L, top);
    return out;
  }

  // Pumps the main looper until the expression is true (or timeoutMs of real time passed).
  bool waitUntil(const std::string& expression, int timeoutMs = 5000) {
    return qtest::Jvm::get().waitFor([&] { return eval(expression) == "true"; }, timeoutMs);
  }

  lua_State* L = nullptr;

 private:
  std::string sError() {
    const char* m = lua_tostring(L, -1);
    return m ? m : "(error without a message)";
  }
};

}  // namespace slt
