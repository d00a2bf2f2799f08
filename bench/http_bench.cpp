// The HTTP stack against the loopback server: many small GETs through the
// session pool compared with the JDK's own client in the same run, and the
// inflate of a large gzip body through the stack compared with bare zlib.
// Every request here runs on the real clock.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/interleave.h"
#include "platform/http/ov_http.h"
#include "tests/support/jvm_environment.h"
#include "tests/support/loopback_server.h"

namespace {

constexpr int kSmallGets = 60;
constexpr double kTickMs = 5;  // the pool dispatches one request per tick

struct Count {
  int ended = 0;
  int failed = 0;
  int64_t bytes = 0;
};

void sCount(void* user, int event, int value, intptr_t) {
  auto* c = static_cast<Count*>(user);
  if (event == 3) c->bytes += value;
  if (event == 4) c->ended++;
  if (event == 5) {
    c->ended++;
    c->failed++;
  }
}

qtest::LoopbackServer& sServer() {
  static auto* s = [] {
    auto* server = new qtest::LoopbackServer();
    server->ok("/small", std::string(512, 's'));
    return server;
  }();
  return *s;
}

std::string sLargePlain() {
  std::string s;
  for (int i = 0; s.size() < 16u * 1024 * 1024; i++)
    s += "mesh record " + std::to_string(i) + " with some road names\n";
  return s;
}

double sJdkMs(const std::string& url, int n) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  JNIEnv* env = jvm.env();
  jclass k = jvm.cls("com/quorbel/sdk/host/HttpBenchClient");
  jmethodID m = env->GetStaticMethodID(k, "getMany", "(Ljava/lang/String;I)J");
  jstring ju = env->NewStringUTF(url.c_str());
  auto t0 = std::chrono::steady_clock::now();
  jlong got = env->CallStaticLongMethod(k, m, ju, static_cast<jint>(n));
  auto t1 = std::chrono::steady_clock::now();
  env->DeleteLocalRef(ju);
  if (got < 0) return -1;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Small GETs through the pool (one handle each, all queued at once; the pool
// sends one per 5 ms tick on up to three sessions). Real time in ms, -1 when
// a request failed.
double sPoolMs(const std::string& url, int n) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  Count c;
  std::vector<ov_http*> handles;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) {
    ov_http* h = ov_httpcreate();
    ov_httpregisternotify(h, sCount, &c);
    ov_httpget(h, url.c_str());
    handles.push_back(h);
  }
  jvm.waitFor([&] { return c.ended == n; }, 60000);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  for (ov_http* h : handles) ov_httpdestroy(h);
  return c.failed || c.ended != n ? -1 : ms;
}

void BM_PoolSmallGets(benchmark::State& state) {
  std::string url = sServer().url("/small");
  for (auto _ : state) {
    double ms = sPoolMs(url, kSmallGets);
    if (ms < 0) state.SkipWithError("a request failed");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["requests"] = kSmallGets;
}
BENCHMARK(BM_PoolSmallGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JdkSmallGets(benchmark::State& state) {
  std::string url = sServer().url("/small");
  for (auto _ : state) {
    double ms = sJdkMs(url, kSmallGets);
    if (ms < 0) state.SkipWithError("a request failed");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["requests"] = kSmallGets;
}
BENCHMARK(BM_JdkSmallGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The ratios in numbers: pool time over its designed floor (one dispatch per
// 5 ms tick: N x 5 ms) and over JDK time for the same requests.
void BM_PoolOverJdkRatio(benchmark::State& state) {
  std::string url = sServer().url("/small");
  const double floor = kSmallGets * kTickMs;
  double ratio = 0, overFloor = 0, poolSum = 0, jdkSum = 0;
  for (auto _ : state) {
    double pool = sPoolMs(url, kSmallGets);
    double jdk = sJdkMs(url, kSmallGets);
    if (pool < 0 || jdk <= 0) {
      state.SkipWithError("a request failed");
      break;
    }
    ratio += pool / jdk;
    overFloor += pool / floor;
    poolSum += pool;
    jdkSum += jdk;
  }
  const double n = static_cast<double>(state.iterations());
  if (n <= 0) return;
  state.counters["pool_over_jdk"] = ratio / n;
  state.counters["pool_over_floor"] = overFloor / n;
  state.counters["pool_ms"] = poolSum / n;
  state.counters["floor_ms"] = floor;
  state.counters["jdk_ms"] = jdkSum / n;
}
BENCHMARK(BM_PoolOverJdkRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

// A gzip body through the whole HTTP stack (request, host socket, pieces,
// inflate) and the same body inflated with zlib alone in the same 4096-byte
// pieces, interleaved.
void BM_InflateThroughStackVsBareZlib(benchmark::State& state) {
  static const std::string plain = sLargePlain();
  static const std::string packed = qtest::LoopbackServer::gzipOf(plain);
  static bool served = false;
  if (!served) {
    sServer().gzip("/large", plain);
    served = true;
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
  const std::string url = sServer().url("/large");
  std::vector<unsigned char> out(4096);
  bool right = true;
  benchpair::run(
      state,
      [&] {
        Count c;
        ov_http* h = ov_httpcreate();
        ov_httpregisternotify(h, sCount, &c);
        ov_httpget(h, url.c_str());
        jvm.waitFor([&] { return c.ended == 1; }, 60000);
        ov_httpdestroy(h);
        right = right && !c.failed && c.bytes == static_cast<int64_t>(plain.size());
      },
      [&] {
        z_stream z{};
        inflateInit2(&z, 47);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        int64_t total = 0;
        int r = Z_OK;
        while (r == Z_OK) {
          z.next_out = out.data();
          z.avail_out = static_cast<uInt>(out.size());
          r = inflate(&z, Z_NO_FLUSH);
          total += static_cast<int64_t>(out.size() - z.avail_out);
        }
        inflateEnd(&z);
        benchmark::DoNotOptimize(total);
        right = right && total == static_cast<int64_t>(plain.size());
      });
  if (!right) state.SkipWithError("wrong body");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_InflateThroughStackVsBareZlib)->Unit(benchmark::kMillisecond);

}  // namespace
