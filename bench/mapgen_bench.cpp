// mapgen throughput (MB/s) and peak memory against the input size, on
// generated grid towns of 1x to 10x the demo town's feature count (832), run
// as the program the main job runs. The bare baseline is expat alone over the
// same file, measured in the same run: "ratio" is mapgen's time over it. Goals:
// peak memory under 1.5x the input ("peak_per_input"), and no growth beyond
// linear (the counter stays flat across the sizes).
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/run_program.h"
#include "tools/mapgen/town_writer.h"

namespace {
namespace fs = std::filesystem;

const fs::path kBuild = fs::path(QUORBEL_BENCH_ROOTS).parent_path();

// A grid town of about n x 832 features (each block: four buildings and a cafe).
fs::path sTown(int times) {
  int blocks = 2;
  while (5 * blocks * blocks < 832 * times) blocks += 2;
  fs::path path = fs::path(QUORBEL_BENCH_ROOTS) / ("mapgen-town-" + std::to_string(times) + "x.osm");
  if (!fs::exists(path)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << mapgen::gridTownXml({4.35, 50.85, blocks, 100});
  }
  return path;
}

// The child's own peak resident memory so far (VmHWM of its status), 0 when
// it cannot be read. ru_maxrss would not do: a spawned child starts in the
// spawner's memory, and its maximum keeps the benchmark's own size.
long sPeakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024L;
  return 0;
}

// Runs mapgen on the town; its peak resident memory in bytes, -1 on failure.
long sRunMapgen(const fs::path& osm, const fs::path& out) {
  std::vector<std::string> args = {(kBuild / "tools/mapgen/mapgen").string(), "--osm", osm.string(), "--config",
                                   (kBuild / "app/res/map/vmap.rs").string(), "--service", out.string()};
  int quiet = open("/dev/null", O_WRONLY);
  pid_t pid = tooltest::spawnProgram(args, quiet);
  close(quiet);
  if (pid <= 0) return -1;
  // The peak only grows: read it until the child is done (the last reads see its exit).
  long peak = 0;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0) {
    peak = std::max(peak, sPeakOf(pid));
    usleep(500);
  }
  if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak == 0) return -1;
  return peak;
}

// Expat alone over the file, in the same blocks mapgen reads.
bool sBareParse(const fs::path& osm) {
  XML_Parser p = XML_ParserCreate(nullptr);
  std::FILE* f = std::fopen(osm.c_str(), "rb");
  bool ok = p && f;
  for (bool last = false; ok && !last;) {
    void* buffer = XML_GetBuffer(p, 1 << 20);
    size_t n = std::fread(buffer, 1, 1 << 20, f);
    last = n == 0;
    ok = XML_ParseBuffer(p, static_cast<int>(n), last) == XML_STATUS_OK;
  }
  if (f) std::fclose(f);
  if (p) XML_ParserFree(p);
  return ok;
}

void BM_MapgenThroughputAndPeakMemory(benchmark::State& state) {
  const fs::path osm = sTown(static_cast<int>(state.range(0)));
  const double bytes = static_cast<double>(fs::file_size(osm));
  const fs::path out = fs::path(QUORBEL_BENCH_ROOTS) / "mapgen-bench-service";
  double bare = 0, whole = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    auto t0 = std::chrono::steady_clock::now();
    if (!sBareParse(osm)) {
      state.SkipWithError("expat refused the generated town");
      return;
    }
    bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
    auto t1 = std::chrono::steady_clock::now();
    long p = sRunMapgen(osm, out);
    whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    if (p < 0) {
      state.SkipWithError("mapgen did not run (build the mapgen and app_resources targets)");
      return;
    }
    peak = std::max(peak, double(p));
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["input_MB"] = bytes / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_input"] = peak / bytes;
  state.counters["bare_MBps"] = benchmark::Counter(bytes * state.iterations() / 1e6 / bare);
  state.counters["ratio"] = whole / bare;
}
BENCHMARK(BM_MapgenThroughputAndPeakMemory)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
