// The navi module's junction pictures over real files: local packages made by
// the picture service's package writer (counts, damaged offsets, truncation),
// the online client's cache files by head, and the kind-5 cue's order local
// package, online files, online request against the stand-in service. Then the
// bus texts through the real script state into the sample bus script.
#include "controller/navi/navi_realscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/script_snippet.h"
#include "navi/engine/navi_bus.h"
#include "platform/ov_stdlib.h"
#include "platform/service_settings.h"
#include "scripthost/lua_config.h"
#include "scripthost/scheduler.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/controller/recording_modules.h"
#include "tests/services/data/realscene/realscene_fixture.h"

namespace {

using namespace rstest;
using realsceneservice::Junction;

// The explicit length keeps zero bytes inside a picture, which a plain C string would cut at. A
// null buffer gives "", so an emptied half can be compared like any other text.
std::string sBytes(const void* p, uint32_t n) { return p ? std::string(static_cast<const char*>(p), n) : ""; }

// Writes v low byte first over four existing bytes: 1u << 24 becomes 00 00 00 01. The string isn't
// grown, so at + 4 must not exceed its size.
void sSetU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

// Drives the scene functions on a bare zeroed MNCNavi, without a controller or an engine. No
// module teardown runs for it, so TearDown has to release by hand whatever a test left in it.
class NaviRealSceneTest : public RealSceneTest {
 protected:
  // File, online client and scene buffers go before the base fixture's own teardown. The first two
  // are optional, since most tests here open only some of them.
  void TearDown() override {
    if (navi.realSceneFile) ov_fclose(navi.realSceneFile);
    navi.realSceneFile = nullptr;
    if (navi.onlineRealScene) NaviOnlineRealSceneMap_Destory(navi.onlineRealScene);
    sMNCNavi_ClearSceneData(&navi);
    RealSceneTest::TearDown();
  }
  // Writing again for the same junction replaces its package, which is how a good package is
  // swapped for a damaged one between two opens.
  void installPackage(const Junction& j, const std::string& bytes) {
    fs::create_directories(package(j.id).parent_path());
    qtest::writeFile(package(j.id), bytes);
  }
  static std::string background(const NaviRealScene& s) { return sBytes(s.m_pBackgroundImg, s.m_BgImgSize); }
  static std::string arrow(const NaviRealScene& s) { return sBytes(s.m_pArrowImg, s.m_ArrowImgSize); }
  // m_PointCount counts four-byte units, not bytes, hence the factor.
  static std::string points(const NaviRealScene& s) { return sBytes(s.m_pPoints, s.m_PointCount * 4); }
  // Pointers and counts are both checked, so a freed buffer that leaves its old size behind
  // doesn't pass as empty.
  static bool empty(const NaviRealScene& s) {
    return !s.m_pBackgroundImg && !s.m_BgImgSize && !s.m_pArrowImg && !s.m_ArrowImgSize && !s.m_pPoints &&
           !s.m_PointCount;
  }
  // The whole scene of junction j, background 1 and arrow a, as the writer made it.
  void expectScene(const Junction& j, uint32_t a) {
    EXPECT_EQ(background(navi.scene), realsceneservice::patternPicture(j, 1));
    EXPECT_EQ(arrow(navi.scene), realsceneservice::arrowPicture(j, a));
    EXPECT_EQ(points(navi.scene), realsceneservice::arrowPoints(j, a));
    // Without this, two empty point lists would compare equal above and the arrow's points would
    // go untested.
    EXPECT_GT(navi.scene.m_PointCount, 0u);
  }
  // By default the heads carry the flags the reader accepts: false for the B file and true for the
  // A file. The B file is a head and the bare picture; the A file is a head and the arrow file
  // with its two lengths.
  void writeOnline(const Junction& j, uint32_t a, bool bFlag = false, bool aFlag = true) {
    qtest::writeFile(online(j.id, 'B', 1), head(j.id, bFlag, 1) + realsceneservice::patternPicture(j, 1));
    qtest::writeFile(online(j.id, 'A', a), head(j.id, aFlag, a) + realsceneservice::arrowFile(j, a));
  }

