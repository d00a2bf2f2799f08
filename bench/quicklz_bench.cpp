// QuickLZ level-1 blocks as the archives use them: 2048-byte pieces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/archive/quicklz/quicklz.h"

namespace {

// Script-like text (what "lua.lz" holds) and noise (stored blocks).
std::string sSample(bool text, size_t n) {
  std::string s;
  // The fixed seed makes the sample the same on each run, so figures from two runs can be
  // compared.
  uint32_t seed = 12345;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    if (text) {
      // Both numbers come from the top bits of one seed, so they go together: key37 stands beside
      // v9, as 37 >> 2 is 9. That repetition is what gives the compressor its matches.
      s += "local v" + std::to_string(seed >> 28) + " = config.get('key" + std::to_string(seed >> 26) + "')\n";
    } else {
      s.push_back(static_cast<char>(seed >> 23));
    }
  }
  // The text loop overshoots by up to a line; the cut gives exactly n bytes.
  s.resize(n);
  return s;
}

std::vector<std::string> sBlocks(const std::string& data) {
  std::vector<std::string> blocks;
  qlz::CompressState st;
  std::string out(2048 + qlz::kMaxOverhead, '\0');
  for (size_t at = 0; at < data.size(); at += 2048) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(2048, data.size() - at));
    // The string copies the packed bytes, so out can be overwritten by the next piece.
    blocks.emplace_back(out.data(), qlz::compress(data.data() + at, n, out.data(), static_cast<uint32_t>(out.size()), &st));
  }
  return blocks;
}

void BM_QuickLzDecompress(benchmark::State& state) {
  const std::string data = sSample(state.range(0) != 0, 1 << 20);
  const std::vector<std::string> blocks = sBlocks(data);
  size_t packed = 0;
  for (const auto& b : blocks) packed += b.size();
  qlz::DecompressState st;
  std::string out(2048, '\0');
  for (auto _ : state) {
    for (const auto& b : blocks) {
      benchmark::DoNotOptimize(
          qlz::decompress(b.data(), static_cast<uint32_t>(b.size()), out.data(), 2048, &st));
    }
    benchmark::ClobberMemory();
  }
  // Counts plain bytes, so the rate is that of the output, not of the packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
  state.SetLabel(state.range(0) ? "script text" : "noise (stored)");
}
BENCHMARK(BM_QuickLzDecompress)->Arg(1)->Arg(0);

void BM_QuickLzCompress(benchmark::State& state) {
  const std::string data = sSample(true, 1 << 20);
  qlz::CompressState st;
  std::string out(2048 + qlz::kMaxOverhead, '\0');
  for (auto _ : state) {
    // Each call takes a full 2048 bytes with no check for a short tail, so the sample size must
    // stay a multiple of 2048; 1 << 20 gives 512 pieces.
    for (size_t at = 0; at < data.size(); at += 2048) {
      benchmark::DoNotOptimize(
          qlz::compress(data.data() + at, 2048, out.data(), static_cast<uint32_t>(out.size()), &st));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_QuickLzCompress);

}  // namespace
