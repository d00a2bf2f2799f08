// Each facade function against the (type, command) pairs and view switches it
// sends, on recording modules of every type.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>

#include "controller/map_navi_ctrl.h"
#include "tests/controller/recording_modules.h"

namespace {

using ctest::RecordingController;

// Calls the MapNaviCtrl facade on a RecordingController, whose recorder logs a command as
// "type.command" and a view switch as "view" plus its number. The rows of kCases pair a call with
// the exact log it must leave, and the rows of kQueries must leave an empty one. Both tables are
// also run without a manager, where only the returned value is compared. The later tests set the
// recorder's answers and out values to look at arguments, refusals, absent modules and stored
// callbacks. The empty callbacks that start here merely give the facade a non-null function to
// accept.
void sBrowse(void*, int, void*) {}
void sClick(void*, int, void*) {}
void sData(void*, void*) {}
void sMeet2(void*, int, unsigned, unsigned) {}
void sTraffic(void*, int, int) {}
void sNaviResponse(void*, int, void*, int) {}
void sNaviShow(void*, int, void*) {}

// A facade result as comparable words: numbers as themselves, pointers by
// address, positions and points by their two coordinates.
struct Result {
  // Both words start at zero, so a default Result equals a returned 0, null pointer, false or 0,0
  // coordinate pair.
  long long a = 0, b = 0;
  bool operator==(const Result&) const = default;
};
// Lets gtest print the two words when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Result& r) { return out << "(" << r.a << ", " << r.b << ")"; }
// For functions that return nothing: the row calls them first and then yields this value through
// the comma operator.
Result R() { return {}; }
// The cast drops fractions, so a double of 0.5 would compare equal to 0. Pointers do not meet the
// constraint and go to the overload below.
template <typename T>
requires std::is_arithmetic_v<T> Result R(T v) { return {static_cast<long long>(v), 0}; }
Result R(const void* p) { return {static_cast<long long>(reinterpret_cast<intptr_t>(p)), 0}; }
Result R(_Position p) { return {p.longitude, p.latitude}; }
Result R(_Point p) { return {p.x, p.y}; }
Result R(_Mercator m) { return {m.x, m.y}; }

// The call is stored as a function of the handle, so one row can run on a recording controller, on
// an empty handle and on null.
struct FacadeCase {
  const char* name;
  std::function<Result(_MapNaviCtrl*)> call;
  // The log expected on a controller that has its modules, entries separated by spaces. An empty
  // text means that the call sends nothing, whether it succeeds or refuses.
  const char* sent;
  Result failure = {};  // the result without a manager
};

// Kept at file level so that rows can pass its address without a local of their own.
const _Position kPosition{419000000, 143000000};

// Read "view1 0.3 2.4" as: switch to view 1, send command 3 to type 0, then command 4 to type 2.
// Several names appear twice to show a branch. DrawMap works at level 15 but sends nothing at 16
// or without a position. ShowComponents ends in "view2 7.1" for 0x1001, but in "0.1 0.2" for 0x111
// and 0, so bit 0x1000 picks the branch. StopRequest 1 sends both 6.5 and 5.4, 2 only 5.4, and 3
// nothing.
const FacadeCase kCases[] = {
    {"MapNotify",
     [](_MapNaviCtrl* h) {
       // The browse callback alone is enough; the other callbacks and the user pointer may be
       // null.
       return R(MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
     },
     "view1 0.3 2.4"},
    {"MapNotify without browse callback",
     [](_MapNaviCtrl* h) {
       // Refused before the view switch, so not even "view1" is logged.
       return R(MapNaviCtrl_MapNotify(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
     },
     ""},
    {"ShowMapToMyPosition", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowMapToMyPosition(h)); }, ""},
    {"SetMovingPoint", [](_MapNaviCtrl* h) { return MapNaviCtrl_SetMovingPoint(h), R(); }, ""},
    {"MapSize", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapSize(h, 480, 800)); }, "0.21 8.300 1.53"},
    {"MapStart", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapStart(h)); }, "0.12 4.12"},
    {"MapStop", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapStop(h)); }, "0.13 4.13"},
    {"MapRedraw", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapRedraw(h)); }, "0.4"},
    {"Init", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Init(h)); }, "0.25"},
    {"Update", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Update(h)); }, "0.26"},
    {"Fini", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Fini(h)); }, "0.27"},
    {"SetMoveSpeed", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetMoveSpeed(h, 45)); }, "0.7"},
    {"ResetMapDirection", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ResetMapDirection(h)); }, "0.20"},
    {"AnimateWithRotate", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_AnimateWithRotate(h, 30)); }, "0.20"},
    {"Animate", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Animate(h, MNCMapTarget{}, 1, 1, 300, 0)); }, "0.8"},
    {"AnimateWithOutZoom", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_AnimateWithOutZoom(h, kPosition)); }, "0.8"},
    {"DrawMap level 15", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_DrawMap(h, &kPosition, 15)); },
     "1.11 1.10 1.3 view1 0.28 0.8"},
    {"DrawMap level 16", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_DrawMap(h, &kPosition, 16)); }, ""},
    {"DrawMap without position", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_DrawMap(h, nullptr, 10)); }, ""},
    {"ShouRoadCondition", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShouRoadCondition(h, 1)); }, "0.0"},
    {"RoadConditionProvide", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_RoadConditionProvide(h)); }, "0.34"},
    {"ShowComponents 0x1001", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowComponents(h, 0x1001)); },
     "0.35 0.0 view2 7.1"},
    {"ShowComponents 0x111", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowComponents(h, 0x111)); },
     "0.35 0.0 0.1 0.2"},
    {"ShowComponents 0", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowComponents(h, 0)); }, "0.35 0.0 0.1 0.2"},
    {"GetRectName",
     [](_MapNaviCtrl* h) {
       // A local, since the function takes the point by address; it needs to live only for the
       // call.
       _Point p{10, 10};
       return R(MapNaviCtrl_GetRectName(h, 1, &p));
     },
     "0.15"},
    {"FixLocation", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_FixLocation(h)); }, "0.38 6.6 1.54 2.1"},
    {"AutoLocateCancel", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_AutoLocateCancel(h)); }, "2.3 4.8 0.29"},
    {"CurrentGpsInfo", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_CurrentGpsInfo(h)); }, "2.2"},
    {"MyGpsDetailInfo", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MyGpsDetailInfo(h, nullptr)); }, "4.2"},
    {"PositionOfMyPosIcon", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_PositionOfMyPosIcon(h)); }, "4.9"},
    {"SetTopAngle", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetTopAngle(h, 90)); }, "3.3"},
    {"SetModuleDataKey", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetModuleDataKey(h, "k")); }, "7.0"},
    {"ThemeConfigChanged", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ThemeConfigChanged(h)); }, "8.6"},
    {"ResetStyle", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ResetStyle(h)); }, "8.10"},
    {"HotelSearch", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_HotelSearch(h)); }, "view7 8.7"},
    {"HotelSearchCancel", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_HotelSearchCancel(h)); }, "8.8 view1"},
    {"HotelSearchList", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_HotelSearchList(h)); }, "8.9"},
    {"EnterMapView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_EnterMapView(h)); }, "view1"},
    {"MapBubbleClear", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapBubbleClear(h)); },
     "6.2 7.3 9.1 10.6 11.3 14.3 15.11 8.4 view1"},
    {"ShowThirdMapPoi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowThirdMapPoi(h, &kPosition)); },
     "1.11 1.10 1.3 view1 0.28 7.5"},
    {"ShowShareMapPoi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowShareMapPoi(h)); },
     "1.11 1.10 1.3 view1 0.28 7.4"},
    {"StopRequest 0", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopRequest(h, 0)); }, "6.4"},
    {"StopRequest 1", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopRequest(h, 1)); }, "6.5 5.4"},
    {"StopRequest 2", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopRequest(h, 2)); }, "5.4"},
    {"StopRequest 3", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopRequest(h, 3)); }, ""},
    {"MapClickSelectBegin", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectBegin(h, sClick, nullptr)); },
     "view3 5.0"},
    {"MapClickSelectBegin refused",
     [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectBegin(h, nullptr, nullptr)); }, ""},
    {"MapClickSelectQuickGoBegin",
     [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectQuickGoBegin(h, sClick, nullptr)); }, "view3 5.2"},
    {"MapClickSelectMeet3Begin",
     [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectMeet3Begin(h, sClick, nullptr)); }, "view3 5.5"},
    {"MapClickSelectEnd", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectEnd(h)); }, "5.1 view0"},
    {"MapClickSelectQuickGoEnd", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectQuickGoEnd(h)); },
     "5.3 view0"},
    {"MapClickSelectMeet3End", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapClickSelectMeet3End(h)); }, "5.6 view0"},
    {"MapChauffeurBegin", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_MapChauffeurBegin(h, sData, nullptr)); },
     "view6 9.0"},
    {"HeadListShow", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_HeadListShow(h, sData, nullptr)); }, "view8 10.0"},
    {"ShowAllUser", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowAllUser(h)); }, "10.5"},
    {"HeadListAllViewRect", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_HeadListAllViewRect(h, _Rectangle{})); },
     "10.8"},
    {"SetMeetNavi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetMeetNavi(h, true)); }, "10.4"},
    {"ShowDest", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowDest(h, sData, nullptr)); }, "view9 11.0"},
    {"Meet2Distance", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Meet2Distance(h, sMeet2, nullptr)); }, "7.7"},
    {"Meet2Distance refused", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_Meet2Distance(h, nullptr, nullptr)); }, ""},
    {"ShowBusRouteDetail", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowBusRouteDetail(h)); }, "view10 14.0"},
    {"PreStation", [](_MapNaviCtrl* h) { return R(MCBusRouteDetail_PreStation(h)); }, "14.4"},
    {"NextStationState", [](_MapNaviCtrl* h) { return R(MCBusRouteDetail_NextStationState(h)); }, "14.4"},
    {"NextStation", [](_MapNaviCtrl* h) { return R(MCBusRouteDetail_NextStation(h)); }, "14.4"},
    {"PreStationState", [](_MapNaviCtrl* h) { return R(MCBusRouteDetail_PreStationState(h)); }, "14.4"},
    {"ShowTrafficRoute", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowTrafficRoute(h, sTraffic, nullptr)); },
     "view11 15.7"},
    {"NaviNotify", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviNotify(h, sNaviResponse, nullptr)); }, ""},
    {"NaviShowNotify", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviShowNotify(h, sNaviShow, h)); }, ""},
    {"NaviCreate", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviCreate(h)); }, "1.2"},
    {"NaviDestroy", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviDestroy(h)); }, "1.3 view1"},
    {"EnterGeneralRouteView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_EnterGeneralRouteView(h)); }, "view4 0.3"},
    {"ShowGeneralRouteView",
     [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowGeneralRouteView(h, nullptr, nullptr, 0)); }, "view4 1.4"},
    {"ShowNaviView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowNaviView(h, nullptr)); }, "view5 1.5 0.3"},
    {"ShowHudView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowHudView(h)); }, "view5 1.6"},
    {"ShowDetourView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowDetourView(h)); }, "view5 1.7"},
    {"ShowContinueView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowContinueView(h)); }, "view5 1.8"},
    {"StopNavi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopNavi(h)); }, "1.10 view1 0.11"},
    {"StopRouteView", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopRouteView(h)); }, "1.10"},
    {"ShowModeSetting", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowModeSetting(h, 2)); }, "1.9"},
    {"NaviIsOver true", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviIsOver(h, true)); }, "1.11 0.28 view1"},
    {"NaviIsOver false", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviIsOver(h, false)); }, "1.11 view5"},
    {"NaviHaveContinueNavi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviHaveContinueNavi(h)); }, "1.12"},
    {"IsNaviBrowseMapState", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_IsNaviBrowseMapState(h)); }, "1.27"},
    {"NaviPauseSimulateShow", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviPauseSimulateShow(h)); }, "1.22"},
    {"ShowWholeNaviRouteTenSecs", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowWholeNaviRouteTenSecs(h)); }, "1.52"},
    {"StopDrawKeepNavi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopDrawKeepNavi(h, true)); }, "1.23 2.0 0.11"},
    {"StopDrawAndNavi", [](_MapNaviCtrl* h) { return MapNaviCtrl_StopDrawAndNavi(h), R(); }, "1.24 2.0 0.11"},
    {"ResumeDrawAndNavi", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ResumeDrawAndNavi(h)); }, "1.25 0.3"},
    {"SetVoiceBusy", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetVoiceBusy(h, true)); }, "1.14"},
    {"CircumventUpdateOrNot", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_CircumventUpdateOrNot(h, true)); }, "1.21"},
    {"SetSimulateSpeed", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetSimulateSpeed(h, 60)); }, "1.15"},
    {"SetNaviDirection", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetNaviDirection(h, 1)); }, "1.20"},
    {"SetNaviBrowseMapState", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetNaviBrowseMapState(h, 1)); }, "1.26"},
    {"GetLimitSpeed", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetLimitSpeed(h)); }, "1.16"},
    {"GetOverspeedNumber", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetOverspeedNumber(h)); }, "1.38"},
    {"NaviRecordTrajectory", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviRecordTrajectory(h, true)); }, "1.17"},
    {"NaviUseTrajectory", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_NaviUseTrajectory(h, true)); }, "1.18"},
    {"SetObviousGeneralRoute", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_SetObviousGeneralRoute(h, 1, true)); },
     "1.19"},
    {"RouteViewRect", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_RouteViewRect(h, _Rectangle{})); }, "1.28"},
    {"GetNaviRealSceneData", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetNaviRealSceneData(h)); }, "1.34"},
    {"ShowNaviRealScene", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ShowNaviRealScene(h, true, 3)); }, "1.35"},
    {"StopPrompt", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_StopPrompt(h)); }, ""},
};

