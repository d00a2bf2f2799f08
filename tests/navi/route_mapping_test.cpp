// Route mapping over a real map and engine: the heading and distance limits,
// the travelled hint, the scan start (previous mapping, travelled piece),
// snaps far off the screen, the enlarge points of the guidance points and
// the travelled partition of the drawn line.
#include "navi/view/route_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mapcore/geometry.h"
#include "navi/engine/navi_process.h"
#include "navi/view/route_style.h"
#include "tests/navi/mapping_fixture.h"
#include "tests/navi/zero_line_bases.h"

namespace {

using mapfix::merc;

class Mapping : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.open()); }
  void TearDown() override { host.close(); }

  NEMappingInfo* map(double east, double north, double heading = 90, int32_t hint = -1, uint8_t drawn = 0) {
    const _Position p = guidefix::at(east, north);
    return NEMappingDrawLine(host.engine, &p, heading, 12.5, hint, drawn);
  }
  NEMappingInfo* mapAt(const _Position& p, double heading = 90) {
    return NEMappingDrawLine(host.engine, &p, heading, 12.5, -1, 0);
  }

  mapfix::Host host;
};

// On each side of both zero lines: the same figures hold there.
class MappingAt : public Mapping, public testing::WithParamInterface<guidefix::Base> {
 protected:
  guidefix::BaseScope base{GetParam()};  // before the host opens
};

double metres(_Mercator a, _Mercator b) { return Public_GetMercatorPointDistance(a, b); }

bool travelled(const NaviDrawLine* s) {
  return s->pStyle && s->pStyle->dRed == 0 && s->pStyle->dGreen == 6 / 255.0 && s->pStyle->dBlue == 1.0;
}

std::vector<double> eastOf(const NaviDrawLine* s) {
  std::vector<double> out;
  const _Mercator o = merc(0, 0);
  for (int32_t i = 0; i < s->uCount; ++i)
    out.push_back(std::round(metres(o, _Mercator{s->pPoints[i].x, o.y}) * 10) / 10);
  return out;
}

TEST_P(MappingAt, HeadingsUpToNinetyDegreesOffTheSegmentSnapAndOneCandidatePerLevel) {
  host.addLevels(mapfix::east(200));
  struct Case {
    double heading;
    bool snaps;
  } cases[] = {{90, true}, {0, true}, {180, true}, {359.5, false}, {180.5, false}, {270, false}};
  for (const Case& c : cases) {
    NEMappingInfo* m = map(50, 10, c.heading);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->uMatchCount, c.snaps ? 3 : 0) << c.heading;
    const int k = NEMappingSlotAtLevel(m, 9);
    if (c.snaps) {
      ASSERT_GE(k, 0);
      EXPECT_EQ(m->pCandidates[0]->uLevel, 3);
      EXPECT_EQ(m->pCandidates[2]->uLevel, 9);
      EXPECT_LT(metres(m->stSnap[k].stPoint, merc(50, 0)), 0.5);
      EXPECT_DOUBLE_EQ(m->stSnap[k].dDirection, 90);
      EXPECT_EQ(m->stSnap[k].dSpeed, 12.5);
    } else {
      EXPECT_EQ(k, -1) << c.heading;
      for (const NEMappingSnap& s : m->stSnap) EXPECT_EQ(s.dDirection, -1.0);
    }
    NEClearMappingInfo(m);
  }
}

// West of Greenwich and south of the equator Mercator words are negative;
// the vehicle still snaps onto the drawn line there.
TEST_F(Mapping, TheVehicleSnapsOnBothSidesOfBothZeroLines) {
  const guidefix::Base bases[] = {guidefix::kTownBase, {-13.0, 52.5}, {13.4, -33.9}, {-13.0, -33.9}, {-0.0005, -0.0005}};
  for (const guidefix::Base& b : bases) {
    host.close();
    guidefix::BaseScope scope(b);
    ASSERT_TRUE(host.open());
    host.addLevels(mapfix::east(200));
    NEMappingInfo* m = map(50, 10, 90);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->uMatchCount, 3) << b.lon << "," << b.lat;
    const int k = NEMappingSlotAtLevel(m, 9);
    ASSERT_GE(k, 0) << b.lon << "," << b.lat;
    EXPECT_LT(metres(m->stSnap[k].stPoint, merc(50, 0)), 0.5) << b.lon << "," << b.lat;
    EXPECT_DOUBLE_EQ(m->stSnap[k].dDirection, 90) << b.lon << "," << b.lat;
    NEClearMappingInfo(m);
  }
}

