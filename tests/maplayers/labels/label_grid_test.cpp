// The collision grid, text positions and road-name placement on a small
// hand-made label record (no font: sizes are set directly).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "maplayers/labels/label_data.h"
#include "maplayers/labels/label_view.h"

namespace {

// A MapLabelData backed by a plain vector, with no font or sheet loaded. The extra column and row
// make both edge coordinates valid: a 40 x 30 grid has 41 * 31 = 1271 cells, x from 0 to 40 and y
// from 0 to 30.
struct Grid {
  MapLabelData d{};
  std::vector<MapLabelGridCell> cells;
  Grid(uint16_t w, uint16_t h, uint16_t iconSize = 20) {
    d.width = w;
    d.height = h;
    d.cellSize = 1;
    d.columns = static_cast<uint16_t>(w + 1);
    d.rows = static_cast<uint16_t>(h + 1);
    cells.resize(static_cast<size_t>(d.columns) * d.rows);
    // One guard cell past the array: a write there would show.
    cells.push_back(MapLabelGridCell{});
    // Taken only after the guard is pushed, since push_back may move the storage. The vector must
    // not grow again while d is in use.
    d.cells = cells.data();
    // The guard is left out of the count, so for 40 x 30 the last countable cell is index 1270 and
    // the guard is index 1271.
    d.cellCount = d.cellCapacity = static_cast<uint32_t>(cells.size() - 1);
    d.iconSize = iconSize;
    // Every style measures the same, 10 wide and 12 high, so expected positions don't depend on a
    // font.
    for (int i = 0; i < MAPLABEL_FONT_STYLES; ++i) {
      d.fontSizes[i] = 10;
      d.fontHeights[i] = 12;
    }
  }
};

// The tests return 1 for a free rectangle and 0 for a taken one. A dynamic cell stops
// testGridsRectangle but not the Fixed variant, while a fixed cell stops both.
TEST(LabelGrid, FixedBlocksEverythingDynamicOnlyRoadNames) {
  Grid g(100, 100);
  const MapLabelRect fixed{10, 10, 5, 5}, dynamic{50, 50, 5, 5};
  RegistrationUesRectForceFixed(&g.d, &fixed, 0);
  RegistrationUesRectDynamic(&g.d, &dynamic, 77, 1);
  const MapLabelRect overFixed{12, 12, 3, 3}, overDynamic{52, 52, 3, 3};
  EXPECT_EQ(testGridsRectangle(&g.d, &overFixed), 0);
  EXPECT_EQ(testGridsRectangleFixed(&g.d, &overFixed), 0);
  EXPECT_EQ(testGridsRectangle(&g.d, &overDynamic), 0);
  EXPECT_EQ(testGridsRectangleFixed(&g.d, &overDynamic), 1);
  // Cells lie row by row, so (52, 52) is index 52 + 101 * 52 = 5304; the row step is columns, not
  // width.
  const MapLabelGridCell& c = g.cells[52 + g.d.columns * 52];
  EXPECT_EQ(c.owner, 77);
  EXPECT_EQ(c.state, MAPLABEL_CELL_DYNAMIC);
  EXPECT_EQ(c.layer, 1);
}

// The three rectangles lie wholly before the origin, across the bottom right corner, and far
// beyond it. The far one ends at 32000, still within a signed 16-bit coordinate.
TEST(LabelGrid, RectanglesPastTheScreenNeverWritePastTheArray) {
  Grid g(40, 30);
  for (const MapLabelRect& r :
       {MapLabelRect{-20, -20, 10, 10}, MapLabelRect{35, 25, 30, 30}, MapLabelRect{30000, 30000, 2000, 2000}})
    RegistrationUesRectForceFixed(&g.d, &r, 0);
  EXPECT_EQ(g.cells.back().state, 0) << "guard cell written";
  EXPECT_EQ(g.cells[g.d.cellCount - 1].state, MAPLABEL_CELL_FIXED) << "outside cells fall on the last cell";
}

// A pass start empties the grid whatever the pass count, also where the
// count wraps; a cell of an old pass never counts again, even once the count
// has come round to its pass.
TEST(LabelGrid, PassStartEmptiesTheGridAcrossTheWrap) {
  // The starts put the 16-bit wrap at different steps: from 65535 the first pass start already
  // gives 0, from 65534 the second one does.
  for (uint16_t start : {0, 1, 3, 65534, 65535}) {
    Grid g(40, 30);
    g.d.cellPass = start;
    const MapLabelRect fixed{2, 2, 5, 5}, dynamic{20, 10, 5, 5};
    RegistrationUesRectForceFixed(&g.d, &fixed, 0);
    RegistrationUesRectDynamic(&g.d, &dynamic, 9, 0);
    ASSERT_EQ(testGridsRectangleFixed(&g.d, &fixed), 0) << start;
    ASSERT_EQ(testGridsRectangle(&g.d, &dynamic), 0) << start;
    // The record holds no labels, so this call only starts a pass: the count goes up by one and
    // the earlier cells stop counting without any new ones being registered.
    ASSERT_EQ(MapLabelDataTestData(&g.d, 0, 0), 1);
    EXPECT_EQ(testGridsRectangleFixed(&g.d, &fixed), 1) << start;
    EXPECT_EQ(testGridsRectangle(&g.d, &fixed), 1) << start;
    EXPECT_EQ(testGridsRectangle(&g.d, &dynamic), 1) << start;
    const MapLabelRect next{10, 20, 4, 4};
    RegistrationUesRectForceFixed(&g.d, &next, 0);
    EXPECT_EQ(testGridsRectangle(&g.d, &next), 0) << start;
    // 65536 more starts bring the count back to start + 1, the very value under which next was
    // registered. Comparing stamps alone would make next count as taken again, so old stamps have
    // to be dropped somewhere on the way round.
    for (int k = 0; k < 65536; ++k) MapLabelDataTestData(&g.d, 0, 0);
    EXPECT_EQ(g.d.cellPass, static_cast<uint16_t>(start + 1)) << start;
    EXPECT_EQ(testGridsRectangle(&g.d, &next), 1) << start << ": a cell of an old pass counts again";
    EXPECT_EQ(testGridsRectangle(&g.d, &dynamic), 1) << start;
    EXPECT_EQ(g.cells.back().state, 0) << "guard cell written";
  }
}

// Random passes of fills and tests give the same answers as a grid whose
// cells are all written back to free at each pass start.
TEST(LabelGrid, PassStampsAnswerAsAClearedGridDoes) {
  // Only stamped goes through pass starts; cleared keeps its pass count and is emptied by hand,
  // which makes it the reference.
  Grid stamped(60, 40), cleared(60, 40);
  // The 36th pass start takes the count from 65535 to 0, leaving well over a hundred passes after
  // the wrap.
  stamped.d.cellPass = 65500;  // the wrap falls inside the run
  std::mt19937 random(7);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  int answers = 0;
  for (int pass = 0; pass < 200; ++pass) {
    ASSERT_EQ(MapLabelDataTestData(&stamped.d, 0, 0), 1);
    std::fill(cleared.cells.begin(), cleared.cells.end(), MapLabelGridCell{});
    for (int step = 0; step < 30; ++step) {
      // Positions run past all four sides of the 60 x 40 grid, and sizes include 0, so clamping
      // and empty extents are compared too.
      const MapLabelRect r{static_cast<int16_t>(any(-10, 65)), static_cast<int16_t>(any(-10, 45)),
                           static_cast<int16_t>(any(0, 20)), static_cast<int16_t>(any(0, 12))};
      // Values 2 and 3 both ask, so about half of the 6000 steps compare answers. Both grids must
      // get the same fills in the same order, or later answers would differ for no fault of the
      // stamps.
      switch (any(0, 3)) {
        case 0:
          RegistrationUesRectForceFixed(&stamped.d, &r, 0);
          RegistrationUesRectForceFixed(&cleared.d, &r, 0);
          break;
        case 1:
          RegistrationUesRectDynamic(&stamped.d, &r, 5, 1);
          RegistrationUesRectDynamic(&cleared.d, &r, 5, 1);
          break;
        default:
          ASSERT_EQ(testGridsRectangle(&stamped.d, &r), testGridsRectangle(&cleared.d, &r)) << pass << ", " << step;
          ASSERT_EQ(testGridsRectangleFixed(&stamped.d, &r), testGridsRectangleFixed(&cleared.d, &r))
              << pass << ", " << step;
          ++answers;
      }
    }
  }
  // Guards against a run that hardly ever compared anything; around 3000 comparisons are expected.
  EXPECT_GT(answers, 1000);
  EXPECT_EQ(stamped.cells.back().state, 0) << "guard cell written";
}

// The icon square is the icon plus 2 px on each side: 50 - 10 - 2 = 38, and 20 + 4 = 24 wide. An
// icon at x 70 starts at 58 and meets the first one, which reaches 62; one at (80, 80) starts at
// 68 and is clear. A power of two maps to itself, and 0 stays 0.
TEST(LabelGrid, IconSquareAndMinPow2n) {
  Grid g(100, 100, 20);
  const MapLabelRect r = mapLabelIconRect(&g.d, _Point{50, 50});
  EXPECT_EQ(r.x, 38);
  EXPECT_EQ(r.width, 24);
  RegistrationPOIIconGridsForceFixed(&g.d, _Point{50, 50}, 0);
  EXPECT_EQ(testPOIIconGridsRectangle(&g.d, _Point{70, 50}), 0);
  EXPECT_EQ(testPOIIconGridsRectangle(&g.d, _Point{80, 80}), 1);
  for (auto [in, out] : std::vector<std::pair<uint32_t, uint32_t>>{{200, 256}, {300, 512}, {64, 64}, {0, 0}})
    EXPECT_EQ(MapLabelGetMinPow2n(in), out) << in;
}

TEST(LabelGrid, TextPositionBySideAndLine) {
  struct Case {
    uint8_t side, line;
    // 0 keeps the half icon size as the gap, -1 drops the gap (x 100), and 32 gives a gap of 6 (x
    // 106).
    int32_t icon;
    int16_t x, y;
  };
  // Point (100, 100), icon size 20 (half 10), font height 12, width 40.
  const Case cases[] = {
      {1, 0, 0, 110, 94},  {1, 1, 0, 110, 88},  {1, 2, 0, 110, 100}, {2, 0, 0, 50, 94},
      {3, 0, 0, 80, 78},   {3, 1, 0, 80, 66},   {4, 0, 0, 80, 110},  {4, 2, 0, 80, 122},
      {1, 0, -1, 100, 94}, {1, 0, 32, 106, 94}, {5, 0, 0, 0, 0},
      // the second line of two, on each side
      {2, 1, 0, 50, 88},   {2, 2, 0, 50, 100},  {3, 2, 0, 80, 78},   {4, 1, 0, 80, 110},
  };
  for (const Case& c : cases) {
    const _Point p = mapLabelDataTextPosition(_Point{100, 100}, 20, 12, 40, c.side, c.line, c.icon);
    EXPECT_EQ(p.x, c.x) << int(c.side) << "/" << int(c.line) << "/" << c.icon;
    EXPECT_EQ(p.y, c.y) << int(c.side) << "/" << int(c.line) << "/" << c.icon;
  }
}

TEST(LabelGrid, IconTextTestRegistersOnlyWhenFree) {
  Grid g(200, 200);
  const MapLabelRect text{110, 94, 40, 12};
  EXPECT_EQ(mapLabelDataTestIconText(&g.d, &text, _Point{100, 100}, 1, 0), 1);
  // A second label on the same spot loses.
  EXPECT_EQ(mapLabelDataTestIconText(&g.d, &text, _Point{100, 100}, 1, 0), 0);
  // A null text tests the icon alone. Its square, 158 to 182, is clear of the first label, whose
  // text ends at x 150.
  EXPECT_EQ(mapLabelDataTestIconText(&g.d, nullptr, _Point{170, 170}, 0, 0), 1);
  EXPECT_EQ(testPOIIconGridsRectangle(&g.d, _Point{170, 170}), 1) << "icon not registered without registerIcon";
}

// The points end with this call while the table lives on; the caller releases it with
// mapLabelDataSegmentTableFree.
MapLabelSegmentTable* sTable(std::vector<_Point> pts) {
  return mapLabelDataSegmentTable(pts.data(), static_cast<uint32_t>(pts.size()));
}

// A segment's length is the larger of its x and y differences: (0,0) to (100,10) gives 100, and
// (100,10) to (110,60) gives 50, plus one for being last. Each start is the sum of the lengths
// before it.
TEST(RoadNames, SegmentsCountMajorAxisLengths) {
  MapLabelSegmentTable* t = sTable({{0, 0}, {100, 10}, {110, 60}});
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->count, 2u);
  EXPECT_EQ(t->segments[0].length, 100u);
  EXPECT_EQ(t->segments[1].start, 100u);
  EXPECT_EQ(t->segments[1].length, 51u) << "the last segment counts one more";
  mapLabelDataSegmentTableFree(t);
}

