// The matcher over small synthetic routes: its edges, the outcomes of each
// state, the guidance elements of a matched fix, the voice announcements, the
// match source and auto scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "navi/guidance/auto_scaling.h"
#include "tests/navi/guidance_fixture.h"
#include "tests/navi/zero_line_bases.h"

namespace {

using guidefix::at;
using guidefix::fix;
using guidefix::Guidance;
using guidefix::Route;

// North offset (metres) whose perpendicular distance to the east-going route
// first reaches d.
double northFor(double d) {
  const _Position base = at(500, 0);
  // Tries offsets from 2 m below d to 2 m above in 5 mm steps and measures each with
  // DistanceBetweenPosition, so the edge cases depend on the measured distance and not on how
  // exactly at() places a point. For d = 140 it scans 138 to 142.
  for (double n = d - 2; n < d + 2; n += 0.005) {
    const _Position p = at(500, n);
    if (DistanceBetweenPosition(&p, &base) >= d) return n;
  }
  return d;
}

// Offset (metres, east and north alike) past the route's east end (1000, 0)
// whose distance to that end first reaches d.
double diagonalFor(double d) {
  const _Position end = at(1000, 0);
  // The exact answer is close to d / 1.414, so the scan starts a little below it: for d = 140 it
  // begins at 93.3 and stops near 99.
  for (double k = d / 1.5; k < d; k += 0.005) {
    const _Position p = at(1000 + k, k);
    if (DistanceBetweenPosition(&p, &end) >= d) return k;
  }
  return d;
}

// On each side of both zero lines: the same figures hold there.
class Matcher : public Guidance, public testing::WithParamInterface<guidefix::Base> {
 protected:
  guidefix::BaseScope base{GetParam()};  // before the route is made
  // Joins the straight route (the joining fix keeps distance 0) and drives to east metres.
  void joinAt(double east) {
    set(r);
    // Two fixes are needed: the first only switches the matcher to state 1 with distance 0, and
    // the second brings the distance up to its place on the route.
    ASSERT_NE(feedAt(east - 5), nullptr);
    ASSERT_EQ(algo->dwState, 1u);
    ASSERT_EQ(algo->dTravelled, 0);
    ASSERT_NE(feedAt(east), nullptr);
  }
  // Must stay below base: members are built in the order of their declaration, and these points
  // have to be made with the base already set.
  Route r = guidefix::straight();
};

TEST_P(Matcher, EdgeTable) {
  // The distance limit is exclusive, so 140.0 m is already off. The heading difference from the
  // route's 90 is rounded up before it is compared with 30: 120 gives 30 and matches, 120.4 gives
  // 31 and does not. A heading of -1.0 skips that check, while a real 270 is compared and
  // rejected. The points beside the route lie 10 m ahead of the joined place, so going backward
  // plays no part.
  struct Case {
    const char* name;
    std::function<NaviMatchFix()> probe;
    bool matched;
  } cases[] = {
      {"139 m off", [] { return fix(at(510, northFor(139.2))); }, true},
      {"140 m off", [] { return fix(at(510, northFor(140.0))); }, false},
      {"139 m past the end, diagonally", [] { return fix(at(1000 + diagonalFor(139.2), diagonalFor(139.2)), 10, -1.0); },
       true},
      {"140 m past the end, diagonally", [] { return fix(at(1000 + diagonalFor(140.0), diagonalFor(140.0)), 10, -1.0); },
       false},
      {"30 degrees", [] { return fix(at(510, 0), 10, 120); }, true},
      {"30.4 degrees rounds up to 31", [] { return fix(at(510, 0), 10, 120.4); }, false},
      {"31 degrees", [] { return fix(at(510, 0), 10, 59); }, false},
      {"no heading", [] { return fix(at(510, 0), 10, -1.0); }, true},
      {"no heading, opposite way is not -1", [] { return fix(at(510, 0), 10, 270); }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh join; otherwise an earlier probe would have moved the distance
    // already.
    DriveAlgoStopNaviReset(algo);
    joinAt(500);
    feed(c.probe());
    EXPECT_EQ(algo->bMatchedNow, c.matched ? 1 : 0) << c.name;
  }
}

TEST_P(Matcher, CloseCandidatesGoToTheSmallerAheadDistance) {
  // Out east and back west 6 m further north; the fix is 4.5 m from the way
  // out and 1.5 m from the way back.
  Route u({{{0, 0}, {300, 0}}, {{300, 0}, {300, 6}}, {{300, 6}, {0, 6}}});
  set(u);
  // Without a heading both ways are candidates. Their along distances are about 100 m for the way
  // out and 300 + 6 + 200 = 506 m for the way back, so the way out wins although it is 3 m further
  // from the fix.
  feed(fix(at(100, 4.5), 10, -1.0));
  ASSERT_EQ(algo->bFound, 1);
  EXPECT_EQ(algo->pCandidateMesh, &u.nodes[0]);
  EXPECT_NEAR(algo->dCandidateAlong, 100, 1.5);
}

TEST_P(Matcher, BackwardMatchesDoNotMoveTheDistanceBack) {
  joinAt(300);
  const double travelled = algo->dTravelled;
  // The fix lies on the route but 50 m behind the vehicle. It therefore counts as matched in
  // general, not as matched now, and gives no result.
  EXPECT_EQ(feedAt(250), nullptr);
  EXPECT_EQ(algo->bMatchedNow, 0);
  EXPECT_EQ(algo->bMatchedAny, 1);
  EXPECT_EQ(algo->dTravelled, travelled);
  EXPECT_EQ(algo->stBackward.count, 1);
  feedAt(260);  // not below the recorded one: not counted again
  EXPECT_EQ(algo->stBackward.count, 1);
  EXPECT_EQ(algo->dTravelled, travelled);
  EXPECT_EQ(algo->dwState, 1u);
}

TEST_P(Matcher, StuckAtOneAlongDistanceTurnsOffRouteAtTheSixthIncrease) {
  joinAt(500);
  for (int i = 1; i <= 5; ++i) {
    // Moving due north keeps the nearest route point at 500 m while the distance to the route
    // grows by 10 m per fix. All of them are far inside the 140 m limit, so the repeated along
    // distance alone causes the change.
    feed(fix(at(500, i * 10.0), 10, -1.0));
    EXPECT_EQ(algo->dwStuckCount, static_cast<uint32_t>(i));
    EXPECT_EQ(algo->dwState, 1u) << i;
  }
  // The sixth increase in a row: five are tolerated, this one reports status 2.
  NaviAlgoResult* res = feed(fix(at(500, 60), 10, -1.0));
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 2);
}

TEST_P(Matcher, UnmatchedTimeTurnsOffRouteAfter5999msTwiceAsLongWhenSlow) {
  // The first unmatched fix starts the time. At 10 m/s the seventh comes 6000 ms later, just over
  // the limit; at 3 m/s the limit doubles, so the twelfth at 11000 ms is still too early and the
  // thirteenth at 12000 ms reports.
  struct Case {
    double speed;
    int fixes;  // the unmatched fix, 1 s apart, that reports off route
  } cases[] = {{10, 7}, {3, 13}};
  for (const Case& c : cases) {
    DriveAlgoStopNaviReset(algo);
    joinAt(300);
    // Stays 0 if none of the 20 fixes reports, so a missing report fails the comparison below.
    int at_ = 0;
    for (int i = 1; i <= 20 && !at_; ++i) {
      // 300 m north is beyond the 140 m limit, so none of these fixes can match, while the vehicle
      // still moves on at its own speed.
      NaviAlgoResult* res = feed(fix(at(300 + i * c.speed, 300), c.speed));
      if (res && res->pBasicData->iNaviStatus == 2) at_ = i;
    }
    EXPECT_EQ(at_, c.fixes) << "speed " << c.speed;
  }
}

TEST_P(Matcher, StationaryFixesGiveNothingOnceStarted) {
  joinAt(300);
  EXPECT_EQ(feedAt(300, 0, 2.0), nullptr);
  EXPECT_EQ(algo->dwState, 1u);
  // While the start is pending a stationary fix still reports.
  DriveAlgoStopNaviReset(algo);
  set(r);
  NaviAlgoResult* res = feedAt(0, 0, 0);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 0);
}

