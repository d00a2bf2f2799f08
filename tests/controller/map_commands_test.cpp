// The map module's commands on the real map core, on the virtual clock: jumps,
// animated moves to a target (zoom out level by level, move, zoom in), GPS
// fixes, location resets, and the traffic switch with its saved setting and
// web notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_text.h"
#include "tests/controller/map_module_fixture.h"

namespace {

using mmfix::kHeight;
using mmfix::kWidth;

// The scale of every refresh, through the map-status pair.
struct StatusLog {
  // Must be set before the first refresh arrives, because the callback dereferences it unchecked;
  // SetUp assigns it before registering the callback.
  MNCMap* module = nullptr;
  std::vector<int> scales;
  // Ignores the notification's own arguments and reads the level from the module, so each call
  // adds one entry and a level that did not change appears again.
  static void sFn(void* user, int, void*) {
    auto* log = static_cast<StatusLog*>(user);
    log->scales.push_back(log->module->scaleId);
  }
};

class Commands : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the lines
    // below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    status.module = m;
    MNCManager_AppMapStatusChangeNotify(h->manager, StatusLog::sFn, &status);
  }
  // Words left out are sent as 0. Callers pass addresses as words too, so the object behind one
  // must stay alive at least for the call.
  int command(uint16_t c, MNCWord a1 = 0, MNCWord a2 = 0, MNCWord a3 = 0, MNCWord a4 = 0, MNCWord a5 = 0) {
    return MNCManager_Command(h->manager, MNC_MODULE_MAP, c, a1, a2, a3, a4, a5);
  }
  // The result depends on the view at the time of the call: after a move or zoom the same pixel
  // names another place. The narrowing also limits x and y to the 16-bit range.
  _Position positionAt(int x, int y) {
    _Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return MNCCommon_PointToPosition(map(), &p);
  }
  _Position centrePosition() { return positionAt(kWidth / 2, kHeight / 2); }

  StatusLog status;
};

void sExpectNear(const _Position& a, const _Position& b, int tolerance) {
  EXPECT_NEAR(a.longitude, b.longitude, tolerance);
  EXPECT_NEAR(a.latitude, b.latitude, tolerance);
}

TEST_F(Commands, DrawMapJumpsToThePositionAtTheLevel) {
  _Point p{300, 200};
  // Taken before the jump, while the pixel still refers to the starting view.
  _Position target = MNCCommon_PointToPosition(map(), &p);
  EXPECT_EQ(MapNaviCtrl_DrawMap(h, &target, 14), 1);
  EXPECT_EQ(m->scaleId, 14);
  EXPECT_EQ(m->zoom, 100);
  EXPECT_EQ(screen()->scaleId, 14);
  sExpectNear(centrePosition(), target, 20);
  // An idle timer shows that the jump was finished inside the call, with no animation steps left
  // to run.
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_EQ(MapNaviCtrl_DrawMap(h, &target, 16), 0);
}

TEST_F(Commands, AnimatedMoveZoomsOutLevelByLevelMovesAndZoomsBackIn) {
  const _Position target = positionAt(kWidth / 2 + 2000, kHeight / 2);
  // The move has to show its start and its end together, so the level expected as the turning
  // point is the one that fits these two positions.
  _Position pair[2] = {target, centrePosition()};
  const uint8_t fit = MNCCommon_MatchMapScaleID(map(), pair, 2, nullptr, kWidth, kHeight);
  // At 12 or above there would be no zooming out, and the checks on the level sequence would prove
  // nothing.
  ASSERT_LT(fit, 12);
  MNCMapTarget t{};
  t.position = target;
  EXPECT_EQ(MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION, 1, 0, 0), 1);
  EXPECT_EQ(browse.animation(), std::vector<int>{MNC_BROWSE_ANIMATION_START});
  EXPECT_EQ(m->moveFirstScaleId, fit);
  EXPECT_EQ(m->moveLastScaleId, 12);
  // Drops the refreshes made so far, so that the log holds the levels of the animation steps
  // alone.
  status.scales.clear();
  const int took = runAnimation();
  EXPECT_EQ(m->animating, 0);
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->zoom, 100);
  sExpectNear(centrePosition(), target, 20);
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));
  // Out to the level at which both fit, one level or two a step, and back in the same way.
  ASSERT_FALSE(status.scales.empty());
  // An empty log would make min_element return the end iterator, which must not be dereferenced,
  // hence the assertion before it. Equality with fit means the zoom out reached that level and
  // went no further.
  EXPECT_EQ(*std::min_element(status.scales.begin(), status.scales.end()), fit);
  // Neighbouring entries may be equal or differ by up to two: 12, 10, 9 passes, while 12, 9 fails.
  for (size_t i = 1; i < status.scales.size(); ++i) EXPECT_LE(std::abs(status.scales[i] - status.scales[i - 1]), 2);
  // The move itself takes about 333 ms whatever its length, in 10 ms steps.
  EXPECT_GT(took, 300);
  EXPECT_LT(took, 600);
}

