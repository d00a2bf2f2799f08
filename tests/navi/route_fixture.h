// What the route tests share: a nine-level map configuration (levels 1, 2, 3,
// 6 and 9 with scales, 4, 5, 7 and 8 without), written as the map package the
// engine reads, and the hand-made test town's road graph and route service.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/jvm_environment.h"
#include "tools/mapdata/map_config.h"
#include "tools/roadgraph/road_graph.h"
#include "tools/routeservice/route_service.h"
#include "tools/rspack/rs_writer.h"

namespace routefix {

inline std::string townPath() { return std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/route_town.osm"; }

// The town's corners (node positions of the grid, 1/3,600,000 degree).
inline roadgraph::Pos gridNode(int column, int row) {
  return roadgraph::unitsOf(13.400 + column * 0.0022, 52.500 + row * 0.00135);
}

// Levels of the renumbered sample configuration; `withScales` false gives a
// level no scale.
inline mapdata::MapConfigTable nineLevels() {
  mapdata::MapConfigTable t;
  t.borderA = mapdata::MapBorderInfo{};
  t.borderA.firstLevel = 1;
  t.borderA.lastLevel = 9;
  t.borderB = mapdata::MapBorderInfo{0, 0, 0, 0, 0, 0};
  const uint32_t edges[9] = {83886080, 5242880, 655360, 327680, 163840, 81920, 40960, 20480, 10240};
  for (uint8_t n = 1; n <= 9; ++n) {
    mapdata::LevelInfo l;
    l.number = n;
    l.meshPixelWidth = l.meshPixelHeight = 256;
    l.meshWidth = l.meshHeight = edges[n - 1];
    l.params = {16, 16, 8, 8, 4, 4};
    t.levels.push_back(l);
  }
  struct S {
    uint32_t dpp;
    uint8_t level;
    uint16_t zoom;
  };
  const S scales[16] = {{327680, 1, 100}, {163840, 1, 200}, {81920, 1, 400}, {40960, 1, 800},
                        {20480, 2, 100},  {10240, 2, 200},  {5120, 2, 400},  {2560, 3, 100},
                        {1280, 3, 200},   {640, 3, 400},    {320, 6, 100},   {160, 6, 200},
                        {80, 6, 400},     {40, 9, 100},     {20, 9, 200},    {10, 9, 400}};
  for (int i = 0; i < 16; ++i) {
    mapdata::ScaleInfo s;
    s.code = static_cast<uint8_t>(i + 1);
    s.value = 1000 + i;
    s.pixelZoom = scales[i].zoom;
    s.resolution = scales[i].dpp;
    s.level = scales[i].level;
    t.scales.push_back(s);
  }
  t.naviA = 13;
  t.naviB = 12;
  t.defaultScale = 11;
  t.trafficFirst = 9;
  t.trafficLast = 15;
  t.walkA = 14;
  t.walkB = 15;
  t.layers = {{1, "land", 1}, {3, "road", 1}};
  return t;
}

// The table as "fs0:/res/map/vmap.rs" (with the sample traffic areas beside
// it), where the map options read it.
inline void installMapPackage(const mapdata::MapConfigTable& t) {
  const std::filesystem::path dir = qtest::Jvm::get().root(0) / "res" / "map";
  std::filesystem::create_directories(dir);
  rspack::PackageWriter w;
  w.add(20, mapdata::writeMapConfig(t), rspack::Storage::Gzip);
  ASSERT_TRUE(w.write(dir / "vmap.rs"));
  qtest::installAppPackages({"res/map/trmap.rs"});
}

// The town's planner, made once per test binary.
inline const routeservice::Planner& townPlanner() {
  static const routeservice::Planner* planner = [] {
    roadgraph::Graph g;
    std::string error;
    if (!roadgraph::loadGraph(townPath(), &g, &error)) ADD_FAILURE() << error;
    return new routeservice::Planner(std::move(g), nineLevels());
  }();
  return *planner;
}

}  // namespace routefix
