// MapBaseControllerJni through the VM's binding of its exported names: the
// status object both ways, the pixel in a geo point, the offset transform,
// colour-free gestures, and a map controller outliving its controller.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "controller/map_navi_ctrl.h"
#include "jni/jni_call.h"
#include "jni/shell_handles.h"
#include "platform/geo/gps_offset.h"
#include "platform/handle_table.h"
#include "tests/jni/shell_fixture.h"

namespace {

// Class path handed to the VM with slashes, the form JNI class lookup takes; sInt, sObject and
// sVoid fix it, while sCall takes the class as an argument.
constexpr const char* kShell = "com/quorbel/sdk/mapshell/MapBaseControllerJni";

using shelltest::env;
using shelltest::kCtrl;

// R comes from the JNIEnv member passed in, so that member has to match the return letter at the
// end of sig, as CallStaticDoubleMethod does with "(IIII)D". sig is only a string: the compiler
// does not compare it with the types of args.
template <typename R, typename... A>
R sCall(R (JNIEnv::*fn)(jclass, jmethodID, ...), const char* cls, const char* name, const char* sig, A... args) {
  return shelltest::call(fn, cls, name, sig, args...);
}
template <typename... A>
jint sInt(const char* name, const char* sig, A... args) {
  return shelltest::call(&JNIEnv::CallStaticIntMethod, kShell, name, sig, args...);
}
// The object returned is a local reference, which the tests release with DeleteLocalRef once they
// have read it.
template <typename... A>
jobject sObject(const char* name, const char* sig, A... args) {
  return shelltest::call(&JNIEnv::CallStaticObjectMethod, kShell, name, sig, args...);
}
template <typename... A>
void sVoid(const char* name, const char* sig, A... args) {
  shelltest::callVoid(kShell, name, sig, args...);
}

class MapShellNatives : public shelltest::ShellTest {
 protected:
  // A fatal assertion in the base SetUp returns only from that function, so HasFatalFailure has to
  // be asked before ctrl is used. If it stops here, shell stays 0 and TearDown has no map
  // controller to destroy.
  void SetUp() override {
    ShellTest::SetUp();
    if (HasFatalFailure()) return;
    shell = sInt("MapControllerCreate", "(I)I", ctrl);
    ASSERT_NE(shell, 0);
  }
  // The map controller is built on ctrl, so it is destroyed before the base fixture tears down. A
  // test that has already finished with the handle sets shell to 0 to skip this call.
  void TearDown() override {
    if (shell) sVoid("MapControllerDestroy", "(I)V", shell);
    ShellTest::TearDown();
  }
  // Handle from MapControllerCreate, passed as the first argument of the map calls; 0 means there
  // is none.
  jint shell = 0;
};

// Writes back the very status it has just read, so any difference between the two descriptions
// comes from the conversion in one direction or the other.
TEST_F(MapShellNatives, StatusRoundTripKeepsZoomRotationAndOverlook) {
  jobject st = sObject("getMapStatus", "(I)Lcom/quorbel/sdk/mapshell/MKBaseMapStatus;", shell);
  ASSERT_NE(st, nullptr);
  const std::string before = jnitest::describe(st);
  EXPECT_NE(before.find("mZoom=12.0"), std::string::npos) << before;
  // The target is the middle of the 480 by 800 map: 480 / 2 = 240 and 800 / 2 = 400.
  EXPECT_NE(before.find("mTargetScreen=Point{x=240, y=400}"), std::string::npos) << before;
  sVoid("setMapStatus", "(ILcom/quorbel/sdk/mapshell/MKBaseMapStatus;)V", shell, st);
  qtest::Jvm::get().advance(100);
  jobject again = sObject("getMapStatus", "(I)Lcom/quorbel/sdk/mapshell/MKBaseMapStatus;", shell);
  const std::string after = jnitest::describe(again);
  // Zoom, rotation, overlook and the screen point come back as they were; the
  // centre through the Mercator and back within a few units.
  EXPECT_EQ(after.substr(0, after.find("mTargetGeo")), before.substr(0, before.find("mTargetGeo")));
  // Compares from mTargetScreen to the end of the text, leaving out the geo point in between. The
  // field has to be present in both texts, because substr throws when find returns npos.
  EXPECT_EQ(after.substr(after.find("mTargetScreen")), before.substr(before.find("mTargetScreen")));
  const char* geo = "Lcom/quorbel/sdk/mapshell/BaseGeoPoint;";
  // These are two further local references, separate from the status objects that hold the points,
  // so they are released on their own below.
  jobject g1 = jnib::getObject(env(), st, "mTargetGeo", geo), g2 = jnib::getObject(env(), again, "mTargetGeo", geo);
  EXPECT_NEAR(jnib::getInt(env(), g1, "lat"), jnib::getInt(env(), g2, "lat"), 10);
  EXPECT_NEAR(jnib::getInt(env(), g1, "lon"), jnib::getInt(env(), g2, "lon"), 10);
  env()->DeleteLocalRef(g1);
  env()->DeleteLocalRef(g2);
  env()->DeleteLocalRef(st);
  env()->DeleteLocalRef(again);
}

// toPixels returns a BaseGeoPoint whose lat is the x pixel and whose lon is the y pixel. The map
// centre must therefore come back as about lat 240, lon 400; with unequal width and height,
// swapped axes would fail.
TEST_F(MapShellNatives, ToPixelsCarriesThePixelAsLatXAndLonY) {
  jobject centre = sObject("getMapCenter", "(I)Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", shell);
  const jint lat = jnib::getInt(env(), centre, "lat"), lon = jnib::getInt(env(), centre, "lon");
  // A failed getMapCenter answers a point of zeros, so a latitude other than 0 shows that a real
  // centre was read before it is projected.
  EXPECT_NE(lat, 0);
  jobject px = sObject("toPixels", "(III)Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", shell, lat, lon);
  EXPECT_NEAR(jnib::getInt(env(), px, "lat"), jnitest::kMapWidth / 2, 1);
  EXPECT_NEAR(jnib::getInt(env(), px, "lon"), jnitest::kMapHeight / 2, 1);
  // A point off the left edge keeps its negative x.
  jobject west = sObject("fromPixels", "(III)Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", shell, -50, 100);
  // Feeds the geo point of pixel (-50, 100) back in. Each direction may round, hence the tolerance
  // of one pixel.
  jobject back = sObject("toPixels", "(III)Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", shell,
                         jnib::getInt(env(), west, "lat"), jnib::getInt(env(), west, "lon"));
  EXPECT_NEAR(jnib::getInt(env(), back, "lat"), -50, 1);
  EXPECT_NEAR(jnib::getInt(env(), back, "lon"), 100, 1);
  for (jobject o : {centre, px, west, back}) env()->DeleteLocalRef(o);
}

// Coordinates are degrees times 3600000, so 116.4 degrees is about 419040000, which fits a jint.
// At longitude 72 the answer holds 1 in both fields instead of a position.
TEST_F(MapShellNatives, EncryptionAnswersTheCodeWestOfTheAreaAndTheOffsetPointInside) {
  jobject p = sObject("GetEncryptionGps", "(II)Lcom/quorbel/sdk/mapnavictrl/Position;",
                      static_cast<jint>(39.9 * 3600000), static_cast<jint>(72.0 * 3600000));
  EXPECT_EQ(jnitest::describe(p), "Position{lon=1, lat=1}");
  env()->DeleteLocalRef(p);
  // Inside it the latitude and longitude go where the offset expects them.
  const jint lat = static_cast<jint>(39.9 * 3600000), lon = static_cast<jint>(116.4 * 3600000);
  // The expected point comes from calling encryption_gps directly, so no shifted coordinates are
  // written into the test. That function takes longitude first, while GetEncryptionGps takes
  // latitude first; mixing up the two orders would break the match.
  int32_t wantLon = 0, wantLat = 0;
  ASSERT_EQ(encryption_gps(lon, lat, &wantLon, &wantLat), 0) << "inside the covered area";
  jobject inside = sObject("GetEncryptionGps", "(II)Lcom/quorbel/sdk/mapnavictrl/Position;", lat, lon);
  EXPECT_EQ(jnitest::describe(inside),
            "Position{lon=" + std::to_string(wantLon) + ", lat=" + std::to_string(wantLat) + "}");
  env()->DeleteLocalRef(inside);
  // Both positions are (5, 6), so the distance must be zero.
  EXPECT_DOUBLE_EQ(sCall(&JNIEnv::CallStaticDoubleMethod, kShell, "MertersBetweenPosition", "(IIII)D", 5, 6, 5, 6),
                   0.0);
}

TEST_F(MapShellNatives, FlagsAndZoomPassThrough) {
  EXPECT_EQ(sInt("isScrollGesturesEnabled", "(I)I", shell), 1);
  sInt("setScrollGesturesEnabled", "(IZ)I", shell, JNI_FALSE);
  EXPECT_EQ(sInt("isScrollGesturesEnabled", "(I)I", shell), 0);
  // setZoom answers with the resulting zoom; 13 lies inside the range of 0 to 15 checked below, so
  // it comes back unchanged.
  EXPECT_FLOAT_EQ(sCall(&JNIEnv::CallStaticFloatMethod, kShell, "setZoom", "(IF)F", shell, 13.0f), 13.0f);
  EXPECT_EQ(sInt("getMinZoomLevel", "(I)I", shell), 0);
  EXPECT_EQ(sInt("getMaxZoomLevel", "(I)I", shell), 15);
}

TEST_F(MapShellNatives, AControllerDestroyedFirstLeavesItsMapControllerAnsweringFailures) {
  // Proves that the handle resolves beforehand, so the null found after the controller is
  // destroyed means the record was removed.
  ASSERT_NE(HandleTableGet(static_cast<uint32_t>(shell), shellh::kMapControllerFamily), nullptr);
  destroyController();
  EXPECT_EQ(sInt("zoomIn", "(I)I", shell), 0);
  EXPECT_EQ(HandleTableGet(static_cast<uint32_t>(shell), shellh::kMapControllerFamily), nullptr)
      << "the record that borrowed the map is gone";
  // Even with a stale handle the call yields an object, a point of zeros, and not a null
  // reference.
  jobject centre = sObject("getMapCenter", "(I)Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", shell);
  EXPECT_EQ(jnitest::describe(centre), "BaseGeoPoint{lon=0, lat=0}");
  env()->DeleteLocalRef(centre);
  EXPECT_EQ(sInt("MapControllerCreate", "(I)I", 12345), 0) << "no such controller";
  // The handle no longer resolves, so TearDown must not destroy it again.
  shell = 0;
}

}  // namespace
