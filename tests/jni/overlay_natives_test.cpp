// MapOverLay and GraphicsOverlay through the VM: the colour bytes in the
// overlay's order and range, other graphic types, marker bitmaps smaller than
// the marker refused and larger ones copied padded, the first focus id, the
// empty zoom-to-show-all, and overlays outliving their controller.
#include <android/bitmap.h>
#include <gtest/gtest.h>
#include <jni.h>

#include "controller/map_navi_ctrl.h"
#include "controller/mapshell/map_overlay.h"
#include "jni/jni_call.h"
#include "jni/shell_handles.h"
#include "platform/handle_table.h"
#include "tests/jni/shell_fixture.h"

namespace {

constexpr const char* kMarkers = "com/quorbel/sdk/mapoverlay/MapOverLay";
constexpr const char* kGraphics = "com/quorbel/sdk/mapoverlay/GraphicsOverlay";
constexpr const char* kBitmap = "com/quorbel/sdk/host/HostBitmap";

using shelltest::env;
using shelltest::kCtrl;

template <typename... A>
jint sInt(const char* cls, const char* name, const char* sig, A... args) {
  return shelltest::call(&JNIEnv::CallStaticIntMethod, cls, name, sig, args...);
}

jobject sNew(const char* cls) {
  jclass k = qtest::Jvm::get().cls(cls);
  jobject o = env()->NewObject(k, env()->GetMethodID(k, "<init>", "()V"));
  jnitest::checkJava(env());
  return o;
}

jobject sList(const std::vector<_Position>& points) {
  jobject list = sNew("java/util/ArrayList");
  for (const _Position& p : points) {
    jobject o = jnib::newPosition(env(), &p);
    jnib::callBool(env(), list, "add", "(Ljava/lang/Object;)Z", o);
    env()->DeleteLocalRef(o);
  }
  return list;
}

// A host bitmap of w x h filled with one straight colour.
jobject sBitmap(int w, int h, int r, int g, int b, int a) {
  jclass k = qtest::Jvm::get().cls(kBitmap);
  jobject bm = env()->CallStaticObjectMethod(
      k, env()->GetStaticMethodID(k, "create", "(II)Lcom/quorbel/sdk/host/HostBitmap;"), w, h);
  jnitest::checkJava(env());
  jnib::callVoid(env(), bm, "fill", "(IIII)V", r, g, b, a);
  return bm;
}

class OverlayNatives : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (HasFatalFailure()) return;
    markers = sInt(kMarkers, "MapOverLayCreate", "(I)I", ctrl);
    lines = sInt(kGraphics, "GraphicsOverlayCreate", "(I)I", ctrl);
    ASSERT_NE(markers, 0);
    ASSERT_NE(lines, 0);
  }
  void TearDown() override {
    destroyController();
    // The overlays' records go at their next call once the controller is gone.
    sInt(kMarkers, "MapGetOverLayItemCount", "(I)I", markers);
    sInt(kGraphics, "GraphicsOverlayDestroy", "(I)I", lines);
    ShellTest::TearDown();
  }
  MapOverLay* nativeOf(jint id, int family) {
    auto* r = static_cast<shellh::Record*>(HandleTableGet(static_cast<uint32_t>(id), family));
    return r ? static_cast<MapOverLay*>(r->object) : nullptr;
  }
  _Position centre() {
    _Point p{jnitest::kMapWidth / 2, jnitest::kMapHeight / 2};
    return MapNaviCtrl_PointToPosition(shellh::controller(ctrl), &p);
  }
  jobject markerItem(jint id, jobject bitmap, int w, int h) {
    jobject item = sNew("com/quorbel/sdk/mapoverlay/MapOverlayItem");
    const _Position c = centre();
    jobject pos = jnib::newPosition(env(), &c);
    jnib::setObject(env(), item, "posCenter", "Lcom/quorbel/sdk/mapnavictrl/Position;", pos);
    jnib::setObject(env(), item, "pMarker", "Ljava/lang/Object;", bitmap);
    jnib::setFloat(env(), item, "anchorX", 0.5f);
    jnib::setFloat(env(), item, "anchorY", 1.0f);
    jnib::setInt(env(), item, "MakWidth", w);
    jnib::setInt(env(), item, "MakHeight", h);
    jnib::setInt(env(), item, "hashCode", id);
    env()->DeleteLocalRef(pos);
    return item;
  }
  void addMarker(jobject item) {
    jclass k = qtest::Jvm::get().cls(kMarkers);
    env()->CallStaticVoidMethod(
        k, env()->GetStaticMethodID(k, "MapAddOverLayItem", "(ILcom/quorbel/sdk/mapoverlay/MapOverlayItem;)V"), markers,
        item);
    jnitest::checkJava(env());
  }
  jint addGraphic(int type, jint id, jint colour, const std::vector<_Position>& points) {
    jobject item = sNew("com/quorbel/sdk/mapoverlay/GraphicsOverlayItem");
    jnib::setInt(env(), item, "type", type);
    jnib::setInt(env(), item, "hashCode", id);
    jnib::setInt(env(), item, "color", colour);
    jnib::setInt(env(), item, "linewidth", 8);
    jobject list = sList(points);
    jint r = sInt(kGraphics, "GraphicsAddOverLayItem",
                  "(ILcom/quorbel/sdk/mapoverlay/GraphicsOverlayItem;Ljava/util/ArrayList;)I", lines, item, list);
    env()->DeleteLocalRef(item);
    env()->DeleteLocalRef(list);
    return r;
  }

  jint markers = 0, lines = 0;
};

