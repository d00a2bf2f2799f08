// The message hub: its routing table against recording modules, the
// application pairs it calls, and the script bridge published as handle-table
// ids on the scheduler's real script state.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "controller/hub_messages.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_module.h"
#include "controller/script_snippet.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_callbacks.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/controller/recording_modules.h"

namespace {

using ctest::RecordingController;

// One route of the hub: a report identified by source and message, the commands it must turn into,
// and the word the report answers. For example, {0, 1, "4.0 0.10", 1} expects message 1 of source
// 0 to send command 0 to module type 4, then command 10 to module type 0, and to answer 1.
struct Case {
  int source;
  uint16_t message;
  const char* commands;  // "type.command ..." in order
  // A 5 here means the route hands a module's own answer back to the reporter; 1 or 0 is the hub's
  // own answer, whatever the modules said.
  int result;            // with every module answering 5
};

// The routes that are plain commands; a1 .. a5 are non-null words.
const Case kCases[] = {
    {0, 1, "4.0 0.10", 1}, {0, 2, "2.1", 5},   {0, 3, "1.27", 5},  {0, 4, "4.1", 5},   {0, 5, "3.2", 5},
    {0, 6, "4.2", 5},      {0, 9, "", 1},      {1, 0, "4.4", 1},   {1, 1, "0.8", 1},   {1, 2, "0.3 2.3", 1},
    {1, 3, "4.5", 1},      {1, 4, "4.6", 1},   {1, 5, "4.2", 1},   {1, 7, "2.3", 1},   {1, 8, "0.22", 1},
    {1, 9, "0.23", 1},     {1, 10, "0.24", 1}, {1, 11, "2.6", 1},  {1, 12, "3.1", 1},  {1, 13, "0.28", 1},
    {1, 14, "15.6", 1},    {1, 18, "0.37", 1}, {1, 19, "0.10", 1}, {1, 20, "4.9", 1},  {1, 16, "", 1},
    {2, 1, "1.1", 1},      {2, 2, "0.36", 1},  {2, 3, "4.10", 1},  {2, 4, "4.11", 1},  {3, 0, "0.23", 5},
    {3, 1, "0.18 4.3", 5}, {3, 2, "0.19", 5},  {4, 0, "2.7", 5},   {4, 1, "0.3", 5},   {4, 2, "6.0", 5},
    {4, 3, "6.3", 5},      {4, 5, "2.8", 5},   {4, 4, "", 1},      {5, 0, "0.3", 1},   {5, 4, "0.8", 1},
    {6, 0, "0.10", 1},     {6, 1, "0.16", 1},  {6, 3, "0.23", 1},  {6, 4, "0.24", 1},  {6, 5, "0.15", 1},
    {6, 6, "0.31", 1},     {6, 7, "7.11", 1},  {7, 0, "0.8", 1},   {7, 1, "0.8", 1},   {7, 2, "6.2 6.0", 1},
    {7, 3, "6.2", 1},      {7, 4, "6.7", 1},   {8, 0, "0.3", 1},   {8, 1, "0.10", 1},  {8, 2, "6.2", 1},
    {8, 3, "0.30", 1},     {8, 5, "0.10", 1},  {8, 6, "7.9", 1},   {8, 7, "7.10", 1},  {8, 8, "7.11", 1},
    {9, 0, "0.10", 1},     {9, 1, "0.8", 1},   {9, 3, "0.16", 1},  {10, 0, "0.10", 1}, {10, 1, "0.8", 1},
    {10, 3, "0.16", 1},    {10, 4, "0.23", 5}, {11, 0, "0.10", 1}, {11, 4, "0.23", 5}, {12, 0, "0.10", 1},
    {12, 1, "0.17", 1},    {12, 3, "0.23", 1}, {12, 4, "0.24", 1}, {12, 5, "0.15", 1}, {12, 6, "0.31", 1},
    {14, 0, "0.10", 1},    {14, 1, "0.8", 1},  {14, 3, "0.16", 1}, {15, 1, "0.8", 1},  {15, 2, "1.33", 0},
    {15, 3, "0.10", 0},    {15, 4, "0.16", 0}, {15, 5, "", 1},     {15, 6, "", 0},     {15, 8, "", 1},
    {13, 0, "", 1},        {16, 0, "", 1},     {17, 3, "", 1},     {18, 0, "", 0},     {19, 0, "", 1},
};

class Hub : public testing::Test {
 protected:
  // The answer 5 differs from the hub's own 0 and 1, so a result shows whether it came from a
  // module. Tests that need a refusal overwrite single entries afterwards.
  void SetUp() override {
    for (int type : ctest::allTypes()) rc.recorder.answer[type] = 5;
  }
  // Sends one report as a module would. The default words differ from one another, so a swapped or
  // dropped argument shows, but they are plain numbers: a route that reads through a word (a4 of
  // 2/0, a1 of 7/5) needs a real address, or 0 where the route accepts it.
  int report(int source, uint16_t message, MNCWord a1 = 11, MNCWord a2 = 12, MNCWord a3 = 13, MNCWord a4 = 0,
             MNCWord a5 = 15) {
    return MNCManager_Callback(rc.manager(), source, message, a1, a2, a3, a4, a5);
  }
  RecordingController rc;
};

TEST_F(Hub, RoutesReportsToTheirCommands) {
  for (const Case& c : kCases) {
    // The log grows across reports, so it is emptied for each row; otherwise joined() would also
    // list the commands of earlier rows.
    rc.recorder.log.clear();
    EXPECT_EQ(report(c.source, c.message), c.result) << c.source << "/" << c.message;
    EXPECT_EQ(rc.recorder.joined(), c.commands) << c.source << "/" << c.message;
  }
  // A null manager is answered with 0, although the same report, 0/2, yields the module's 5 when
  // there is one.
  EXPECT_EQ(MNCManager_Callback(nullptr, 0, 2, 0, 0, 0, 0, 0), 0);
}

TEST_F(Hub, ArgumentsAreHandedOnAsTheRoutesSay) {
  EXPECT_EQ(report(1, 12, 21, 22, 23, 24, 25), 1);
  const ctest::Call* c = rc.recorder.last(3, 1);
  ASSERT_NE(c, nullptr);
  // Only the first two words travel; 23, 24 and 25 are replaced by zeros.
  EXPECT_EQ(c->a, (std::array<MNCWord, 5>{21, 22, 0, 0, 0}));

  report(2, 3, 31, 32, 33, 34, 35);
  c = rc.recorder.last(4, 10);
  ASSERT_NE(c, nullptr);
  // The third word keeps its place while the others are cleared, so the receiver must look for it
  // at index 2, not at index 0.
  EXPECT_EQ(c->a, (std::array<MNCWord, 5>{0, 0, 33, 0, 0}));

  // The POI bubble gets the constant 2 and the address of a copy of a2.
  report(4, 2, 41, 42, 43, 44, 45);
  c = rc.recorder.last(6, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->a[0], 41);
  EXPECT_EQ(c->a[1], 2);
  EXPECT_EQ(c->a[2], 43);
  // The fourth word is neither the value 42 nor null. The check stops at that and does not read
  // through the address, since the report that made the copy has already returned.
  EXPECT_NE(c->a[3], 42);
  EXPECT_NE(c->a[3], 0);
  report(4, 3, 41, 42, 43, 44, 45);
  // Unlike command 0 above, command 3 takes a2 by value: 42 itself sits in the fourth word, the
  // constant 2 in the second, and 43 is not passed on.
  EXPECT_EQ(rc.recorder.last(6, 3)->a, (std::array<MNCWord, 5>{41, 2, 0, 42, 0}));

  report(6, 1, 61, 62, 63, 64, 65);
  // Four words pass unchanged; the fifth, 65, is dropped.
  EXPECT_EQ(rc.recorder.last(0, 16)->a, (std::array<MNCWord, 5>{61, 62, 63, 64, 0}));
}

TEST_F(Hub, ConditionalRoutes) {
  // Location report 0: with the flag clear all four, with it set only the navi module.
  uint8_t flag = 0;
  // The navi module refuses the report, which lets the route go on past it. With a nonzero answer
  // the commands after 1.0 are not sent, as the last of the three cases shows.
  rc.recorder.answer[1] = 0;
  report(2, 0, 1, 2, 3, reinterpret_cast<MNCWord>(&flag), 5);
  EXPECT_EQ(rc.recorder.joined(), "10.3 1.0 3.0 0.6");
  rc.recorder.log.clear();
  flag = 1;
  report(2, 0, 1, 2, 3, reinterpret_cast<MNCWord>(&flag), 5);
  // With the flag set the route ends after the navi module even though it still answers 0, so 3.0
  // and 0.6 depend on both the flag and that answer.
  EXPECT_EQ(rc.recorder.joined(), "1.0");
  rc.recorder.log.clear();
  rc.recorder.answer[1] = 5;
  report(2, 0, 1, 2, 3, 0, 5);  // no flag byte counts as clear
  // The navi module now answers 5, so of the four commands sent in the first case only the first
  // two remain.
  EXPECT_EQ(rc.recorder.joined(), "10.3 1.0");

  // Sensor report 1 stops at a refused heading.
  rc.recorder.log.clear();
  // An entry for one type and command takes precedence over the type's general answer of 5.
  // Command 0.18 comes first on this route, so its refusal holds back 4.3 and becomes the result
  // of the report.
  rc.recorder.answerOf[{0, 18}] = 0;
  EXPECT_EQ(report(3, 1), 0);
  EXPECT_EQ(rc.recorder.joined(), "0.18");

  // A list without point or item refreshes the map instead of showing it.
  rc.recorder.log.clear();
  // Both a1 and a2 are 0 here, which gives the refresh 0.3. In the next report a2 is 9, and that
  // alone is enough for 0.8 although a1 is 0.
  report(7, 1, 0, 0, 3, 4, 5);
  report(10, 1, 0, 9, 0, 0, 0);
  EXPECT_EQ(rc.recorder.joined(), "0.3 0.8");
}

// Records calls to the application pairs as "name:event:value", so one vector checks which pair
// was called, with what, and in which order. The user pointer of a registration must be a PairLog,
// because sPush writes through it without a null test.
struct PairLog {
  std::vector<std::string> calls;
  // Data pointers are logged only as present (1) or absent (0), which keeps the expected strings
  // free of addresses.
  static void sBrowse(void* u, int e, void* d) { sPush(u, "browse", e, d != nullptr); }
  static void sStatus(void* u, int e, void* d) { sPush(u, "status", e, d != nullptr); }
  static void sResponse(void* u, int e, void*, int v) { sPush(u, "response", e, v); }
  // This pair carries no event number, so a fixed 0 fills the event's place.
  static void sData(void* u, void* d) { sPush(u, "data", 0, d != nullptr); }
  static void sMeet(void* u, int e, unsigned a, unsigned b) { sPush(u, "meet", e, static_cast<int>(a + b)); }
  static void sTraffic(void* u, int e, int f) { sPush(u, "traffic", e, f); }
  // Both words are folded into one number whose digits keep their order: 3 and 4 give 34, while
  // swapped words would give 43.
  static void sTheme(void* u, int e, uintptr_t a, uintptr_t b) { sPush(u, "theme", e, static_cast<int>(a * 10 + b)); }
  static void sPush(void* u, const char* what, int e, int v) {
    static_cast<PairLog*>(u)->calls.push_back(std::string(what) + ":" + std::to_string(e) + ":" + std::to_string(v));
  }
};

TEST_F(Hub, ApplicationPairs) {
  PairLog log;
  MNCManager* m = rc.manager();
  int dummy = 0, meet = 40;
  const auto d = reinterpret_cast<MNCWord>(&dummy);
  // Unset pairs: nothing happens.
  EXPECT_EQ(report(0, 0, 2, d), 1);
  // Reports for pairs that nobody registered still answer 1, so the sender cannot tell from the
  // result whether the application listens.
  EXPECT_EQ(report(15, 8), 1);
  ASSERT_EQ(MNCManager_AppBrowseMapNotify(m, PairLog::sBrowse, nullptr), 1);
  // The new user pointer must replace the null one from the line above: a call still made with the
  // old pair would push into a null log.
  ASSERT_EQ(MNCManager_AppBrowseMapNotify(m, PairLog::sBrowse, &log), 1);  // the second registration counts
  MNCManager_AppMapStatusChangeNotify(m, PairLog::sStatus, &log);
  MNCManager_AppNaviResponeNotify(m, PairLog::sResponse, &log);
  MNCManager_AppHeadListNotify(m, PairLog::sData, &log);
  MNCManager_AppMeet2Notify(m, PairLog::sMeet, &log);
  MNCManager_AppTrafficRouteNotify(m, PairLog::sTraffic, &log);
  MNCManager_AppThemeClickNotify(m, PairLog::sTheme, &log);
  // Registering this pair answers 0, where the browse-map pair answers 1. The cast only makes the
  // argument type fit, so sBrowse must not be called through it.
  EXPECT_EQ(MNCManager_AppNaviShowNotify(m, reinterpret_cast<MNCNaviShowFn>(PairLog::sBrowse), nullptr), 0);
  report(0, 0, 2, d);
  report(0, 7, 0, d);
  // The words become event 3, the record d and the value 77. The record is not part of the logged
  // string, which is "response:3:77".
  report(1, 6, 3, d, 77);
  report(10, 2, 0);  // no data: the pair is not called
  report(10, 2, d);
  // The word is the address of meet, and the route reads the number behind it: the log shows 40,
  // not an address.
  report(7, 5, reinterpret_cast<MNCWord>(&meet));
  report(8, 4, 2, 3, 4);
  // Reports 15/1 and 15/5 both arrive as traffic event 1 and differ only in the flag, 1 against 0;
  // 15/9 arrives as event 3 with flag 1.
  report(15, 1);
  report(15, 5);
  report(15, 9);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"browse:2:1", "status:0:1", "response:3:77", "data:0:1", "meet:0:40",
                                                 "theme:2:34", "traffic:1:1", "traffic:1:0", "traffic:3:1"}));
}

