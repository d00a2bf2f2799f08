// Reading a gzip item of a resource package (seek, header, read through the
// host file API, inflate) against a bare zlib inflate of the same bytes from
// memory. The ratio of the two is the cost of the package and the host files.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resource/resource_package.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

// Map-configuration-like text: numbers and names, compressing about 4:1.
std::string sItem(size_t n) {
  std::string s;
  uint32_t seed = 99;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    s += "scale " + std::to_string(seed >> 20) + " mesh " + std::to_string((seed >> 8) & 0xFFF) + " style road\n";
  }
  s.resize(n);
  return s;
}

// The one JVM of the process (shared with the other benchmarks); the
// library's file API needs it.
bool sHost() { return qtest::Jvm::get().env() != nullptr; }

std::filesystem::path sRoot() { return qtest::Jvm::get().root(0); }

// A package holding item as its gzip item 20, opened through the host files.
ResourcePackage* sPackageWith(const std::string& item, benchmark::State& state) {
  rspack::PackageWriter w;
  w.add(1, "first", rspack::Storage::Stored);
  w.add(20, item, rspack::Storage::Gzip);
  w.write(sRoot() / "bench.rs");
  ResourcePackage* h = Resource_Open("fs0:/bench.rs");
  if (!h) state.SkipWithError("package does not open");
  return h;
}

void BM_ResourceGzipItem(benchmark::State& state) {
  if (!sHost()) {
    state.SkipWithError("no JVM host");
    return;
  }
  const std::string item = sItem(static_cast<size_t>(state.range(0)));
  ResourcePackage* h = sPackageWith(item, state);
  if (!h) return;
  std::string out(item.size(), '\0');
  for (auto _ : state) {
    uint32_t n = Resource_Data(h, 20, out.data(), static_cast<uint32_t>(out.size()));
    if (n != item.size()) {
      state.SkipWithError("item not read");
      break;
    }
    benchmark::ClobberMemory();
  }
  Resource_Close(h);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(item.size()));
}
BENCHMARK(BM_ResourceGzipItem)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

void BM_BareZlibInflate(benchmark::State& state) {
  const std::string item = sItem(static_cast<size_t>(state.range(0)));
  const std::string packed = rspack::gzipBytes(item);
  std::string out(item.size(), '\0');
  for (auto _ : state) {
    z_stream zs{};
    inflateInit2(&zs, 31);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&zs, Z_SYNC_FLUSH);
    inflateEnd(&zs);
    if (r != Z_STREAM_END) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(item.size()));
  state.counters["packed"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_BareZlibInflate)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Both in the same iterations, so the ratio counter compares like with like.
void BM_ResourceOverBareRatio(benchmark::State& state) {
  if (!sHost()) {
    state.SkipWithError("no JVM host");
    return;
  }
  const std::string item = sItem(static_cast<size_t>(state.range(0)));
  const std::string packed = rspack::gzipBytes(item);
  ResourcePackage* h = sPackageWith(item, state);
  if (!h) return;
  std::string out(item.size(), '\0');
  double resourceSeconds = 0, bareSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    uint32_t n = Resource_Data(h, 20, out.data(), static_cast<uint32_t>(out.size()));
    auto t1 = Clock::now();
    z_stream zs{};
    inflateInit2(&zs, 31);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&zs, Z_SYNC_FLUSH);
    inflateEnd(&zs);
    auto t2 = Clock::now();
    if (n != item.size() || r != Z_STREAM_END) {
      state.SkipWithError("item not read");
      break;
    }
    resourceSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    benchmark::ClobberMemory();
  }
  Resource_Close(h);
  if (bareSeconds > 0) state.counters["ratio"] = resourceSeconds / bareSeconds;
}
BENCHMARK(BM_ResourceOverBareRatio)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace
