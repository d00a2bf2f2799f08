// The label collision grid's clear at 1080 x 1920 against a memset of the
// same bytes (goal: within 1.2x). The grid is cleared at the start of every
// label pass, so it must cost no more than the bytes it holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "maplayers/labels/label_data.h"

namespace {

constexpr uint16_t kWidth = 1080, kHeight = 1920;

struct BigGrid {
  MapLabelData d{};
  std::vector<MapLabelGridCell> cells;
  BigGrid() {
    d.width = kWidth;
    d.height = kHeight;
    d.cellSize = 1;
    d.columns = kWidth + 1;
    d.rows = kHeight + 1;
    cells.resize(static_cast<size_t>(d.columns) * d.rows);
    d.cells = cells.data();
    d.cellCount = d.cellCapacity = static_cast<uint32_t>(cells.size());
  }
};

void BM_LabelGridClear(benchmark::State& state) {
  BigGrid g;
  for (auto _ : state) {
    // An empty pass start: no candidates, so all it does is clear the cells.
    MapLabelDataTestData(&g.d, 0, 0);
    benchmark::DoNotOptimize(g.cells.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LabelGridClear);

void BM_LabelGridMemsetBaseline(benchmark::State& state) {
  BigGrid g;
  for (auto _ : state) {
    std::memset(g.cells.data(), 0, g.cells.size() * sizeof(MapLabelGridCell));
    benchmark::DoNotOptimize(g.cells.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LabelGridMemsetBaseline);

}  // namespace
