// The common helpers that need no map: clock, geometry, GPS checks, text
// splitting, the element buffer and the controller log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controller/mnc_common.h"
#include "tests/support/jvm_environment.h"

namespace {

// Checks the common helpers with small tables of inputs and worked results. Most tests are plain
// calls without state. The split test goes through sPieces, which takes a list, copies its pieces
// and frees it, while the buffer test follows one buffer from creation to release. The log test
// also needs the virtual clock and a file it removes beforehand.
TEST(CommonHelpers, ClockDiffWrapsOnceADay) {
  struct Case {
    uint32_t start, now, diff;
  };
  // Times are milliseconds of a day of 86400000. From 86399000 to 500 the clock passes midnight:
  // 1000 ms remain before it and 500 follow, giving 1500. A start of 0 does not wrap.
  for (const Case& c :
       {Case{86399000, 500, 1500}, Case{1000, 1000, 0}, Case{1000, 4000, 3000}, Case{0, 86399999, 86399999}}) {
    EXPECT_EQ(MNCCommon_GetClockDiff(c.start, c.now), c.diff) << c.start << " " << c.now;
  }
}

TEST(CommonHelpers, NextPowerOfTwo) {
  // Rounds up, so 5 gives 8, while a power of two stays as it is and 0 stays 0.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {20, 32}, {64, 64}, {65, 128}};
  for (auto [n, p] : cases) EXPECT_EQ(MNCCommon_GetMinPow2n(n), p) << n;
}

TEST(CommonHelpers, PointInRectCountsAllEdges) {
  // Origin 10,20 with width 30 and height 40 puts the far corner at 40,60. That corner still
  // counts as inside; 41 or 61 does not.
  const MNCRect r{10, 20, 30, 40};
  struct Case {
    _Point p;
    int in;
  };
  for (const Case& c : {Case{{10, 20}, 1}, Case{{40, 60}, 1}, Case{{41, 60}, 0}, Case{{40, 61}, 0}, Case{{9, 30}, 0},
                        Case{{25, 19}, 0}}) {
    EXPECT_EQ(MNCCommon_IsPointInRect(&c.p, &r), c.in) << c.p.x << "," << c.p.y;
  }
  _Point p{0, 0};
  EXPECT_EQ(MNCCommon_IsPointInRect(nullptr, &r), 0);
  EXPECT_EQ(MNCCommon_IsPointInRect(&p, nullptr), 0);
}

TEST(CommonHelpers, GpsRecordChecks) {
  struct Case {
    double lon, lat, speed;
    int valid, direct;
  };
  // A coordinate close to zero on either axis makes the record invalid, while a negative one such
  // as -73.9 is accepted. The direction check depends on speed alone: 4.99 fails and 5.0 passes,
  // even in the row whose position is invalid.
  for (const Case& c : {Case{0.7, 45.0, 0, 0, 0}, Case{116.3, 39.9, 4.99, 1, 0}, Case{116.3, 0.5, 5.0, 0, 1},
                        Case{-73.9, 40.7, 12, 1, 1}}) {
    _GpsDetailInfo info{c.lon, c.lat, c.speed, 0, 0, 0};
    EXPECT_EQ(MNCCommon_GPSInfoIsValid(&info), c.valid) << c.lon << " " << c.lat;
    EXPECT_EQ(MNCCommon_IsGpsDirectValid(&info), c.direct) << c.speed;
  }
  EXPECT_EQ(MNCCommon_GPSInfoIsValid(nullptr), 0);
  EXPECT_EQ(MNCCommon_IsGpsDirectValid(nullptr), 0);
}

TEST(CommonHelpers, PlaneGeometry) {
  EXPECT_DOUBLE_EQ(MNCCommon_DistanceBetweenPoint(0, 0, 3, 4), 5.0);
  FPoint along = MNCCommon_GetPointAlongLine(0, 0, 3, 4, 1, 1, 10);
  EXPECT_DOUBLE_EQ(along.x, 7.0);
  EXPECT_DOUBLE_EQ(along.y, 9.0);
  // The direction 3,4 turned by a right angle is -4,3, already 5 long. The signs fix the side on
  // which the point lies.
  FPoint side = MNCCommon_GetPointVerticalToLine(0, 0, 3, 4, 0, 0, 5);
  EXPECT_DOUBLE_EQ(side.x, -4.0);
  EXPECT_DOUBLE_EQ(side.y, 3.0);
  // Vertical lines have no finite slope, so they are tried as a pair, in both mixed orders and
  // against a pair of slope 2.
  EXPECT_EQ(MNCCommon_IsParallelLines(0, 0, 0, 5, 2, 0, 2, 9), 1);
  EXPECT_EQ(MNCCommon_IsParallelLines(0, 0, 0, 5, 2, 0, 3, 9), 0);
  EXPECT_EQ(MNCCommon_IsParallelLines(0, 0, 1, 5, 2, 0, 2, 9), 0);
  EXPECT_EQ(MNCCommon_IsParallelLines(0, 0, 1, 2, 5, 5, 7, 9), 1);
  FPoint x = MNCCommon_GetPointByIntersectinglines(0, 0, 4, 4, 0, 4, 4, 0);
  EXPECT_DOUBLE_EQ(x.x, 2.0);
  EXPECT_DOUBLE_EQ(x.y, 2.0);
  // The cross product is twice the signed area of the triangle, here one with two legs of 1.
  EXPECT_DOUBLE_EQ(MNCCommon_Mulpti(0, 0, 1, 0, 0, 1), 1.0);
  struct Seg {
    double v[8];
    int meets;
  };
  // Touching at an end point counts as meeting; lying on the same line with a gap between does
  // not.
  for (const Seg& s : {Seg{{0, 0, 4, 4, 0, 4, 4, 0}, 1}, Seg{{0, 0, 2, 2, 2, 2, 5, 0}, 1},
                       Seg{{0, 0, 1, 1, 3, 3, 5, 5}, 0}, Seg{{0, 0, 4, 0, 0, 1, 4, 1}, 0}}) {
    EXPECT_EQ(MNCCommon_IsIntersect(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7]), s.meets);
  }
  EXPECT_DOUBLE_EQ(MNCCommon_GetClockwiseAngle(0, 0, 1, 1, 1, 0), 45.0);
  EXPECT_DOUBLE_EQ(MNCCommon_GetClockwiseAngle(0, 0, 0, 1, 0, -1), 180.0);
  // Two signed 16-bit halves: the low one, 0x0005, is x and the high one, 0xFFFE, is y = -2.
  FPoint word = MNCCommon_GetFPoint(0xFFFE0005u);
  EXPECT_DOUBLE_EQ(word.x, 5.0);
  EXPECT_DOUBLE_EQ(word.y, -2.0);
  // Halves round upwards, so -2.5 becomes -2 and not -3 as std::round would give.
  _Point rounded = MNCCommon_GetPoint(2.5, -2.5);
  EXPECT_EQ(rounded.x, 3);
  EXPECT_EQ(rounded.y, -2);
}

