// Clipping against a rectangle: whatever the segment, every cut point lies
// inside the rectangle. Segments on an edge's row or column (a fuzzing find:
// their end outside the rectangle was kept) are the cases that matter most.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mapcore/geometry.h"

namespace {

bool sInside(const _Rectangle& r, int x, int y) {
  return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

std::vector<int> sEnds(const _Line& l) { return {l.x0, l.y0, l.x1, l.y1}; }

TEST(ClipProperty, SegmentsOnAnEdgeGiveTheOverlap) {
  struct Case {
    _Rectangle r;
    _Line in;
    std::vector<int> out;
  };
  const Case cases[] = {
      {{0, 0, 612, 638}, {-100, 0, 768, 0}, {0, 0, 611, 0}},             // top row, both ends out
      {{0, 8, 613, 613}, {0, 180, 0, 0}, {0, 180, 0, 8}},                // left column, leaving upwards
      {{0, 0, 612, 638}, {768, 0, -100, 0}, {611, 0, 0, 0}},             // top row, backwards
      {{0, 0, 11, 11}, {-5, 10, 4, 10}, {0, 10, 4, 10}},                 // bottom row, entering
      {{0, 0, 11, 11}, {10, -3, 10, 30}, {10, 0, 10, 10}},               // right column
      {{100, 100, 50, 50}, {120, 100, 500, 100}, {120, 100, 149, 100}},  // top row, leaving
  };
  for (const Case& c : cases) {
    _Line l = c.in;
    ASSERT_EQ(RectangleClipLine(&c.r, &l), 1);
    EXPECT_EQ(sEnds(l), c.out) << c.in.x0 << "," << c.in.y0 << " -> " << c.in.x1 << "," << c.in.y1;
  }
}

TEST(ClipProperty, EveryCutPointLiesInsideTheRectangle) {
  std::mt19937 rng(27);
  std::uniform_int_distribution<int> size(1, 700), origin(-50, 50), coord(-900, 1600), pick(0, 5);
  int clipped = 0;
  for (int i = 0; i < 40000; ++i) {
    const _Rectangle r{static_cast<int16_t>(origin(rng)), static_cast<int16_t>(origin(rng)),
                       static_cast<uint16_t>(size(rng)), static_cast<uint16_t>(size(rng))};
    const int right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    // Ends often on the rectangle's edge rows and columns.
    auto x = [&] {
      const int k = pick(rng);
      return static_cast<int16_t>(k == 0 ? r.x : k == 1 ? right : coord(rng));
    };
    auto y = [&] {
      const int k = pick(rng);
      return static_cast<int16_t>(k == 0 ? r.y : k == 1 ? bottom : coord(rng));
    };
    _Line l{x(), y(), x(), y()};
    if (pick(rng) == 0) l.y1 = l.y0;
    if (pick(rng) == 0) l.x1 = l.x0;
    const _Line before = l;
    if (RectangleClipLine(&r, &l) != 1) continue;
    ++clipped;
    ASSERT_TRUE(sInside(r, l.x0, l.y0) && sInside(r, l.x1, l.y1))
        << "rect " << r.x << "," << r.y << " " << r.width << "x" << r.height << " segment " << before.x0 << ","
        << before.y0 << " -> " << before.x1 << "," << before.y1 << " gave " << l.x0 << "," << l.y0 << " -> " << l.x1
        << "," << l.y1;
  }
  EXPECT_GT(clipped, 1000);
}

TEST(ClipProperty, PolylinePiecesStayInsideTheRectangle) {
  std::mt19937 rng(613);
  std::uniform_int_distribution<int> coord(-700, 1600), pick(0, 4), count(2, 12);
  const _Rectangle r{0, 0, 613, 613};
  for (int i = 0; i < 5000; ++i) {
    std::vector<_Point> pts(static_cast<size_t>(count(rng)));
    for (_Point& p : pts) {
      const int k = pick(rng);
      p.x = static_cast<int16_t>(k == 0 ? 0 : k == 1 ? 612 : coord(rng));
      p.y = static_cast<int16_t>(k == 2 ? 0 : k == 3 ? 612 : coord(rng));
    }
    GPolyline pl{static_cast<uint32_t>(pts.size()), pts.data()};
    GPolylinePiece* list = RectClipPolyline(&pl, &r);
    for (GPolylinePiece* p = list; p; p = p->next)
      for (uint32_t k = 0; k < p->count; ++k)
        EXPECT_TRUE(sInside(r, p->points[k].x, p->points[k].y))
            << "point " << p->points[k].x << "," << p->points[k].y << " of polyline " << i;
    RectClipPolylineFree(list);
  }
  // The fuzzing case: a road along the top row, far past the right edge.
  std::vector<_Point> road{{0, 0}, {1546, 0}};
  GPolyline pl{2, road.data()};
  GPolylinePiece* list = RectClipPolyline(&pl, &r);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->points[1].x, 612);
  EXPECT_EQ(list->points[1].y, 0);
  RectClipPolylineFree(list);
}

}  // namespace