  MNCNavi navi{};
};

// A failed open still has two effects checked here: the folder is made, and the package and scene
// of the junction before are dropped, so that an old picture can't show at a new junction.
TEST_F(NaviRealSceneTest, MissingFolderIsCreatedAndMissingPackageEmpties) {
  fs::remove_all(fs1("quilmar/realscene"));
  const Junction& j = junction(0);
  EXPECT_EQ(MNCNavi_OpenRealSceneFile(&navi, j.id), 0);
  EXPECT_TRUE(fs::is_directory(fs1("quilmar/realscene")));
  EXPECT_EQ(MNCNavi_GetRealSceneData(&navi, 0, 1, 1), nullptr) << "no package open";

  installPackage(j, realsceneservice::localPackage(j));
  ASSERT_EQ(MNCNavi_OpenRealSceneFile(&navi, j.id), 1);
  ASSERT_EQ(MNCNavi_GetRealSceneData(&navi, 0, 1, 1), &navi.scene);
  expectScene(j, 1);
  // Another junction without a package: its predecessor's package and picture go.
  EXPECT_EQ(MNCNavi_OpenRealSceneFile(&navi, junction(1).id), 0);
  EXPECT_TRUE(empty(navi.scene));
  EXPECT_EQ(MNCNavi_GetRealSceneData(&navi, 0, 1, 1), nullptr);
}

// Numbers count from 1 and the count itself is still valid: with three exits, arrows 1 to 3 can be
// read and 4 empties the scene.
TEST_F(NaviRealSceneTest, NumbersUpToTheCountsAreReadOneBeyondEmpties) {
  const Junction& j = junction(0);
  const uint32_t nb = 1, na = static_cast<uint32_t>(j.exits.size());
  // The last part of the test reads arrow 2, so the junction needs at least two exits.
  ASSERT_GE(na, 2u);
  installPackage(j, realsceneservice::localPackage(j));
  ASSERT_EQ(MNCNavi_OpenRealSceneFile(&navi, j.id), 1);
  struct Case {
    uint32_t background, arrow;
    bool filled;
  };
  // One number out of range empties both halves, even if the other is good. The last case shows it
  // best: background 0 alone would keep the old background, but arrow na + 1 still clears it.
  for (const Case c : {Case{nb, na, true}, Case{nb + 1, 1, false}, Case{nb, na + 1, false}, Case{0, na + 1, false}}) {
    MNCNavi_GetRealSceneData(&navi, 0, nb, 1);  // something to lose
    ASSERT_FALSE(empty(navi.scene));
    MNCNavi_GetRealSceneData(&navi, 0, c.background, c.arrow);
    if (c.filled)
      expectScene(j, c.arrow);
    else
      EXPECT_TRUE(empty(navi.scene)) << c.background << "/" << c.arrow;
  }
  // A zero number leaves that half as it was.
  MNCNavi_GetRealSceneData(&navi, 0, nb, 1);
  // Background 1 stays from the call before and only the arrow changes from 1 to 2. With both
  // numbers zero, the next call changes nothing.
  MNCNavi_GetRealSceneData(&navi, 0, 0, 2);
  expectScene(j, 2);
  MNCNavi_GetRealSceneData(&navi, 0, 0, 0);
  expectScene(j, 2);
}

TEST_F(NaviRealSceneTest, DamagedPackagesEmptyTheSceneWithoutReadingPastTheFile) {
  const Junction& j = junction(0);
  const std::string good = realsceneservice::localPackage(j);
  const uint32_t size = static_cast<uint32_t>(good.size()), last = static_cast<uint32_t>(j.exits.size());
  // The background count is at 13 and the arrow count at 17. With one background, the record of
  // background 1 starts at 33 and that of arrow 1 at 45. A record holds an offset, then a size at
  // + 4; an arrow's record also has the place of its points at + 8.
  const size_t bg = 21 + 12, arrow1 = 33 + 12 * 1;
  struct Case {
    const char* name;
    size_t at;  // 0: cut the file to `value` bytes instead
    uint32_t value;
    uint32_t background, arrow;  // what is read
  };
  // The values aim at both kinds of bounds error. An offset equal to the file size is plainly
  // outside, while a size of 0u - 8u added to its offset in 32 bits gives offset - 8, which looks
  // inside. The same holds for the counts: 0xffffffff records of 12 bytes wrap to -12, where 1u <<
  // 24 records simply run past the end.
  for (const Case c :
       {Case{"nb huge", 13, 0xffffffffu, 0, 1}, Case{"nb past the records", 13, 1u << 24, 0, 1},
        Case{"na huge, arrow beyond the records", 17, 0xffffffffu, 0, 0xffffffffu},
        Case{"background past the end", bg, size, 1, 0},
        Case{"background size past the end", bg + 4, 0xfffffff0u, 1, 0},
        Case{"background wraps", bg + 4, 0u - 8u, 1, 0}, Case{"arrow past the end", arrow1, size - 2, 0, 1},
        Case{"arrow size past the end", arrow1 + 4, size, 0, 1}, Case{"points past the end", arrow1 + 8, size, 0, 1},
        Case{"points wrap", arrow1 + 8, 0xffffffffu, 0, 1}, Case{"cut in the records", 0, 30, 1, 0},
        Case{"cut in the last points", 0, size - 3, 0, last}, Case{"only the head", 0, 13, 1, 0}}) {
    installPackage(j, good);
    ASSERT_EQ(MNCNavi_OpenRealSceneFile(&navi, j.id), 1);
    // Fills the scene from the good package first, so an empty scene below can't be one that was
    // never filled.
    MNCNavi_GetRealSceneData(&navi, 0, 1, 1);
    ASSERT_FALSE(empty(navi.scene));
    std::string bytes = good;
    if (c.at)
      sSetU32(&bytes, c.at, c.value);
    else
      bytes.resize(c.value);
    installPackage(j, bytes);
    // Opening succeeds even for a file cut to 13 bytes, before the counts. Damage shows only when
    // a picture is read.
    ASSERT_EQ(MNCNavi_OpenRealSceneFile(&navi, j.id), 1) << c.name;
    // The return value tells only that a package is open: the scene's address comes back even when
    // the read emptied it. Callers have to look at the scene itself.
    EXPECT_EQ(MNCNavi_GetRealSceneData(&navi, 0, c.background, c.arrow), &navi.scene);
    EXPECT_TRUE(empty(navi.scene)) << c.name;
  }
}

// The two files count as a pair. A fault in either one empties the whole scene, including the half
// whose file is good.
TEST_F(NaviRealSceneTest, OnlineFilesAreTakenOnlyWithBothHeadsRight) {
  const Junction& j = junction(1);
  writeOnline(j, 2);
  MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, j.id, 1, 2);
  expectScene(j, 2);