struct Line {
  const char* name;
  std::vector<_Point> points;
  uint32_t chars;
  bool placed;
};

TEST(RoadNames, PlacementOnSyntheticLines) {
  const Line lines[] = {
      {"straight", {{10, 100}, {290, 100}}, 5, true},
      {"diagonal", {{10, 10}, {280, 280}}, 5, true},
      {"zig-zag", {{10, 150}, {80, 100}, {150, 150}, {220, 100}, {290, 150}}, 5, true},
      {"reversed", {{290, 100}, {10, 100}}, 5, true},
      {"too short", {{100, 100}, {130, 100}}, 5, false},
  };
  for (const Line& l : lines) {
    // A fresh grid for each line, so that no name is refused because of an earlier one.
    Grid g(300, 300);
    g.d.spacing = 4;
    MapLabelSegmentTable* t = sTable(l.points);
    _Point out[MAPLABEL_ROAD_CHARS];
    // Five characters of 10 px with 4 px between them need about 5 * 10 + 4 * 4 = 66 px, which the
    // 30 px line can't hold.
    const int ok = mapLabelDataPlaceRoadChars(&g.d, 10, t->segments, t->count, out, l.chars, 0, 9, 0, 0);
    EXPECT_EQ(ok != 0, l.placed) << l.name;
    if (ok) {
      // Consecutive characters step along the line by about size + spacing.
      for (uint32_t i = 1; i < l.chars; ++i)
        EXPECT_GE(abs(out[i].x - out[i - 1].x) + abs(out[i].y - out[i - 1].y), 10) << l.name;
    }
    mapLabelDataSegmentTableFree(t);
  }
}