// The whole log is compared as one text, so a missing, extra or reordered entry fails. StopNavi,
// for example, must send 1.10 before it switches to view 1 and sends 0.11. A change to what a
// facade function sends needs the same change in its row.
TEST(Facade, EachFunctionSendsItsPairsAndViewsInOrder) {
  for (const FacadeCase& c : kCases) {
    // A new controller per row starts with an empty log and its initial view, so rows do not
    // affect one another and may stand in any order.
    RecordingController rc;
    c.call(&rc.handle);
    // The value returned by the call is not looked at here; the row's name tells which one failed.
    EXPECT_EQ(rc.recorder.joined(), c.sent) << c.name;
  }
}

// The facade functions that only read the map or hand on an event: none sends a command.
const FacadeCase kQueries[] = {
    {"ImageWidth", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ImageWidth(h)); }, ""},
    {"ImageHeight", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_ImageHeight(h)); }, ""},
    {"GetMapWidth", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMapWidth(h)); }, ""},
    {"GetMapHeight", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMapHeight(h)); }, ""},
    {"GetMap", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMap(h)); }, ""},
    {"GetMapDirection", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMapDirection(h)); }, ""},
    {"GetMapZoomratio", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMapZoomratio(h)); }, ""},
    {"GetMapScale", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_GetMapScale(h)); }, ""},
    {"IsMaxScale", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_IsMaxScale(h)); }, ""},
    {"IsMinScale", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_IsMinScale(h)); }, ""},
    {"CenterPosition", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_CenterPosition(h)); }, ""},
    {"PointToPosition",
     [](_MapNaviCtrl* h) {
       // Coordinates differ from each other, and the table is checked for silence only, not for
       // the converted values.
       const _Point p{10, 20};
       return R(MapNaviCtrl_PointToPosition(h, &p));
     },
     ""},
    {"PositionToPoint", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_PositionToPoint(h, &kPosition)); }, ""},
    {"MercatorToPoint",
     [](_MapNaviCtrl* h) {
       const _Mercator m{1000, 2000};
       return R(MapNaviCtrl_MercatorToPoint(h, &m));
     },
     ""},
    {"PointToMercator",
     [](_MapNaviCtrl* h) {
       const _Point p{10, 20};
       return R(MapNaviCtrl_PointToMercator(h, &p));
     },
     ""},
    {"KeyTouchEvent",
     [](_MapNaviCtrl* h) {
       const _Point p{10, 20};
       return R(MapNaviCtrl_KeyTouchEvent(h, 0, &p, 1.0f));
     },
     ""},
    {"zoomToSpanWithAnimation", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_zoomToSpanWithAnimation(h, 10, 100, 300)); },
     ""},
    {"TouchEventEnabel", [](_MapNaviCtrl* h) { return R(MapNaviCtrl_TouchEventEnabel(h, MNCGestureEnables{})); }, ""},
    {"Destroy", [](_MapNaviCtrl*) { return MapNaviCtrl_Destroy(nullptr), R(); }, ""},
};