TEST_P(MappingAt, OnATurnedScreenTheDrawnDirectionStaysTheRoadsBearing) {
  host.addLevels(mapfix::east(200));
  host.look(0, 0, mapfix::kStreetScale, 30);
  NEMappingInfo* m = map(50, 10, 90);
  const int k = NEMappingSlotAtLevel(m, 9);
  ASSERT_GE(k, 0);
  EXPECT_NEAR(m->stSnap[k].dDirection, 90, 0.01);  // the screen angle 120, plus 360 - 30
  EXPECT_LT(metres(m->stSnap[k].stPoint, merc(50, 0)), 0.5);
  NEClearMappingInfo(m);
}

TEST_P(MappingAt, FiftyMetresFromTheLineSnapsAndAHairMoreDoesNot) {
  host.addLevels(mapfix::east(200));
  const _Mercator a = merc(0, 0), b = merc(200, 0);
  auto distance = [&](const _Position& p) {
    const _Mercator m = PositionToMercator(&p);
    const _Mercator f = InsinuateBetweenMercator(&m, &a, &b);
    return metres(m, f);
  };
  // The last latitude step (about 3 cm) within 50 m, and the first beyond.
  _Position p = guidefix::at(50, 49);
  while (distance(_Position{p.longitude, p.latitude + 1}) <= 50) ++p.latitude;
  const _Position over{p.longitude, p.latitude + 1};
  ASSERT_LE(distance(p), 50.0);
  ASSERT_GT(distance(over), 50.0);
  ASSERT_LT(distance(over) - distance(p), 0.1);  // one latitude step
  NEMappingInfo* in = mapAt(p, 90);
  NEMappingInfo* out = mapAt(over, 90);
  EXPECT_EQ(in->uMatchCount, 3);
  EXPECT_EQ(out->uMatchCount, 0);
  EXPECT_EQ(NEMappingSlotAtLevel(out, 9), -1);
  NEClearMappingInfo(in);
  NEClearMappingInfo(out);
}

TEST_P(MappingAt, WithAHintANearlyAsCloseSegmentFartherFromItDoesNotWin) {
  // East 100 m, then north: a fix inside the corner is near both segments.
  host.addLevels({{0, 0}, {100, 0}, {100, 100}}, false, 8);
  const _Mercator a = merc(0, 0), corner = merc(100, 0), top = merc(100, 100);
  struct Case {
    double west;  // of the corner; 5 m north of the first segment
    int32_t hint;
    int32_t index;  // winning segment
  } cases[] = {
      {4.5, 0, 0},    // 0.5 m closer to the second, farther from the hint: the first stays
      {3.9, 0, 1},    // more than 1 m closer: the second wins
      {4.5, -1, 1},   // no hint: the closer wins
      {4.5, 200, 1},  // the second is nearer the hint
      {5.4, -1, 0},   // the first is closer
  };
  for (const Case& c : cases) {
    const _Position p = guidefix::at(100 - c.west, 5);
    const _Mercator m = PositionToMercator(&p);
    const double toFirst = metres(m, InsinuateBetweenMercator(&m, &a, &corner));
    const double toSecond = metres(m, InsinuateBetweenMercator(&m, &corner, &top));
    if (c.west == 4.5) ASSERT_NEAR(toFirst - toSecond, 0.5, 0.05);
    if (c.west == 3.9) ASSERT_GT(toFirst - toSecond, 1.0);
    NEMappingInfo* r = NEMappingDrawLine(host.engine, &p, 45, 10, c.hint, 0);
    const int k = NEMappingSlotAtLevel(r, 9);
    ASSERT_GE(k, 0) << c.west;
    EXPECT_EQ(r->iPointIndex[k], c.index) << c.west << " hint " << c.hint;
    EXPECT_DOUBLE_EQ(r->stSnap[k].dDirection, c.index == 0 ? 90 : 0);
    NEClearMappingInfo(r);
  }
}

