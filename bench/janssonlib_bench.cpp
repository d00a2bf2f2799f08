// Parsing 64 KB of JSON from a script (janssonlib.j_loads, then j_delete)
// against json_loads and json_decref from C on the same text. The ratio of
// the two is the cost of the binding: the call, the handle and the conversion.
#include <benchmark/benchmark.h>
#include <jansson.h>

#include <chrono>
#include <string>

#include "lua.hpp"
#include "tests/support/jvm_environment.h"

namespace {

// Records like the configuration and POI replies the scripts parse.
std::string sJson(size_t n) {
  std::string s = "[";
  for (uint32_t i = 0; s.size() < n - 200; ++i) {
    if (i) s += ",";
    s += "{\"id\":" + std::to_string(i * 7919u) + ",\"name\":\"poi " + std::to_string(i) + "\",\"lon\":116." +
         std::to_string(i % 1000) + ",\"lat\":39." + std::to_string((i * 13) % 1000) +
         ",\"tags\":[\"food\",\"open\"],\"rank\":" + std::to_string(i % 5) + "}";
  }
  return s + "]";
}

const char kScript[] =
    "function parse() local v = janssonlib.j_loads(TEXT, 0) local n = janssonlib.j_array_size(v) "
    "janssonlib.j_delete(v) return n end";

// A state made the system's way, holding the text as TEXT and parse().
lua_State* sState(const std::string& text) {
  if (!qtest::Jvm::get().env()) return nullptr;
  lua_State* L = luaL_newstate();
  if (!L) return nullptr;
  luaL_openlibs(L);
  lua_pushlstring(L, text.data(), text.size());
  lua_setfield(L, LUA_GLOBALSINDEX, "TEXT");
  if (luaL_loadstring(L, kScript) || lua_pcall(L, 0, 0, 0)) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

// One script parse; the array size, 0 on failure.
double sScriptParse(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "parse");
  if (lua_pcall(L, 0, 1, 0)) {
    lua_pop(L, 1);
    return 0;
  }
  const double n = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return n;
}

size_t sBareParse(const std::string& text) {
  json_error_t error;
  json_t* v = json_loads(text.c_str(), 0, &error);
  const size_t n = json_array_size(v);
  json_decref(v);
  return n;
}

void BM_JanssonlibLoads(benchmark::State& state) {
  const std::string text = sJson(static_cast<size_t>(state.range(0)));
  lua_State* L = sState(text);
  if (!L) {
    state.SkipWithError("no script state");
    return;
  }
  for (auto _ : state) {
    if (sScriptParse(L) <= 0) {
      state.SkipWithError("parse failed");
      break;
    }
  }
  lua_close(L);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JanssonlibLoads)->Arg(64 << 10);

void BM_BareJsonLoads(benchmark::State& state) {
  const std::string text = sJson(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (sBareParse(text) == 0) {
      state.SkipWithError("parse failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BareJsonLoads)->Arg(64 << 10);

// Both in the same iterations, so the ratio compares like with like (goal <= 1.2).
void BM_JanssonlibOverBareRatio(benchmark::State& state) {
  const std::string text = sJson(static_cast<size_t>(state.range(0)));
  lua_State* L = sState(text);
  if (!L) {
    state.SkipWithError("no script state");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double scriptSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const double a = sScriptParse(L);
    auto t1 = Clock::now();
    const size_t b = sBareParse(text);
    auto t2 = Clock::now();
    if (a <= 0 || static_cast<size_t>(a) != b) {
      state.SkipWithError("parse failed");
      break;
    }
    scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  lua_close(L);
  if (bareSeconds > 0) state.counters["ratio"] = scriptSeconds / bareSeconds;
}
BENCHMARK(BM_JanssonlibOverBareRatio)->Arg(64 << 10);

}  // namespace