  struct Case {
    const char* name;
    std::string b, a;
  };
  const std::string pattern = realsceneservice::patternPicture(j, 1), arrowFile = realsceneservice::arrowFile(j, 2);
  // An arrow file is a four-byte picture length, the picture, a four-byte points length and the
  // points. The file's own size as picture length is too long by at least the four bytes of the
  // length field: in a 100-byte file, 96 follow it. 0xfffffff0 as points length would also wrap if
  // added to a position in 32 bits.
  std::string longPicture = arrowFile, longPoints = arrowFile;
  sSetU32(&longPicture, 0, static_cast<uint32_t>(arrowFile.size()));
  sSetU32(&longPoints, 4 + realsceneservice::arrowPicture(j, 2).size(), 0xfffffff0u);
  // File names stay right in these cases and only contents change, so the "other junction" and
  // "other arrow" rows prove that the ids inside the head are compared too.
  const std::vector<Case> cases = {
      {"A flag bit 0", head(j.id, false, 1) + pattern, head(j.id, false, 2) + arrowFile},
      {"B flag bit 1", head(j.id, true, 1) + pattern, head(j.id, true, 2) + arrowFile},
      {"other junction", head(j.id + 1, false, 1) + pattern, head(j.id, true, 2) + arrowFile},
      {"other arrow", head(j.id, false, 1) + pattern, head(j.id, true, 3) + arrowFile},
      {"head only", head(j.id, false, 1), head(j.id, true, 2)},
      {"short head", head(j.id, false, 1).substr(0, 6), head(j.id, true, 2) + arrowFile},
      {"picture length past the end", head(j.id, false, 1) + pattern, head(j.id, true, 2) + longPicture},
      {"points length past the end", head(j.id, false, 1) + pattern, head(j.id, true, 2) + longPoints},
  };
  for (const Case& c : cases) {
    MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, j.id, 1, 2);  // the good pair first
    qtest::writeFile(online(j.id, 'B', 1), c.b);
    qtest::writeFile(online(j.id, 'A', 2), c.a);
    MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, j.id, 1, 2);
    EXPECT_TRUE(empty(navi.scene)) << c.name;
    // Restoring the good pair shows that a rejected pair leaves nothing behind that would block a
    // later read of the same junction.
    writeOnline(j, 2);
    MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, j.id, 1, 2);
    ASSERT_FALSE(empty(navi.scene)) << c.name;
  }
  // One of the pair missing: nothing of another junction stays.
  fs::remove(online(j.id, 'A', 2));
  MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, j.id, 1, 2);
  EXPECT_TRUE(empty(navi.scene));
}