TEST_P(Matcher, AFixOnTheDestinationFinishes) {
  joinAt(300);
  // The fix jumps 700 m in one second; lying on the destination is enough to finish.
  NaviAlgoResult* res = feed(fix(r.last()));
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 4);
  EXPECT_EQ(feedAt(1000), nullptr);  // nothing more after the finish
}

TEST_P(Matcher, RouteEndRules) {
  // With byDistance 0 the end depends on where the destination is: near it the route finishes, far
  // from it the matcher goes to state 3 once little of the route is left, at 14 m but not yet at
  // 25 m. With byDistance 1 only the distance left counts: 20 m is too early, 8 m finishes even
  // though the destination is 200 m away.
  struct Case {
    const char* name;
    double destNorth;  // destination north of the route's last point
    uint8_t byDistance;
    double east;
    uint32_t state;
  } cases[] = {
      {"30 m left, destination near: finish", 0, 0, 975, 4},
      {"25 m left, destination 81 m away: still in route", 81, 0, 975, 1},
      {"14 m left, destination far: out route", 81, 0, 986, 3},
      {"simulation, 20 m left", 200, 1, 980, 1},
      {"simulation inside the window", 200, 1, 992, 4},
      {"real navigation at the same point", 200, 0, 992, 3},
  };
  for (const Case& c : cases) {
    DriveAlgoStopNaviReset(algo);
    set(r, at(1000, c.destNorth), c.byDistance);
    // Joins the route with distance 0; the next fix is the one that is judged.
    feedAt(900);
    feedAt(c.east);
    EXPECT_EQ(algo->dwState, c.state) << c.name;
  }
}

TEST_P(Matcher, OutRouteReportsEveryFixUntilNearTheDestination) {
  set(r, at(1000, 150));
  feedAt(900);
  // 10 m before the end, with the destination still about 150 m away, the matcher leaves the route
  // without finishing.
  feedAt(990);
  ASSERT_EQ(algo->dwState, 3u);
  // These fixes leave 130, 100 and 70 m to the destination, all too far. The next one at 100 m
  // north leaves 50 m and finishes.
  for (double n : {20.0, 50.0, 80.0}) {
    NaviAlgoResult* res = feedAt(1000, n);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->pBasicData->iNaviStatus, 3) << n;
    EXPECT_EQ(guidefix::narrow(res->pBasicData->pRouteName), "");  // unnamed, never a placeholder
  }
  NaviAlgoResult* res = feedAt(1000, 100);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 4);
  // At the finish the whole route counts as travelled, although the vehicle left it at 990 m.
  EXPECT_EQ(res->pBasicData->dwOnceDistance, r.length);
  ASSERT_NE(res->pCueData, nullptr);
  EXPECT_EQ(res->pCueData->pOtherCuePoint->iCueType, 49);
  EXPECT_EQ(feedAt(1000, 150), nullptr);
}

