// The navigation reports reach AppNaviResponeNotifyAdapter with the part of
// NaviMatchInfo that belongs to their code, field by field; missing records
// and parts give null objects or no call; a throwing adapter is cleared; a native
// reporting thread is attached through the binding.
#include "jni/navi_notify.h"

#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "jni/jni_call.h"
#include "navi/engine/navi_engine.h"
#include "tests/jni/jni_support.h"

namespace {

// Zero-terminated wide text. The first unit, 0x4eac, must appear as the UTF-8 bytes E4 BA AC in
// kBasic.
const ov_wchar kRoad[] = {0x4eac, 'R', 'd', 0};  // "京Rd"
const ov_wchar kNextRoad[] = {'A', 'v', 0};
// The lone FF byte cannot be decoded, so kCueData expects the replacement character EF BF BD in
// its place.
char kCue[] = "\xE5\x8F\xB3 turn \xFF";  // "右 turn" and a byte that is no UTF-8
char kDetourText[] = "Jam ahead";
// Raw bytes with no terminator, so the length of 3 travels beside the pointer. Java bytes are
// signed: 0xFF is expected as -1.
char kWave[] = {1, 2, static_cast<char>(0xFF)};

// Every part filled, each value distinct, bytes with their top bit set.
struct Records {
  // The records point at one another inside the same Records object. A copy would still point into
  // the original, so the tests build a Records in place and pass it by reference. The last two
  // values here, 7 and 8, do not appear in the expected text.
  NaviCueOtherPoint other{200, 350, 90, 7, 8};
  NaviCueVoicePoint voice{3, 3, kWave, 1, 0, 0};
  // Claims 12 bytes but has no data: the size must still reach Java while the array stays null.
  NaviCueVoicePoint silentVoice{1, 12, nullptr, 0, 0, 0};
  // The type 0xFE is expected as 254, without a sign, unlike the flag in stNaviShareInfo. The
  // final 60 is the scale, although the expected text prints it second.
  NaviCueGuidePoint guide{0xFE, 300, 1101, 22, 33, 60};
  // Two items are needed to test the step from one to the next: a wrong stride would still read
  // the first correctly but spoil 5100 and 540 in the second.
  NaviRouteDataItem items[2] = {{0, 4200, 610, nullptr}, {1, 5100, 540, nullptr}};
  NaviRouteData routes{2, items};
  // A count of 1 with no array behind it; the adapter is expected to get an array of one null
  // element.
  NaviRouteData routesNoItems{1, nullptr};
  NaviDetourInfo detour{kDetourText, &voice, {100, 200}, {300, 400}};
  NaviDetourInfo bareDetour{nullptr, nullptr, {-5, -6}, {0, 0}};
  // Both 0xFF in eight bits and 0xFFFF in sixteen are expected as -1, so each has to be widened
  // with its sign.
  NaviStartEndInfo startEnd{0xFF, static_cast<int16_t>(0xFFFF), {-419000000, 143000000}, {3, 4}, 77, 1, nullptr};
  _NaviMatchInfo full{};
  _NaviMatchInfo bare{};