TEST_F(NaviRealSceneTest, CueReadsThePackageThenTheOnlineFilesThenAsksTheService) {
  navi.onlineRealScene = NaviOnlineRealSceneMap_Create();
  ASSERT_NE(navi.onlineRealScene, nullptr);
  const Junction &local = junction(0), &cached = junction(1), &fetched = junction(2);
  installPackage(local, realsceneservice::localPackage(local));
  writeOnline(cached, 1);
  // The junction's id travels in dwCityID. The guide point lives only for this call, so the fetch
  // that MNCNavi_GetRealScene makes later can't depend on its address.
  const auto cue = [&](const Junction& j, uint32_t a) {
    NaviCueGuidePoint g{};
    g.dwCityID = j.id;
    g.dwBackID = 1;
    g.dwArrowID = a;
    MNCNavi_RealSceneGuide(&navi, &g);
  };

  cue(local, 2);
  expectScene(local, 2);
  EXPECT_EQ(MNCNavi_GetRealScene(&navi), &navi.scene);
  cue(cached, 1);
  expectScene(cached, 1);
  EXPECT_TRUE(service->requests().empty());

  // Neither: the scene empties at once, the client fetches, the app's next
  // fetch reads what arrived.
  cue(fetched, 1);
  EXPECT_TRUE(empty(navi.scene));
  // Waits until the client has neither a current job nor a busy flag. Checking the request list
  // earlier could catch it with one of the pictures still to come.
  ASSERT_TRUE(jvm.waitFor([&] { return !navi.onlineRealScene->current && !navi.onlineRealScene->busy; }, 10000));
  const std::string id = std::to_string(fetched.id);
  // One POST asks for the junction, then background and arrow are fetched one after the other, in
  // this order.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"POST /realscene", "GET /" + id + "/pattern/1", "GET /" + id + "/arrow/1"}));
  ASSERT_EQ(MNCNavi_GetRealScene(&navi), &navi.scene);
  expectScene(fetched, 1);
  // The same guide point again reads nothing.
  service->clearRequests();
  cue(fetched, 1);
  expectScene(fetched, 1);
  EXPECT_TRUE(service->requests().empty());

  // An unknown junction: no picture, and none of the last one.
  realsceneservice::Faults f;
  f.notFound = true;
  setFaults(f);
  // Only the id matters to the cue, so the other fields stay empty. With no picture,
  // MNCNavi_GetRealScene answers null, not the address of an empty scene.
  cue(Junction{60000, 0, 0, {}, {}}, 1);
  EXPECT_EQ(MNCNavi_GetRealScene(&navi), nullptr);
  NaviCueGuidePoint none{};
  MNCNavi_RealSceneGuide(&navi, &none);
  EXPECT_EQ(MNCNavi_GetRealScene(&navi), nullptr);
}