// The order of attempts is the centre, one slot back, then one slot forward. With both of the
// first two blocked the name lands at centre + 10, not at centre - 20.
TEST(RoadNames, TakenCentreMovesTheNameBackThenForward) {
  Grid g(300, 300);
  // Without spacing a slot is exactly the character size, which makes the expected shifts 10 px.
  g.d.spacing = 0;
  MapLabelSegmentTable* t = sTable({{0, 100}, {299, 100}});
  _Point centred[1];
  ASSERT_TRUE(mapLabelDataPlaceRoadChars(&g.d, 10, t->segments, t->count, centred, 1, 0, 1, 0, 0));
  // Block the centred slot: the next attempt is one slot (10 px) further back.
  const MapLabelRect block{centred[0].x, 90, 0, 20};
  RegistrationUesRectForceFixed(&g.d, &block, 0);
  _Point moved[1];
  ASSERT_TRUE(mapLabelDataPlaceRoadChars(&g.d, 10, t->segments, t->count, moved, 1, 0, 1, 0, 0));
  EXPECT_EQ(moved[0].x, centred[0].x - 10);
  const MapLabelRect back{moved[0].x, 90, 0, 20};
  RegistrationUesRectForceFixed(&g.d, &back, 0);
  ASSERT_TRUE(mapLabelDataPlaceRoadChars(&g.d, 10, t->segments, t->count, moved, 1, 0, 1, 0, 0));
  EXPECT_EQ(moved[0].x, centred[0].x + 10);
  mapLabelDataSegmentTableFree(t);
}

