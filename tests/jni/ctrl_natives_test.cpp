// The controller natives, called through the VM's binding of their exported
// names: each group converts its Java arguments and results both ways.
// Some controller functions are observed at the controller boundary: this
// binary defines them, records what arrives and forwards to the library's own
// definition (RTLD_NEXT), so the real controller still runs.
#if __has_include("controller/map_navi_ctrl.h")
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "jni/app_records.h"
#include "jni/ctrl_facade.h"
#include "jni/jni_call.h"
#include "platform/handle_table.h"
#include "tests/jni/jni_support.h"

namespace {

// Calls the controller natives through JNI and compares what the controller receives and what Java
// gets back. The extern "C" functions here stand in front of the library's: most copy their
// arguments into gSeen and call the real definition, which sReal finds by name, while a few answer
// from test globals. The fixture creates one controller per test and keeps its id for the natives
// and its pointer for direct calls through orvaxclib. Direct calls can reach the same recorders,
// so a test resets gSeen when it must see just the native's call.
template <typename F>
F sReal(const char* name) {
  auto f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  if (!f) ADD_FAILURE() << "no library definition of " << name;
  return f;
}

// The defaults differ from recorded values where that matters: direction starts at -1 and the ids
// at "<unset>", so a test can tell a call that did not happen from one that passed 0 or null.
// Structs are held by value because the arguments need not outlive the call.
struct Seen {
  int calls = 0;
  int kind = 0;
  bool hasPoint = false;
  _Point point{};
  float value = 0;
  int16_t level = 0;
  int angle = 0;
  int width = 0, height = 0;
  _Rectangle rect{};
  _Position position{};
  int direction = -1;
  bool envSeen = false;
  _NaviEnvironment env{};
  _Position start{}, end{};
  std::string endGid = "<unset>", startGid = "<unset>";
  _NaviAdditionalEnvironment addEnv{};
  _GpsDetailInfo gps{};
  const _GpsDetailInfo* gpsAddress = nullptr;
  int meetHandle = 0, meetMessage = 0;
  const char* meetA = nullptr;
  const char* meetB = nullptr;
  std::string meetText;
};
Seen gSeen;
NaviRealScene* gScene = nullptr;
_FriendList* gFriends = nullptr;
bool gFriendsCalled = false;

std::string sOrNull(const char* s) { return s ? s : "<null>"; }

}  // namespace

