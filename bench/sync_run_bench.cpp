// The favourite sync run, each against a bare baseline in the same run:
// - inflating a 19 KB downloaded body (GetUnCPDownData, with its size checks)
//   against one zlib inflate of the same gzip stream;
// - a two-way run of 100 changed favourites on loopback against replaying the
//   run's frames over a bare socket. Both talk to the same replay peer, which
//   answers each client frame with the server frame recorded from syncserver,
//   so the ratio is what the client side (messages, logs, database, session)
//   adds to moving the bytes.
// The "ratio" counter is the measured case's time over the baseline's.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/ov_stdlib.h"
#include "services/sync/sync_message.h"
#include "services/sync/sync_session.h"
#include "tests/services/data/syncml/run_fixture.h"
#include "tests/support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double sSeconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double sThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SyncInflateVsZlib(benchmark::State& state) {
  std::string plain;
  for (int i = 0; plain.size() < 19000; ++i)
    plain += "<Item><Source><LocURI>" + std::to_string(4000 + i) + "</LocURI></Source><Data>{\"name\":\"Place " +
             std::to_string(i) + "\"}</Data></Item>";
  const std::string gz = qtest::LoopbackServer::gzipOf(plain);
  std::vector<uint8_t> out(plain.size());
  Clock::duration ours{}, bare{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    uint32_t length = 0;
    uint8_t* body = GetUnCPDownData(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), &length);
    const Clock::time_point t1 = Clock::now();
    z_stream z{};
    inflateInit2(&z, 31);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    const Clock::time_point t2 = Clock::now();
    if (!body || length != plain.size() || r != Z_STREAM_END) {
      ov_free(body);
      state.SkipWithError("inflate failed");
      break;
    }
    ov_free(body);
    ours += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(sSeconds(t1 - t0));
  }
  state.counters["ratio"] = bare.count() ? sSeconds(ours) / sSeconds(bare) : 0.0;
  state.counters["bytes"] = static_cast<double>(plain.size());
}
BENCHMARK(BM_SyncInflateVsZlib)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the run ----

bool sReadAll(int fd, std::string* to, size_t n) {
  char buf[65536];
  while (n > 0) {
    const ssize_t r = recv(fd, buf, n < sizeof buf ? n : sizeof buf, 0);
    if (r <= 0) return false;
    to->append(buf, static_cast<size_t>(r));
    n -= static_cast<size_t>(r);
  }
  return true;
}

// One 14-byte framed message (plain body) from fd.
bool sReadFrame(int fd, std::string* frame) {
  frame->clear();
  if (!sReadAll(fd, frame, 14)) return false;
  const auto* h = reinterpret_cast<const uint8_t*>(frame->data());
  const uint32_t n = h[10] | h[11] << 8 | h[12] << 16 | static_cast<uint32_t>(h[13]) << 24;
  return n <= SESSION_MAX_REPLY && sReadAll(fd, frame, n);
}

int sListen(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

int sConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A peer on its own thread. Recording: relays each client frame to the real
// server and keeps both frames. Replaying: answers the n-th client frame of a
// connection with the n-th recorded server frame.
class FramePeer {
 public:
  std::vector<std::string> client, server;
  uint16_t upstream = 0;  // set: record
  uint16_t port = 0;

  void start() {
    listen_ = sListen(&port);
    thread_ = std::thread([this] { loop(); });
  }
  ~FramePeer() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void loop() {
    while (!stop_) {
      const int c = accept(listen_, nullptr, nullptr);
      if (c < 0) return;
      // As the sync server does: each answer leaves at once.
      const int one = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const int up = upstream ? sConnect(upstream) : -1;
      std::string frame;
      for (size_t n = 0; sReadFrame(c, &frame); ++n) {
        std::string answer;
        if (upstream) {
          client.push_back(frame);
          if (send(up, frame.data(), frame.size(), MSG_NOSIGNAL) < 0 || !sReadFrame(up, &answer)) break;
          server.push_back(answer);
        } else if (n < server.size()) {
          answer = server[n];
        } else {
          break;
        }
        if (send(c, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) break;
      }
      if (up >= 0) close(up);
      close(c);
    }
  }
  int listen_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// The fixture's setup outside a test.
class RunBench : public syncfix::FavouriteRun {
 public:
  using FavouriteRun::add;
  using FavouriteRun::server;
  using FavouriteRun::sync;
  void TestBody() override {}
  bool begin() {
    SetUp();
    return store != nullptr;
  }
  void end() { TearDown(); }
  void pointAt(uint16_t port) { syncfix::installSyncServerAddress(port); }
  // Every favourite renamed: 100 Replaces for the next run.
  void renameAll(int round) {
    const char* list = recordpoigetdata_sync(store, 1, 0);
    std::vector<std::string> pids;
    cJSON* root = cJSON_Parse(list ? list : "{}");
    cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(root, "pois"))
        pids.push_back(cJSON_GetObjectItemCaseSensitive(e, "pid")->valuestring);
    cJSON_Delete(root);
    for (size_t i = 0; i < pids.size(); ++i) {
      const std::string json =
          "{\"pid\":\"" + pids[i] + "\",\"name\":\"Place " + std::to_string(i) + " r" + std::to_string(round) + "\"}";
      recordpoirepdatabyid_sync(store, json.c_str());
    }
  }
};

void BM_SyncRunVsBareReplay(benchmark::State& state) {
  RunBench f;
  if (!f.begin()) {
    state.SkipWithError("syncserver or the host is missing");
    return;
  }
  for (int i = 0; i < 100; ++i) f.add("Place " + std::to_string(i));
  bool good = f.sync().first == 2;
  // One two-way run recorded through the relay.
  FramePeer recorder;
  recorder.upstream = f.server.port();
  recorder.start();
  f.pointAt(recorder.port);
  f.renameAll(0);
  good = good && f.sync().first == 2;
  if (!good) {
    state.SkipWithError("the recorded runs failed");
    f.end();
    return;
  }
  FramePeer replay;
  replay.server = recorder.server;
  replay.start();
  f.pointAt(replay.port);
  const std::vector<std::string> frames = recorder.client;
  Clock::duration run{}, bare{};
  double runCpu = 0;
  int round = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f.renameAll(round++);
    state.ResumeTiming();
    const double c0 = sThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    const auto end = f.sync();
    const Clock::time_point t1 = Clock::now();
    runCpu += sThreadCpuSeconds() - c0;
    const int fd = sConnect(replay.port);
    std::string answer;
    bool ok = fd >= 0;
    for (const std::string& frame : frames)
      ok = ok && send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) >= 0 && sReadFrame(fd, &answer);
    if (fd >= 0) close(fd);
    const Clock::time_point t2 = Clock::now();
    if (end.first != 2 || !ok) {
      state.SkipWithError("replayed run failed");
      break;
    }
    run += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(sSeconds(t1 - t0));
  }
  state.counters["ratio"] = bare.count() ? sSeconds(run) / sSeconds(bare) : 0.0;
  state.counters["frames"] = static_cast<double>(frames.size());
  // Where a run's time goes: the main thread's own work (the library and the
  // host calls it makes there, files and JNI) against the bare replay's wall time.
  const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
  state.counters["run_ms"] = sSeconds(run) * 1000 / n;
  state.counters["main_cpu_ms"] = runCpu * 1000 / n;
  state.counters["bare_ms"] = sSeconds(bare) * 1000 / n;
  f.end();
}
BENCHMARK(BM_SyncRunVsBareReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