// The typed hand-offs pack the same words the routes carry, and the reading
// side refuses what it must not hand on.
TEST_F(Hub, TypedHandOffsCarryTheirRecords) {
  _GpsDetailInfo fix{1000, 2000, 3, 90, 0, 10};
  EXPECT_EQ(MNCHub_SendLiveFix(rc.manager(), &fix), 1);
  const ctest::Call* c = rc.recorder.last(MNC_MODULE_NAVI, MNCNAVI_CMD_LIVE_FIX);
  ASSERT_NE(c, nullptr);
  // The first word tags the kind of record and the second is its address. The record is not copied
  // on the way, so it must stay alive until the receiver has finished with it.
  EXPECT_EQ(c->a, (std::array<MNCWord, 5>{MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(&fix), 0, 0, 0}));
  EXPECT_EQ(MNCHub_LiveFixOf(c->a[0], c->a[1]), &fix);
  EXPECT_EQ(MNCHub_GpsDetailOf(c->a[0], c->a[1]), &fix);

  struct Row {
    double lon, lat, speed, course;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Each row spoils a single member: not a number, infinite, or finite but beyond the 32-bit
  // integer range, such as 4e9 against 2147483647.
  for (const Row& r : {Row{nan, 0, 0, 0}, Row{0, inf, 0, 0}, Row{0, 0, nan, 0}, Row{0, 0, 0, -inf}, Row{4e9, 0, 0, 0},
                       Row{0, -4e9, 0, 0}}) {
    _GpsDetailInfo bad{r.lon, r.lat, r.speed, r.course, 0, 0};
    EXPECT_EQ(MNCHub_LiveFixOf(MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(&bad)), nullptr) << r.lon << " " << r.lat;
    // The general reader does not look at the values and returns the same record that the live-fix
    // reader refuses. Code that needs finite, bounded numbers must use the live-fix reader.
    EXPECT_EQ(MNCHub_GpsDetailOf(MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(&bad)), &bad);
  }
  EXPECT_EQ(MNCHub_LiveFixOf(MNC_WORD_GPS_DETAIL, 0), nullptr);

  // A navi report reaches the application's pair whole; a fix report reaches the my-position module.
  PairLog log;
  MNCManager_AppNaviResponeNotify(rc.manager(), PairLog::sResponse, &log);
  // A bare module header that serves only as a sender. The hand-off needs its type, which names
  // the source of the report, and its callback and manager, which lead to the hub; it is not added
  // to the manager.
  MNCModule navi{};
  navi.type = MNC_MODULE_NAVI;
  navi.managerCallback = MNCManager_Callback;
  navi.manager = rc.manager();
  int record = 0;
  const MNCNaviReport report{4, &record, -7};
  EXPECT_EQ(MNCHub_SendNaviReport(&navi, &report), 1);
  // A null report answers 0 and reaches no pair, which is why the log below holds a single entry.
  EXPECT_EQ(MNCHub_SendNaviReport(&navi, nullptr), 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"response:4:-7"}));
  const MNCNaviReport back = MNCHub_NaviReportOf(4, reinterpret_cast<MNCWord>(&record), -7);
  EXPECT_EQ(back.kind, 4);
  EXPECT_EQ(back.record, &record);
  EXPECT_EQ(back.extra, -7);
  MNCHub_SendGpsDetail(&navi, MNCNAVI_MSG_GPS, &fix);
  c = rc.recorder.last(MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->a, (std::array<MNCWord, 5>{MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(&fix), 0, 0, 0}));
  // Emptied so that the lookup after the direct command cannot find the equal record left by the
  // report just sent.
  rc.recorder.log.clear();
  EXPECT_EQ(MNCHub_CommandGpsDetail(rc.manager(), MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO, &fix), 5);
  c = rc.recorder.last(MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->a, (std::array<MNCWord, 5>{MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(&fix), 0, 0, 0}));
  EXPECT_EQ(MNCHub_CommandGpsDetail(nullptr, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO, &fix), 0);

  // The own-position bubbles reach the POI bubble with the record and the constant 2.
  MNCModule mypos = navi;
  mypos.type = MNC_MODULE_MYPOSITION;
  PoiBubbleInfo bubble{};
  MNCHub_SendBubble(&mypos, MCMYPOS_MSG_BUBBLE_NEAR, &bubble, 7);
  c = rc.recorder.last(MNC_MODULE_POIBUBBLE, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->a[0], reinterpret_cast<MNCWord>(&bubble));
  EXPECT_EQ(c->a[1], 2);
  EXPECT_NE(c->a[2], 0);  // the zero byte's address
  // The offset 7 travels as an address, so only its presence is checked, not the number.
  EXPECT_NE(c->a[3], 0);  // the offset's copy
  MNCHub_SendBubble(&mypos, MCMYPOS_MSG_BUBBLE_AT, &bubble, 7);
  c = rc.recorder.last(MNC_MODULE_POIBUBBLE, 3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->a[0], reinterpret_cast<MNCWord>(&bubble));
  EXPECT_EQ(c->a[1], 2);
  EXPECT_EQ(c->a[2], 0);
  EXPECT_NE(c->a[3], 0);  // the offset's address
}