TEST_P(MappingAt, TheScanStartsAtThePreviousMappingOrAfterTheTravelledPiece) {
  NaviDrawRoute* source = host.addLevels(mapfix::east(200));  // sections of 40 m
  // Previous mapping in section 3 at segment 1: a fix more than 50 m behind
  // it finds nothing.
  NEMappingInfo* prev = map(135, 3);
  const int k = NEMappingSlotAtLevel(prev, 9);
  ASSERT_GE(k, 0);
  ASSERT_EQ(prev->pSections[k], mapfix::section(source, 3));
  ASSERT_EQ(prev->iPointIndex[k], 1);
  host.engine->pMappingInfo = prev;
  NEMappingInfo* behind = map(70, 3);
  EXPECT_EQ(NEMappingSlotAtLevel(behind, 9), -1);
  NEClearMappingInfo(behind);
  // At point 0 the scan starts one segment back, in the section before.
  prev->iPointIndex[k] = 0;
  NEMappingInfo* lastOfBefore = map(115, 3);
  const int j = NEMappingSlotAtLevel(lastOfBefore, 9);
  ASSERT_GE(j, 0);
  EXPECT_EQ(lastOfBefore->pSections[j], mapfix::section(source, 2));
  EXPECT_EQ(lastOfBefore->iPointIndex[j], 3);
  NEMappingInfo* earlier = map(50, 3);
  EXPECT_EQ(NEMappingSlotAtLevel(earlier, 9), -1);
  NEClearMappingInfo(lastOfBefore);
  NEClearMappingInfo(earlier);
  // The drawn list ignores the previous mapping; it starts after the first
  // section marked travelled.
  NaviDrawRoute* drawn = host.addLevels(mapfix::east(200), true);
  mapfix::section(drawn, 1)->uReserved = 1;
  NEMappingInfo* inTravelled = map(20, 3, 90, -1, 1);
  NEMappingInfo* ahead = map(100, 3, 90, -1, 1);
  EXPECT_EQ(NEMappingSlotAtLevel(inTravelled, 9), -1);
  const int d = NEMappingSlotAtLevel(ahead, 9);
  ASSERT_GE(d, 0);
  EXPECT_EQ(ahead->pCandidates[d], drawn);
  EXPECT_EQ(ahead->pSections[d], mapfix::section(drawn, 2));
  NEClearMappingInfo(inTravelled);
  NEClearMappingInfo(ahead);
}

TEST_P(MappingAt, ASnapFarOffTheScreenKeepsItsPlace) {
  // One 40 km segment at 1 m a pixel: the fix lies some 35000 pixels right
  // of the screen, beyond any 16-bit pixel.
  host.addLevels({{0, 0}, {40000, 0}});
  host.look(0, 0, 15);
  ASSERT_EQ(Public_GetMapLevel(host.map), 9);
  const _Position p = guidefix::at(35000, 10);
  NEMappingInfo* m = mapAt(p);
  const int k = NEMappingSlotAtLevel(m, 9);
  ASSERT_GE(k, 0);
  const _Mercator at = PositionToMercator(&p), a = merc(0, 0), b = merc(40000, 0);
  const _Mercator foot = InsinuateBetweenMercator(&at, &a, &b);
  EXPECT_LT(metres(m->stSnap[k].stPoint, foot), 1.0);
  EXPECT_DOUBLE_EQ(m->stSnap[k].dDirection, 90);
  NEClearMappingInfo(m);
}

TEST_P(MappingAt, WithoutRouteItemsTheResultIsEmpty) {
  NEMappingInfo* m = map(50, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->uMatchCount, 0);
  EXPECT_EQ(m->pCandidates[0], nullptr);
  EXPECT_EQ(m->stSnap[0].dDirection, -1.0);
  NEClearMappingInfo(m);
  NEMappingInfo* none = NEMappingDrawLine(nullptr, nullptr, 0, 0, -1, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->uMatchCount, 0);
  EXPECT_EQ(NEClearMappingInfo(none), nullptr);
  EXPECT_EQ(NEClearMappingInfo(nullptr), nullptr);
  EXPECT_EQ(NEPartitionNoTravelDrawRouteOnlyDraw(host.engine), nullptr);
}

TEST_P(MappingAt, EnlargePointsSkipTheirKindsAndAreFoundOnceARoute) {
  EXPECT_EQ(NEGetEnlargePointInDrawRoute(host.engine), 0);  // no route
  NaviDrawRoute* r = host.addLevels(mapfix::east(200));     // sections of 40 m, a point every 10 m
  struct Case {
    uint8_t kind;
    double east;
    int section, index;  // -1: no enlarge point
  } cases[] = {
      {8, 50, 1, 1},    {2, 60, -1, 0},  {44, 70, -1, 0}, {47, 70, -1, 0},   {51, 80, -1, 0}, {52, 120.4, 3, 0},
      {54, 130, -1, 0}, {53, 160, 4, 0}, {43, 193, 4, 3}, {200, 195, -1, 0}, {1, 196, 4, 3},
  };
  std::vector<DrvLineItem> items;
  for (const Case& c : cases) {
    DrvLineItem it{};
    it.c = c.kind;
    const _Mercator m = merc(c.east, 0);
    it.d = static_cast<uint32_t>(m.x);
    it.e = static_cast<uint32_t>(m.y);
    items.push_back(it);
  }
  DrvLineDescription lines{};
  lines.count = static_cast<uint32_t>(items.size());
  lines.items = items.data();
  host.engine->pMatchSource->pLineDescription = &lines;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(NEGetEnlargePointInDrawRoute(host.engine), 1);
    const NEEnlargePoint* e = static_cast<const NEEnlargePoint*>(host.engine->pMatchSource->pSecondList);
    for (const Case& c : cases) {
      if (c.section < 0) continue;
      ASSERT_NE(e, nullptr) << "kind " << int(c.kind);
      EXPECT_EQ(e->pSection, mapfix::section(r, c.section)) << "kind " << int(c.kind);
      EXPECT_EQ(e->iPointIndex, c.index) << "kind " << int(c.kind);
      e = e->pNext;
    }
    EXPECT_EQ(e, nullptr) << "round " << round;  // the second call replaced the list
  }
}

