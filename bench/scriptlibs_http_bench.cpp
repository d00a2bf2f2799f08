// A 4 KB HTTP body piece delivered to a script function through the library
// callback dispatcher, against a bare lua_pcall of the same function with the
// same string, in the same iterations (goal: ratio <= 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "lua.hpp"
#include "scriptlibs/script_binding.h"

namespace {

constexpr const char* kHandler = "function onhttp(context, kind, a, data) total = total + #data end total = 0";

lua_State* sState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, kHandler);
  return L;
}

// What httplib's notify does for a body piece.
void sDispatch(lua_State* L, const std::string& piece) {
  ScriptCall call;
  if (!ScriptCallBegin(&call, L, "onhttp", 4)) return;
  lua_pushstring(L, "ctx");
  lua_pushinteger(L, 3);
  lua_pushinteger(L, static_cast<lua_Integer>(piece.size()));
  lua_pushlstring(L, piece.data(), piece.size());
  ScriptCallEnd(&call);
}

void sBare(lua_State* L, const std::string& piece) {
  lua_getfield(L, LUA_GLOBALSINDEX, "onhttp");
  lua_pushstring(L, "ctx");
  lua_pushinteger(L, 3);
  lua_pushinteger(L, static_cast<lua_Integer>(piece.size()));
  lua_pushlstring(L, piece.data(), piece.size());
  lua_pcall(L, 4, 0, 0);
}

void BM_ScriptHttpPieceDispatchOverBarePcall(benchmark::State& state) {
  lua_State* L = sState();
  const std::string piece(4096, 'p');
  constexpr int kBatch = 64;
  double dispatchSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) sDispatch(L, piece);
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) sBare(L, piece);
    const auto t2 = std::chrono::steady_clock::now();
    dispatchSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBatch * static_cast<int64_t>(piece.size()));
  if (bareSeconds > 0) state.counters["ratio"] = dispatchSeconds / bareSeconds;
  lua_close(L);
}
BENCHMARK(BM_ScriptHttpPieceDispatchOverBarePcall);

}  // namespace
