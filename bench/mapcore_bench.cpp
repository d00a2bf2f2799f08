// Conversions per second: position to Mercator and back, and Mercator to
// flat-map points on a configuration like the sample app's street scales.
#include <benchmark/benchmark.h>

#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/map_config.h"

namespace {
// Positions count 3,600,000 units to a degree, so 116 degrees is 417,600,000 and still fits
// int32_t.
constexpr int32_t kDeg = 3600000;

// Returns 1,024 positions because the loops below pick one with "& 1023"; the count and that mask
// must change together. The unequal steps 997 and 613 make every entry differ on both axes.
std::vector<_Position> sPositions() {
  std::vector<_Position> v;
  for (int i = 0; i < 1024; ++i) v.push_back({116 * kDeg + i * 997, 39 * kDeg + i * 613});
  return v;
}

// A two-level configuration (whole-plane border; 256-pixel meshes); no host
// fonts here, so the design font ratio applies.
std::vector<uint8_t> sItem() {
  std::vector<uint8_t> b;
  // Keeps the low byte only, which lets u16 and u32 build little-endian values from it: 0x1234 is
  // stored as 34 12.
  auto u8 = [&](uint32_t v) { b.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) {
    u8(v);
    u8(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const int32_t half = 200375083;
  for (int border = 0; border < 2; ++border) {
    // The product is taken in int32_t and just fits: 2,003,750,830 against a limit of
    // 2,147,483,647. The cast keeps the two's complement bits of the negative corners.
    for (int32_t v : {-half, -half, half, half}) u32(static_cast<uint32_t>(v * 10));
    u8(border == 0 ? 1 : 0);
    u8(border == 0 ? 2 : 0);
  }
  u32(0);
  u32(0);
  u8(2);
  for (uint32_t l = 1; l <= 2; ++l) {
    // The mesh extent is 256 pixels times the coarsest dpp of the level's scales: 320 for level 1,
    // 40 for level 2.
    uint32_t dm = l == 1 ? 256 * 320 : 256 * 40;
    u8(l);
    u32(0);
    u16(256);
    u32(dm * 10);
    u16(256);
    u32(dm * 10);
  }
  const uint32_t dpp[6] = {320, 160, 80, 40, 20, 10};
  u8(6);
  for (uint32_t i = 0; i < 6; ++i) {
    u8(i + 1);
    u32(0);
    u8(0);
    // The factor doubles as dpp halves, so their product stays constant within a level: 320 x 100
    // = 160 x 200 = 80 x 400, then 40 x 100 starts level 2.
    u16(100u << (i % 3));
    u16(100);
    u32(dpp[i] * 10);
    u8(i < 3 ? 1 : 2);
  }
  u8(4);
  u8(3);
  for (int l = 0; l < 2; ++l)
    for (uint8_t v : {0, 0, 0, 0, 4, 4}) u8(v);
  for (uint8_t v : {2, 1, 6, 4, 5, 0}) u8(v);
  return b;
}

void BM_PositionToMercator(benchmark::State& state) {
  auto pos = sPositions();
  size_t i = 0;
  for (auto _ : state) {
    _Mercator m = PositionToMercator(&pos[i++ & 1023]);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionToMercator);

void BM_MercatorToPosition(benchmark::State& state) {
  auto pos = sPositions();
  std::vector<_Mercator> merc;
  // Converted ahead of the loop, so that only the inverse is timed.
  for (const _Position& p : pos) merc.push_back(PositionToMercator(&p));
  size_t i = 0;
  for (auto _ : state) {
    _Position p = MercatorToPosition(&merc[i++ & 1023]);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MercatorToPosition);

void BM_MercatorToPoint(benchmark::State& state) {
  std::vector<uint8_t> item = sItem();
  MapConfig* config = MapConfigCreate(item.data(), static_cast<uint32_t>(item.size()));
  if (!config) {
    state.SkipWithError("configuration not parsed");
    return;
  }
  MapConfig_PixelMeshSize(config, 252, 252);
  MapConfig_ScreenSize(config, 720, 1280);
  auto pos = sPositions();
  std::vector<_Mercator> merc;
  for (const _Position& p : pos) merc.push_back(PositionToMercator(&p));
  // The middle entry, so the converted points fall on both sides of the centre.
  _Mercator centre = merc[512];
  _Point cp{360, 640};
  const auto scale = static_cast<uint8_t>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    _Point p = MapConfigMercatorToPoint(config, scale, &centre, &cp, &merc[i++ & 1023]);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
  MapConfigDestroy(config);
}
BENCHMARK(BM_MercatorToPoint)->Arg(0)->Arg(5);

void BM_PointToMercator(benchmark::State& state) {
  std::vector<uint8_t> item = sItem();
  MapConfig* config = MapConfigCreate(item.data(), static_cast<uint32_t>(item.size()));
  if (!config) {
    state.SkipWithError("configuration not parsed");
    return;
  }
  _Mercator centre{129000000, 47000000};
  _Point cp{360, 640};
  int16_t k = 0;
  for (auto _ : state) {
    // The masks keep both coordinates in 0..1023, also once k has wrapped to negative. For k =
    // 200, y is 1400 & 1023 = 376.
    _Point q{static_cast<int16_t>(k & 1023), static_cast<int16_t>((k * 7) & 1023)};
    ++k;
    _Mercator m = MapConfigPointToMercator(config, 3, &centre, &cp, &q);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
  MapConfigDestroy(config);
}
BENCHMARK(BM_PointToMercator);
}  // namespace
