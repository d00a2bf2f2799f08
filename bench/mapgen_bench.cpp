// mapgen throughput (MB/s) and peak memory against the input size, on
// generated grid towns of 1x to 10x the demo town's feature count (832), run
// as the program the main job runs. The bare baseline is a libosmium read of
// the same file (every node, way and relation, no metadata), measured in the
// same run: "ratio" is mapgen's time over it. Goals: peak memory under 1.5x
// the input ("peak_per_input"), no growth beyond linear (the counter stays
// flat across the sizes), and mapgen within 2x the bare read. Beside it the
// peak of a tool that keeps only the road graph of the town (gpstrack), the
// time of the main job's mapgen run, which also writes what the other
// services serve ("job_ratio", over the bare read), and gpstrack's peak on
// the road extract of that run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <osmium/io/reader.hpp>
#include <osmium/io/xml_input.hpp>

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

// The high-water mark of a process's own memory (kB), 0 when it is gone.
long sHighWater(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs the program; its peak resident memory in bytes, -1 on failure. The
// child's rusage would count this process too (the spawn shares its memory
// until the exec), so the program's own high-water mark is watched instead.
long sPeakOf(const std::vector<std::string>& args) {
  int quiet = open("/dev/null", O_WRONLY);
  pid_t pid = tooltest::spawnProgram(args, quiet);
  close(quiet);
  if (pid <= 0) return -1;
  int status = 0;
  long peakKb = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0) {
    peakKb = std::max(peakKb, sHighWater(pid));
    usleep(2000);
  }
  if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return peakKb * 1024L;
}

long sRunMapgen(const fs::path& osm, const fs::path& out, bool jobOutputs = false) {
  std::vector<std::string> args = {(kBuild / "tools/mapgen/mapgen").string(), "--osm", osm.string(), "--config",
                                   (kBuild / "app/res/map/vmap.rs").string(), "--service", (out / "service").string()};
  if (jobOutputs) {
    // What the main job's run adds, so that no other tool reads the town.
    for (const char* a : {"--report", "report.json", "--extracts", "extracts", "--offline", "extracts/basemap",
                          "--sample-route", "sample-route.txt"})
      args.push_back(a[0] == '-' ? std::string(a) : (out / a).string());
    args.insert(args.end(), {"--version", "1280"});
  }
  return sPeakOf(args);
}

// libosmium alone over the file: every element read, none kept.
bool sBareParse(const fs::path& osm) {
  try {
    osmium::io::Reader reader{osm.string(), osmium::osm_entity_bits::nwr, osmium::io::read_meta::no};
    size_t items = 0;
    while (osmium::memory::Buffer b = reader.read()) items += b.committed();
    reader.close();
    return items > 0;
  } catch (const std::exception&) {
    return false;
  }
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
      state.SkipWithError("libosmium refused the generated town");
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
  // The road graph's reader keeps node positions and highways only.
  const fs::path track = fs::path(QUORBEL_BENCH_ROOTS) / "mapgen-bench-track.re";
  const fs::path gpstrack = kBuild / "tools/gpstrack/gpstrack";
  const long roads = sPeakOf({gpstrack.string(), "--osm", osm.string(), "--auto", "--out", track.string()});
  state.counters["roads_peak_MB"] = roads < 0 ? -1 : roads / 1e6;
  // The main job's run (once), and the same tool on the road extract it wrote.
  fs::remove_all(out);
  auto t2 = std::chrono::steady_clock::now();
  const bool job = sRunMapgen(osm, out, true) >= 0;
  const double jobSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
  state.counters["job_ratio"] = job ? jobSeconds / (bare / state.iterations()) : -1;
  const long extract =
      job ? sPeakOf({gpstrack.string(), "--osm", (out / "extracts/roads.extract").string(), "--auto", "--out",
                     track.string()})
          : -1;
  state.counters["extract_roads_peak_MB"] = extract < 0 ? -1 : extract / 1e6;
}
BENCHMARK(BM_MapgenThroughputAndPeakMemory)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