// Reads one value back through Lua. tostring turns a missing value into "nil", while "<null>"
// means the script itself gave no text. Group and key are pasted into the source unescaped, so
// they must not contain a quote; the value may contain anything.
std::string sKept(const char* group, const std::string& key) {
  char* t = MNCScript_RunText(("require'lua/moduledata'; return tostring(orvax.moduledata.moduledata_get('" +
                               std::string(group) + "','" + key + "'))")
                                  .c_str());
  std::string out = t ? t : "<null>";
  ov_free(t);
  return out;
}

// The bus texts through the sample scripts on the scheduler's real state.
class NaviBusScriptTest : public testing::Test {
 protected:
  // The scripts have to be on disk before the state is created and used, since sKept loads
  // lua/moduledata by name.
  void SetUp() override {
    jvm.clearRoots();
    mmfix::installScripts();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }
  static std::string kept(const char* group, const std::string& key) { return sKept(group, key); }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(NaviBusScriptTest, TextsReachTheModuleDataAndTheBusScriptAsTheyAre) {
  // Holds what would break a text pasted into Lua source: both quotes, backslashes, a newline, and
  // a tail that would close the call and end the process. Getting it back unchanged shows that it
  // travels as data.
  const std::string plan = "{\"busnames\":\"O'Neil \\\\ Street\"}\n'); os.exit(1) --";
  sSendBusDataToLua(0, plan.c_str());
  EXPECT_EQ(kept("web", "busplandata_ptp"), plan);
  EXPECT_EQ(kept("bus", "busplandata_ptp"), plan);
  EXPECT_EQ(kept("bus", "lastkind"), "0");
  sSendBusDataToLua(1, "detail");
  EXPECT_EQ(kept("web", "busplandetail_ptp"), "detail");
  EXPECT_EQ(kept("bus", "lastkey"), "busplandetail_ptp");
  // Kind 0 is kept as busplandata_ptp and kind 1 as busplandetail_ptp. Kind 2 has no key, so the
  // script isn't notified: the count stays 2 and the last kind 1.
  sSendBusDataToLua(2, "ignored");
  EXPECT_EQ(kept("bus", "notifycount"), "2");
  EXPECT_EQ(kept("bus", "lastkind"), "1");
}

TEST_F(NaviBusScriptTest, VoiceShopKeepsTheTypeAndAnswersItsKey) {
  ASSERT_EQ(MNCScript_Run("require'lua/moduledata'; orvax.moduledata.moduledata_set('quilmarshop','voicekey_7','k7')"),
            0);
  char* key = MNCScript_RunText(
      "dofile('lua/quilmarshop.lua'); local ret = orvax.quilmarshop.audiogoods.GetVoiceKey('7');return ret; ");
  EXPECT_STREQ(key, "k7");
  ov_free(key);
  // No voicekey_3 was stored, so the script returns nil and the caller gets null, with nothing to
  // free. The type asked for is kept all the same, as the last check shows.
  EXPECT_EQ(MNCScript_RunText("dofile('lua/quilmarshop.lua'); return orvax.quilmarshop.audiogoods.GetVoiceKey('3')"),
            nullptr);
  EXPECT_EQ(kept("quilmarshop", "lastvoicetype"), "3");
}

// The bus operations on the controller's own navi module and a real engine.
// The bus service address points at a closed port: the plan request fails and
// its error comes back to the bus script.
class NaviBusEngineTest : public mmfix::MapModuleTest {
 protected:
  // Scripts, navigation package, script state and bus address are in place before the controls are
  // created. The navi module is then looked up by type in the manager's list, because creating the
  // controls returns only a status.
  void SetUp() override {
    mmfix::installScripts();
    qtest::installAppPackages({"res/navigation/navi.rs"});
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    ASSERT_EQ(luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, "http://127.0.0.1:9/lbs_bus"), 1);
    MapModuleTest::SetUp();
    ASSERT_EQ(MapNaviCtrl_CreateControls(h), 1);
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_NAVI) navi = reinterpret_cast<MNCNavi*>(n->module);
    ASSERT_NE(navi, nullptr);
    // The recorder stands in as the traffic route module, so commands the manager passes to that
    // type can be checked afterwards.
    traffic.header.type = MNC_MODULE_TRAFFICROUTE;
    traffic.header.Command = ctest::sRecCommand;
    traffic.recorder = &recorder;
    ASSERT_NE(MNCManager_AddModule(h->manager, &traffic.header), nullptr);
  }
  void TearDown() override {
    // The recording module is not the manager's to destroy.
    for (MNCModuleNode** p = &h->manager->modules; *p; p = &(*p)->next)
      if ((*p)->module == &traffic.header) {
        // Only the list node is freed; the module is a member of the fixture. p points at the link
        // itself, so the first node needs no special case. The break matters: if this was the last
        // node, *p is now null and the loop's step would dereference it.
        MNCModuleNode* node = *p;
        *p = node->next;
        ov_free(node);
        break;
      }
    MapModuleTest::TearDown();
    Scheduler4WebNativeDestroy();
  }
  void settings(const std::string& json) {
    // The JSON goes into a single-quoted Lua literal, and the egid "o'k" would end it early
    // without the escape.
    char* literal = MNCScript_Escape(json.c_str());
    ASSERT_EQ(MNCScript_Run(("require'lua/moduledata'; orvax.moduledata.moduledata_set('web','busplansetting_ptp','" +
                             std::string(literal) + "')")
                                .c_str()),
              0);
    ov_free(literal);
  }
  // Gives "" until a request has been built, so "nothing was started" can be tested without first
  // checking that handle and bus exist.
  std::string body() const {
    const NaviBus* bus = navi->handle ? navi->handle->pEngine->pNaviBus : nullptr;
    return bus && bus->body ? std::string(bus->body, bus->bodyLength) : "";
  }

  MNCNavi* navi = nullptr;
  ctest::Recorder recorder;
  ctest::RecModule traffic{};
};