TEST_F(Commands, AnimatedMoveWithADurationStepsAtItsInterval) {
  const _Position target = positionAt(kWidth / 2 + 2000, kHeight / 2);
  MNCMapTarget t{};
  t.position = target;
  MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION, 1, 1000, 0);
  const int levels = std::abs(m->moveLastScaleId - m->moveFirstScaleId);
  // The levels count twice, once out and once back, plus four further steps. With a first level of
  // 9 and a last of 12, levels is 3 and the interval 1000 / 10 = 100 ms; the division drops any
  // remainder.
  EXPECT_EQ(m->moveStepInterval, 1000 / (levels * 2 + 4));
  jvm.advance(10);  // the first zoom-out step
  const int after = m->zoom;
  // Stops one millisecond short of the next step, so the zoom must still be what the first step
  // left.
  jvm.advance(m->moveStepInterval - 1);
  EXPECT_EQ(m->zoom, after);
  runAnimation(20000);
  sExpectNear(centrePosition(), target, 20);
  // The duration belongs to one move and is back at 0 once that move ends.
  EXPECT_EQ(m->moveDuration, 0);
}

TEST_F(Commands, AMoveToWhereTheMapAlreadyIsEndsAtOnce) {
  MNCMapTarget t{};
  t.position = centrePosition();
  MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION, 1, 0, 0);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  // The start told is followed by its end.
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));
  browse.events.clear();
  // Level 12 is already showing, so adding the scale flag still leaves nothing to animate.
  t.scaleId = 12;
  MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION | MNC_TARGET_SCALE, 1, 0, 0);
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));
  // Without a map-status target (command 8 without its fourth word) nothing is told at all.
  browse.events.clear();
  EXPECT_EQ(command(8, MNC_TARGET_POSITION, reinterpret_cast<MNCWord>(&t), 1), 1);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_TRUE(browse.animation().empty());
}

TEST_F(Commands, AnimateWithoutZoomKeepsTheLevel) {
  const _Position target = positionAt(kWidth / 2 - 150, kHeight / 2 + 200);
  EXPECT_EQ(MapNaviCtrl_AnimateWithOutZoom(h, target), 1);
  // Equal first and last levels leave no zoom steps to make, only the move.
  EXPECT_EQ(m->moveFirstScaleId, 12);
  EXPECT_EQ(m->moveLastScaleId, 12);
  status.scales.clear();
  runAnimation();
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->zoom, 100);
  for (int s : status.scales) EXPECT_EQ(s, 12);
  sExpectNear(centrePosition(), target, 20);
}

TEST_F(Commands, MapStatusMoveToAScaleAndZoom) {
  const _Position target = positionAt(kWidth / 2 + 600, kHeight / 2 - 300);
  MNCMapTarget t{};
  t.position = target;
  t.scaleId = 14;
  t.zoom = 150;
  MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION | MNC_TARGET_SCALE | MNC_TARGET_ZOOM, 1, 0, 0);
  runAnimation();
  EXPECT_EQ(m->scaleId, 14);
  EXPECT_EQ(m->zoom, 150);
  // The requested 150 has been applied to the map by now, and the target field is back at 100 when
  // the move is over.
  EXPECT_EQ(m->moveTargetZoom, 100);
  sExpectNear(centrePosition(), target, 20);
  // Kind 0 sets the flagged fields at once; kind 3 sets them without a refresh.
  t.scaleId = 9;
  MapNaviCtrl_Animate(h, t, MNC_TARGET_SCALE, 0, 0, 0);
  EXPECT_EQ(screen()->scaleId, 9);
  t.scaleId = 10;
  MapNaviCtrl_Animate(h, t, MNC_TARGET_SCALE, 3, 0, 0);
  EXPECT_EQ(m->scaleId, 10);
  // The module and the map's screen options now disagree, 10 against 9, because the refresh that
  // hands the view state to the map has not run.
  EXPECT_EQ(screen()->scaleId, 9);
}