TEST_F(OverlayNatives, ColourBytesBecomeRedGreenBlueAlphaInCairosRange) {
  const _Position c = centre();
  EXPECT_NE(addGraphic(6, 21, static_cast<jint>(0x80FF0000u), {c, {c.longitude + 3600, c.latitude}}), 0);
  GraphicsOverLayItem* item = GraphicsGetOverLayItemByID(nativeOf(lines, shellh::kGraphicsOverlayFamily), 21);
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->colour[0], 0.0);
  EXPECT_DOUBLE_EQ(item->colour[1], 0.0);
  EXPECT_DOUBLE_EQ(item->colour[2], 1.0);
  EXPECT_NEAR(item->colour[3], 0.502, 0.001);
  EXPECT_EQ(item->count, 2);
  EXPECT_EQ(item->positions[1].longitude, c.longitude + 3600);
  // Only polylines: another type adds nothing.
  EXPECT_EQ(addGraphic(3, 22, -1, {c}), 0);
  EXPECT_EQ(GraphicsGetOverLayItemCount(nativeOf(lines, shellh::kGraphicsOverlayFamily)), 1);
  EXPECT_NE(addGraphic(6, 23, -1, {}), 0) << "an empty list is added with count 0";
}

TEST_F(OverlayNatives, ABitmapSmallerThanTheMarkerIsRefused) {
  jobject small = sBitmap(10, 5, 255, 0, 0, 255);
  jobject item = markerItem(31, small, 20, 10);
  addMarker(item);
  EXPECT_EQ(sInt(kMarkers, "MapGetOverLayItemCount", "(I)I", markers), 0);
  EXPECT_EQ(jnib::callInt(env(), small, "lockCount", "()I", -1), 0) << "unlocked again";
  env()->DeleteLocalRef(item);
  env()->DeleteLocalRef(small);
}

TEST_F(OverlayNatives, ABitmapIsCopiedPaddedAndPremultipliedAsRgba) {
  jobject bm = sBitmap(20, 10, 255, 0, 0, 128);
  jobject item = markerItem(41, bm, 20, 10);
  addMarker(item);
  ASSERT_EQ(sInt(kMarkers, "MapGetOverLayItemCount", "(I)I", markers), 1);
  MapOverLayItem* m = MapGetOverLayItemByID(nativeOf(markers, shellh::kMarkerOverlayFamily), 41);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pixelsLength, 32u * 16u * 4u);
  const uint8_t* p = m->pixels;
  EXPECT_NEAR(p[0], 128, 1);  // premultiplied red
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 128);
  EXPECT_EQ(p[(0 * 32 + 20) * 4 + 3], 0) << "padding right of the image is transparent";
  EXPECT_EQ(p[(10 * 32 + 0) * 4 + 3], 0) << "and below it";
  EXPECT_EQ(jnib::callInt(env(), bm, "lockCount", "()I", -1), 0);
  env()->DeleteLocalRef(item);
  env()->DeleteLocalRef(bm);
}

TEST_F(OverlayNatives, FocusGivesTheFirstIdUnderThePoint) {
  EXPECT_EQ(sInt(kMarkers, "MapGetFocusOverLayItem", "(IIIII)I", markers, 240, 395, 0, 0), 0) << "empty";
  jobject bm = sBitmap(20, 10, 0, 0, 255, 255);
  for (jint id : {51, 52}) {
    jobject item = markerItem(id, bm, 20, 10);
    addMarker(item);
    env()->DeleteLocalRef(item);
  }
  EXPECT_EQ(sInt(kMarkers, "MapGetFocusOverLayItem", "(IIIII)I", markers, 240, 395, 0, 0), 51);
  EXPECT_EQ(sInt(kMarkers, "MapGetFocusOverLayItem", "(IIIII)I", markers, 250, 400, 0, 0), 0) << "bottom-right edge";
  env()->DeleteLocalRef(bm);
}

TEST_F(OverlayNatives, ZoomToShowAllOfNothingAnswersElevenAndKeepsOut) {
  jobject empty = sList({});
  const _Position seed{7, 8};
  jobject out = jnib::newPosition(env(), &seed);
  EXPECT_EQ(sInt(kMarkers, "getZoomToShowAllPoi", "(ILjava/util/ArrayList;Lcom/quorbel/sdk/mapnavictrl/Position;)I",
                 markers, empty, out),
            11);
  EXPECT_EQ(jnitest::describe(out), "Position{lon=7, lat=8}");
  const _Position c = centre();
  jobject one = sList({c});
  EXPECT_EQ(sInt(kMarkers, "getZoomToShowAllPoi", "(ILjava/util/ArrayList;Lcom/quorbel/sdk/mapnavictrl/Position;)I",
                 markers, one, out),
            15);
  EXPECT_NEAR(jnib::getInt(env(), out, "lon"), c.longitude, 10);
  for (jobject o : {empty, out, one}) env()->DeleteLocalRef(o);
}

TEST_F(OverlayNatives, OverlaysOfADestroyedControllerAnswerFailuresAndAreFreed) {
  const _Position c = centre();
  addGraphic(6, 61, -1, {c});
  destroyController();
  EXPECT_EQ(addGraphic(6, 62, -1, {c}), 0);
  EXPECT_EQ(HandleTableGet(static_cast<uint32_t>(lines), shellh::kGraphicsOverlayFamily), nullptr);
  EXPECT_EQ(sInt(kMarkers, "MapGetOverLayItemCount", "(I)I", markers), 0);
  EXPECT_EQ(HandleTableGet(static_cast<uint32_t>(markers), shellh::kMarkerOverlayFamily), nullptr);
  EXPECT_EQ(sInt(kMarkers, "MapOverLayCreate", "(I)I", 987654), 0);
}

}  // namespace
