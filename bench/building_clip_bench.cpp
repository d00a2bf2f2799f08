// Stitching and clipping one pixel mesh of four dense building meshes
// (MapBuildingViewStitchMesh: the mesh table look-ups, vertex copies and grid
// offsets, the sizing pass and the clip into vertex and index arrays) against
// clip_polygon and _rtPruneLB alone over the same roof rings and wall edges,
// timed in the same run and interleaved. The "ratio" counter is stitch time
// over the bare clips (goal: within 2).
//
// The four meshes are the densest building mesh of the demo town (the iD
// walkthrough graph in .cache/osm, or the small test town), placed round a
// corner where four vector meshes meet. Map data © OpenStreetMap
// contributors, ODbL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mapcore/clipping.h"
#include "maplayers/buildings/building_view.h"
#include "maplayers/buildings/buildings.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/buildings.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Two steps up from this source file's path as compiled: bench/ first, then the source root.
const fs::path kSource = fs::path(__FILE__).parent_path().parent_path();

// The densest inflated building body of the town.
std::string sDensestBody(const mapdata::MapConfigTable& table, std::string* why) {
  fs::path osm = kSource / ".cache/osm/intro_graph-2.42.2.json";
  if (!fs::exists(osm)) osm = kSource / "tests/data/tools/small_town.osm";
  mapgen::OsmData data;
  const mapdata::LevelInfo* level = mapgen::buildingLevelOf(table);
  if (!level || !mapgen::loadOsmFile(osm.string(), &data, why)) return {};
  std::string body;
  // Keeps the body with the most bytes; on a tie the first one stays. With no buildings the result
  // is empty and why is left empty too, which the caller uses to choose its message.
  for (const auto& [id, b] : mapgen::buildingBodies(mapgen::extractBuildings(data), *level))
    if (b.size() > body.size()) body = b;
  return body;
}

// The rings and edges the clip walks, shifted as the stitch shifts them.
struct BareWork {
  // ringX[r] and ringY[r] belong together and have equal length. An edge is x0, y0, x1, y1, and
  // maxRing sizes the clip's scratch buffers.
  std::vector<std::vector<float>> ringX, ringY;
  std::vector<std::array<float, 4>> edges;
  size_t maxRing = 0;
};

// Walks the index ranges of the four meshes once, before timing, so that the timed clips read
// plain coordinates and pay nothing for decoding.
BareWork sBareWork(BuildingMesh* const* meshes, uint8_t level, double pitch) {
  BareWork w;
  for (int m = 0; m < 4; ++m) {
    const BuildingData* d = meshes[m]->data;
    // A mesh with fewer levels falls back to its last one: asked for level 1 with one level
    // stored, it uses level 0.
    const BuildingLevel& lv = d->levels[std::min<uint8_t>(level, d->levelCount - 1)];
    // Meshes 0 to 3 lie at (0,0), (pitch,0), (0,pitch) and (pitch,pitch), the order in which the
    // benchmark creates them.
    const float dx = static_cast<float>(pitch * (m % 2)), dy = static_cast<float>(pitch * (m / 2));
    const uint16_t* idx = d->indices;
    const BuildingRange& roofs = lv.ranges[BUILDING_RANGE_ROOFS];
    // A doubled index opens a roof and another closes it. In 4 4 5 7 6 6 the scan starts at the
    // double 4, stops at the first 6 and takes 4 5 7 6.
    for (uint32_t i = roofs.start, end = roofs.start + roofs.count; i + 1 < end;) {
      if (idx[i] != idx[i + 1]) {
        ++i;
        continue;
      }
      uint32_t j = i + 1;
      while (j + 1 < end && idx[j] != idx[j + 1]) ++j;
      // The closing double was not found before the range ended, so the rest is dropped.
      if (j + 1 >= end) break;
      std::vector<uint16_t> ring(idx + i + 1, idx + j + 1);
      // Sorting turns the strip's order 4 5 7 6 into 4 5 6 7 and lets unique drop repeats. This
      // gives the outline as long as vertices are numbered round it.
      std::sort(ring.begin(), ring.end());
      ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
      std::vector<float> xs, ys;
      // Vertices take three floats each; the clip needs only the first two.
      for (uint16_t v : ring) xs.push_back(d->vertices[3 * v] + dx), ys.push_back(d->vertices[3 * v + 1] + dy);
      w.maxRing = std::max(w.maxRing, xs.size());
      w.ringX.push_back(std::move(xs));
      w.ringY.push_back(std::move(ys));
      i = j + 1;
    }
    for (uint8_t k : {uint8_t(BUILDING_RANGE_WALLS1), uint8_t(BUILDING_RANGE_WALLS2)}) {
      const BuildingRange& r = lv.ranges[k];
      for (uint32_t i = r.start, end = r.start + r.count; i < end;) {
        // A doubled index between records is stepped over one entry at a time, until a record's
        // first index differs from its neighbour.
        if (i + 1 < end && idx[i] == idx[i + 1]) {
          ++i;
          continue;
        }
        if (end - i < BUILDING_WALL_RECORD) break;
        // The first and third indices of a record give the two ends of the wall; the others are
        // not needed for a flat edge.
        const uint16_t a = idx[i], b = idx[i + 2];
        w.edges.push_back({d->vertices[3 * a] + dx, d->vertices[3 * a + 1] + dy, d->vertices[3 * b] + dx,
                           d->vertices[3 * b + 1] + dy});
        i += BUILDING_WALL_RECORD;
      }
    }
  }
  return w;
}

