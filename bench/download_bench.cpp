// Re-blocking of a download body: 16 MB arriving in network-sized pieces
// through the download manager's event handler into 10240-byte blocks for its
// owner, against a bare memcpy of the same pieces. Goal: ratio <= 1.5.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/interleave.h"
#include "services/download/http_download.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr size_t kBody = 16 << 20;
constexpr size_t kPiece = 16384;  // what the host reads from the socket at a time

const std::string& sBody() {
  static const std::string body = [] {
    std::string s(kBody, '\0');
    uint32_t seed = 99;
    for (char& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    return s;
  }();
  return body;
}

void sSink(void* user, int event, int a, intptr_t data) {
  if (event == 3) {
    *static_cast<int64_t*>(user) += a;
    benchmark::DoNotOptimize(reinterpret_cast<const char*>(data)[0]);
  }
}

// The manager's re-blocking and the bare copy of the same pieces, interleaved.
void BM_DownloadReblockVsBareMemcpy(benchmark::State& state) {
  qtest::Jvm::get();
  HttpDownloadManager* m = HttpDownloadManager_Create();
  int64_t got = 0;
  HttpDownloadManager_Regist(m, sSink, &got);
  const std::string& body = sBody();
  std::string block(kPiece, '\0');
  benchpair::run(
      state,
      [&] {
        sHttpDownloadManager_HttpNotify(m, 1, 0, 0);
        for (size_t at = 0; at < body.size(); at += kPiece)
          sHttpDownloadManager_HttpNotify(m, 3, static_cast<int>(kPiece), reinterpret_cast<intptr_t>(body.data() + at));
        sHttpDownloadManager_HttpNotify(m, 4, 0, 0);
      },
      [&] {
        for (size_t at = 0; at < body.size(); at += kPiece) {
          std::memcpy(block.data(), body.data() + at, kPiece);
          benchmark::DoNotOptimize(block.data());
          benchmark::ClobberMemory();
        }
      });
  if (got != static_cast<int64_t>(state.iterations() * kBody)) state.SkipWithError("bytes lost");
  HttpDownloadManager_Destory(m);
}
BENCHMARK(BM_DownloadReblockVsBareMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