TEST_P(Matcher, FarFromTheStartBeforeJoiningTurnsOffRoute) {
  set(r);
  // This fix also starts the off-route time, so the sixth one in the loop comes 6000 ms later.
  ASSERT_NE(feedAt(0, 500), nullptr);  // the start announcement
  int reported = 0;
  for (int i = 1; i <= 8 && !reported; ++i) {
    NaviAlgoResult* res = feedAt(0, 500);
    if (res) reported = i;
  }
  EXPECT_EQ(reported, 6);  // 6000 ms after the first far fix
  // The report raised the count of departures, which later selects the yaw voice.
  EXPECT_EQ(DriveAlgoGetOffRoute(algo), 1);
}

TEST_P(Matcher, NotStartedOrWithoutMeshesGivesAnEmptyResult) {
  const NaviMatchFix f = fix(at(0, 0));
  // Called directly because feed() reads route, which is null until set(). The result is an empty
  // one, not null, so a caller can read bOnRoute in both cases here.
  NaviAlgoResult* res = DriveAlgoGetMatch(algo, &f, r.nodes.data(), nullptr, 0, nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->bOnRoute, 0);
  EXPECT_EQ(res->pCueData, nullptr);
  set(r);
  res = DriveAlgoGetMatch(algo, &f, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->bOnRoute, 0);
}

// Outcomes.

class Outcomes : public Matcher {};

TEST_P(Outcomes, FieldsOfEachState) {
  char start[] = "Start", finish[] = "Arrived";
  // The matcher gets a pointer to these texts, so they and the two arrays have to live as long as
  // the fixes are fed.
  DrvInfo texts{};
  texts.flag1 = texts.flag2 = 1;
  texts.text1 = start;
  texts.text2 = finish;
  set(r, r.last(), 0, &texts);
  NaviAlgoResult* res = feedAt(0, 500);  // not on the route yet
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->bOnRoute, 0);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 0);
  // Nothing has been travelled, so the whole length is left; there is no arrow, and -1 stands for
  // no link.
  EXPECT_EQ(res->pBasicData->dwSurplusDistance, r.length);
  EXPECT_EQ(guidefix::voiceText(res), "Start");
  EXPECT_EQ(res->pArrow, nullptr);
  EXPECT_EQ(res->iLinkValue, -1);
  EXPECT_EQ(feedAt(0, 500), nullptr);  // the next unmatched fixes say nothing

  // Joins first; the fix at 400 then carries a distance. Both come within 6000 ms of the first far
  // fix, before the matcher would report off route.
  feedAt(395);
  res = feedAt(400);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->bOnRoute, 1);
  EXPECT_EQ(res->pBasicData->iNaviStatus, 1);
  EXPECT_NEAR(res->pBasicData->dwOnceDistance, 400, 2);
  // The two values are cut to whole metres separately, so their sum may miss the length by one.
  EXPECT_NEAR(res->pBasicData->dwSurplusDistance, r.length - res->pBasicData->dwOnceDistance, 1);
  EXPECT_EQ(res->iLinkValue, 100);
  ASSERT_NE(res->pBasicData->pRouteName, nullptr);
  EXPECT_EQ(guidefix::narrow(res->pBasicData->pRouteName), "");
  ASSERT_NE(res->pBasicData->pNextRouteName, nullptr);
  EXPECT_EQ(guidefix::narrow(res->pBasicData->pNextRouteName), "");
  EXPECT_NEAR(res->stMatchPoint.dDirection, 90, 1);
}

TEST_P(Outcomes, YawFoldsTheTravelledDistanceIntoTheSum) {
  joinAt(400);
  // Taken before the departure, because dTravelled starts again from 0 afterwards.
  const uint32_t once = static_cast<uint32_t>(algo->dTravelled);
  NaviAlgoResult* res = nullptr;
  // Stops at the first status 2, so the checks below see that very result.
  for (int i = 0; i < 10 && !(res && res->pBasicData->iNaviStatus == 2); ++i) res = feedAt(400 + i * 10, 300);
  ASSERT_NE(res, nullptr);
  // The 400 m move from the current distance to the sum: once becomes 0, the sum 400, and about
  // 600 m are left.
  EXPECT_EQ(res->pBasicData->dwOnceDistance, 0u);
  EXPECT_EQ(res->pBasicData->dwSumDistance, once);
  // What is left of the route from where the vehicle left it, not the whole route.
  EXPECT_NEAR(res->pBasicData->dwSurplusDistance, r.length - once, 1);
  EXPECT_EQ(res->bOnRoute, 0);
  // The next fix starts again from state 0; a match joins at the new distance.
  res = feedAt(595);
  EXPECT_EQ(algo->dwState, 1u);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->pBasicData->dwSumDistance, once);  // the joining fix keeps distance 0
  res = feedAt(600);
  ASSERT_NE(res, nullptr);
  // The distance is measured along the route from its start, not from where the vehicle joined
  // again: 400 from before plus 600 gives about 1000.
  EXPECT_NEAR(res->pBasicData->dwSumDistance, once + 600.0, 3);
  EXPECT_EQ(algo->uLastCuePriority, 50);
}