void BM_BuildingStitchVsBareClip(benchmark::State& state) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  qtest::GlContext& gl = basemapfix::glContext();
  if (!gl.ok() || !gl.makeCurrent()) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  jvm.clearRoots();
  basemapfix::installPackages(basemapfix::sampleBackgroundItems());
  // Both packages have to be in place before loadConfig, which reads vmap.rs from the map folder.
  qtest::installAppPackages({"res/map/buildmap.rs"});
  mapgen::ConfigSource cs;
  cs.packagePath = (basemapfix::mapFolder() / "vmap.rs").string();
  mapgen::LoadedConfig loaded;
  std::string why;
  if (!mapgen::loadConfig(cs, &loaded, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string body = sDensestBody(loaded.table, &why);
  if (body.empty()) {
    state.SkipWithError(why.empty() ? "the town has no buildings" : why.c_str());
    return;
  }
  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(basemapfix::kScreenW, basemapfix::kScreenH, &ew, &eh);
  Map* map = MapCreate(basemapfix::kScreenW, basemapfix::kScreenH, ew, eh);
  MapControl* source = map ? BuildingNetParserControlCreate(map, MapApplyControlID(map), 2) : nullptr;
  if (!source) {
    state.SkipWithError("no map or building source");
    if (map) MapDestroy(map);
    return;
  }
  BuildingNetParser* provider = BuildingNetParserControlGetSelf(source);
  MapInit(map);
  MapOptions* o = MapGetMapOptions(map);
  MapConfig* config = MapOptionsGetMapConfig(o);
  MeshOptions* mesh = MapOptionsGetMeshOptions(o);
  // The screen at 15 on a corner where four vector meshes meet.
  _Mercator probe{14917000, 68940000};
  _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
  MapConfigCoordinate(map, &centre, &probe, 15, 100, 0, 0);
  const uint64_t id = MapConfigMercatorToVMeshID(config, 15, &probe);
  // Going to a mesh id and back replaces the probe by the corner point of the mesh it lies in.
  const _Mercator corner = MapConfigVMeshIDToMercator(config, 15, id);
  const uint8_t wire = MapConfigScale(config, 15)->level;
  BuildingMesh* meshes[4] = {};
  const _Point zero{0, 0};
  for (int m = 0; m < 4; ++m) {
    // The column and row of id and the ones before them surround the corner. For column 100, row
    // 50 the meshes are (99,49), (100,49), (99,50) and (100,50), all with the same body.
    const uint64_t at = mapdata::meshId(mapdata::meshColumn(id) - 1 + m % 2, mapdata::meshRow(id) - 1 + m / 2);
    const std::string rec = mapdata::meshRecord(1, wire, at, body);
    meshes[m] = BuildingMeshCreate(rec.data(), static_cast<uint32_t>(rec.size()), 0);
    // The meshes are filed where the view's provider looks them up. The pointers are kept as well,
    // since sBareWork reads the same data.
    BuildingMeshDataMemorySaveBuildingMesh(BuildingNPGetMeshDataMemory(provider), o, at, wire, meshes[m], &zero, 0, 0);
  }
  BuildingView* view = BuildingViewCreate(provider, config, MapOptionsGetScreenOptions(o), mesh,
                                          MapOptionsGetGLPainter(o), mesh->edgeWidth, mesh->edgeHeight);
  BuildingDataMemory* data = BuildingDataMemoryCreate(config, mesh->edgeWidth, mesh->edgeHeight, 1);
  int32_t index = -1;
  BuildingDataSlot* slot = view && data ? BuildingDataMemoryGetDataMemorySpace(data, &index) : nullptr;
  const uint64_t pixel = MapConfigMercatorToPixelMeshID(config, 15, &corner);
  const _Mercator origin = MapConfigPixelMeshIDToMercator(config, 15, pixel);
  // The slot is filed under its pixel mesh and scale 15 before the stitch fills it.
  if (slot) BuildingDataMemorySave(data, static_cast<uint16_t>(index), pixel, 15);
  // An untimed trial stitch. Unless it copies from all four meshes, the bare side, which always
  // walks four, would be measured against less work.
  if (!slot || !MapBuildingViewStitchMesh(view, o, slot, origin.x, origin.y, mesh, data) || view->copyCount != 4) {
    state.SkipWithError("the pixel mesh does not stitch from four meshes");
  } else {
    // The bare side clips the same rings and edges against a window of the
    // same size across the corner of the four meshes (local units).
    const double pitch = view->fontZoom / 100.0 * BUILDING_LOCAL_EXTENT;
    const BareWork bare = sBareWork(meshes, 1, pitch);
    const auto side = static_cast<uint32_t>(mesh->edgeWidth - 4);
    // Centres the window on the corner, which lies at (pitch, pitch). With a pitch of 1000 and a
    // side of 256 it starts at 872 and ends at 1128.
    const auto at = static_cast<uint32_t>(pitch - side / 2.0);
    // Both coordinates are packed into one 32-bit value, 16 bits each, so at and side have to fit
    // in 16 bits.
    const uint32_t window = at | at << 16, size = side | side << 16;
    // Sized once for the longest ring, so no allocation falls into the timed part: a longest ring
    // of 12 corners gives room for 28.
    const size_t cap = 2 * bare.maxRing + 4;
    std::vector<float> tx(cap), ty(cap), ox(cap), oy(cap);
    Clock::duration stitch{}, clip{};
    uint32_t kept = 0;
    for (auto _ : state) {
      Clock::time_point t0 = Clock::now();
      benchmark::DoNotOptimize(MapBuildingViewStitchMesh(view, o, slot, origin.x, origin.y, mesh, data));
      Clock::time_point t1 = Clock::now();
      kept = 0;
      for (size_t r = 0; r < bare.ringX.size(); ++r)
        kept += clip_polygon(window, size, static_cast<int32_t>(bare.ringX[r].size()), bare.ringX[r].data(),
                             bare.ringY[r].data(), tx.data(), ty.data(), ox.data(), oy.data(),
                             static_cast<int32_t>(cap)) > 0;
      for (const auto& e : bare.edges) {
        // A fresh copy for each call keeps the edge list the same in every iteration, whatever the
        // call writes to s.
        float s[4] = {e[0], e[1], e[2], e[3]};
        kept += _rtPruneLB(s, window, size) != 0;
      }
      // Using the count keeps the compiler from removing the clips as work without a result.
      benchmark::DoNotOptimize(kept);
      Clock::time_point t2 = Clock::now();
      stitch += t1 - t0;
      clip += t2 - t1;
      // Only the stitch counts as iteration time; the clips show up in the counters alone.
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    // Both sums cover the same iterations, so they divide directly: 30 us of stitching over 20 us
    // of clipping is 1.5.
    state.counters["ratio"] =
        clip.count() > 0 ? std::chrono::duration<double>(stitch).count() / std::chrono::duration<double>(clip).count()
                         : 0.0;
    state.counters["stitch_us"] = std::chrono::duration<double, std::micro>(stitch).count() / n;
    state.counters["clip_us"] = std::chrono::duration<double, std::micro>(clip).count() / n;
    state.counters["rings"] = static_cast<double>(bare.ringX.size());
    state.counters["edges"] = static_cast<double>(bare.edges.size());
    // Each vertex takes six floats in the stitched array.
    state.counters["vertices"] = slot->item->vertexFloatCount / 6.0;
  }
  // The skipped case comes through here too. What was built on the map is released before the map
  // itself.
  BuildingDataMemoryDestroy(data);
  BuildingViewDestroy(view);
  MapFini(map);
  BuildingNetParserControlDestroy(source);
  MapDestroy(map);
}
BENCHMARK(BM_BuildingStitchVsBareClip)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
