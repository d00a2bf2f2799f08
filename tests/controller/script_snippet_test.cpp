// The controller's snippet runner on the scheduler's real script state, and the
// map module's download check that runs through it.
#include "controller/script_snippet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_engine.h"
#include "scripthost/script_text.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

// Each test gets a scheduler of its own. L is borrowed from it, valid until TearDown destroys the
// scheduler, so tests never close it.
class ScriptSnippet : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    L = SchedulerGetLuaState();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }
  lua_State* L = nullptr;
};

// Copies the result into a string and gives the runner's buffer back with ov_free, so callers own
// nothing. A null result becomes "<null>", which lets tests compare it like any text.
std::string sText(const char* script) {
  char* text = MNCScript_RunText(script);
  std::string out = text ? text : "<null>";
  ov_free(text);
  return out;
}

TEST_F(ScriptSnippet, ResultsAreReadAndTheStackIsRestored) {
  // Taken before the first snippet, so the comparison at the end covers successful runs, load
  // failures and run-time errors together.
  const int top = lua_gettop(L);
  EXPECT_EQ(sText("return 'first', 'second'"), "first");
  EXPECT_EQ(sText("return 42"), "<null>");  // a number is not text
  EXPECT_EQ(sText("return nil"), "<null>");
  // -1 is neither truth value, so the check for 1 shows that the call wrote its output.
  int truth = -1;
  EXPECT_EQ(MNCScript_RunTruth("return 0 == 0", &truth), 0);
  EXPECT_EQ(truth, 1);
  EXPECT_EQ(MNCScript_RunTruth("return false", &truth), 0);
  EXPECT_EQ(truth, 0);
  EXPECT_EQ(MNCScript_RunTruth("local x = 1", &truth), 0);  // no result counts as false
  EXPECT_EQ(truth, 0);
  // Truth is 0 here just as for a snippet that yields false; only the nonzero return tells the two
  // apart.
  EXPECT_NE(MNCScript_RunTruth("return (", &truth), 0);  // does not load
  EXPECT_EQ(truth, 0);
  EXPECT_NE(MNCScript_RunTruth("error('boom')", &truth), 0);
  EXPECT_EQ(truth, 0);
  int present = -1;
  // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer. The present flag separates a
  // real 0 from no number.
  EXPECT_DOUBLE_EQ(MNCScript_RunNumber("return 4294967295", &present), 4294967295.0);
  EXPECT_EQ(present, 1);
  EXPECT_DOUBLE_EQ(MNCScript_RunNumber("return nil", &present), 0.0);
  EXPECT_EQ(present, 0);
  // The global outlives its snippet because the next one runs in the same state.
  EXPECT_EQ(MNCScript_Run("snippetRan = true"), 0);
  EXPECT_EQ(sText("return tostring(snippetRan)"), "true");
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptSnippet, EscapedTextsNeverEndTheirLiteral) {
  for (const char* hostile : {"it's", "back\\slash", "two\nlines\r", "'); os.exit(1); --", ""}) {
    char* inner = MNCScript_Escape(hostile);
    ASSERT_NE(inner, nullptr);
    // Lua itself judges the escaping: the literal must load and evaluate to the original text.
    // Unescaped, the fourth text would close the quote and run os.exit, ending the test process.
    char* script = ScriptFormat("return '%s'", inner);
    EXPECT_EQ(sText(script), hostile);
    ov_free(script);
    ov_free(inner);
  }
}

// Uses no fixture, so no scheduler exists while it runs.
TEST(ScriptSnippetWithoutState, FailsCleanly) {
  ASSERT_EQ(SchedulerGetLuaState(), nullptr);
  int truth = 7;
  EXPECT_EQ(MNCScript_RunTruth("return true", &truth), -1);
  EXPECT_EQ(truth, 0);
  EXPECT_EQ(MNCScript_RunText("return 'x'"), nullptr);
  EXPECT_EQ(MNCScript_Run(nullptr), -1);
}

// Download checks: scripts that offer city 110000 and real-scene code 7, and record saved dates.
const char* kCityMap =
    "orvax = orvax or {}\n"
    "orvax.citymap = orvax.citymap or {}\n"
    "function orvax.citymap.CheckDownloadMapNotify(city, sub) checked = (checked or '') .. city .. '/' .. sub .. ';'"
    " return city == '110000' end\n"
    "function orvax.citymap.SaveNoticeDate(city) saved = (saved or '') .. 'city' .. city .. ';' end\n";