extern "C" {

// The point may be null for some kinds, so hasPoint keeps that fact and the copy falls back to
// zeros. The type given to sReal is taken from the declaration, so it follows a changed signature.
int MapNaviCtrl_KeyTouchEvent(_MapNaviCtrl* h, int kind, const _Point* point, float value) {
  ++gSeen.calls;
  gSeen.kind = kind;
  gSeen.hasPoint = point != nullptr;
  gSeen.point = point ? *point : _Point{};
  gSeen.value = value;
  return sReal<decltype(&MapNaviCtrl_KeyTouchEvent)>("MapNaviCtrl_KeyTouchEvent")(h, kind, point, value);
}

int MapNaviCtrl_DrawMap(_MapNaviCtrl* h, const _Position* position, int16_t level) {
  ++gSeen.calls;
  gSeen.position = *position;
  gSeen.level = level;
  return sReal<decltype(&MapNaviCtrl_DrawMap)>("MapNaviCtrl_DrawMap")(h, position, level);
}

int MapNaviCtrl_SetTopAngle(_MapNaviCtrl* h, int angle) {
  ++gSeen.calls;
  gSeen.angle = angle;
  return sReal<decltype(&MapNaviCtrl_SetTopAngle)>("MapNaviCtrl_SetTopAngle")(h, angle);
}

// Width and height are recorded as full ints, so a value that the test finds cut to 16 bits was
// cut before it got here.
int MapNaviCtrl_MapSize(_MapNaviCtrl* h, int width, int height) {
  ++gSeen.calls;
  gSeen.width = width;
  gSeen.height = height;
  return sReal<decltype(&MapNaviCtrl_MapSize)>("MapNaviCtrl_MapSize")(h, width, height);
}

int MapNaviCtrl_RouteViewRect(_MapNaviCtrl* h, _Rectangle rect) {
  ++gSeen.calls;
  gSeen.rect = rect;
  return sReal<decltype(&MapNaviCtrl_RouteViewRect)>("MapNaviCtrl_RouteViewRect")(h, rect);
}

_Position MapNaviCtrl_PointToPosition(_MapNaviCtrl* h, const _Point* point) {
  ++gSeen.calls;
  gSeen.point = *point;
  return sReal<decltype(&MapNaviCtrl_PointToPosition)>("MapNaviCtrl_PointToPosition")(h, point);
}

_Point MapNaviCtrl_PositionToPoint(_MapNaviCtrl* h, const _Position* position) {
  ++gSeen.calls;
  gSeen.position = *position;
  return sReal<decltype(&MapNaviCtrl_PositionToPoint)>("MapNaviCtrl_PositionToPoint")(h, position);
}

// Does not raise calls, so that counter is not disturbed when showing a route also sets the
// direction; tests read direction itself.
int MapNaviCtrl_SetNaviDirection(_MapNaviCtrl* h, uint8_t direction) {
  gSeen.direction = direction;
  return sReal<decltype(&MapNaviCtrl_SetNaviDirection)>("MapNaviCtrl_SetNaviDirection")(h, direction);
}

uint8_t MapNaviCtrl_ShowGeneralRouteView(_MapNaviCtrl* h, const _NaviEnvironment* env, const _PosEnvironment* pos,
                                         int direction) {
  ++gSeen.calls;
  gSeen.envSeen = true;
  gSeen.env = *env;
  gSeen.start = pos->stStart;
  gSeen.end = pos->stEnd;
  gSeen.endGid = sOrNull(pos->pstEndGid);
  gSeen.startGid = sOrNull(pos->pstStartGid);
  return sReal<decltype(&MapNaviCtrl_ShowGeneralRouteView)>("MapNaviCtrl_ShowGeneralRouteView")(h, env, pos,
                                                                                                direction);
}

uint8_t MapNaviCtrl_ShowNaviView(_MapNaviCtrl* h, _NaviAdditionalEnvironment* env) {
  ++gSeen.calls;
  gSeen.addEnv = *env;
  return sReal<decltype(&MapNaviCtrl_ShowNaviView)>("MapNaviCtrl_ShowNaviView")(h, env);
}

int MapNaviCtrl_MyGpsDetailInfo(_MapNaviCtrl* h, const _GpsDetailInfo* info) {
  ++gSeen.calls;
  gSeen.gps = *info;
  gSeen.gpsAddress = info;
  return sReal<decltype(&MapNaviCtrl_MyGpsDetailInfo)>("MapNaviCtrl_MyGpsDetailInfo")(h, info);
}

const ov_wchar* gRectName = nullptr;
int gRectKind = -1;
// The kind and point are recorded in both cases, but the real controller is asked only while
// gRectName is null.
const ov_wchar* MapNaviCtrl_GetRectName(_MapNaviCtrl* h, int kind, _Point* point) {
  gRectKind = kind;
  gSeen.point = *point;
  if (gRectName) return gRectName;
  return sReal<decltype(&MapNaviCtrl_GetRectName)>("MapNaviCtrl_GetRectName")(h, kind, point);
}

// The navi module is not part of this build: the scene comes from the test.
void* MapNaviCtrl_GetNaviRealSceneData(_MapNaviCtrl*) { return gScene; }

// Neither is the friend bridge nor the group voice chat.
_FriendList* MapNaviCtrl_GetFriends(_MapNaviCtrl*) {
  gFriendsCalled = true;
  // The list is handed over once: clearing the global makes the next call return null, so no list
  // is given to two owners.
  _FriendList* l = gFriends;
  gFriends = nullptr;
  return l;
}

const char* MeetManager_SendMessage1(int handle, int message, const char* a, const char* b) {
  gSeen.meetHandle = handle;
  gSeen.meetMessage = message;
  gSeen.meetA = a;
  gSeen.meetB = b;
  // The first argument can be a plain number carried in the pointer, such as 5 for message 4099,
  // so it is read as text just for the two messages that carry one.
  gSeen.meetText = message == 4106 || message == 4098 ? sOrNull(a) : "";
  return message == 4106 ? "sent" : nullptr;
}

}  // extern "C"