  // full gets all its parts, while bare keeps the null pointers and zeros of its initialiser apart
  // from a few values. Its directions of -1.0 tell a value that was carried over from a field left
  // at zero.
  Records() {
    full.stBasicData = {1, 120, 5000, 4880, 600, const_cast<ov_wchar*>(kRoad), const_cast<ov_wchar*>(kNextRoad), 45.5};
    full.stCueData = {kCue, &other, &voice, &guide};
    full.pRouteData = &routes;
    full.pNaviDetour = &detour;
    full.stNaviDrawPoint = {10, 20, 12.5, 90.0, 100, 13, 1, 0};
    full.pNaviStartEndInfo = &startEnd;
    full.stNaviShareInfo = {3600, 42000, 0xFE};
    bare.stBasicData.iNaviStatus = 5;
    bare.stBasicData.dDirectionToEnd = -1.0;
    bare.stNaviDrawPoint.dDirection = -1.0;
  }
};

// The adapter's line for a NaviMatchInfo with the given parts (others null).
std::string sInfo(int code, const std::string& routes, const std::string& basic, const std::string& cue,
                  const std::string& draw, const std::string& detour, const std::string& startEnd,
                  const std::string& share) {
  // An empty string stands for a part that must be null, so a case spells out only what its code
  // should carry. The closing 0 is fixed: a report with an object does not pass on the value, as
  // the routes case shows by sending 9 and expecting 0.
  auto part = [](const std::string& s) { return s.empty() ? std::string("null") : s; };
  return "AppNaviResponeNotifyCallBack(" + std::to_string(code) + ", NaviMatchInfo{pRouteData=" + part(routes) +
         ", stBasicData=" + part(basic) + ", stCueData=" + part(cue) + ", stNaviDrawPoint=" + part(draw) +
         ", pNaviDetour=" + part(detour) + ", pNaviStartEndInfo=" + part(startEnd) +
         ", stNaviShareInfo=" + part(share) + "}, 0)";
}

// The line for a report without an object. Of the codes tested, only 2 passes its value through;
// code 6 is sent 3 and expects 0.
std::string sNull(int code, int value) {
  return "AppNaviResponeNotifyCallBack(" + std::to_string(code) + ", null, " + std::to_string(value) + ")";
}

const std::string kBasic =
    "NaviBasicData{iNaviStatus=1, dwOnceDistance=120, dwSumDistance=5000, dwSurplusDistance=4880, "
    "dwSurplusTime=600, pRouteName=\"\xE4\xBA\xACRd\", pNextRouteName=\"Av\", dDirectionToEnd=45.5}";
const std::string kBareBasic =
    "NaviBasicData{iNaviStatus=5, dwOnceDistance=0, dwSumDistance=0, dwSurplusDistance=0, dwSurplusTime=0, "
    "pRouteName=null, pNextRouteName=null, dDirectionToEnd=-1.0}";
// Only speed and direction are expected from the eight values that the constructor puts in the
// draw point.
const std::string kDraw = "NaviDrawPoint{dSpeed=12.5, dDirection=90.0}";
const std::string kBareDraw = "NaviDrawPoint{dSpeed=0.0, dDirection=-1.0}";
// Shared by the cue and detour texts, since both parts point at the same voice record. It has to
// be defined before kCueData, which is built from it when the file's constants are initialised in
// order.
const std::string kVoice = "NaviCueVoicePoint{iCueType=3, dwNaviSizeWavData=3, pNaviWavData=[1, 2, -1]}";
const std::string kCueData =
    "NaviCueData{pCueMsg=\"\xE5\x8F\xB3 turn \xEF\xBF\xBD\", "
    "pOtherCuePoint=NaviCueOtherPoint{iCueType=200, dwCueValueDistance=350, dwCueDistance=90}, pVoiceCuePoint=" +
    kVoice +
    ", pNaviCueGuidePoint=NaviCueGuidePoint{uType=254, uScale=60, dwDistance=300, dwCityID=1101, dwBackID=22, "
    "dwArrowID=33}}";

// Which record a case reports, made from a fresh Records.
using Pick = const _NaviMatchInfo* (*)(Records&);
// These functions let the case table name a record before it exists: each is called with the
// Records made for its case. Those that add a part change bare itself, so a Records must not be
// shared between cases.
const _NaviMatchInfo* sFull(Records& r) { return &r.full; }
const _NaviMatchInfo* sNone(Records&) { return nullptr; }
const _NaviMatchInfo* sBare(Records& r) { return &r.bare; }
const _NaviMatchInfo* sRoutesWithoutItems(Records& r) {
  r.bare.pRouteData = &r.routesNoItems;
  return &r.bare;
}
// Sets only the voice, so the other cue pointers stay null and the expected text shows them as
// such.
const _NaviMatchInfo* sSilentVoice(Records& r) {
  r.bare.stCueData.pVoiceCuePoint = &r.silentVoice;
  return &r.bare;
}
const _NaviMatchInfo* sBareDetour(Records& r) {
  r.bare.pNaviDetour = &r.bareDetour;
  return &r.bare;
}

// One report and the adapter lines it should cause; an empty expected list means the adapter must
// not be called at all.
struct Case {
  const char* name;
  int code;
  Pick record;
  int value;
  std::vector<std::string> expected;
};

class NaviNotify : public ::testing::Test {
 protected:
  // Empties the adapter log, so lines left by an earlier test are not counted in this one.
  void SetUp() override { jnitest::takeCalls(); }
  Records r;
};

}  // namespace