// Codes must arrive as strings, since 7 == '7' is false in Lua. Both scripts append to the one
// global saved, so its text shows the order of the saves.
const char* kRealScene =
    "orvax = orvax or {}\n"
    "orvax.navirealscene = orvax.navirealscene or {}\n"
    "function orvax.navirealscene.CheckDownloadNotify(code) return code == '7' end\n"
    "function orvax.navirealscene.SaveNoticeDate(code) saved = (saved or '') .. 'scene' .. code .. ';' end\n";

class DownloadCheck : public ScriptSnippet {
 protected:
  void SetUp() override {
    ScriptSnippet::SetUp();
    // A fatal assertion in the base SetUp leaves only that function; without this check the
    // controller would be built with no script state.
    if (HasFatalFailure()) return;
    QTEST_ASSERT_GL(gl);
    qtest::Jvm& jvm = qtest::Jvm::get();
    qtest::writeFile(jvm.root(0) / "lua" / "citymap.lua", kCityMap);
    qtest::writeFile(jvm.root(0) / "lua" / "navirealscene.lua", kRealScene);
    for (const char* path : {"res/map/vmap.rs", "res/map/trmap.rs"}) {
      std::filesystem::path to = jvm.root(0) / path;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    jvm.useVirtualClock(true);
    h = MapNaviCtrl_Create(320, 480);
    ASSERT_NE(h, nullptr);
    // The cast relies on the map module heading the list and on MNCMap starting with the generic
    // module.
    module = reinterpret_cast<MNCMap*>(h->manager->modules->module);
  }
  void TearDown() override {
    // The controller goes first, while the script state it runs snippets on still exists.
    MapNaviCtrl_Destroy(h);
    qtest::Jvm::get().useVirtualClock(false);
    ScriptSnippet::TearDown();
  }
  static void sBrowse(void* user, int event, void* data) {
    if (event == MNC_BROWSE_DOWNLOAD_OFFER) static_cast<std::vector<void*>*>(user)->push_back(data);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the context outlives the
  // controller.
  qtest::GlContext gl{64, 64};
  _MapNaviCtrl* h = nullptr;
  MNCMap* module = nullptr;
  std::vector<void*> offers;
};

TEST_F(DownloadCheck, OffersInTheMainViewAndSavesTheNoticeDates) {
  MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &offers);
  int offer = 0;
  // The city script accepts 110000 and the scene script refuses 9, so one acceptance is enough for
  // the offer, and both dates are saved.
  MNCMapDownloadCheck check{110000, 3, 9, 1, &offer};
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, &check);
  EXPECT_EQ(offers, (std::vector<void*>{&offer}));
  EXPECT_EQ(sText("return checked"), "110000/3;");
  EXPECT_EQ(sText("return saved"), "city110000;scene9;");

  // Only the real-scene script offers; without the offer flag nothing reaches the app, dates are saved.
  MNCMapDownloadCheck scene{120000, 0, 7, 0, &offer};
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, &scene);
  EXPECT_EQ(offers.size(), 1u);
  EXPECT_EQ(sText("return saved"), "city110000;scene9;city120000;scene7;");

  // Nothing offered: nothing saved. A city code 0 or no record: not even checked.
  MNCMapDownloadCheck none{130000, 0, 1, 1, &offer};
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, &none);
  // Scene code 7 would be accepted, so it is the city code 0 that stops this one.
  MNCMapDownloadCheck zero{0, 0, 7, 1, &offer};
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, &zero);
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, nullptr);
  EXPECT_EQ(offers.size(), 1u);
  EXPECT_EQ(sText("return checked"), "110000/3;120000/0;130000/0;");
  EXPECT_EQ(sText("return saved"), "city110000;scene9;city120000;scene7;");
}

TEST_F(DownloadCheck, OtherViewsCheckButNeitherOfferNorSave) {
  MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &offers);
  MapNaviCtrl_ShowComponents(h, 0x1000);  // view 2
  ASSERT_EQ(module->currentView, 2);
  int offer = 0;
  // Both scripts would accept these codes and the offer flag is set, which leaves the view as the
  // only reason for silence.
  MNCMapDownloadCheck check{110000, 3, 7, 1, &offer};
  sMNCMap_MapNotifyFn(module, MAP_HOST_DOWNLOAD, &check);
  EXPECT_TRUE(offers.empty());
  EXPECT_EQ(sText("return checked"), "110000/3;");
  EXPECT_EQ(sText("return saved"), "<null>");
}

}  // namespace