// The script bridge on the scheduler's state, with the sample app's module data script.
class Bridge : public testing::Test {
 protected:
  // The script file must be in place before a test asks for it, and the scheduler must exist
  // because the snippets run on its script state.
  void SetUp() override {
    mmfix::installModuleData();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }

  // Reads a module data value back through a script, the way an app script would see it; a value
  // not yet published reads as 0. Group and key are pasted into single-quoted script strings, so
  // they must not contain quotes.
  static uint32_t sPublished(const char* group, const char* key) {
    std::string text =
        std::string("require'lua/moduledata'; return orvax.moduledata.moduledata_get('") + group + "', '" + key + "')";
    return static_cast<uint32_t>(MNCScript_RunNumber(text.c_str(), nullptr));
  }
};

// The navi slot of the recording manager, reading the byte it is handed.
struct ByteReader {
  // Must stay the first member: sCommand turns the header's address straight back into a
  // ByteReader.
  MNCModule header{};
  std::vector<int> bytes;
  static int sCommand(MNCModule* m, uint16_t command, MNCWord a1, MNCWord, MNCWord, MNCWord, MNCWord) {
    auto* self = reinterpret_cast<ByteReader*>(m);
    // The byte is read during the call and stored by value, so nothing depends on how long the
    // sender keeps it.
    if (command == 50 && a1) self->bytes.push_back(*reinterpret_cast<uint8_t*>(a1));
    // Command 14 carries its number in the word itself. Adding 100 keeps it apart from the bytes
    // of command 50 in the same list.
    if (command == 14) self->bytes.push_back(100 + static_cast<int>(a1));
    return 1;
  }
};