TEST_F(Commands, AGpsFixWithFollowMovesThereAndIsKeptAsACopy) {
  double fix[2];
  const _Position there = positionAt(kWidth / 2 + 100, kHeight / 2 + 50);
  // The fractions cannot survive a conversion to whole position units, so finding them again in
  // lastFix shows that the fix is stored as doubles.
  fix[0] = there.longitude + 0.75;
  fix[1] = there.latitude + 0.25;
  EXPECT_EQ(command(6, 3, reinterpret_cast<MNCWord>(fix), 1), 1);
  EXPECT_EQ(m->trackingMoved, 1);
  EXPECT_TRUE(ov_tmrisbusy(m->gestureTimer));
  fix[0] = fix[1] = 0;                                             // the caller's record goes away
  EXPECT_EQ(command(6, 3, reinterpret_cast<MNCWord>(fix), 1), 0);  // not while animating
  runAnimation();
  // Exact comparison works because a 32-bit whole number plus 0.75 has an exact double form. It
  // also shows that the zeros sent during the animation were not stored.
  EXPECT_EQ(m->lastFix[0], there.longitude + 0.75);
  sExpectNear(centrePosition(), there, 20);
  EXPECT_EQ(m->reportedLocationState, 3);  // the followed move has ended
  EXPECT_EQ(m->followRequest, 0);

  // The answer is 0 and yet the reported state changes, so a 0 from this command does not mean
  // that nothing happened.
  EXPECT_EQ(command(6, 4, 0, 0), 0);
  EXPECT_EQ(m->reportedLocationState, 5);
  EXPECT_EQ(command(6, 3, 0, 0), 0);  // no fix
}

TEST_F(Commands, ResetLocationTurnsNorthUpAboutTheFix) {
  // Chosen away from the screen centre: a turn about the centre would shift this point clearly,
  // and the one-pixel checks at the end would catch it.
  const _Position there = positionAt(100, 600);
  double fix[2] = {static_cast<double>(there.longitude), static_cast<double>(there.latitude)};
  command(6, 3, reinterpret_cast<MNCWord>(fix), 0);  // kept, no follow
  touch(5, kWidth / 2, kHeight / 2, 40.0f);
  ASSERT_EQ(m->rotation, 40);
  EXPECT_EQ(command(28), 1);  // before the first redraw: nothing
  EXPECT_EQ(m->rotation, 40);
  // Calls the module's notify function directly, in place of a drawn frame, to set the flag that
  // the reset waits for.
  sMNCMap_MapNotifyFn(m, MAP_HOST_REDRAW, nullptr);
  ASSERT_EQ(m->firstRedrawSeen, 1);
  // Measured with the map still turned by 40, since the fix has to keep this pixel while the
  // rotation goes to 0.
  _Point before = MNCCommon_PositionToPoint(map(), &there);
  EXPECT_EQ(command(28), 1);
  EXPECT_EQ(m->rotation, 0);
  EXPECT_EQ(screen()->rotation, 0);
  _Point after = MNCCommon_PositionToPoint(map(), &there);
  EXPECT_NEAR(after.x, before.x, 1);
  EXPECT_NEAR(after.y, before.y, 1);
}

TEST_F(Commands, CommandsWithoutEffect) {
  const _Mercator before = centre();
  // The small words are not usable addresses, so a command in this list that started to treat one
  // as a pointer would probably crash here.
  for (uint16_t c : {1, 2, 5, 32, 35, 39, 200}) EXPECT_EQ(command(c, 1, 2, 3, 4, 5), 1) << c;
  EXPECT_EQ(centre().x, before.x);
  EXPECT_EQ(m->scaleId, 12);
  // Starts as a non-null dummy, so the null found afterwards must have been written by the
  // command.
  const ov_wchar* name = reinterpret_cast<const ov_wchar*>(1);
  _Point p{10, 10};
  EXPECT_EQ(command(15, 0, reinterpret_cast<MNCWord>(&p), reinterpret_cast<MNCWord>(&name)), 1);
  EXPECT_EQ(name, nullptr);  // no label layer in this build
  EXPECT_EQ(MNCMap_Command(nullptr, 3, 0, 0, 0, 0, 0), 0);
}

TEST_F(Commands, CentrePointMovesToTheGivenScreenPoint) {
  const _Mercator middle = centre();
  _Point p{100, 100};
  EXPECT_EQ(command(16, reinterpret_cast<MNCWord>(&p)), 1);
  // The old centre should now lie under pixel (100, 100); dpp is the Mercator distance of one
  // pixel, so the check allows one pixel of error.
  EXPECT_NEAR(at(100, 100).x, middle.x, dpp());
  EXPECT_NEAR(at(100, 100).y, middle.y, dpp());
}