TEST_P(Outcomes, ContinueAndStopResets) {
  joinAt(400);
  // Continuing keeps the 400 m as earlier distance and asks for no new start announcement;
  // stopping clears the distance and makes the announcement due again. Both leave the matcher
  // started, which is why feedAt() works below without another set().
  DriveAlgoContinueNaviReset(algo);
  EXPECT_EQ(algo->dwState, 0u);
  EXPECT_NEAR(algo->dEarlierDistance, 400, 2);
  EXPECT_EQ(algo->uLastCuePriority, 0);
  EXPECT_EQ(algo->bStartPending, 0);
  EXPECT_EQ(algo->bStarted, 1);

  DriveAlgoStopNaviReset(algo);
  EXPECT_EQ(algo->dEarlierDistance, 0);
  EXPECT_EQ(algo->bStartPending, 1);
  EXPECT_EQ(algo->bStarted, 1);  // the route setting is kept
  NaviAlgoResult* res = feedAt(0, 500);
  ASSERT_NE(res, nullptr);  // the start announcement comes again
  ASSERT_NE(res->pCueData, nullptr);
  EXPECT_NE(res->pCueData->pVoiceCuePoint, nullptr);
}

// Elements.

struct Tips {
  std::vector<DrvTip> tips;
  std::vector<std::string> texts;
  DrvTipMesh mesh{};
  DrvTipExtra extra{};
  std::vector<DrvTipExtraEntry> stretches;
  void add(uint16_t id, uint32_t along, uint8_t kind = 4, uint8_t priority = 1) {
    texts.push_back("tip " + std::to_string(id));
    DrvTip t{};
    t.id = id;
    t.value1 = along;
    t.byte1 = kind;
    t.byte2 = priority;
    tips.push_back(t);
  }
  DrvTipMesh* build() {
    for (size_t i = 0; i < tips.size(); ++i) {
      tips[i].text = texts[i].data();
      tips[i].textLength = static_cast<uint16_t>(texts[i].size());
    }
    mesh.tipCount = static_cast<uint16_t>(tips.size());
    mesh.tips = tips.data();
    extra.count = static_cast<uint16_t>(stretches.size());
    extra.entries = stretches.data();
    // Without stretches the mesh has no extra part at all, instead of one with a count of 0.
    mesh.extra = stretches.empty() ? nullptr : &extra;
    return &mesh;
  }
};

// Builds the line descriptions in the same way: first every add(), then build(), which sets the
// text pointers once names no longer grows.
struct Lines {
  std::vector<DrvLineItem> items;
  std::vector<std::string> names;
  DrvLineDescription d{};
  void add(const char* name, uint32_t start, uint32_t length, uint8_t kind, int32_t turnX = 0) {
    // An unnamed entry still takes a slot, so that names and items keep the same index.
    names.push_back(name ? name : "");
    DrvLineItem it{};
    it.a = start;
    it.b = length;
    it.c = kind;
    it.d = static_cast<uint32_t>(turnX);
    // Only marks that a name is present. The value must not be read as a pointer, so an item is
    // not usable before build() has replaced it.
    it.text1 = name ? reinterpret_cast<char*>(1) : nullptr;  // fixed up in build
    items.push_back(it);
  }
  DrvLineDescription* build(uint32_t end) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].text1) items[i].text1 = names[i].data();
    // The end of the whole description; the tests pass 1000, where the last stretch stops.
    d.value = end;
    d.count = static_cast<uint32_t>(items.size());
    d.items = items.data();
    return &d;
  }
};

class Elements : public Matcher {
 protected:
  void joinWith(double east, double speed = 10) {
    set(r);
    // Otherwise the joining fix would speak the start announcement and use up a tip that is due at
    // the same time.
    algo->bStartPending = 0;  // the start announcement is tested on its own
    feedAt(east - 5, 0, speed);
    feedAt(east, 0, speed);
  }
  Tips t;
  Lines l;
};

TEST_P(Elements, LookAheadWindow) {
  // The limit grows with the speed: it lies between 19 and 21 m at 2.5 m/s and between 59 and 61 m
  // at 10 m/s. A tip right at the vehicle still counts.
  struct Case {
    double speed;
    uint32_t tipAhead;
    bool spoken;
  } cases[] = {{2.5, 19, true}, {2.5, 21, false}, {10, 59, true}, {10, 61, false}, {10, 0, true}};
  for (const Case& c : cases) {
    DriveAlgoStopNaviReset(algo);
    t = Tips{};
    joinWith(300, c.speed);
    const uint32_t travelled = static_cast<uint32_t>(algo->dTravelled);
    // The vehicle moves on by 1 m before the match, so the tip is then about tipAhead metres in
    // front of it. Cutting the distance to whole metres can shift this by up to one, which is why
    // the cases stay a metre away from the limit.
    t.add(7, travelled + 1 + c.tipAhead);
    tips = t.build();
    tipCount = 1;
    NaviAlgoResult* res = feedAt(algo->dTravelled + 1, 0, c.speed);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(guidefix::voiceText(res) == "tip 7", c.spoken) << c.speed << " " << c.tipAhead;
    // The next case joins the route before its own tip exists, so no mesh may be passed in
    // between.
    tips = nullptr;
    tipCount = 0;
  }
}

TEST_P(Elements, TipAtTheLastCueDistanceIsNotTakenAgain) {
  joinWith(300);
  t.add(1, 350);
  t.add(2, 350);  // same along distance as the first, another id
  tips = t.build();
  // One mesh, which holds both tips.
  tipCount = 1;
  EXPECT_EQ(guidefix::voiceText(feedAt(310)), "tip 1");
  // The distance of the tip is remembered, not that of the vehicle at 310. A later tip has to lie
  // beyond it, so the second one at 350 is passed over.
  EXPECT_EQ(algo->dLastCueDistance, 350);
  EXPECT_EQ(guidefix::voiceText(feedAt(320)), "<none>");
}