TEST_F(Bridge, ScriptsReachTheManagerOnlyThroughItsPublishedIds) {
  // Only these three types are recorded, which leaves the navi slot free for the ByteReader added
  // below.
  RecordingController rc({MNC_MODULE_MAP, MNC_MODULE_THEME, MNC_MODULE_HEADLIST});
  ByteReader navi;
  navi.header.type = MNC_MODULE_NAVI;
  navi.header.Command = ByteReader::sCommand;
  MNCManager_AddModule(rc.manager(), &navi.header);

  EXPECT_EQ(sPublished("framework", "pLogicFunction"), 0u);  // nothing before the style reset
  EXPECT_EQ(MNCManager_ResetStyle(rc.manager()), 1);
  EXPECT_EQ(rc.recorder.joined(), "8.10");
  const uint32_t fn = sPublished("framework", "pLogicFunction");
  const uint32_t user = sPublished("framework", "pLogicUser");
  ASSERT_NE(fn, 0u);
  ASSERT_NE(user, 0u);
  MNCManager_ResetStyle(rc.manager());  // published again, the same ids
  EXPECT_EQ(sPublished("framework", "pLogicFunction"), fn);

  for (const char* text : {"2", "1", "x"}) EXPECT_EQ(ScriptCallbackInvoke(fn, user, 1, 50, text), 1);
  ScriptCallbackInvoke(fn, user, 1, 50, nullptr);  // without a text nothing is sent
  ScriptCallbackInvoke(fn, user, 1, 14, "1");
  ScriptCallbackInvoke(fn, user, 1, 14, "7");
  // For command 50, "2" arrives as 2 and both "1" and "x" as 1; the null text adds no entry. For
  // command 14, "1" arrives as 1 and is stored as 101, while "7" arrives as 0 and is stored as
  // 100.
  EXPECT_EQ(navi.bytes, (std::vector<int>{2, 1, 1, 101, 100}));

  rc.recorder.log.clear();
  ScriptCallbackInvoke(fn, user, 10, 7, "{}");
  ScriptCallbackInvoke(fn, user, 10, 3, "{}");  // not a bridge message
  EXPECT_EQ(rc.recorder.joined(), "10.7");
  // The word is read after the call has returned. That works because the literal lives as long as
  // the program; a text built for the call would have to outlive this check.
  EXPECT_STREQ(reinterpret_cast<const char*>(rc.recorder.last(10, 7)->a[0]), "{}");  // the text itself

  // An id nobody published reaches nothing; once the manager is gone, neither do its own.
  EXPECT_EQ(ScriptCallbackInvoke(fn, user + 1000, 1, 50, "2"), 0);
  MNCManager_ReleaseScriptBridge(rc.manager());
  // The ids are the ones that worked above, so the 0 comes from the release alone, and the
  // unchanged count of five confirms that the navi module was not called.
  EXPECT_EQ(ScriptCallbackInvoke(fn, user, 1, 50, "2"), 0);
  EXPECT_EQ(navi.bytes.size(), 5u);
}