namespace {

constexpr const char* kJni = "com/quorbel/sdk/mapnavictrl/MapNaviCtrlJni";

JNIEnv* env() { return qtest::Jvm::get().env(); }

// The lookup needs the exact JNI signature, as overloads such as the two MeetManager_SendMessage
// forms differ only there.
jmethodID method(const char* name, const char* sig) {
  jmethodID m = env()->GetStaticMethodID(qtest::Jvm::get().cls(kJni), name, sig);
  jnitest::checkJava(env());
  return m;
}

template <typename... A>
jint callInt(const char* name, const char* sig, A... args) {
  jint r = env()->CallStaticIntMethod(qtest::Jvm::get().cls(kJni), method(name, sig), args...);
  jnitest::checkJava(env());
  return r;
}

template <typename... A>
bool callBool(const char* name, const char* sig, A... args) {
  jboolean r = env()->CallStaticBooleanMethod(qtest::Jvm::get().cls(kJni), method(name, sig), args...);
  jnitest::checkJava(env());
  return r != JNI_FALSE;
}

// The result is a local reference that the caller deletes, or null.
template <typename... A>
jobject callObject(const char* name, const char* sig, A... args) {
  jobject r = env()->CallStaticObjectMethod(qtest::Jvm::get().cls(kJni), method(name, sig), args...);
  jnitest::checkJava(env());
  return r;
}

// For results that are only compared as text: the object is described first, then its reference is
// released. A null result is described too, as "null".
template <typename... A>
std::string callDescribe(const char* name, const char* sig, A... args) {
  jobject o = callObject(name, sig, args...);
  std::string r = jnitest::describe(o);
  if (o) env()->DeleteLocalRef(o);
  return r;
}

// Uses the no-argument constructor, so fields a test leaves alone keep the values that constructor
// gives them.
jobject newJava(const char* cls) {
  jclass k = qtest::Jvm::get().cls(cls);
  jobject o = env()->NewObject(k, env()->GetMethodID(k, "<init>", "()V"));
  jnitest::checkJava(env());
  return o;
}

class CtrlNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(jnitest::gl());
    ASSERT_TRUE(jnitest::gl().makeCurrent());
    qtest::Jvm::get().useVirtualClock(true);
    // Precedes the create call, which returns 0 when there is no map configuration.
    jnitest::installPackages();
    // 65536 + 800 keeps 800 in its low 16 bits, which the first test reads back as the map width.
    id_ = callInt("MapNaviCtrl_Create", "(II)I", 65536 + 800, 480);
    ASSERT_NE(id_, 0);
    ctrl_ = static_cast<_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(id_), jnib::kControllerHandleFamily));
    ASSERT_NE(ctrl_, nullptr);
    // Creation may itself reach the recorders, so they are cleared after it.
    gSeen = Seen{};
    jnitest::takeCalls();
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion in SetUp, when there may be no id to
    // destroy.
    if (id_) callInt("MapNaviCtrl_Destroy", "(I)I", id_);
    qtest::Jvm::get().useVirtualClock(false);
  }
  jint id_ = 0;
  _MapNaviCtrl* ctrl_ = nullptr;
};

}  // namespace

TEST_F(CtrlNatives, CreateCutsTheSizeAndDestroyForgetsTheId) {
  EXPECT_EQ(orvaxclib::MapNaviCtrl_GetMapWidth(ctrl_), 800);
  EXPECT_EQ(orvaxclib::MapNaviCtrl_GetMapHeight(ctrl_), 480);
  jint other = callInt("MapNaviCtrl_Create", "(II)I", 320, 240);
  ASSERT_NE(other, 0);
  EXPECT_NE(other, id_);
  EXPECT_EQ(callInt("MapNaviCtrl_Destroy", "(I)I", other), 1);
  EXPECT_EQ(HandleTableGet(static_cast<uint32_t>(other), jnib::kControllerHandleFamily), nullptr);
  // A dead or foreign id reaches the controller as a null handle.
  EXPECT_EQ(callInt("MapNaviCtrl_Destroy", "(I)I", other), 0);
  // The null-handle result is asked from the controller itself, so the test holds no fixed number
  // for it.
  EXPECT_EQ(callInt("MapNaviCtrl_MapStart", "(I)I", other), orvaxclib::MapNaviCtrl_MapStart(nullptr));
  EXPECT_EQ(callInt("MapNaviCtrl_IsMaxScale", "(I)I", 0), orvaxclib::MapNaviCtrl_IsMaxScale(nullptr));
  // Without a map configuration there is no controller, and no id is taken.
  std::filesystem::remove_all(qtest::Jvm::get().root(0) / "res" / "map");
  // Taken after the map files are removed and before the failed create, so the equality below
  // shows that the failure left no entry in the table.
  const uint32_t count = HandleTableCount();
  EXPECT_EQ(callInt("MapNaviCtrl_Create", "(II)I", 320, 240), 0);
  EXPECT_EQ(HandleTableCount(), count);
}