TEST_P(Elements, BusyVoiceIsInterruptedOnlyByHigherPriority) {
  joinWith(300);
  t.add(1, 330, 4, 2);
  t.add(2, 360, 4, 2);
  t.add(3, 390, 4, 3);
  tips = t.build();
  tipCount = 1;
  EXPECT_EQ(guidefix::voiceText(feedAt(310)), "tip 1");
  DriveAlgo_SetVoiceBusying(algo, 1);
  // Tip 2 is 20 m ahead and has the same priority 2 as the one being spoken. Tip 3, 50 m ahead, is
  // not taken in its place.
  EXPECT_EQ(guidefix::voiceText(feedAt(340)), "<none>");  // equal priority waits
  // Priority 3 is above 2, so this one speaks although the voice is still busy.
  EXPECT_EQ(guidefix::voiceText(feedAt(370)), "tip 3");
}

TEST_P(Elements, StartAnnouncementComesBeforeADueTip) {
  char start[] = "Start";
  DrvInfo texts{};
  texts.flag1 = 1;
  texts.text1 = start;
  // With the distance still 0 at the joining fix, a tip at 40 m is inside the 60 m reach, so it
  // and the start announcement are due together.
  t.add(1, 40);
  tips = t.build();
  tipCount = 1;
  set(r, r.last(), 0, &texts);
  EXPECT_EQ(guidefix::voiceText(feedAt(30)), "Start");  // the joining fix, distance still 0
  EXPECT_EQ(algo->dLastCueDistance, 40);                // the tip is consumed
  EXPECT_EQ(guidefix::voiceText(feedAt(35)), "<none>");
}

TEST_P(Elements, ArrowSkipsFollowKindsAndNeverGoesBack) {
  // The last argument is a different number for each entry and comes back as stTurnPoint.x, which
  // shows the entry the arrow was taken from.
  l.add("A", 0, 200, 4, 11);
  l.add("A", 200, 100, 2, 22);
  l.add("B", 300, 100, 44, 33);
  l.add("C", 400, 100, 46, 44);
  l.add("D", 500, 100, 47, 55);
  l.add("E", 600, 400, 49, 66);
  lines = l.build(1000);
  joinWith(100);
  ASSERT_NE(algo->pArrow, nullptr);
  EXPECT_EQ(algo->pArrow->uTurnKind, 4);
  // The end of the first stretch: start 0 plus length 200.
  EXPECT_EQ(algo->pArrow->dwEndDistance, 200u);
  feedAt(250);  // kinds 2, 44, 46, 47 ahead: the last description
  EXPECT_EQ(algo->pArrow->uTurnKind, 49);
  EXPECT_EQ(algo->pArrow->stTurnPoint.x, 66);
  EXPECT_EQ(algo->pArrow->dwEndDistance, 1000u);
  // Back on an earlier stretch (a reset of the distance) keeps the arrow.
  algo->dTravelled = 0;
  // Both are set back by hand, because a fix at 50 m would otherwise be a backward match and never
  // reach the arrow.
  algo->dLastAlong = 0;
  feedAt(50);
  EXPECT_EQ(algo->pArrow->uTurnKind, 49);
}

TEST_P(Elements, RoadNamesCollapseAndFallBack) {
  l.add("Main", 0, 300, 2);
  l.add("Main", 300, 200, 4);
  l.add("Oak", 500, 500, 49);
  lines = l.build(1000);
  // The second stretch bears the same name as the first, so the next name is looked for beyond it
  // and is "Oak", not "Main" again.
  joinWith(100);
  EXPECT_EQ(guidefix::narrow(algo->pRoadName), "Main");
  EXPECT_EQ(guidefix::narrow(algo->pNextRoadName), "Oak");
  feedAt(600);
  EXPECT_EQ(guidefix::narrow(algo->pRoadName), "Oak");
  EXPECT_EQ(guidefix::narrow(algo->pNextRoadName), "");  // last, kind 49: nothing follows

  // An unnamed road has an empty name, never a placeholder. A kind-2 entry is
  // never the last and counts only between two different present names.
  struct Stretch {
    const char* name;
    uint32_t start, length;
    uint8_t kind;
  };
  struct Case {
    const char* what;
    std::vector<Stretch> stretches;
    double at;
    const char* road;
    const char* next;
  };
  // In the third case the vehicle is on the unnamed stretch at 100 m, but that stretch does not
  // count, so "Main" is already the current road and nothing follows it. In the last case it is on
  // "Ring", which as a final kind-2 entry gives no name at all.
  const Case cases[] = {
      {"unnamed", {{nullptr, 0, 1000, 4}}, 100, "", ""},
      {"kind 2 between names", {{"Ring", 0, 300, 2}, {"Main", 300, 700, 4}}, 100, "Ring", "Main"},
      {"kind 2 without a name", {{nullptr, 0, 300, 2}, {"Main", 300, 700, 4}}, 100, "Main", ""},
      {"kind 2 last", {{"Main", 0, 300, 4}, {"Ring", 300, 700, 2}}, 400, "", ""},
  };
  for (const Case& c : cases) {
    // Lives for one pass only; lines is pointed at the new one before the next case feeds a fix.
    Lines lc;
    for (const Stretch& st : c.stretches) lc.add(st.name, st.start, st.length, st.kind);
    DriveAlgoStopNaviReset(algo);
    lines = lc.build(1000);
    joinWith(100);
    if (c.at > 100) feedAt(c.at);
    ASSERT_NE(algo->pRoadName, nullptr) << c.what;
    ASSERT_NE(algo->pNextRoadName, nullptr) << c.what;
    EXPECT_EQ(guidefix::narrow(algo->pRoadName), c.road) << c.what;
    EXPECT_EQ(guidefix::narrow(algo->pNextRoadName), c.next) << c.what;
  }
}