// Without a manager (a null handle, or one whose manager is gone) every
// function sends nothing and answers its failure value.
TEST(Facade, EveryFunctionOnAMissingManagerSendsNothing) {
  // The two arrays have different lengths and therefore different types; viewing them as spans
  // lets one loop run both.
  for (std::span<const FacadeCase> table :
       {std::span<const FacadeCase>(kCases), std::span<const FacadeCase>(kQueries)}) {
    for (const FacadeCase& c : table) {
      // Value-initialised, so its manager pointer is null. This is the second form of a missing
      // manager beside the null handle, and the facade has to test for both before it reaches a
      // module.
      _MapNaviCtrl empty{};
      // The rows leave failure at its default, so the expected answer is zero in both words. A
      // function with another failure value has to state it in its row.
      EXPECT_EQ(c.call(&empty), c.failure) << c.name;
      EXPECT_EQ(c.call(nullptr), c.failure) << c.name;
    }
  }
  // CreateControls has no row in either table, so its refusal on both forms of a missing manager
  // is checked here.
  _MapNaviCtrl empty{};
  EXPECT_EQ(MapNaviCtrl_CreateControls(&empty), 0);
  EXPECT_EQ(MapNaviCtrl_CreateControls(nullptr), 0);
  // The two that take no handle answer as without the navigation engine and for no positions.
  EXPECT_EQ(MapNaviCtrl_ClearContinueNavi(), 0);
  // One missing position is enough for the answer 0.0, even though the other is given.
  EXPECT_EQ(MapNaviCtrl_DirectionBetweenPosition(nullptr, &kPosition), 0.0);
}

