// Small synthetic routes for the matcher: polylines given in metres east and
// north of a base point near the test town, one route mesh per polyline.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mapcore/geometry.h"
#include "navi/guidance/drive_algo.h"
#include "tests/navi/synthetic_position.h"
#include "tests/support/jvm_environment.h"

namespace guidefix {

// Owns the points and the node list handed to the matcher. The nodes point into pieces and at each
// other, so neither vector may change after construction, and a copy would still point into the
// Route it was made from.
struct Route {
  std::vector<std::vector<_Position>> pieces;
  std::vector<DriveRouteMeshNode> nodes;
  uint32_t length = 0;

  // Meshes of consecutive polylines, each starting where the last ended.
  explicit Route(std::vector<std::vector<std::pair<double, double>>> lines) {
    for (auto& l : lines) {
      std::vector<_Position> ps;
      for (auto& p : l) ps.push_back(at(p.first, p.second));
      pieces.push_back(ps);
    }
    nodes.resize(pieces.size());
    // The sum stays a double and is cut to whole metres only when stored, so fractions do not pile
    // up: two pieces of 100.6 m have length 100 each, but the route has 201.
    double start = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      double len = 0;
      for (size_t k = 1; k < pieces[i].size(); ++k) len += DistanceBetweenPosition(&pieces[i][k - 1], &pieces[i][k]);
      // The last value, 100 + i, comes back as iLinkValue in a result, so a test can tell which
      // piece was matched.
      nodes[i].stMesh = DriveRouteMesh{static_cast<uint32_t>(start),
                                       static_cast<uint32_t>(len),
                                       static_cast<uint16_t>(pieces[i].size()),
                                       pieces[i].data(),
                                       3,
                                       static_cast<int32_t>(100 + i)};
      nodes[i].pNext = i + 1 < pieces.size() ? &nodes[i + 1] : nullptr;
      start += len;
    }
    length = static_cast<uint32_t>(start);
  }
  _Position first() const { return pieces.front().front(); }
  _Position last() const { return pieces.back().back(); }
};

// A straight route east, metres long, a point every 100 m.
inline Route straight(double metres = 1000) {
  // The end point is added after the loop, so it is exact for any length and not doubled: 250 m
  // gives 0, 100, 200, 250.
  std::vector<std::pair<double, double>> l;
  for (double e = 0; e < metres; e += 100) l.push_back({e, 0});
  l.push_back({metres, 0});
  return Route({l});
}

// The default heading of 90 fits a route going east; -1.0 stands for a fix without a heading.
inline NaviMatchFix fix(_Position p, double speed = 10, double heading = 90) {
  NaviMatchFix f{};
  f.stPos = p;
  f.dSpeed = speed;
  f.dDirection = heading;
  return f;
}

// A matcher set up over a route, on the virtual clock.
class Guidance : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    jvm.useVirtualClock(true);
    algo = DriveAlgoCreate();
    ASSERT_NE(algo, nullptr);
  }
  void TearDown() override {
    DriveAlgoDestroy(algo);
    jvm.useVirtualClock(false);
  }
  // Only the address of r is kept and feed() reads its nodes later, so r must outlive the fixes.
  // The destination may lie away from the route's last point, which the end-of-route tests rely
  // on.
  void set(Route& r, _Position destination, uint8_t finishByDistance = 0, const DrvInfo* texts = nullptr) {
    route = &r;
    DriveAlgo_Setting(algo, r.length, &r.pieces.front().front(), &destination, &r.pieces.front().front(),
                      &r.pieces.back().back(), finishByDistance, texts, 12);
  }
  void set(Route& r) { set(r, r.last()); }
  // One fix after delay ms of virtual time.
  NaviAlgoResult* feed(const NaviMatchFix& f, uint32_t delayMs = 1000) {
    // The clock moves before the match, so the matcher sees this fix delayMs after the one before;
    // 0 keeps both at the same instant.
    if (delayMs) jvm.advance(delayMs);
    return DriveAlgoGetMatch(algo, &f, route->nodes.data(), tips, tipCount, lines);
  }
  NaviAlgoResult* feedAt(double east, double north = 0, double speed = 10, double heading = 90) {
    return feed(fix(at(east, north), speed, heading));
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  _DriveAlgo* algo = nullptr;
  Route* route = nullptr;
  // Passed with each fix by feed(). They stay null unless a test builds its own, and tipCount
  // counts meshes, not the tips inside them.
  DrvTipMesh* tips = nullptr;
  uint32_t tipCount = 0;
  DrvLineDescription* lines = nullptr;
};

inline std::string narrow(const ov_wchar* w) {
  // The marker keeps a missing name apart from an empty one, which tests expect as "".
  if (!w) return "<null>";
  char buf[512];
  ov_unitoutf(w, ov_wcslen(w), buf, sizeof buf);
  return buf;
}
inline std::string voiceText(const NaviAlgoResult* r) {
  if (!r || !r->pCueData || !r->pCueData->pVoiceCuePoint) return "<none>";
  const char* t = r->pCueData->pVoiceCuePoint->pNaviWavData;
  return t ? t : "<empty>";
}

}  // namespace guidefix