TEST_F(Bridge, DestroyUnregisters) {
  mmfix::installPackages();
  qtest::Jvm::get().useVirtualClock(true);
  ASSERT_TRUE(mmfix::glContext().makeCurrent());
  _MapNaviCtrl* h = MapNaviCtrl_Create(mmfix::kWidth, mmfix::kHeight);
  ASSERT_NE(h, nullptr);
  MapNaviCtrl_ResetStyle(h);
  // Both ids are read while the controller lives and kept as plain numbers, so the same pair can
  // be tried again after it is destroyed.
  const uint32_t fn = sPublished("framework", "pLogicFunction");
  const uint32_t user = sPublished("framework", "pLogicUser");
  EXPECT_EQ(ScriptCallbackInvoke(fn, user, 7, 6, "x"), 1);
  MapNaviCtrl_Destroy(h);
  EXPECT_EQ(ScriptCallbackInvoke(fn, user, 7, 6, "x"), 0);
  // The Jvm object is shared by the tests of the process, so the clock mode is put back for the
  // next one.
  qtest::Jvm::get().useVirtualClock(false);
}

// Distances of two positions on the screen of a real map.
class BridgeOnMap : public mmfix::MapModuleTest {
 protected:
  // The scheduler comes before the map controller and TearDown goes the other way round, so the
  // script state exists for the controller's whole life.
  void SetUp() override {
    mmfix::installModuleData();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    MapModuleTest::SetUp();
  }
  void TearDown() override {
    MapModuleTest::TearDown();
    Scheduler4WebNativeDestroy();
  }
};