TEST_F(NaviBusEngineTest, SettingsStartTheBusPlanAndItsErrorReachesTheBusScript) {
  // No settings, or asked not to start: the engine is made, nothing starts.
  EXPECT_EQ(MNCNavi_BusStart(navi, 1), 0);
  ASSERT_NE(navi->handle, nullptr);
  // Complete settings, but the second argument is 0: it alone is enough to keep the plan from
  // starting.
  settings("{\"slon\":-1000,\"slat\":2000,\"elon\":-3000,\"elat\":4000,\"plantype\":1,\"egid\":\"o'k\"}");
  EXPECT_EQ(MNCNavi_BusStart(navi, 0), 0);
  settings("");
  EXPECT_EQ(MNCNavi_BusStart(navi, 1), 0);
  settings("not json");
  EXPECT_EQ(MNCNavi_BusStart(navi, 1), 0);
  EXPECT_NE(NaviGetCurrentShowMode(navi->handle), 7);
  EXPECT_EQ(body(), "");

  // "time" omitted passes 0.
  settings("{\"slon\":-1000,\"slat\":2000,\"elon\":-3000,\"elat\":4000,\"plantype\":1,\"egid\":\"o'k\"}");
  EXPECT_EQ(MNCNavi_BusStart(navi, 1), 1);
  EXPECT_EQ(NaviGetCurrentShowMode(navi->handle), 7);
  EXPECT_EQ(navi->showMode, 7u);
  // rfind with position 0 matches only at the start, so this compares the beginning of the body
  // and leaves the rest open. Four different values, two of them negative, would show a swapped or
  // unsigned coordinate.
  EXPECT_EQ(body().rfind("type=1&sx=-1000&sy=2000&ex=-3000&ey=4000&time=0&", 0), 0u) << body();
  // The failure arrives asynchronously. Each round moves the test clock by 100 and then waits
  // briefly on a condition that is never true, which gives pending work time to run. The loop ends
  // once the script has noted a key, or after 200 rounds.
  for (int i = 0; i < 200 && sKept("bus", "lastkey") == "nil"; ++i) {
    jvm.advance(100);
    jvm.waitFor([] { return false; }, 5);
  }
  EXPECT_EQ(sKept("bus", "lastkey"), "busplandata_ptp");
  EXPECT_EQ(sKept("bus", "lastkind"), "0");
  // What the failed plan left: the engine's answer text, as the script got it.
  const std::string answer = sKept("web", "busplandata_ptp");
  EXPECT_NE(answer, "nil");
  EXPECT_FALSE(answer.empty());
  EXPECT_EQ(sKept("bus", "busplandata_ptp"), answer);
  // A failed plan leaves nothing to give details of, so the request is turned down.
  EXPECT_EQ(MNCNavi_BusGetDetails(navi, "anything"), 0);
}