TEST(Facade, QueriesSendNothing) {
  // Unlike the test above, this one has a live manager, so the silence comes from the functions
  // themselves and not from an early refusal.
  for (const FacadeCase& c : kQueries) {
    RecordingController rc;
    c.call(&rc.handle);
    EXPECT_EQ(rc.recorder.joined(), c.sent) << c.name;
  }
}

TEST(Facade, ArgumentsReachTheModules) {
  // One controller serves the whole test. last(type, command) finds the latest call of that pair,
  // and a[] holds its arguments in the order the module receives them.
  RecordingController rc;
  MapNaviCtrl_SetMoveSpeed(&rc.handle, 45);
  EXPECT_EQ(rc.recorder.last(0, 7)->a[0], 45);
  MapNaviCtrl_MapSize(&rc.handle, 70000, 800);  // widths travel as 16 bits
  // 70000 - 65536 leaves 4464; the height of 800 fits and arrives unchanged.
  EXPECT_EQ(rc.recorder.last(0, 21)->a[0], 70000 & 0xFFFF);
  EXPECT_EQ(rc.recorder.last(8, 300)->a[1], 800);
  MapNaviCtrl_SetTopAngle(&rc.handle, -1);
  // The angle is cut to 16 bits without its sign, so -1 arrives as 65535.
  EXPECT_EQ(rc.recorder.last(3, 3)->a[0], 0xFFFF);

  // Level 15 is the largest that the rows above show being sent; at 16 there would be no 0.8
  // command to look at.
  MapNaviCtrl_DrawMap(&rc.handle, &kPosition, 15);
  const ctest::Call* jump = rc.recorder.last(0, 8);
  // Ends the test here if the command was not sent, because the next lines read through the
  // pointer.
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->a[0], 15);  // position, Mercator, pixel and scale
  EXPECT_EQ(jump->a[2], 0);   // kind 0: at once
  // The target lives on the facade's stack; the module copies what it needs during the call.
  EXPECT_NE(jump->a[1], 0);
  // The same DrawMap call sends 1.11 ahead of the jump, with 1 as its first argument.
  EXPECT_EQ(rc.recorder.last(1, 11)->a[0], 1);

  // The module gets the arguments in another order than the facade: flags 0x09 first, then the
  // duration 400, then the kind 2.
  MapNaviCtrl_Animate(&rc.handle, MNCMapTarget{}, 0x09, 2, 400, 77);
  const ctest::Call* move = rc.recorder.last(0, 8);
  EXPECT_EQ(move->a[0], 0x09);
  EXPECT_EQ(move->a[1], 400);
  EXPECT_EQ(move->a[2], 2);
  EXPECT_NE(move->a[3], 0);

  MapNaviCtrl_AnimateWithOutZoom(&rc.handle, kPosition);
  // The pointer is fetched again because 0.8 has been sent once more and the newest call is
  // wanted.
  move = rc.recorder.last(0, 8);
  // Only the lowest target bit is set, against 15 for the jump of DrawMap. The kind is 2 as in the
  // Animate call above, but a[3] is zero here.
  EXPECT_EQ(move->a[0], 1);
  EXPECT_EQ(move->a[2], 2);
  EXPECT_EQ(move->a[3], 0);

  // The sum is 0x11234; the bit above the low 16 is lost and 0x1234 arrives. A null point does not
  // stop the command from being sent.
  MapNaviCtrl_GetRectName(&rc.handle, 0x1234 + 0x10000, nullptr);
  EXPECT_EQ(rc.recorder.last(0, 15)->a[0], 0x1234);
}