TEST_F(Mapping, PartitionSplitsMovesTheSplitAndJoinsItBack) {
  NaviDrawRoute* r = host.add(host.item(mapfix::east(80), 9), true);
  NaviDrawLine* s0 = mapfix::section(r, 0);
  NaviDrawLine* s1 = mapfix::section(r, 1);
  const uint32_t mesh0 = s1->uAttr0, mesh1 = s1->uAttr1;
  const _Mercator x = merc(55, 0), y = merc(58, 0), z = merc(75, 0), w = merc(15, 0);

  NEPartitionNoTravelDrawRoute(nullptr, r, s1, 1, &x);
  NaviDrawLine* rest = s1->pNext;
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(eastOf(s1), (std::vector<double>{40, 50, 55}));
  EXPECT_EQ(eastOf(rest), (std::vector<double>{55, 60, 70, 80}));
  EXPECT_EQ(s1->uReserved, 1);
  EXPECT_EQ(rest->uReserved, 0);
  EXPECT_TRUE(travelled(s0));
  EXPECT_TRUE(travelled(s1));
  EXPECT_FALSE(travelled(rest));
  EXPECT_NE(rest->pStyle, s1->pStyle);
  EXPECT_EQ(rest->uAttr0, mesh0);
  EXPECT_EQ(rest->uAttr1, mesh1);

  // Index 0 in the rest only moves the split point.
  NEPartitionNoTravelDrawRoute(nullptr, r, rest, 0, &y);
  EXPECT_EQ(eastOf(s1), (std::vector<double>{40, 50, 58}));
  EXPECT_EQ(eastOf(rest), (std::vector<double>{58, 60, 70, 80}));
  EXPECT_EQ(s1->pNext, rest);

  // Further inside the rest: its points up to the index join the piece.
  NEPartitionNoTravelDrawRoute(nullptr, r, rest, 2, &z);
  EXPECT_EQ(eastOf(s1), (std::vector<double>{40, 50, 60, 70, 75}));
  EXPECT_EQ(eastOf(rest), (std::vector<double>{75, 80}));

  // Elsewhere: the earlier split is joined back first.
  NEPartitionNoTravelDrawRoute(nullptr, r, s0, 1, &w);
  NaviDrawLine* s0rest = s0->pNext;
  EXPECT_EQ(eastOf(s0), (std::vector<double>{0, 10, 15}));
  EXPECT_EQ(eastOf(s0rest), (std::vector<double>{15, 20, 30, 40}));
  EXPECT_EQ(s0rest->pNext, s1);
  EXPECT_EQ(eastOf(s1), (std::vector<double>{40, 50, 60, 70, 80}));
  EXPECT_EQ(s1->uReserved, 0);
  EXPECT_EQ(s1->pNext, nullptr);
  EXPECT_EQ(s0->uReserved, 1);

  // Refused: an index past the section's last segment, a section of another item.
  NEPartitionNoTravelDrawRoute(nullptr, r, s1, 4, &w);
  NaviDrawRoute* other = host.add(host.item(mapfix::east(80), 6), true);
  NEPartitionNoTravelDrawRoute(nullptr, r, mapfix::section(other, 0), 1, &w);
  NEPartitionNoTravelDrawRoute(nullptr, r, s1, 1, nullptr);
  EXPECT_EQ(eastOf(s1), (std::vector<double>{40, 50, 60, 70, 80}));
  EXPECT_EQ(s1->pNext, nullptr);
}

TEST_P(MappingAt, TransformColoursEveryDrawnSectionOfTheRouteType) {
  EXPECT_EQ(NETransformRouteAllTraveling(host.engine), 0);
  NaviDrawRoute* top = host.addLevels(mapfix::east(120), true);
  NaviDrawRoute* other = host.item(mapfix::east(120), 9);
  other->iDrawType = NAVI_DRAW_SECOND_ROUTE;
  host.add(other, true);
  EXPECT_EQ(NETransformRouteAllTraveling(host.engine), 1);
  for (NaviDrawRouteItem* it = *host.engine->ppDrawRouteList; it; it = it->pNext)
    for (NaviDrawLine* s = it->pDrawRoute->pLines; s; s = s->pNext)
      EXPECT_EQ(travelled(s), it->pDrawRoute->iDrawType == NAVI_DRAW_FIRST_ROUTE);
  EXPECT_TRUE(travelled(top->pLines));
}

INSTANTIATE_TEST_SUITE_P(Bases, MappingAt, guidefix::kBothSidesOfBothZeroLines, guidefix::baseName);

}  // namespace
