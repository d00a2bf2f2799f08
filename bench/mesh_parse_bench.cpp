// Vector mesh records to parsed meshes (VMapMeshCreate, wire layout) against a
// lean bare zlib inflate of the same records (one reused raw-inflate state), timed in the same run and interleaved
// so that both see the same machine. The "ratio" counter is parse time over
// inflate time: what walking the layers, converting names and the post-passes
// add to the inflate they cannot avoid.
//
// The records are the map data generator's service meshes of the demo town
// (the iD walkthrough graph that scripts/fetch_osm.sh caches in .cache/osm),
// or of tests/data/tools/small_town.osm when that is not there; the densest
// of them (largest inflated bodies) are parsed. Map data © OpenStreetMap
// contributors, ODbL.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapcore/font_zoom_testing.h"
#include "mapcore/map_config.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "tests/support/jvm_environment.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr size_t kDensest = 4;
constexpr uint32_t kHead = 14;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path();
const fs::path kBuild = fs::path(QUORBEL_BENCH_ROOTS).parent_path();

bool sRun(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Records {
  std::vector<std::string> bytes;  // whole MeshRecords
  std::vector<uint32_t> inflated;  // announced body sizes
  std::string source;
  std::string error;
};

uint32_t sBodyLength(const std::string& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(r.data()) + 10;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Runs the generator once with the sample app's map configuration and keeps
// the densest records.
const Records& sRecords() {
  static const Records records = [] {
    Records out;
    fs::path osm = kSource / ".cache/osm/intro_graph-2.42.2.json";
    if (!fs::exists(osm)) osm = kSource / "tests/data/tools/small_town.osm";
    out.source = osm.filename().string();
    const fs::path dir = fs::path(QUORBEL_BENCH_ROOTS) / "mesh-parse-service";
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!sRun({(kBuild / "tools/mapgen/mapgen").string(), "--osm", osm.string(), "--config",
               (kBuild / "app/res/map/vmap.rs").string(), "--service", dir.string()})) {
      out.error = "mapgen did not run (build the mapgen and app_resources targets)";
      return out;
    }
    std::vector<std::pair<uint32_t, std::string>> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      // Vector meshes only: <dir>/<level>/<column>_<row>.mesh (other
      // channels' records sit in named folders beside the levels).
      const std::string level = e.path().parent_path().filename().string();
      if (!e.is_regular_file() || e.path().parent_path().parent_path() != dir || level.empty() ||
          level.find_first_not_of("0123456789") != std::string::npos)
        continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string r((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (r.size() < kHead || sBodyLength(r) != r.size() - kHead) continue;
      uint32_t n = ungzipgetsize(r.data() + kHead, sBodyLength(r));
      if (n > 0) all.emplace_back(n, std::move(r));
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (all.size() > kDensest) all.resize(kDensest);
    for (auto& [n, r] : all) {
      out.inflated.push_back(n);
      out.bytes.push_back(std::move(r));
    }
    if (out.bytes.empty()) out.error = "the generator wrote no mesh";
    return out;
  }();
  return records;
}

// The bare side: one raw-inflate state made once and reset per record, the
// gzip member's fixed head skipped, no CRC: what the library's inflate does
// at least, and nothing more.
bool sInflate(const std::string& record, std::vector<uint8_t>& out) {
  static z_stream* zs = [] {
    auto* z = new z_stream{};
    return inflateInit2(z, -MAX_WBITS) == Z_OK ? z : nullptr;
  }();
  constexpr uint32_t kGzipHead = 10;
  const auto* body = reinterpret_cast<const uint8_t*>(record.data()) + kHead;
  const uint32_t length = sBodyLength(record);
  // The generator writes members without optional fields (flags 0).
  if (!zs || length < kGzipHead + 8 || body[0] != 0x1F || body[1] != 0x8B || body[3] != 0) return false;
  inflateReset(zs);
  zs->next_in = const_cast<Bytef*>(body + kGzipHead);
  zs->avail_in = length - kGzipHead;
  zs->next_out = out.data();
  zs->avail_out = static_cast<uInt>(out.size());
  return inflate(zs, Z_FINISH) == Z_STREAM_END;
}

// One iteration parses every chosen record, then inflates the same records
// bare; the benchmark's time is the parse, the inflate is summed on the side.
void BM_MeshParseVsInflate(benchmark::State& state) {
  qtest::Jvm::get();  // the font zoom pass reads the host fonts
  const Records& rec = sRecords();
  if (!rec.error.empty()) {
    state.SkipWithError(rec.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<std::vector<uint8_t>> buffers;
  size_t inflatedBytes = 0, elements = 0, points = 0;
  for (uint32_t n : rec.inflated) {
    buffers.emplace_back(n);
    inflatedBytes += n;
  }
  // What the records hold, to show they are the dense ones.
  for (const std::string& r : rec.bytes) {
    VMapMesh* m = VMapMeshCreate(r.data(), VMAPMESH_WIRE);
    if (!m) {
      state.SkipWithError("a generated record does not parse");
      return;
    }
    for (uint8_t i = 0; i < m->layerCount; ++i) {
      const VMapMeshLayer& l = m->layers[i];
      elements += l.poiCount + l.labelCount + l.polygonCount + l.lineCount + l.roadCount + l.zoomSetCount;
      for (uint16_t k = 0; k < l.polygonCount; ++k) points += l.polygons[k].pointCount;
      for (uint16_t k = 0; k < l.roadCount; ++k) points += l.roads[k].pointCount;
      for (uint16_t k = 0; k < l.lineCount; ++k) points += l.lines[k].pointCount;
    }
    VMapMeshDestroy(m);
  }

  Clock::duration parse{}, bare{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (const std::string& r : rec.bytes) {
      VMapMesh* m = VMapMeshCreate(r.data(), VMAPMESH_WIRE);
      benchmark::DoNotOptimize(m);
      VMapMeshDestroy(m);
    }
    Clock::time_point t1 = Clock::now();
    for (size_t i = 0; i < rec.bytes.size(); ++i) {
      if (!sInflate(rec.bytes[i], buffers[i])) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::ClobberMemory();
    }
    Clock::time_point t2 = Clock::now();
    parse += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double meshes = static_cast<double>(state.iterations()) * static_cast<double>(rec.bytes.size());
  state.SetItemsProcessed(static_cast<int64_t>(meshes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inflatedBytes));
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(parse).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parse).count() / meshes;
  state.counters["inflate_us"] = std::chrono::duration<double, std::micro>(bare).count() / meshes;
  state.counters["meshes"] = static_cast<double>(rec.bytes.size());
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["points"] = static_cast<double>(points);
  state.counters["inflated"] = static_cast<double>(inflatedBytes);
  state.SetLabel(rec.source);
}
BENCHMARK(BM_MeshParseVsInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The font zoom ratio every parsed mesh asks for: measured through the host
// fonts (what each mesh paid before the ratio was kept) and kept.
void BM_FontZoomRatio(benchmark::State& state) {
  qtest::Jvm::get();
  const bool measure = state.range(0) != 0;
  for (auto _ : state) {
    if (measure) mapcore_testing::ResetFontZoomRatio();
    benchmark::DoNotOptimize(ScaleMapFontZoomRatio());
  }
  mapcore_testing::ResetFontZoomRatio();
  state.SetLabel(measure ? "measured" : "kept");
}
BENCHMARK(BM_FontZoomRatio)->Arg(1)->Arg(0);

}  // namespace
