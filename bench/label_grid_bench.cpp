// The label collision grid's clear at 1080 x 1920 against a memset of the
// same bytes (goal: within 1.2x). The grid is cleared at the start of every
// label pass, so it must cost no more than the bytes it holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/interleave.h"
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

// An empty pass start (no candidates: all it does is clear the cells) and the
// memset, interleaved.
void BM_LabelGridClearVsMemset(benchmark::State& state) {
  BigGrid g, bare;
  benchpair::run(
      state,
      [&] {
        MapLabelDataTestData(&g.d, 0, 0);
        benchmark::DoNotOptimize(g.cells.data());
        benchmark::ClobberMemory();
      },
      [&] {
        std::memset(bare.cells.data(), 0, bare.cells.size() * sizeof(MapLabelGridCell));
        benchmark::DoNotOptimize(bare.cells.data());
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_LabelGridClearVsMemset);

}  // namespace
