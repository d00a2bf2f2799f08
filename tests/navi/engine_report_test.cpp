// The engine's reports on the virtual clock: which kinds reach the callback
// with which code, the first-state code before the first placed position, the
// match-info list and what its records own, and the request serial.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "navi/engine/navi_engine.h"
#include "platform/codec/md5.h"
#include "platform/ov_time.h"
#include "tests/support/jvm_environment.h"

namespace {

struct Seen {
  int code;
  void* info;
  int value;
};

struct Recorder {
  std::vector<Seen> seen;
  static void fn(void* user, int code, void* info, int value) {
    static_cast<Recorder*>(user)->seen.push_back({code, info, value});
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const Seen& s : seen) c.push_back(s.code);
    return c;
  }
};

class EngineReport : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    jvm.useVirtualClock(true);
    engine = NaviEngineCreate(nullptr, nullptr, &identity);
    ASSERT_NE(engine, nullptr);
    NaviEngine_ResponseFn(engine, &recorder, Recorder::fn);
  }
  void TearDown() override {
    NaviEngineDestroy(engine);
    jvm.useVirtualClock(false);
  }
  // A fresh record placed at x, y.
  _NaviMatchInfo* placed(int32_t x, int32_t y) {
    _NaviMatchInfo* m = NaviEngineAddCreateMatchInfo(engine)->pMatchInfo;
    m->stNaviDrawPoint.x = x;
    m->stNaviDrawPoint.y = y;
    m->stNaviDrawPoint.uReserved = 1;
    return m;
  }
  std::string serialText(const _Position& s, const _Position& e, const std::string& id) {
    char head[64];
    std::snprintf(head, sizeof head, "%u%u%u%u%u", ov_clock(), static_cast<unsigned>(s.longitude),
                  static_cast<unsigned>(s.latitude), static_cast<unsigned>(e.longitude),
                  static_cast<unsigned>(e.latitude));
    return qtest::takeText(md5_passwd((head + id).c_str()));
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  NaviIdentity identity{"860000000000001", nullptr, nullptr, nullptr, 4};
  NaviEngine* engine = nullptr;
  Recorder recorder;
};

TEST_F(EngineReport, FirstStateCodeComesOnceBeforeTheFirstPlacedPosition) {
  _NaviMatchInfo* m = placed(0, 0);
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE);
  m->stNaviDrawPoint.x = 4000;  // half placed is not placed
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE_CUE);
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(engine->bFirstPosPending, 1);
  m->stNaviDrawPoint.y = 5000;
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE);
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE_CUE);
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE);
  EXPECT_EQ(recorder.codes(), (std::vector<int>{6, 4, 5, 4}));
  EXPECT_EQ(recorder.seen[0].info, nullptr);
  EXPECT_EQ(recorder.seen[1].info, m);
  EXPECT_EQ(m->stNaviDrawPoint.uReserved, 1);  // real navigation keeps the byte
  // After a stop the first state is announced again.
  recorder.seen.clear();
  engine->bFirstPosPending = 1;
  engine->bSimulation = 1;
  NaviEngineResponseMatchFinish(engine, m, NAVI_NOTIFY_STATE_CUE);
  EXPECT_EQ(recorder.codes(), (std::vector<int>{6, 5}));
  EXPECT_EQ(m->stNaviDrawPoint.uReserved, 0);  // cleared in simulation
}