// The traffic switch: a traffic layer control of the test's, the sample module
// data script, a settings script that records its calls, and a page callback.
class Traffic : public Commands {
 protected:
  void SetUp() override {
    mmfix::installModuleData();
    // Each stub appends to the one global string, which records the order of the calls as well as
    // their values. The global is nil until the first call, hence the fallback to an empty string.
    qtest::writeFile(qtest::Jvm::get().root(0) / "lua" / "settingconfig.lua",
                     "orvax = orvax or {}\n"
                     "orvax.settingconfig = orvax.settingconfig or {}\n"
                     "local s = orvax.settingconfig\n"
                     "function s.settingconfig_open() saved = (saved or '') .. 'open;' end\n"
                     "function s.settingconfig_setinfo(k, v) saved = (saved or '') .. k .. '=' .. v .. ';' end\n"
                     "function s.settingconfig_close() saved = (saved or '') .. 'close;' end\n");
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    Commands::SetUp();
    if (HasFatalFailure()) return;
    layer.owner = this;
    layer.controlId = MapApplyControlID(map());
    layer.group = 2;
    layer.handler = [](void*, uint32_t, void*) { return 0; };
    ASSERT_EQ(Map_Control(map(), &layer), 1);
    // The module's own traffic layer comes back before the module goes.
    realLayer = m->trafficLayer;
    // The map and the module now both point at a member of this fixture, so both links have to be
    // undone before the fixture goes.
    m->trafficLayer = &layer;
    fn = ScriptCallbackRegister(sWeb);
    user = ScriptUserRegister(&notices);
    // The handles travel into the script as plain numbers. The formatted text is owned here and
    // freed once the script has run.
    char* text = ScriptFormat(
        "require'lua/moduledata'; orvax.moduledata.moduledata_set('framework','pfunction',%u);"
        "orvax.moduledata.moduledata_set('framework','puser',%u)",
        fn, user);
    MNCScript_Run(text);
    ov_free(text);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, so m may be null or the swap may not have happened
    // yet.
    if (m && m->trafficLayer == &layer) {
      MapControlRegisterCancel(map(), &layer);
      m->trafficLayer = realLayer;
    }
    // The module goes first, while the page callback, its user record and the scheduler still
    // exist.
    Commands::TearDown();
    ScriptCallbackRelease(fn);
    ScriptUserRelease(user);
    Scheduler4WebNativeDestroy();
  }
  // A notice reads code:value:text, so "157:2:null" is code 157 with value 2 and the text "null".
  // The text must not be a null pointer.
  static void sWeb(void* u, unsigned code, int value, void* text) {
    static_cast<std::vector<std::string>*>(u)->push_back(std::to_string(code) + ":" + std::to_string(value) + ":" +
                                                         static_cast<const char*>(text));
  }
  // Gives an empty string while nothing has been saved. The result is copied before the script's
  // buffer is freed.
  std::string saved() {
    char* t = MNCScript_RunText("return saved");
    std::string s = t ? t : "";
    ov_free(t);
    return s;
  }
  uint8_t flag() { return MapOptionsGetRoadCondition(MapGetMapOptions(map())); }

  MapControl layer{};
  MapControl* realLayer = nullptr;
  uint32_t fn = 0, user = 0;
  std::vector<std::string> notices;
};

TEST_F(Traffic, OnAndOffWithItsSavedSettingAndNotice) {
  // Off and no traffic data for the screen: nothing switches, the page hears "not available".
  EXPECT_EQ(command(19), 1);
  EXPECT_EQ(notices, std::vector<std::string>{"157:2:null"});
  EXPECT_EQ(saved(), "");
  EXPECT_EQ(flag(), 0);

  // Switching on by this call neither stores a setting nor tells the page: the saved text and the
  // notices checked below contain the toggles' entries alone.
  EXPECT_EQ(MapNaviCtrl_ShouRoadCondition(h, 1), 1);
  EXPECT_EQ(layer.enabled, 1);
  EXPECT_EQ(flag(), 1);
  EXPECT_EQ(MapGetControlByControlID(map(), layer.controlId)->enabled, 1);

  // On: the toggle switches it off, stores setting 0 and tells the page.
  EXPECT_EQ(command(19), 1);
  EXPECT_EQ(layer.enabled, 0);
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(saved(), "open;mapMapRoadConditionType=0;close;");
  EXPECT_EQ(notices, (std::vector<std::string>{"157:2:null", "157:1:null"}));

  // The page's pair was read once and kept.
  MNCScript_Run("orvax.moduledata.moduledata_set('framework','pfunction',nil)");
  command(19);
  EXPECT_EQ(notices.size(), 3u);
  // Starts at 7 so that the 0 read back proves the command wrote its answer.
  uint8_t offered = 7;
  EXPECT_EQ(command(34, reinterpret_cast<MNCWord>(&offered)), 1);
  EXPECT_EQ(offered, 0);
}

TEST_F(Traffic, WithoutThePagesPairTheToggleStillHappens) {
  // Cleared before any toggle, unlike in the test above, so no pair has been read and kept, and
  // the notice has nowhere to go.
  MNCScript_Run("orvax.moduledata.moduledata_set('framework','pfunction',nil)");
  MapNaviCtrl_ShouRoadCondition(h, 1);
  command(19);
  EXPECT_EQ(flag(), 0);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(saved(), "open;mapMapRoadConditionType=0;close;");
}

}  // namespace