TEST(LabelDraw, IconSizesBySheetHeight) {
  struct Case {
    uint16_t height, small, big;
  };
  for (const Case& c : {Case{200, 20, 30}, Case{300, 30, 40}, Case{256, 0, 0}}) {
    // Both start at 1 so that the 0 expected for an unknown height must have been written by the
    // call.
    uint16_t s = 1, b = 1;
    MapLabelDrawIconSizes(c.height, &s, &b);
    EXPECT_EQ(s, c.small) << c.height;
    EXPECT_EQ(b, c.big) << c.height;
  }
}

// The first field chooses how much of the code is compared: 0 the upper 16 bits, 1 the upper 24, 2
// all 32. For kind 1, 0x000501FF and 0x00050100 both give 0x000501 and match, while 0x00050200
// gives 0x000502 and doesn't. A null type matches nothing.
TEST(LabelData, POITypeFilterKinds) {
  const VMapPOIType high16{0, 0x00050000, nullptr, 0}, high24{1, 0x00050100, nullptr, 0},
      all{2, 0x00050102, nullptr, 0};
  EXPECT_TRUE(mapLabelPOITypeMatches(&high16, 0x0005FFFF));
  EXPECT_FALSE(mapLabelPOITypeMatches(&high16, 0x00060000));
  EXPECT_TRUE(mapLabelPOITypeMatches(&high24, 0x000501FF));
  EXPECT_FALSE(mapLabelPOITypeMatches(&high24, 0x00050200));
  EXPECT_TRUE(mapLabelPOITypeMatches(&all, 0x00050102));
  EXPECT_FALSE(mapLabelPOITypeMatches(&all, 0x00050103));
  EXPECT_FALSE(mapLabelPOITypeMatches(nullptr, 0));
}

// The POI codes whose labels stay where traffic is shown, with both edges of
// each range.
TEST(LabelData, POICodesKeptUnderTraffic) {
  // Ranges include both ends: 0x2141404 is kept and 0x2141405 is not. Codes kept singly, such as
  // 0x2190100, are listed with neighbours that are not kept.
  const struct {
    uint32_t code;
    bool kept;
  } cases[] = {{0x21413FF, false}, {0x2141400, true},  {0x2141404, true},  {0x2141405, false},
               {0x21A00FF, false}, {0x21A0100, true},  {0x21A0118, true},  {0x21A0119, false},
               {0x2180102, false}, {0x2180103, true},  {0x2180104, false}, {0x2180106, true},
               {0x2180107, false}, {0x2180B00, true},  {0x2180B01, false}, {0x2190100, true},
               {0x21900FF, false}, {0x2190101, false}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(TestPointINShow(c.code) != 0, c.kept) << std::hex << c.code;
}

}  // namespace