TEST_F(BridgeOnMap, DistanceOfTwoPositionsIsWrittenBack) {
  MapNaviCtrl_ResetStyle(h);
  const uint32_t fn = static_cast<uint32_t>(MNCScript_RunNumber(
      "require'lua/moduledata'; return orvax.moduledata.moduledata_get('framework', 'pLogicFunction')", nullptr));
  const uint32_t user = static_cast<uint32_t>(MNCScript_RunNumber(
      "require'lua/moduledata'; return orvax.moduledata.moduledata_get('framework', 'pLogicUser')", nullptr));
  _Point a{100, 300}, b{400, 700};
  // The points lie 300 pixels apart across and 400 down, so the distance must be sqrt(300² + 400²)
  // = 500. They go through geographic positions and back, hence the tolerance of one pixel.
  _Position pa = MNCCommon_PointToPosition(map(), &a), pb = MNCCommon_PointToPosition(map(), &b);
  auto distance = [&](const std::string& json) {
    // The distance is not the return value of the call: the controller writes it into the module
    // data under 'logic', and a second script reads it from there.
    ScriptCallbackInvoke(fn, user, 16, 0, json.c_str());
    return MNCScript_RunNumber("return orvax.moduledata.moduledata_get('logic', 'logic_DistanceByTwoPosition')",
                               nullptr);
  };
  const std::string json = "{\"sLon\":" + std::to_string(pa.longitude) + ",\"sLat\":" + std::to_string(pa.latitude) +
                           ",\"eLon\":" + std::to_string(pb.longitude) + ",\"eLat\":" + std::to_string(pb.latitude) +
                           "}";
  EXPECT_NEAR(distance(json), 500, 1);
  const std::string same = "{\"sLon\":" + std::to_string(pa.longitude) + ",\"sLat\":" + std::to_string(pa.latitude) +
                           ",\"eLon\":" + std::to_string(pa.longitude) + ",\"eLat\":" + std::to_string(pa.latitude) +
                           "}";
  EXPECT_EQ(distance(same), 0);
  EXPECT_EQ(distance("not json"), 0);  // missing members read as 0: both ends at the same place
}

}  // namespace