TEST_F(EngineReport, KindsReachTheCallbackAsTheirCodeOrAsError21) {
  const struct {
    int kind;
    int code;
    bool withRecord;
    int value;
  } cases[] = {{3, 3, true, 0},   {8, 8, true, 0},   {9, 9, true, 0},   {10, 10, true, 0},
               {11, 11, true, 0}, {12, 12, true, 0}, {0, 2, false, 21}, {1, 2, false, 21},
               {2, 2, false, 21}, {6, 2, false, 21}, {7, 2, false, 21}, {13, 2, false, 21}};
  _NaviMatchInfo* m = placed(0, 0);  // not placed: only kinds 4 and 5 look at it
  for (const auto& c : cases) {
    recorder.seen.clear();
    NaviEngineResponseMatchFinish(engine, m, c.kind);
    ASSERT_EQ(recorder.seen.size(), 1u) << "kind " << c.kind;
    EXPECT_EQ(recorder.seen[0].code, c.code) << "kind " << c.kind;
    EXPECT_EQ(recorder.seen[0].info != nullptr, c.withRecord) << "kind " << c.kind;
    EXPECT_EQ(recorder.seen[0].value, c.value) << "kind " << c.kind;
  }
  recorder.seen.clear();
  NaviEngineResponseMatchFinish(engine, nullptr, 3);
  NaviEngineResponseMatchFinish(nullptr, m, 3);
  EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(EngineReport, ErrorAndRequestReports) {
  NaviEngineResponseError(Recorder::fn, &recorder, 110117);
  NaviEngineResponseNetRequest(Recorder::fn, &recorder, 1);
  NaviEngineResponseNetRequest(Recorder::fn, &recorder, 0);
  NaviEngineResponseNetRequest(Recorder::fn, &recorder, 2);
  NaviEngineResponseError(nullptr, &recorder, 1);  // no callback: nothing
  EXPECT_EQ(recorder.codes(), (std::vector<int>{2, 0, 1, 1}));
  EXPECT_EQ(recorder.seen[0].value, 110117);
  for (const Seen& s : recorder.seen) EXPECT_EQ(s.info, nullptr);
}

TEST_F(EngineReport, NewRecordsStartUnplacedAndGoToTheEndOfTheList) {
  NaviMatchInfoNode* first = NaviEngineAddCreateMatchInfo(engine);
  NaviMatchInfoNode* second = NaviEngineAddCreateMatchInfo(engine);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(engine->pMatchInfoList, first);
  EXPECT_EQ(first->pNext, second);
  const _NaviMatchInfo* m = second->pMatchInfo;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stBasicData.iNaviStatus, 5);
  EXPECT_EQ(m->stBasicData.dDirectionToEnd, -1.0);
  EXPECT_EQ(m->stNaviDrawPoint.dDirection, -1.0);
  EXPECT_EQ(m->stNaviDrawPoint.dSpeed, 0.0);
  EXPECT_EQ(m->stNaviDrawPoint.iZoomRatio, 0);
  EXPECT_EQ(m->stNaviDrawPoint.bValid, 0);
  EXPECT_EQ(m->stCueData.pCueMsg, nullptr);
  EXPECT_EQ(m->pRouteData, nullptr);
  EXPECT_EQ(NaviEngineAddCreateMatchInfo(nullptr), nullptr);
}

TEST_F(EngineReport, ResettingFreesTheFirstOrEveryRecordWithAllItOwns) {
  NaviMatchInfoNode* empty = nullptr;
  NaviEngineResetMatchInfo(&empty, 1);
  NaviEngineResetMatchInfo(&empty, 0);
  NaviEngineResetMatchInfo(nullptr, 1);
  EXPECT_EQ(empty, nullptr);

  // A record holding every owned part (freed under the sanitizer build
  // without a leak or a double free).
  NaviMatchInfoNode* full = NaviEngineAddCreateMatchInfo(engine);
  _NaviMatchInfo* m = full->pMatchInfo;
  static const ov_wchar kName[] = {'A', 0};
  m->stBasicData.pRouteName = static_cast<ov_wchar*>(ov_calloc(2, sizeof(ov_wchar)));
  ov_wcscpy(m->stBasicData.pRouteName, kName);
  m->stCueData.pCueMsg = ov_strdup("left");
  m->stCueData.pOtherCuePoint = static_cast<NaviCueOtherPoint*>(ov_calloc(1, sizeof(NaviCueOtherPoint)));
  m->stCueData.pVoiceCuePoint = static_cast<NaviCueVoicePoint*>(ov_calloc(1, sizeof(NaviCueVoicePoint)));
  m->stCueData.pVoiceCuePoint->pNaviWavData = ov_strdup("voice");
  m->stCueData.pNaviCueGuidePoint = static_cast<NaviCueGuidePoint*>(ov_calloc(1, sizeof(NaviCueGuidePoint)));
  m->pRouteData = static_cast<NaviRouteData*>(ov_calloc(1, sizeof(NaviRouteData)));
  m->pRouteData->uCount = 2;
  m->pRouteData->pItems = static_cast<NaviRouteDataItem*>(ov_calloc(2, sizeof(NaviRouteDataItem)));
  m->pRouteData->pItems[1].pName = static_cast<NaviRouteName*>(ov_calloc(1, sizeof(NaviRouteName)));
  m->pRouteData->pItems[1].pName->pName = ov_strdup("via A");
  m->pNaviDetour = static_cast<NaviDetourInfo*>(ov_calloc(1, sizeof(NaviDetourInfo)));
  m->pNaviDetour->pDetourMsg = ov_strdup("jam ahead");
  m->pNaviDetour->pDetourVoice = static_cast<NaviCueVoicePoint*>(ov_calloc(1, sizeof(NaviCueVoicePoint)));
  m->pNaviStartEndInfo = static_cast<NaviStartEndInfo*>(ov_calloc(1, sizeof(NaviStartEndInfo)));
  m->pNaviStartEndInfo->pVoiceText = ov_strdup("{}");
  m->pTipPoints = static_cast<NaviTipPoints*>(ov_calloc(1, sizeof(NaviTipPoints)));
  m->pTipPoints->pItems = static_cast<DrvTipExtraEntry*>(ov_calloc(1, sizeof(DrvTipExtraEntry)));
  full->pExtra = ov_malloc(8);
  NaviMatchInfoNode* second = NaviEngineAddCreateMatchInfo(engine);
  NaviMatchInfoNode* third = NaviEngineAddCreateMatchInfo(engine);

  NaviEngineResetMatchInfo(&engine->pMatchInfoList, 0);
  EXPECT_EQ(engine->pMatchInfoList, second);
  EXPECT_EQ(second->pNext, third);
  NaviEngineFreeAloneMatchInfo(second);
  EXPECT_EQ(second->pMatchInfo, nullptr);
  NaviEngineFreeAloneMatchInfo(second);  // nothing left to free
  NaviEngineResetMatchInfo(&engine->pMatchInfoList, 1);
  EXPECT_EQ(engine->pMatchInfoList, nullptr);
}