TEST_P(Elements, OtherCueFromASpecialTipOrTheStretch) {
  l.add("A", 0, 400, 4);
  l.add("B", 400, 600, 49);
  lines = l.build(1000);
  // Kind 45 makes this a special tip: at 300 m it is 50 m ahead and provides the other cue, with
  // value6 coming back as dwValue1.
  t.add(1, 350, 45);
  t.tips[0].value6 = 8;
  t.tips[0].value7 = 9;
  tips = t.build();
  tipCount = 1;
  joinWith(300);
  ASSERT_NE(algo->pOtherCue, nullptr);
  EXPECT_EQ(algo->pOtherCue->iCueType, 45);
  EXPECT_EQ(algo->pOtherCue->dwCueDistance, 350u);
  EXPECT_EQ(algo->pOtherCue->dwValue1, 8u);
  feedAt(320);
  // The tip has been used up, so the cue now comes from the stretch around the vehicle: its kind 4
  // and its end at 400 m, 80 m ahead.
  EXPECT_EQ(algo->pOtherCue->iCueType, 4);
  EXPECT_EQ(algo->pOtherCue->dwCueDistance, 400u);
  EXPECT_NEAR(algo->pOtherCue->dwCueValueDistance, 80, 2);
}

TEST_P(Elements, GuideStretchScaleAtItsMiddle) {
  // Too far ahead to be spoken at 300 m, so only the stretch has an effect here.
  t.add(1, 900);
  // {type, length, start, city id, back id, arrow id}: 200 m from 200 m on.
  t.stretches.push_back(DrvTipExtraEntry{5, {200, 200, 42, 7, 3}});
  tips = t.build();
  tipCount = 1;
  joinWith(300);
  ASSERT_NE(algo->pGuidePoint, nullptr);
  // Exact: the share of the stretch behind the vehicle, in whole per cent.
  const double t = algo->dTravelled;
  ASSERT_NEAR(t, 300, 1);
  // At exactly 300 m this is (300 - 200) / 200 * 100 = 50. It is computed from the real distance
  // because the value is cut, not rounded: 299.9 m would give 49.
  EXPECT_EQ(algo->pGuidePoint->uScale, static_cast<uint8_t>((t - 200) / 200 * 100));
  EXPECT_EQ(algo->pGuidePoint->uType, 5);
  EXPECT_EQ(algo->pGuidePoint->dwDistance, static_cast<uint32_t>(400 - t));
  EXPECT_EQ(algo->pGuidePoint->dwCityID, 42u);
  EXPECT_EQ(algo->pGuidePoint->dwBackID, 7u);
  EXPECT_EQ(algo->pGuidePoint->dwArrowID, 3u);
  // The stretch ended at 400 m, so the guide point is taken away.
  feedAt(500);
  EXPECT_EQ(algo->pGuidePoint, nullptr);
}

// Voices.

std::string yawFile(const std::vector<std::string>& femaleVoices) {
  // The given voices end up under user "female", property "female". The other entries are there to
  // be skipped: another datapro, a male user with a voice of his own and an empty male list. The
  // texts are inserted unescaped, so they must not contain quotes or backslashes.
  std::string v;
  for (auto& s : femaleVoices) v += (v.empty() ? "" : ",") + std::string("{\"voice\":\"") + s + "\"}";
  return "{\"data\":[{\"datapro\":\"speeding\",\"dataval\":[]},{\"datapro\":\"yaw\",\"dataval\":["
         "{\"user\":\"male\",\"voicedata\":[{\"property\":\"female\",\"value\":[{\"voice\":\"male one\"}]}]},"
         "{\"user\":\"female\",\"voicedata\":[{\"property\":\"male\",\"value\":[]},"
         "{\"property\":\"female\",\"value\":[" +
         v + "]}]}]}]}";
}

// These tests use no positions, so they run once instead of once per base.
class Voices : public Guidance {};

TEST_F(Voices, YawVoicesInOrderThenTheLastRepeats) {
  qtest::writeFile(jvm.root(0) / "res/navigation/voicedynamic.dat", yawFile({"one", "two", "three"}));
  NaviCueVoicePoint v{};
  // Each call counts one more departure and takes the voice of that number; after the third the
  // last voice stays.
  const char* want[] = {"one", "two", "three", "three"};
  for (const char* w : want) {
    NaviAlgoVoiceOffRoute(algo, &v);
    ASSERT_NE(v.pNaviWavData, nullptr);
    EXPECT_STREQ(v.pNaviWavData, w);
    EXPECT_EQ(v.dwNaviSizeWavData, strlen(w));
    EXPECT_EQ(v.uPriority, 255);
  }
  // 8-bit count: saturates instead of reading before the voices.
  for (int i = 0; i < 300; ++i) NaviAlgoVoiceOffRoute(algo, &v);
  // 304 calls in all, and the count stops at 255. If it wrapped to 0, the index of the voice would
  // fall before the first one.
  EXPECT_EQ(DriveAlgoGetOffRoute(algo), 255);
  EXPECT_STREQ(v.pNaviWavData, "three");
  // The text belongs to the caller and is released with ov_free.
  ov_free(v.pNaviWavData);
}