TEST_F(CtrlNatives, HandleOnlyAndPlainValueResultsPassThrough) {
  struct Row {
    const char* native;
    jint expected;
  };
  // Most expected values come from direct calls on the same controller before the native runs. The
  // casts keep the low 16 bits with their sign, so a value of 40000 would be expected as -25536.
  const Row rows[] = {
      {"MapNaviCtrl_IsMaxScale", orvaxclib::MapNaviCtrl_IsMaxScale(ctrl_)},
      {"MapNaviCtrl_IsMinScale", orvaxclib::MapNaviCtrl_IsMinScale(ctrl_)},
      {"MapNaviCtrl_GetMapDirection", static_cast<int16_t>(orvaxclib::MapNaviCtrl_GetMapDirection(ctrl_))},
      {"MapNaviCtrl_GetMapZoomratio", static_cast<int16_t>(orvaxclib::MapNaviCtrl_GetMapZoomratio(ctrl_))},
      {"MapNaviCtrl_NaviHaveContinueNavi", orvaxclib::MapNaviCtrl_NaviHaveContinueNavi(ctrl_)},
      {"MapNaviCtrl_IsNaviBrowseMapState", orvaxclib::MapNaviCtrl_IsNaviBrowseMapState(ctrl_)},
      {"MapNaviCtrl_GetLimitSpeed", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(callInt(r.native, "(I)I", id_), r.expected) << r.native;
  // No-handle natives reach the friend script: without a script state that is the runner's -1.
  EXPECT_EQ(callInt("MapNaviCtrl_InitAddrbook", "()I"), -1);
}

TEST_F(CtrlNatives, PlainValuesAreCutAsTheControllerTakesThem) {
  // The sizes are cut to unsigned 16 bits: 66176 becomes 640 and -1 becomes 65535.
  callInt("MapNaviCtrl_MapSize", "(III)I", id_, 65536 + 640, -1);
  EXPECT_EQ(gSeen.width, 640);
  EXPECT_EQ(gSeen.height, 65535);
  callInt("MapNaviCtrl_SetTopAngle", "(II)I", id_, -90);
  EXPECT_EQ(gSeen.angle, 65536 - 90);
  // Of the level just the low byte is kept, 0x0105 giving 5, while both coordinates keep their 32
  // bits and sign.
  callInt("MapNaviCtrl_DrawMap", "(IIII)I", id_, 419000000, -143000000, 0x0105);
  EXPECT_EQ(gSeen.level, 5);
  EXPECT_EQ(gSeen.position.longitude, 419000000);
  EXPECT_EQ(gSeen.position.latitude, -143000000);
  // Floats lose their fraction toward zero and then keep 16 bits: -0.5 gives 0 rather than -1, and
  // 70000 gives 4464.
  callInt("MapNaviCtrl_RouteViewRect", "(IFFFF)I", id_, 12.9f, -0.5f, 70000.0f, -3.9f);
  EXPECT_EQ(gSeen.rect.x, 12);
  EXPECT_EQ(gSeen.rect.y, 0);
  EXPECT_EQ(gSeen.rect.width, 70000 - 65536);
  // The cast reads the height as signed whatever the field's own type, so -3 compares equal.
  EXPECT_EQ(static_cast<int16_t>(gSeen.rect.height), -3);
}

TEST_F(CtrlNatives, KeyTouchEventForwardsByKind) {
  // hasPoint and value describe what must arrive, not what is sent.
  struct Row {
    jint kind;
    bool forwarded;
    bool hasPoint;
    float value;
  };
  // Kinds 0 and 11 lose both point and value, 2 and 12 keep the point, 5 and 7 keep both. Kinds 6,
  // 13 and -1 stop in the native.
  const Row rows[] = {
      {0, true, false, 0.0f},  {11, true, false, 0.0f}, {2, true, true, 0.0f},   {12, true, true, 0.0f},
      {7, true, true, 1.5f},   {5, true, true, 1.5f},   {6, false, false, 0.0f}, {13, false, false, 0.0f},
      {-1, false, false, 0.0f},
  };
  for (const Row& r : rows) {
    gSeen = Seen{};
    // Each row sends the same point and value, so a difference comes from the kind alone. The
    // native returns 1 even for a kind it does not forward.
    EXPECT_EQ(callInt("MapNaviCtrl_KeyTouchEvent", "(IIFFF)I", id_, r.kind, 100.7f, -20.2f, 1.5f), 1) << r.kind;
    ASSERT_EQ(gSeen.calls, r.forwarded ? 1 : 0) << r.kind;
    if (!r.forwarded) continue;
    EXPECT_EQ(gSeen.kind, r.kind);
    EXPECT_EQ(gSeen.hasPoint, r.hasPoint) << r.kind;
    if (r.hasPoint) {
      EXPECT_EQ(gSeen.point.x, 100);
      EXPECT_EQ(gSeen.point.y, -20);
    }
    EXPECT_EQ(gSeen.value, r.value) << r.kind;
  }
  // Release the gesture the table started.
  callInt("MapNaviCtrl_KeyTouchEvent", "(IIFFF)I", id_, 4, 100.0f, -20.0f, 0.0f);
}

TEST_F(CtrlNatives, ScreenPointsAndPositionsBothWays) {
  // The direct call uses the point the floats should become: -3.7 and 10.2 lose their fraction
  // toward zero, which gives -3 and not -4.
  _Point p{-3, 10};
  _Position expected = orvaxclib::MapNaviCtrl_PointToPosition(ctrl_, &p);
  gSeen = Seen{};
  std::string pos = callDescribe("MapNaviCtrl_FFPointToPosition", "(IFF)Lcom/quorbel/sdk/mapnavictrl/Position;", id_,
                                 -3.7f, 10.2f);
  EXPECT_EQ(gSeen.point.x, -3);
  EXPECT_EQ(gSeen.point.y, 10);
  EXPECT_EQ(pos, "Position{lon=" + std::to_string(expected.longitude) + ", lat=" + std::to_string(expected.latitude) +
                     "}");

  _Position centre = orvaxclib::MapNaviCtrl_CenterPosition(ctrl_);
  _Point c = orvaxclib::MapNaviCtrl_PositionToPoint(ctrl_, &centre);
  std::string pt = callDescribe("MapNaviCtrl_PositionToFFPoint", "(III)Lcom/quorbel/sdk/mapnavictrl/FFPoint;", id_,
                                centre.longitude, centre.latitude);
  EXPECT_EQ(gSeen.position.longitude, centre.longitude);
  EXPECT_EQ(pt, "FFPoint{x=" + std::to_string(c.x) + ".0, y=" + std::to_string(c.y) + ".0}");
  EXPECT_EQ(callDescribe("MapNaviCtrl_CenterPosition", "(I)Lcom/quorbel/sdk/mapnavictrl/Position;", id_),
            "Position{lon=" + std::to_string(centre.longitude) + ", lat=" + std::to_string(centre.latitude) + "}");
}

TEST_F(CtrlNatives, ObjectsIn) {
  jobject gps = newJava("com/quorbel/sdk/mapnavictrl/GpsDetailInfo");
  const char* fields[] = {"lon", "lat", "speed", "course", "altitude", "radius"};
  // Six different values, 1.5 to 6.5 in the order of the names, so two swapped fields would be
  // noticed.
  for (int i = 0; i < 6; ++i) jnib::setDouble(env(), gps, fields[i], 1.5 + i);
  callInt("MapNaviCtrl_MyGpsDetailInfo", "(ILcom/quorbel/sdk/mapnavictrl/GpsDetailInfo;)I", id_, gps);
  ASSERT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.gps.lon, 1.5);
  EXPECT_EQ(gSeen.gps.lat, 2.5);
  EXPECT_EQ(gSeen.gps.speed, 3.5);
  EXPECT_EQ(gSeen.gps.course, 4.5);
  EXPECT_EQ(gSeen.gps.altitude, 5.5);
  EXPECT_EQ(gSeen.gps.radius, 6.5);
  env()->DeleteLocalRef(gps);
  // A null object is refused without a call.
  gSeen = Seen{};
  EXPECT_EQ(callInt("MapNaviCtrl_MyGpsDetailInfo", "(ILcom/quorbel/sdk/mapnavictrl/GpsDetailInfo;)I", id_, nullptr), 0);
  EXPECT_EQ(gSeen.calls, 0);

  jobject naviEnv = newJava("com/quorbel/sdk/mapnavictrl/NaviEnvironment");
  jnib::setInt(env(), naviEnv, "iPlanType", 3);
  jnib::setBool(env(), naviEnv, "bAvoidTollRoad", true);
  jnib::setBool(env(), naviEnv, "bVoiceCueSimple", true);
  jnib::setInt(env(), naviEnv, "iNaviVoiceType", 7);
  jnib::setInt(env(), naviEnv, "iNaviBypassPromptType", 8);
  jnib::setInt(env(), naviEnv, "iNaviMode", 9);
  // Both numbers are cut to a byte on the way to the native struct: 0x102 arrives as 2 and 0x1FF
  // as 0xFF.
  jnib::setInt(env(), naviEnv, "uUserGender", 0x102);
  jnib::setInt(env(), naviEnv, "VoiceType", 0x1FF);
  jobject posEnv = newJava("com/quorbel/sdk/mapnavictrl/PosEnvironment");
  _Position s{1, 2}, e{-3, -4};
  jobject start = jnib::newPosition(env(), &s);
  jobject end = jnib::newPosition(env(), &e);
  jnib::setObject(env(), posEnv, "stStart", "Lcom/quorbel/sdk/mapnavictrl/Position;", start);
  jnib::setObject(env(), posEnv, "stEnd", "Lcom/quorbel/sdk/mapnavictrl/Position;", end);
  // pstEndGid is left unset, so one id covers the null case and the other the text case.
  jnib::setString(env(), posEnv, "pstStartGid", "start-1");
  const char* sig = "(ILcom/quorbel/sdk/mapnavictrl/NaviEnvironment;Lcom/quorbel/sdk/mapnavictrl/PosEnvironment;I)Z";
  callBool("MapNaviCtrl_ShowGeneralRouteView", sig, id_, naviEnv, posEnv, 0);
  ASSERT_TRUE(gSeen.envSeen);
  EXPECT_EQ(gSeen.env.iPlanType, 3);
  EXPECT_EQ(gSeen.env.bAvoidTollRoad, 1);
  EXPECT_EQ(gSeen.env.bAvoidTrafficLights, 0);
  EXPECT_EQ(gSeen.env.bVoiceCueSimple, 1);
  EXPECT_EQ(gSeen.env.iNaviVoiceType, 7);
  EXPECT_EQ(gSeen.env.iNaviBypassPromptType, 8);
  EXPECT_EQ(gSeen.env.iNaviMode, 9);
  EXPECT_EQ(gSeen.env.uUserGender, 2);
  EXPECT_EQ(gSeen.env.VoiceType, 0xFF);
  EXPECT_EQ(gSeen.start.longitude, 1);
  EXPECT_EQ(gSeen.end.latitude, -4);
  EXPECT_EQ(gSeen.endGid, "<null>");  // a null id stays null
  EXPECT_EQ(gSeen.startGid, "start-1");
  EXPECT_EQ(gSeen.direction, 1);  // direction 0 sets navigation direction 1
  callBool("MapNaviCtrl_ShowGeneralRouteView", sig, id_, naviEnv, posEnv, 2);
  EXPECT_EQ(gSeen.direction, 0);
  // A fresh gSeen is needed here, as calls still counts the earlier views.
  gSeen = Seen{};
  EXPECT_FALSE(callBool("MapNaviCtrl_ShowGeneralRouteView", sig, id_, nullptr, posEnv, 0));
  EXPECT_EQ(gSeen.calls, 0);

  jobject add = newJava("com/quorbel/sdk/mapnavictrl/NaviAdditionalEnvironment");
  jnib::setBool(env(), add, "bSimulation", true);
  jnib::setInt(env(), add, "iRouteType", 4);
  callBool("MapNaviCtrl_ShowNaviView", "(ILcom/quorbel/sdk/mapnavictrl/NaviAdditionalEnvironment;)Z", id_, add);
  EXPECT_EQ(gSeen.addEnv.bSimulation, 1);
  EXPECT_EQ(gSeen.addEnv.iRouteType, 4);
  // No Java frame returns here to drop local references, so they are released by hand.
  for (jobject o : {naviEnv, posEnv, start, end, add}) env()->DeleteLocalRef(o);
}

TEST_F(CtrlNatives, ObjectsOut) {
  const MapScaleInfo* scale = orvaxclib::MapNaviCtrl_GetMapScale(ctrl_);
  std::string described = callDescribe("MapNaviCtrl_GetMapScale", "(I)Lcom/quorbel/sdk/mapnavictrl/MapScaleInfo;", id_);
  if (scale) {
    // Java bytes are signed, so the three small values are compared after a cast to int8_t; 200
    // would read as -56.
    EXPECT_EQ(described, "MapScaleInfo{scaleMeters=" + std::to_string(scale->scaleMeters) +
                             ", scalePixels=" + std::to_string(static_cast<int8_t>(scale->scalePixels)) +
                             ", scaleid=" + std::to_string(static_cast<int8_t>(scale->scaleid)) +
                             ", scalecount=" + std::to_string(static_cast<int8_t>(scale->scalecount)) + "}");
  } else {
    EXPECT_EQ(described, "null");
  }
  // No location module: no current fix.
  EXPECT_EQ(callDescribe("MapNaviCtrl_CurrentGpsInfo", "(I)Lcom/quorbel/sdk/mapnavictrl/GpsDetailInfo;", id_), "null");

  const char* sceneSig = "(I)Lcom/quorbel/sdk/mapnavictrl/NaviRealScene;";
  gScene = nullptr;
  EXPECT_EQ(callDescribe("MapNaviCtrl_GetNaviRealSceneData", sceneSig, id_), "null");
  uint8_t bg[3] = {1, 2, 0xFF};
  int16_t points[4] = {10, -20, 30, 40};
  // Two points take four shorts, so the Java array is twice as long as the count. The image
  // without data stays null rather than becoming an empty array, and the byte 0xFF reads as -1 in
  // Java.
  NaviRealScene scene{bg, 3, nullptr, 0, 2, points};
  gScene = &scene;
  EXPECT_EQ(callDescribe("MapNaviCtrl_GetNaviRealSceneData", sceneSig, id_),
            "NaviRealScene{m_BgImgSize=3, m_pBackgroundImg=[1, 2, -1], m_ArrowImgSize=0, m_pArrowImg=null, "
            "m_PointCount=2, m_pPoints=[10, -20, 30, 40]}");
  // scene and its arrays live on this stack frame, so the global must not keep pointing at them.
  gScene = nullptr;
}

TEST_F(CtrlNatives, TextsAndFriendRecords) {
  // No label under the point: null, not an empty String.
  EXPECT_EQ(callObject("MapNaviCtrl_GetRectName", "(IIII)Ljava/lang/String;", id_, 1, 5, 5), nullptr);
  // A label name: the kind and point cut to 16 bits, the wide name as UTF-8.
  static const ov_wchar kName[] = {0x5317, 0x4eac, 0};
  gRectName = kName;
  // In 16 bits 0x10002 keeps 2 and 70000 keeps 4464; -5 fits and stays as it is.
  auto name = static_cast<jstring>(
      callObject("MapNaviCtrl_GetRectName", "(IIII)Ljava/lang/String;", id_, 0x10002, 70000, -5));
  EXPECT_EQ(gRectKind, 2);
  EXPECT_EQ(gSeen.point.x, static_cast<int16_t>(70000 - 65536));
  EXPECT_EQ(gSeen.point.y, -5);
  EXPECT_EQ(qtest::Jvm::get().toString(name), "\xE5\x8C\x97\xE4\xBA\xAC");
  env()->DeleteLocalRef(name);
  _Point p{1, 1};
  // The direct form returns UTF-8 in a buffer that the caller releases with ov_free.
  char* text = orvaxclib::MapNaviCtrl_GetRectName(ctrl_, 2, &p);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\xE5\x8C\x97\xE4\xBA\xAC");
  ov_free(text);
  gRectName = nullptr;

  const char* friendsSig = "(I)[Lcom/quorbel/sdk/mapnavictrl/FriendInfo;";
  gFriendsCalled = false;
  EXPECT_EQ(callObject("MapNaviCtrl_GetFriends", friendsSig, id_), nullptr);  // empty list gives null
  // Shows that the null came from an empty list and not from a native that failed to ask.
  EXPECT_TRUE(gFriendsCalled);
  // Built with the ov_ allocators and not freed here, as the list changes hands in
  // MapNaviCtrl_GetFriends.
  auto* info = static_cast<_FriendInfo*>(ov_calloc(1, sizeof(_FriendInfo)));
  info->nickName = static_cast<char*>(ov_malloc(4));
  memcpy(info->nickName, "Ann", 4);
  gFriends = static_cast<_FriendList*>(ov_calloc(1, sizeof(_FriendList)));
  gFriends->info = info;
  EXPECT_EQ(callDescribe("MapNaviCtrl_GetFriends", friendsSig, id_),
            "[FriendInfo{pAid=null, pHeadPath=null, pFuid=null, pTelphone=null, pNickName=\"Ann\", pAddrName=null}]");
}

TEST_F(CtrlNatives, MeetMessagesCarryNumbersAndTexts) {
  jobject r = callObject("MeetManager_SendMessage", "(IIII)Ljava/lang/String;", id_, 4099, 5, 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(gSeen.meetHandle, id_);
  EXPECT_EQ(gSeen.meetMessage, 4099);
  // The int form carries its number in the pointer parameter, so the value is compared as an
  // integer and not read through.
  EXPECT_EQ(reinterpret_cast<intptr_t>(gSeen.meetA), 5);
  // A text message in the int form: an int is never taken as a text address.
  callObject("MeetManager_SendMessage", "(IIII)Ljava/lang/String;", id_, 4098, 0x1000, 0);
  EXPECT_EQ(gSeen.meetA, nullptr);
  jstring text = env()->NewStringUTF("hello");
  auto reply = static_cast<jstring>(
      callObject("MeetManager_SendMessage", "(IILjava/lang/String;I)Ljava/lang/String;", id_, 4106, text, 77));
  // Compared through the recorded copy, since the native's buffer for the text may be gone by now.
  // The trailing 77 must not arrive as a second text pointer.
  EXPECT_EQ(gSeen.meetText, "hello");
  EXPECT_EQ(gSeen.meetB, nullptr);
  EXPECT_EQ(qtest::Jvm::get().toString(reply), "sent");
  env()->DeleteLocalRef(reply);
  env()->DeleteLocalRef(text);
}

TEST_F(CtrlNatives, CallbackRegistrationReachesTheAdapters) {
  // The same registration is also made directly, so the native's result is checked against the
  // controller's own.
  EXPECT_EQ(callInt("MapNaviCtrl_MapNotify", "(I)I", id_), orvaxclib::MapNaviCtrl_MapNotify(ctrl_, MapNotify_CallBack,
            AppMapStatusChange_CallBack, ShowPoi_CallBack, AppLocation_CallBack, AppThemeClick_CallBack,
            AppFriend_CallBack, nullptr));
  // Registering refreshes the map, which asks for frames.
  std::vector<std::string> first = jnitest::takeCalls();
  // The number of frame requests is not fixed, so there must be at least one and each must have
  // the same text.
  ASSERT_FALSE(first.empty());
  for (const std::string& line : first) EXPECT_EQ(line, "AppBrowseMapNotifyCallBack(1, null)");
  // The controller raises its events through the registered pairs.
  MNCManager_AppBrowseMap(ctrl_->manager, 2, const_cast<char*>("x"));
  // A null raise marks a native that is called without an event to follow. The lambdas capture
  // nothing, which lets them convert to plain function pointers.
  const struct {
    const char* native;
    void (*raise)(MNCManager*);
    const char* line;
  } rows[] = {
      {"MapNaviCtrl_MapClickSelectBegin", [](MNCManager* m) { MNCManager_AppMapClick(m, 1, const_cast<char*>("c")); },
       "AppMapClickNotifyCallBack(1, \"c\")"},
      {"MapNaviCtrl_ShowTrafficRoute", nullptr, nullptr},
      {"MapNaviCtrl_Meet2Distance", [](MNCManager* m) { MNCManager_AppMeet2(m, 3, 40, 50); },
       "AppMeet2DistanceNotifyCallBack(3, 40, 50)"},
  };
  EXPECT_EQ(jnitest::takeCalls(), std::vector<std::string>{"AppBrowseMapNotifyCallBack(2, \"x\")"});
  for (const auto& r : rows) {
    // Registration comes first: the event raised next travels through the callback set by this
    // call.
    callInt(r.native, "(I)I", id_);
    if (!r.raise) continue;
    r.raise(ctrl_->manager);
    EXPECT_EQ(jnitest::takeCalls(), std::vector<std::string>{r.line}) << r.native;
  }
}
#endif