TEST(Facade, NaviAndLocationQueriesCountOnlyWhenTheCommandSaysYes) {
  RecordingController rc;
  // Makes the recorder write 7 as the out value of command 2 of type 1, which NaviCreate hands
  // back when the command is accepted.
  rc.recorder.writeFirst[{1, 2}] = 7;
  EXPECT_EQ(MapNaviCtrl_NaviCreate(&rc.handle), 7);
  // The key is a single (type, command) pair, so just this command is refused. The 7 is still
  // written, which shows that NaviCreate looks at the answer before it trusts the value.
  rc.recorder.answerOf[{1, 2}] = 0;
  EXPECT_EQ(MapNaviCtrl_NaviCreate(&rc.handle), 0);  // written, but refused

  // Other out values are returned whatever the command answered.
  rc.recorder.writeFirst[{0, 34}] = 1;
  rc.recorder.answerOf[{0, 34}] = 0;
  // Contrast with NaviCreate: the written 1 is returned although the command answered 0.
  EXPECT_EQ(MapNaviCtrl_RoadConditionProvide(&rc.handle), 1);
}

TEST(Facade, StopsAtTheFirstRefusal) {
  {
    // Each block has its own controller, so refusals set in one do not reach the next and its log
    // starts empty.
    RecordingController rc;
    // 0.35 is the first command of ShowComponents, so refusing it must hold back 0.0, the view
    // switch and 7.1.
    rc.recorder.answerOf[{0, 35}] = 0;
    EXPECT_EQ(MapNaviCtrl_ShowComponents(&rc.handle, 0x1001), 0);
    EXPECT_EQ(rc.recorder.joined(), "0.35");
  }
  {
    RecordingController rc;
    // Now the last command refuses. The log is complete, yet the result is still 0, and the view
    // switch made before it is not taken back.
    rc.recorder.answerOf[{7, 1}] = 0;
    EXPECT_EQ(MapNaviCtrl_ShowComponents(&rc.handle, 0x1001), 0);
    EXPECT_EQ(rc.recorder.joined(), "0.35 0.0 view2 7.1");
    EXPECT_EQ(rc.recorder.last(0, 0)->a[0], 1);  // bit 0x1 switches traffic on
  }
  {
    RecordingController rc;
    // This key is the type alone, so any command sent to type 1 is refused, not one pair.
    rc.recorder.answer[1] = 0;
    EXPECT_EQ(MapNaviCtrl_StopNavi(&rc.handle), 0);
    // With 1.10 refused, StopNavi neither switches to view 1 nor sends 0.11.
    EXPECT_EQ(rc.recorder.joined(), "1.10");
    EXPECT_EQ(MapNaviCtrl_ShowNaviView(&rc.handle, nullptr), 0);
    // The log goes on from the call before. ShowNaviView switches to view 5 first, so the switch
    // stays even though 1.5 is refused; only the closing 0.3 is missing.
    EXPECT_EQ(rc.recorder.joined(), "1.10 view5 1.5");
  }
  {
    RecordingController rc;
    EXPECT_EQ(MapNaviCtrl_NaviShowNotify(&rc.handle, sNaviShow, nullptr), 0);  // a user pointer is required
    EXPECT_EQ(MapNaviCtrl_NaviShowNotify(&rc.handle, sNaviShow, &rc), 1);
    // Here the callback is the required part: a user pointer without a function is refused.
    EXPECT_EQ(MapNaviCtrl_NaviNotify(&rc.handle, nullptr, &rc), 0);
  }
}