TEST_F(Voices, DefaultFileWhenTheRouteServiceWroteNone) {
  qtest::installAppPackages({"res/navigation/voicedefault.rs"});
  for (int32_t type = 7; type <= 14; ++type) {
    // A new matcher for each type, so the departure counted is the first one each time.
    _DriveAlgo* a = DriveAlgoCreate();
    a->iVoiceType = type;
    NaviCueVoicePoint v{};
    NaviAlgoVoiceOffRoute(a, &v);
    EXPECT_NE(v.pNaviWavData, nullptr) << type;
    ov_free(v.pNaviWavData);
    DriveAlgoDestroy(a);
  }
  NaviCueVoicePoint v{};
  // Just below the range 7 to 14 tried above: no text, and priority 0 instead of 255.
  algo->iVoiceType = 6;  // no such pair
  NaviAlgoVoiceOffRoute(algo, &v);
  EXPECT_EQ(v.pNaviWavData, nullptr);
  EXPECT_EQ(v.uPriority, 0);
}

TEST_F(Voices, BadOrMissingFilesGiveNoText) {
  for (const char* text : {"", "{", "[1,2]", "{\"data\":{}}", "{\"data\":[{\"datapro\":\"yaw\",\"dataval\":7}]}"}) {
    // Starts at 9 to show that the parser sets the count to 0 even when it finds nothing.
    uint8_t count = 9;
    EXPECT_EQ(NaviAlgoParseYawVoices(reinterpret_cast<const uint8_t*>(text), strlen(text), 12, &count), nullptr)
        << text;
    EXPECT_EQ(count, 0);
  }
  std::vector<std::string> many(300, "v");
  const std::string big = yawFile(many);
  uint8_t count = 0;
  char** voices = NaviAlgoParseYawVoices(reinterpret_cast<const uint8_t*>(big.data()), big.size(), 12, &count);
  ASSERT_NE(voices, nullptr);
  EXPECT_EQ(count, 255);  // the rest is not kept (nor leaked)
  // The caller owns both the texts and the array, so each text is released before the array.
  for (int i = 0; i < count; ++i) ov_free(voices[i]);
  ov_free(voices);
}

TEST_F(Voices, AnnouncementsOfTheRoute) {
  NaviCueVoicePoint v{};
  // Without texts the cue is still filled in, with type 1, no text and priority 0.
  NaviAlgoVoiceNaviStart(&v, 100, nullptr);
  EXPECT_EQ(v.iCueType, 1);
  EXPECT_EQ(v.pNaviWavData, nullptr);
  EXPECT_EQ(v.dwNaviSizeWavData, 0u);
  EXPECT_EQ(v.uPriority, 0);
  NaviAlgoVoiceNaviFinish(&v, nullptr);
  EXPECT_EQ(v.pNaviWavData, nullptr);
  char start[] = "Go", finish[] = "Here";
  DrvInfo texts{};
  // The flag selects the cue type: 0 gives 3 here, while flag2 = 1 gives type 1 for the finish
  // below. The text is used in both cases.
  texts.flag1 = 0;
  texts.text1 = start;
  texts.flag2 = 1;
  texts.text2 = finish;
  NaviAlgoVoiceNaviStart(&v, 100, &texts);
  EXPECT_EQ(v.iCueType, 3);
  EXPECT_STREQ(v.pNaviWavData, "Go");
  EXPECT_EQ(v.uPriority, 255);
  NaviAlgoVoiceNaviFinish(&v, &texts);
  EXPECT_EQ(v.iCueType, 1);
  EXPECT_STREQ(v.pNaviWavData, "Here");
  // finish is a local array, so what is released here is a copy made for the cue.
  ov_free(v.pNaviWavData);
}

TEST(GuidanceHandle, ForwardsToTheMatcher) {
  NaviAlgo* h = NaviAlgoCreate();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->pDrive, nullptr);
  // Wider than a byte, yet it reaches the matcher as 1.
  NaviAlgo_SetVoiceBusy(h, 0x101);
  EXPECT_EQ(h->pDrive->bVoiceBusy, 1);
  EXPECT_EQ(NaviAlgoGetOffRoute(nullptr), 0);
  EXPECT_EQ(NaviAlgoGetNaviAlgoInfo(nullptr, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
  NaviAlgoDestroy(h);
  NaviAlgoDestroy(nullptr);
}

// The match source.

TEST(MatchSource, SortsLinksAndMeasuresTheContiguousRoute) {
  std::vector<_Position> a = {at(0, 0), at(100, 0)}, b = {at(100, 0), at(200, 0)}, c = {at(400, 0), at(500, 0)};
  DrvRouteLink l1{}, l2{}, l3{}, l4{};
  // The links are spread over two meshes and out of order. Sorting goes by order, then subOrder:
  // (0,0), (100,1), (100,2), (400,3), which gives the values 1, 2, 4, 3. The two links at 100 come
  // from different meshes, so sorting within a mesh would not be enough.
  l1.order = 100, l1.subOrder = 1, l1.pointCount = 2, l1.points = b.data(), l1.value = 2;
  l2.order = 0, l2.subOrder = 0, l2.pointCount = 2, l2.points = a.data(), l2.value = 1, l2.attr = 7;
  l3.order = 400, l3.subOrder = 3, l3.pointCount = 2, l3.points = c.data(), l3.value = 3;
  l4.order = 100, l4.subOrder = 2, l4.pointCount = 2, l4.points = b.data(), l4.value = 4;
  DrvRouteLink m1links[] = {l1, l3}, m2links[] = {l4, l2};
  DrvRouteMesh m1{0, 2, m1links, 1}, m2{0, 2, m2links, 2};
  DrvRouteMesh* meshes[] = {&m1, &m2};
  NaviMatchSource* s = NaviMatchSourceCreate();
  const uint32_t d = NaviMatchSourceSortRoute(s, meshes, 2);
  std::vector<int32_t> order;
  for (DriveRouteMeshNode* n = s->pRouteMeshList; n; n = n->pNext) order.push_back(n->stMesh.iValue);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 4, 3}));
  // The attr of the link that was sorted to the front.
  EXPECT_EQ(s->pRouteMeshList->stMesh.uKind, 7);
  const uint32_t len = s->pRouteMeshList->stMesh.dwLength;
  EXPECT_NEAR(len, 100, 1);
  // 0..100, 100..200, then 100 again (an overlap of 100 m) stops the sum.
  EXPECT_EQ(d, len + s->pRouteMeshList->pNext->stMesh.dwLength);
  EXPECT_EQ(NaviMatchSourceGetRouteDistance(s), d);
  NaviMatchSourceReset(s);
  EXPECT_EQ(s->pRouteMeshList, nullptr);
  EXPECT_EQ(NaviMatchSourceSortRoute(s, nullptr, 0), 0u);
  NaviMatchSourceDestroy(s);
  NaviMatchSourceDestroy(nullptr);
}

