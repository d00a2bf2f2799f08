// Parsing the town's densest building record (BuildingMeshCreate) against a
// bare zlib inflate of the same record, timed in the same run and
// interleaved. The "ratio" counter is parse time over inflate time (goal:
// within 1.5): what checking the counts, copying vertices and indices and
// the height and font-zoom pass add to the inflate they cannot avoid.
//
// The record is mapgen's building mesh of the demo town (the iD walkthrough
// graph in .cache/osm) with the most footprints, or of the small test town
// when that is not there. Map data © OpenStreetMap contributors, ODbL.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "maplayers/buildings/building_mesh.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/buildings.h"
#include "tools/mapgen/config_source.h"

namespace {
namespace fs = std::filesystem;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path();
const fs::path kBuild = fs::path(QUORBEL_BENCH_ROOTS).parent_path();

struct Densest {
  std::string record;  // whole record
  std::string source;
  std::string error;
};

const Densest& sDensest() {
  static const Densest d = [] {
    Densest out;
    fs::path osm = kSource / ".cache/osm/intro_graph-2.42.2.json";
    if (!fs::exists(osm)) osm = kSource / "tests/data/tools/small_town.osm";
    out.source = osm.filename().string();
    mapgen::OsmData data;
    mapgen::ConfigSource cs;
    cs.packagePath = (kBuild / "app/res/map/vmap.rs").string();
    mapgen::LoadedConfig config;
    if (!mapgen::loadOsmFile(osm.string(), &data, &out.error) || !mapgen::loadConfig(cs, &config, &out.error))
      return out;
    const mapdata::LevelInfo* level = mapgen::buildingLevelOf(config.table);
    if (!level) {
      out.error = "no level of scale ids 14 and 15";
      return out;
    }
    std::string body;
    uint64_t id = 0;
    for (const auto& [mesh, b] : mapgen::buildingBodies(mapgen::extractBuildings(data), *level))
      if (b.size() > body.size()) body = b, id = mesh;
    if (body.empty()) out.error = "the town has no buildings";
    out.record = mapdata::meshRecord(1, level->number, id, body);
    return out;
  }();
  return d;
}

// One raw-inflate state kept for the run, the gzip member's 10-byte head
// skipped and no CRC: the least any inflate of the record does.
struct BareInflate {
  z_stream zs{};
  bool ok = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
  ~BareInflate() { inflateEnd(&zs); }
  bool run(const std::string& record, std::vector<uint8_t>* out) {
    constexpr size_t kGzipHead = 10;
    if (!ok || record.size() < 14 + kGzipHead + 8) return false;
    inflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data())) + 14 + kGzipHead;
    zs.avail_in = static_cast<uInt>(record.size() - 14 - kGzipHead);
    zs.next_out = out->data();
    zs.avail_out = static_cast<uInt>(out->size());
    return inflate(&zs, Z_FINISH) == Z_STREAM_END;
  }
};

void BM_BuildingParseVsInflate(benchmark::State& state) {
  qtest::Jvm::get();  // the font zoom pass reads the host fonts
  const Densest& d = sDensest();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  const auto size = static_cast<uint32_t>(d.record.size());
  BuildingMesh* probe = BuildingMeshCreate(d.record.data(), size, 0);
  if (!probe || !probe->data) {
    state.SkipWithError("the record does not parse");
    BuildingMeshDestroy(probe);
    return;
  }
  const double vertices = probe->data->valueCount / 3.0, indices = probe->data->indexCount;
  BuildingMeshDestroy(probe);
  const auto* tail = reinterpret_cast<const uint8_t*>(d.record.data()) + d.record.size() - 4;
  std::vector<uint8_t> buffer(uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                              uint32_t(tail[3]) << 24);
  BareInflate bare;
  using Clock = std::chrono::steady_clock;
  Clock::duration parse{}, inflateTime{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    BuildingMesh* m = BuildingMeshCreate(d.record.data(), size, 0);
    benchmark::DoNotOptimize(m);
    BuildingMeshDestroy(m);
    Clock::time_point t1 = Clock::now();
    if (!bare.run(d.record, &buffer)) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::ClobberMemory();
    Clock::time_point t2 = Clock::now();
    parse += t1 - t0;
    inflateTime += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = inflateTime.count() > 0 ? std::chrono::duration<double>(parse).count() /
                                                          std::chrono::duration<double>(inflateTime).count()
                                                    : 0.0;
  state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parse).count() / n;
  state.counters["inflate_us"] = std::chrono::duration<double, std::micro>(inflateTime).count() / n;
  state.counters["vertices"] = vertices;
  state.counters["indices"] = indices;
  state.counters["inflated"] = static_cast<double>(buffer.size());
  state.SetLabel(d.source);
}
BENCHMARK(BM_BuildingParseVsInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