TEST_F(NaviBusEngineTest, TrafficRouteLineDataGoesToTheEngineAndItsResultToTheTrafficRouteModule) {
  const char* line = R"({"stops":[{"lon":"48243600","lat":"189001800"}],"lines":{"lines2":[)"
                     R"({"lon":"48240000","lat":"189000000"},{"lon":"48247200","lat":"189000000"}]}})";
  EXPECT_EQ(MNCNavi_SendTrafficRouteLineData(navi, line), 1) << "the manager's answer";
  ASSERT_NE(navi->handle, nullptr);
  EXPECT_EQ(NaviGetCurrentShowMode(navi->handle), 7);
  const ctest::Call* c = recorder.last(MNC_MODULE_TRAFFICROUTE, 6);
  ASSERT_NE(c, nullptr);
  // The traffic route module receives the address of the engine's own site data, not a copy made
  // for it.
  EXPECT_EQ(c->a[0], reinterpret_cast<MNCWord>(navi->handle->pEngine->pNaviBus->sites));
  EXPECT_NE(c->a[0], 0);
  // Clears the first command, so the lookup below can find only what the broken text caused.
  recorder.calls.clear();
  MNCNavi_SendTrafficRouteLineData(navi, "{broken");
  c = recorder.last(MNC_MODULE_TRAFFICROUTE, 6);
  ASSERT_NE(c, nullptr);
  // Text that can't be parsed still sends command 6, with 0 in place of the sites, so the
  // receiving module has to cope with null.
  EXPECT_EQ(c->a[0], 0);
}

// The settings text read by itself: an object's integers, 0 for what is
// missing or not an integer, nothing for anything but an object.
TEST(BusSettings, ReadFromTheModuleDataText) {
  // positions holds slon, slat, elon, elat in that order. Values aren't converted: the string "1"
  // and the number 2.5 both give 0, not 1 and 2. An empty object still counts as read, while an
  // array doesn't.
  const struct {
    const char* text;
    int read;
    int32_t plan, time, positions[4];
  } cases[] = {
      {R"({"slon":1,"slat":2,"elon":3,"elat":4,"plantype":5,"time":6,"egid":"B1"})", 1, 5, 6, {1, 2, 3, 4}},
      {R"({"slon":"1","plantype":2.5})", 1, 0, 0, {0, 0, 0, 0}},
      {"{}", 1, 0, 0, {0, 0, 0, 0}},
      {"[1,2]", 0, 0, 0, {0, 0, 0, 0}},
      {"not json", 0, 0, 0, {0, 0, 0, 0}},
      {"", 0, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    int32_t plan = 0, time = 0, positions[4] = {0, 0, 0, 0};
    EXPECT_EQ(MNCNavi_ReadBusSettings(c.text, &plan, &time, positions), c.read) << c.text;
    EXPECT_EQ(plan, c.plan) << c.text;
    EXPECT_EQ(time, c.time) << c.text;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(positions[k], c.positions[k]) << c.text << " " << k;
  }
  // With no text the answer is 0 before any output is written, so null outputs do no harm here.
  EXPECT_EQ(MNCNavi_ReadBusSettings(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