// Auto scaling.

TEST(AutoScaling, ScaleIdsAndZooms) {
  struct {
    double speed;
    uint8_t id;
  } ids[] = {{19.5, 11}, {19.4, 12}, {14.1, 12}, {14.0, 13}, {8.6, 13}, {8.5, 14}, {0, 14}};
  for (auto& c : ids) EXPECT_EQ(sAutoScalingGetScaleID(c.speed), c.id) << c.speed;
  EXPECT_EQ(sAutoScalingGetZoom(14), 50);
  EXPECT_EQ(sAutoScalingGetZoom(13), 200);
  EXPECT_EQ(sAutoScalingGetZoom(12), 500);
  EXPECT_EQ(sAutoScalingGetZoom(11), 1100);

  NaviDrawPoint p{};
  p.uScaleID = 13;
  EXPECT_EQ(sAutoScalingEnZoomScanleID(&p, 13, 160), 100);
  EXPECT_EQ(p.iZoomRatio, 100);
  EXPECT_EQ(p.uScaleID, 13);
  // The ratio is the wanted zoom in per cent of that of scale 13, which is 200: 300 * 100 / 200 =
  // 150.
  EXPECT_EQ(sAutoScalingEnZoomScanleID(&p, 13, 0), 14);  // z 300: ratio 150, one scale up
  EXPECT_EQ(p.iZoomRatio, 150);

  // Leaving scale 13 at 0 m with zoom 100: d 200, e 50, z 250 -> 125 one up.
  NaviDrawPoint n = sAutoScalingNaZoomScanleID(13, 100, 0);
  // By the same rule 250 * 100 / 200 = 125.
  EXPECT_EQ(n.iZoomRatio, 125);
  EXPECT_EQ(n.uScaleID, 14);
  n = sAutoScalingNaZoomScanleID(14, 100, 50);  // z = zoom: no change
  EXPECT_EQ(n.iZoomRatio, 100);
  EXPECT_EQ(n.uScaleID, 14);
  EXPECT_EQ(n.x, 0);
}

TEST(AutoScaling, DecisionAndSteps) {
  AutoScalingState s;
  AutoScalingStateInit(&s, 12);
  // Too slow to count as a sample, so the previous scale stays unset.
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 0.5), 0);
  EXPECT_EQ(s.dPreviousScale, AUTOSCALING_UNSET);
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 5), 0);   // previous 14
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 20), 0);  // current 11
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 5), 0);   // one sample the other way starts nothing
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 5), 0);   // samples 11, 14
  EXPECT_EQ(s.uMode, 0);
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&s, 5), 1);  // 14, 14 and 14 above 12
  EXPECT_EQ(s.uMode, 1);
  EXPECT_EQ(s.uTargetScale, 14);
  // One scale takes five steps of 20. The fifth would reach 200, so the ratio returns to 100 and
  // the displayed scale goes up by one.
  const uint16_t want[] = {120, 140, 160, 180, 100};
  for (uint16_t w : want) {
    sAutoScalingEnlargeNarrow(&s);
    EXPECT_EQ(s.uZoomRatio, w);
  }
  EXPECT_EQ(s.uDisplayedScale, 13);
  // Five more steps bring scale 13 to the target 14, and the mode falls back to 0.
  for (int i = 0; i < 5; ++i) sAutoScalingEnlargeNarrow(&s);
  EXPECT_EQ(s.uDisplayedScale, 14);
  EXPECT_EQ(s.uMode, 0);

  AutoScalingState d;
  AutoScalingStateInit(&d, 13);
  // Two samples are set directly, so the 11 from speed 25 is the third in a row below the
  // displayed 13 and starts mode 2.
  d.dPreviousScale = 11;
  d.dCurrentScale = 11;
  EXPECT_EQ(sAutoScalingJudgeEnlargeNarrow(&d, 25), 1);
  EXPECT_EQ(d.uMode, 2);
  sAutoScalingEnlargeNarrow(&d);  // 100 below 120: 180 one scale down
  EXPECT_EQ(d.uZoomRatio, 180);
  EXPECT_EQ(d.uDisplayedScale, 12);
}

// Each suite needs a line of its own: Outcomes and Elements inherit the fixture of Matcher, not
// its bases, and without one their tests would not run on any base.
INSTANTIATE_TEST_SUITE_P(Bases, Matcher, guidefix::kBothSidesOfBothZeroLines, guidefix::baseName);
INSTANTIATE_TEST_SUITE_P(Bases, Outcomes, guidefix::kBothSidesOfBothZeroLines, guidefix::baseName);
INSTANTIATE_TEST_SUITE_P(Bases, Elements, guidefix::kBothSidesOfBothZeroLines, guidefix::baseName);

}  // namespace