TEST_F(EngineReport, SerialIsTheDigestOfClockPositionsAndTheWholeDeviceId) {
  const _Position s{48240000, 189000000}, e{48248000, 189004860};
  ASSERT_EQ(NaviEngineGetSerialNumber(engine, &s, &e), 1);
  const std::string first = engine->pSerialNumber;
  EXPECT_EQ(first, serialText(s, e, "860000000000001"));
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  ASSERT_EQ(NaviEngineGetSerialNumber(engine, &s, &e), 1);
  EXPECT_EQ(engine->pSerialNumber, first);  // same clock, same serial
  jvm.advance(1);
  ASSERT_EQ(NaviEngineGetSerialNumber(engine, &s, &e), 1);
  EXPECT_NE(engine->pSerialNumber, first);

  // An id far longer than any fixed buffer still counts to its last byte.
  const std::string longId = std::string(600, '7') + "x";
  NaviEngine* other = nullptr;
  const NaviIdentity id{longId.c_str(), nullptr, nullptr, nullptr, 0};
  other = NaviEngineCreate(nullptr, nullptr, &id);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(NaviEngineGetSerialNumber(other, &s, &e), 1);
  EXPECT_EQ(std::string(other->pSerialNumber), serialText(s, e, longId));
  NaviEngineDestroy(other);
  EXPECT_EQ(NaviEngineGetSerialNumber(engine, nullptr, &e), 0);
}

TEST_F(EngineReport, MatchSourceAndBrowseMeshHelpers) {
  ASSERT_NE(engine->pMatchSource, nullptr);
  NaviMatchSource* source = engine->pMatchSource;
  EXPECT_EQ(NaviEngineInitMatchSourceData(engine), 1);
  EXPECT_EQ(engine->pMatchSource, source);  // made once
  DrvBrowRoute* list = static_cast<DrvBrowRoute*>(ov_calloc(1, sizeof(DrvBrowRoute)));
  list->lines = static_cast<DrvBrowRouteLine*>(ov_calloc(1, sizeof(DrvBrowRouteLine)));
  list->lines->pointCount = 2;
  list->lines->points = static_cast<_Position*>(ov_calloc(2, sizeof(_Position)));
  NaviEngineFreeDrvBrowRouteMesh(&list);
  EXPECT_EQ(list, nullptr);
  NaviEngineFreeDrvBrowRouteMesh(&list);
  NaviEngineFreeDrvBrowRouteMesh(nullptr);
}

}  // namespace