TEST(Facade, AbsentModulesAnswerOneAndViewsStillSwitch) {
  // Creates two module types only, so commands for the others have no receiver and leave no entry
  // in the log.
  RecordingController rc({MNC_MODULE_MAP, MNC_MODULE_MYPOSITION});
  // An absent module counts as accepting, but nothing wrote the out value, so the result stays 0.
  EXPECT_EQ(MapNaviCtrl_NaviCreate(&rc.handle), 0);
  EXPECT_EQ(MapNaviCtrl_StopNavi(&rc.handle), 1);
  // 1.10 has no receiver and its answer of 1 lets StopNavi carry on. The view switch belongs to
  // the manager and not to a module, so it still happens, followed by 0.11.
  EXPECT_EQ(rc.recorder.joined(), "view1 0.11");
  EXPECT_EQ(MapNaviCtrl_CurrentGpsInfo(&rc.handle), nullptr);
  EXPECT_EQ(MNCManager_GetCurrentView(rc.manager()), 1);
}

TEST(Facade, MapNotifyKeepsOnlyTheBrowsePair) {
  RecordingController rc;
  // Only its address matters: it marks which user pointer was stored.
  int user = 0;
  EXPECT_EQ(MapNaviCtrl_MapNotify(&rc.handle, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &user), 1);
  EXPECT_EQ(MNCManager_GetCurrentView(rc.manager()), 1);
  EXPECT_EQ(rc.manager()->pairs[MNC_PAIR_BROWSE_MAP].user, &user);
  // Starts at 1 to pass over the browse pair, the one slot that was given a function.
  for (int pair = 1; pair < MNC_PAIR_COUNT; ++pair) EXPECT_EQ(rc.manager()->pairs[pair].function, nullptr) << pair;

  // A second controller is needed, since the first already shows view 1 and could not prove that a
  // refused call leaves the view alone.
  RecordingController refused;
  EXPECT_EQ(MapNaviCtrl_MapNotify(&refused.handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &user), 0);
  // Still the initial view 0: without a browse callback MapNotify returns before it switches.
  EXPECT_EQ(MNCManager_GetCurrentView(refused.manager()), 0);
}

}  // namespace