// Entry 0 of the list is not a piece; the pieces run from 1 to n and a null pointer follows them.
// The texts are copied before the list is freed. A null list comes back as the single marker
// "<null>".
std::vector<std::string> sPieces(const char* text, const char* sep) {
  std::vector<std::string> pieces;
  char** list = MNCCommon_StringSplit(text, sep);
  if (!list) return {"<null>"};
  int n = MNCCommon_SplitCount(list);
  for (int i = 1; i <= n; ++i) pieces.emplace_back(list[i]);
  EXPECT_EQ(list[n + 1], nullptr);
  MNCCommon_FreeSplittedString(list);
  return pieces;
}

TEST(CommonHelpers, StringSplit) {
  using V = std::vector<std::string>;
  // Empty pieces at the front and in the middle are kept, but a separator at the end adds none:
  // "a," is one piece. An empty text or separator yields no list.
  EXPECT_EQ(sPieces("a,b,,c", ","), (V{"a", "b", "", "c"}));
  EXPECT_EQ(sPieces("a,", ","), (V{"a"}));
  EXPECT_EQ(sPieces(",a", ","), (V{"", "a"}));
  EXPECT_EQ(sPieces("whole", "@"), (V{"whole"}));
  EXPECT_EQ(sPieces("map@@navi", "@@"), (V{"map", "navi"}));
  EXPECT_EQ(sPieces("", ","), (V{"<null>"}));
  EXPECT_EQ(sPieces("a", ""), (V{"<null>"}));
  EXPECT_EQ(MNCCommon_StringSplit(nullptr, ","), nullptr);
  MNCCommon_FreeSplittedString(nullptr);
}

TEST(CommonHelpers, EasyBufferDoublesWhenFull) {
  // Elements of 8 bytes to fit int64_t; a requested capacity of 0 is raised to 1.
  EasyBuffer* b = EasyBuffer_Create(8, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity, 1);
  std::vector<int32_t> seen;
  for (int64_t v = 1; v <= 5; ++v) {
    EXPECT_EQ(EasyBuffer_AppendData(b, &v), 1);
    seen.push_back(b->capacity);
  }
  // Growth happens on the append that finds the buffer full: the second goes from 1 to 2, the
  // third to 4 and the fifth to 8.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 4, 4, 8}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<int64_t*>(EasyBuffer_GetData(b, i)), i + 1);
  EXPECT_EQ(EasyBuffer_GetData(b, 5), nullptr);
  EXPECT_EQ(EasyBuffer_GetData(b, -1), nullptr);
  // Reset drops the elements but keeps the room already allocated.
  EXPECT_EQ(EasyBuffer_Reset(b), b);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(b->capacity, 8);
  EasyBuffer_Destory(b);
  EasyBuffer_Destory(nullptr);
  EXPECT_EQ(EasyBuffer_AppendData(nullptr, &seen), 0);
}

TEST(CommonHelpers, LogEntriesCarryTheClock) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  // The whole file is compared below, so entries left from an earlier run would break the match.
  std::filesystem::remove(jvm.root(1) / "logic_log.txt");
  jvm.useVirtualClock(true);
  jvm.advance(123456);
  MNCCommon_WriteLog("first|");
  jvm.advance(10);
  MNCCommon_WriteLog("second");
  MNCCommon_WriteLog(nullptr);
  // The Jvm object is shared, so the real clock is put back for whatever runs next.
  jvm.useVirtualClock(false);
  // The time is appended straight to the text, which is why the '|' stays in front of it. The null
  // entry adds no line.
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "logic_log.txt"), "first|-time=123456\nsecond-time=123466\n");
}

}  // namespace