// Codes 3, 8 and 9 need their own part and call nothing without it, while 4 and 5 need only a
// record, whose missing names or cue parts become null. Code 7 still calls without a record,
// passing a null object. Codes 2, 6, 10, 11 and 12 pass null even when a full record is given.
TEST_F(NaviNotify, EachCodeReachesTheAdapterWithItsPart) {
  const std::string routes =
      "NaviRouteData{uRouteCount=2, pInfoArray=[NaviRouteInfo{iRouteType=0, dwDistance=4200, dwTotalDuration=610}, "
      "NaviRouteInfo{iRouteType=1, dwDistance=5100, dwTotalDuration=540}]}";
  const std::vector<Case> cases = {
      {"error: the value, never the record", 2, sFull, 7, {sNull(2, 7)}},
      {"error without a record", 2, sNone, 21, {sNull(2, 21)}},
      {"routes: items read by the record's stride", 3, sFull, 9, {sInfo(3, routes, "", "", "", "", "", "")}},
      {"routes without an item array keep the count",
       3,
       sRoutesWithoutItems,
       0,
       {sInfo(3, "NaviRouteData{uRouteCount=1, pInfoArray=[null]}", "", "", "", "", "", "")}},
      {"routes without route data call nothing", 3, sBare, 0, {}},
      {"routes without a record call nothing", 3, sNone, 0, {}},
      {"state: basic data and draw point only", 4, sFull, 0, {sInfo(4, "", kBasic, "", kDraw, "", "", "")}},
      {"state of a fresh record: null names", 4, sBare, 0, {sInfo(4, "", kBareBasic, "", kBareDraw, "", "", "")}},
      {"state without a record calls nothing", 4, sNone, 0, {}},
      {"cue: basic data, every cue part, draw point", 5, sFull, 0, {sInfo(5, "", kBasic, kCueData, kDraw, "", "", "")}},
      {"cue without cue parts leaves them null",
       5,
       sBare,
       0,
       {sInfo(5, "", kBareBasic,
              "NaviCueData{pCueMsg=null, pOtherCuePoint=null, pVoiceCuePoint=null, pNaviCueGuidePoint=null}", kBareDraw,
              "", "", "")}},
      {"cue voice without bytes leaves the array null",
       5,
       sSilentVoice,
       0,
       {sInfo(5, "", kBareBasic,
              "NaviCueData{pCueMsg=null, pOtherCuePoint=null, pVoiceCuePoint=NaviCueVoicePoint{iCueType=1, "
              "dwNaviSizeWavData=12, pNaviWavData=null}, pNaviCueGuidePoint=null}",
              kBareDraw, "", "", "")}},
      {"cue without a record calls nothing", 5, sNone, 0, {}},
      {"first state: no object", 6, sFull, 3, {sNull(6, 0)}},
      {"finish: share information, signed flag",
       7,
       sFull,
       0,
       {sInfo(7, "", "", "", "", "", "", "NaviShareInfo{dwTime=3600, dwDistance=42000, uOffRoute=-2}")}},
      {"simulation finish without a record", 7, sNone, 5, {sNull(7, 0)}},
      {"detour: text, voice, start and end",
       8,
       sFull,
       0,
       {sInfo(8, "", "", "", "",
              "NaviDetourInfo{pDetourMsg=\"Jam ahead\", pDetourVoice=" + kVoice +
                  ", stDetourStart=Mercator{ix=100, iy=200}, stDetourEnd=Mercator{ix=300, iy=400}}",
              "", "")}},
      {"detour without text or voice",
       8,
       sBareDetour,
       0,
       {sInfo(8, "", "", "", "",
              "NaviDetourInfo{pDetourMsg=null, pDetourVoice=null, stDetourStart=Mercator{ix=-5, iy=-6}, "
              "stDetourEnd=Mercator{ix=0, iy=0}}",
              "", "")}},
      {"detour without its part calls nothing", 8, sBare, 0, {}},
      {"detour without a record calls nothing", 8, sNone, 0, {}},
      {"start and end: type and direction keep their sign",
       9,
       sFull,
       0,
       {sInfo(9, "", "", "", "", "",
              "NaviStartEndInfo{uType=-1, wDir=-1, stStartPosition=Position{lon=-419000000, lat=143000000}, "
              "stEndPosition=Position{lon=3, lat=4}, dwTime=77}",
              "")}},
      {"start and end without its part calls nothing", 9, sBare, 0, {}},
      {"start and end without a record calls nothing", 9, sNone, 0, {}},
      {"bus routes: no object", 10, sFull, 4, {sNull(10, 0)}},
      {"tip points: no object", 11, sFull, 0, {sNull(11, 0)}},
      {"two-point time: no object", 12, sFull, 0, {sNull(12, 0)}},
      {"request sent: no object", 0, sNone, 1, {sNull(0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each case, because a pick may have changed bare: a route part left over from
    // one case would make a later "calls nothing" case call the adapter.
    Records records;
    NaviNotify_CallBack(nullptr, c.code, const_cast<_NaviMatchInfo*>(c.record(records)), c.value);
    // Runs before takeCalls, which calls into Java itself and must not do so with an exception
    // pending.
    jnitest::checkJava(qtest::Jvm::get().env());
    // Comparing the whole list also catches an extra call, not just a missing or wrong one.
    EXPECT_EQ(jnitest::takeCalls(), c.expected);
  }
}

// The log line is written before or regardless of the check for a record: two reports add two
// lines, but only the one with r.full reaches the adapter. Counting from before keeps lines logged
// by other tests out of the result.
TEST_F(NaviNotify, StartAndEndLogsItsLineEvenWithoutARecord) {
  const char* tag = "jni--NAVI_STARTANDENDINFO";
  const char* line = "NAVI_STARTANDENDINFO  0";
  const unsigned before = quorbel_log_count(tag, line);
  NaviNotify_CallBack(nullptr, 9, nullptr, 0);
  NaviNotify_CallBack(nullptr, 9, &r.full, 0);
  EXPECT_EQ(quorbel_log_count(tag, line), before + 2);
  EXPECT_EQ(jnitest::takeCalls().size(), 1u);
}

// The adapter logs the call on which it throws, so two lines are expected. The second report, code
// 2 with value 3, shows that the first exception does not block later calls.
TEST_F(NaviNotify, ThrowingAdapterIsClearedAndTheNextReportArrives) {
  qtest::Jvm::get().callStaticVoid("com/quorbel/sdk/mapnavictrl/AdapterLog", "throwOnNextCall", "()V");
  NaviNotify_CallBack(nullptr, 5, &r.full, 0);
  // Checked straight after the throwing report, since the binding itself has to clear the
  // exception; JNI allows few calls while one is pending.
  EXPECT_FALSE(qtest::Jvm::get().env()->ExceptionCheck());
  NaviNotify_CallBack(nullptr, 2, nullptr, 3);
  const std::vector<std::string> calls = jnitest::takeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("AppNaviResponeNotifyCallBack(5, NaviMatchInfo{", 0), 0u);
  EXPECT_EQ(calls[1], sNull(2, 3));
}

// The engine may report from a thread the VM has never seen: the report
// attaches it through the binding's callback environment, which detaches it
// at its end (the binding's own tests show the detach).
TEST_F(NaviNotify, NativeReportingThreadIsAttachedByTheBinding) {
  // Written by the worker and read only after join, which orders the two accesses. The question
  // has to be asked on the worker, as attachment belongs to a thread. The join also keeps r alive
  // for as long as the report uses it.
  bool attached = false;
  std::thread worker([&] {
    NaviNotify_CallBack(nullptr, 4, &r.full, 0);
    attached = jnib::attachedHere();
  });
  worker.join();
  EXPECT_TRUE(attached);
  // The adapter log is read from the test thread, so this also shows that the worker's call
  // reached the same Java log with its full content.
  EXPECT_EQ(jnitest::takeCalls(), std::vector<std::string>{sInfo(4, "", kBasic, "", kDraw, "", "", "")});
}
