// The native methods of MapBaseControllerJni: each converts its Java
// arguments, calls one map-shell controller function and converts the result.
// A handle is a map controller's id; one whose controller is gone reaches the
// controller as null, which answers the failure value.
#include <jni.h>

#include "controller/mapshell/map_controller.h"
#include "jni/jni_call.h"
#include "jni/shell_handles.h"
#include "platform/geo/gps_offset.h"

// Exports the map controller to Java under names the VM links by itself, many of them generated by
// the macros further down. Creation stores a controller in the handle table and gives Java its id;
// later calls turn that id back into a pointer through sC, and destruction drops the record.
// Coordinates come in as stack copies and go out as new Java objects, while a map status is read
// and written field by field by name. These functions keep no state of their own: what lasts lives
// in the table and the controllers.
#define JSHELL(Op) Java_com_quorbel_sdk_mapshell_MapBaseControllerJni_##Op

namespace {

// Class names in slash form. The field signatures further down spell the BaseGeoPoint and Point
// names out again, so a renamed Java class has to be changed in both places.
constexpr const char* kGeoPoint = "com/quorbel/sdk/mapshell/BaseGeoPoint";
constexpr const char* kPoint = "com/quorbel/sdk/mapnavictrl/Point";
constexpr const char* kStatus = "com/quorbel/sdk/mapshell/MKBaseMapStatus";

// The cast holds only because MapControllerCreate stores a MapController under this family;
// another type must not be added under it.
MapController* sC(jint id) { return static_cast<MapController*>(shellh::get(id, shellh::kMapControllerFamily)); }

void sRelease(void* c) { MapControllerDestroy(static_cast<MapController*>(c)); }

// A temporary point for the length of one call.
struct Geo {
  GeoPoint point;
  Geo(jint lat, jint lon) : point{lat, lon} {}
  // The pointer is into this object, so with Geo(lat, lon).get() it lasts until the end of the
  // full expression. A callee that wants the point later needs its own copy.
  const GeoPoint* get() const { return &point; }
};

uint8_t sFlag(jboolean on) { return on ? 1 : 0; }

// alloc picks the binding's allocObject over newObject; only getMapStatus asks for it. The fields
// are set by name afterwards, and a failed creation is passed on as null.
jobject sGeoObject(JNIEnv* env, jint lat, jint lon, bool alloc) {
  jobject o = alloc ? jnib::allocObject(env, kGeoPoint) : jnib::newObject(env, kGeoPoint);
  if (o) {
    jnib::setInt(env, o, "lon", lon);
    jnib::setInt(env, o, "lat", lat);
  }
  return o;
}

// The Java status as the setters take it: a (0, 0) target point passes no point.
struct StatusArgs {
  float zoom = 0;
  int rotate = 0;
  int overlooking = 0;
  GeoPoint point{};
  bool hasPoint = false;
  uint32_t screen = 0;
};

// A null status yields the defaults, and the setters still run with them: zoom 0, no target point
// and screen 0.
StatusArgs sReadStatus(JNIEnv* env, jobject status) {
  StatusArgs a;
  if (!status) return a;
  a.zoom = shellh::getFloat(env, status, "mZoom");
  a.rotate = jnib::getInt(env, status, "mRotate");
  a.overlooking = jnib::getInt(env, status, "mOverlooking");
  jobject geo = jnib::getObject(env, status, "mTargetGeo", "Lcom/quorbel/sdk/mapshell/BaseGeoPoint;");
  a.point = GeoPoint{jnib::getInt(env, geo, "lat"), jnib::getInt(env, geo, "lon")};
  // Only both coordinates at zero mean no point: latitude 0 with longitude 5000000 still counts as
  // one.
  a.hasPoint = a.point.latitude != 0 || a.point.longitude != 0;
  if (geo) env->DeleteLocalRef(geo);
  jobject px = jnib::getObject(env, status, "mTargetScreen", "Lcom/quorbel/sdk/mapnavictrl/Point;");
  // Narrowing to 16 bits first keeps a negative x from spreading its sign over y's half: -1
  // becomes 0xFFFF. Larger values keep their low 16 bits only.
  uint32_t y = static_cast<uint16_t>(jnib::getInt(env, px, "y")), x = static_cast<uint16_t>(jnib::getInt(env, px, "x"));
  if (px) env->DeleteLocalRef(px);
  // x takes the low half and y the high half: (100, 200) gives 0x00C80064.
  a.screen = x | (y << 16);
  return a;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JSHELL(MapControllerCreate)(JNIEnv*, jclass, jint naviCtrl) {
  ::_MapNaviCtrl* ctrl = shellh::controller(naviCtrl);
  if (!ctrl) return 0;
  // The record ties the new controller to naviCtrl and carries the function that releases it.
  // Release function and family have to match the stored type.
  return shellh::add(naviCtrl, MapControllerCreate(ctrl), sRelease, shellh::kMapControllerFamily);
}

JNIEXPORT void JNICALL JSHELL(MapControllerDestroy)(JNIEnv*, jclass, jint id) {
  // Reads the table directly instead of through sC, because drop needs the record and not the
  // controller inside it. An id without a record is ignored.
  auto* r = static_cast<shellh::Record*>(HandleTableGet(static_cast<uint32_t>(id), shellh::kMapControllerFamily));
  if (r) shellh::drop(id, r, true);
}

JNIEXPORT void JNICALL JSHELL(animateTo)(JNIEnv*, jclass, jint id, jint lat, jint lon) {
  animateTo(sC(id), Geo(lat, lon).get());
}
JNIEXPORT void JNICALL JSHELL(animateToMessage)(JNIEnv*, jclass, jint id, jint lat, jint lon, jint message) {
  animateToMessage(sC(id), Geo(lat, lon).get(), message);
}
JNIEXPORT void JNICALL JSHELL(setCenter)(JNIEnv*, jclass, jint id, jint lat, jint lon) {
  setCenter(sC(id), Geo(lat, lon).get());
}

// Op serves twice: pasted into the exported name and called as the controller function. A function
// fits here when it takes just the controller and its result converts to jint.
#define JSHELL_INT(Op) \
  JNIEXPORT jint JNICALL JSHELL(Op)(JNIEnv*, jclass, jint id) { return Op(sC(id)); }
#define JSHELL_INT2(Op) \
  JNIEXPORT jint JNICALL JSHELL(Op)(JNIEnv*, jclass, jint id, jint a, jint b) { return Op(sC(id), a, b); }
#define JSHELL_FLAG(Op) \
  JNIEXPORT jint JNICALL JSHELL(Op)(JNIEnv*, jclass, jint id, jboolean on) { return Op(sC(id), sFlag(on)); }

// The names must equal the Java native method names, since the VM finds the functions by them; a
// mismatch shows only when Java first calls the method.
JSHELL_INT2(setCenterToPixel)
JSHELL_INT2(scrollBy)
JSHELL_INT2(zoomInFixing)
JSHELL_INT2(zoomOutFixing)
JSHELL_INT2(zoomToSpan)
JSHELL_INT(getMapRotation)
JSHELL_INT(getMaxZoomLevel)
JSHELL_INT(zoomIn)
JSHELL_INT(zoomOut)
JSHELL_INT(getLatitudeSpan)
JSHELL_INT(getLongitudeSpan)
JSHELL_INT(mapRefresh)
JSHELL_INT(isTraffic)
JSHELL_INT(isMapLoadFinish)
JSHELL_INT(isZoomGesturesEnabled)
JSHELL_INT(isRotationGesturesEnabled)
JSHELL_INT(isScrollGesturesEnabled)
JSHELL_INT(isZoomWithTouchEventCenterEnabled)
JSHELL_INT(isRotateWithTouchEventCenterEnabled)
JSHELL_FLAG(setTraffic)
JSHELL_FLAG(enableClick)
JSHELL_FLAG(setZoomGesturesEnabled)
JSHELL_FLAG(setRotationGesturesEnabled)
JSHELL_FLAG(setScrollGesturesEnabled)
JSHELL_FLAG(setZoomWithTouchEventCenterEnabled)
JSHELL_FLAG(setRotateWithTouchEventCenterEnabled)

JNIEXPORT jint JNICALL JSHELL(setRotation)(JNIEnv*, jclass, jint id, jint degrees) {
  return setRotation(sC(id), degrees);
}
// The controller function takes no argument, so the answer does not depend on the id.
JNIEXPORT jint JNICALL JSHELL(getMinZoomLevel)(JNIEnv*, jclass, jint) { return getMinZoomLevel(); }
JNIEXPORT jint JNICALL JSHELL(IsExistTraffic)(JNIEnv*, jclass, jint id) {
  // Only the low byte reaches Java, so the result lies between 0 and 255.
  return static_cast<uint8_t>(IsExistTraffic(sC(id)));
}
JNIEXPORT jfloat JNICALL JSHELL(setZoom)(JNIEnv*, jclass, jint id, jfloat zoom) { return setZoom(sC(id), zoom); }
JNIEXPORT jfloat JNICALL JSHELL(getZoomLevel)(JNIEnv*, jclass, jint id) { return getZoomLevel(sC(id)); }
JNIEXPORT jfloat JNICALL JSHELL(metersToEquatorPixels)(JNIEnv*, jclass, jint id, jfloat value) {
  return metersToEquatorPixels(sC(id), value);
}
JNIEXPORT jint JNICALL JSHELL(zoomToSpanWithAnimation)(JNIEnv*, jclass, jint id, jint latSpan, jint lonSpan,
                                                       jint time) {
  return zoomToSpanWithAnimation(sC(id), latSpan, lonSpan, time);
}
JNIEXPORT jfloat JNICALL JSHELL(getZoomToBound)(JNIEnv*, jclass, jint id, jint lat1, jint lon1, jint lat2, jint lon2) {
  // Both temporaries live until the call has returned, so both pointers are valid throughout it.
  return getZoomToBound(sC(id), Geo(lat1, lon1).get(), Geo(lat2, lon2).get());
}
// The _1 is JNI's escape for an underscore: the Java method is getZoomToBound_WidthAndHeight.
JNIEXPORT jfloat JNICALL JSHELL(getZoomToBound_1WidthAndHeight)(JNIEnv*, jclass, jint id, jint lat1, jint lon1,
                                                                jint lat2, jint lon2, jint width, jint height) {
  return getZoomToBound_WidthAndHeight(sC(id), Geo(lat1, lon1).get(), Geo(lat2, lon2).get(), width, height);
}
JNIEXPORT jdouble JNICALL JSHELL(MertersBetweenPosition)(JNIEnv*, jclass, jint lat1, jint lon1, jint lat2, jint lon2) {
  // _Position takes longitude first, the reverse of GeoPoint and of the Java arguments. Swapping
  // the pair would still compile.
  const _Position a{lon1, lat1}, b{lon2, lat2};
  return MertersBetweenPosition(&a, &b);
}

JNIEXPORT jobject JNICALL JSHELL(getMapCenter)(JNIEnv* env, jclass, jint id) {
  // This point is not freed here, whereas the ones from fromPixels and toPixels are.
  const GeoPoint* g = getMapCenter(sC(id));
  return sGeoObject(env, getLatitudeE6(g), getLongitudeE6(g), false);
}

JNIEXPORT jobject JNICALL JSHELL(getCenterPixel)(JNIEnv* env, jclass, jint id) {
  _Point p = getCenterPixel(sC(id));
  jobject o = jnib::newObject(env, kPoint);
  if (o) {
    jnib::setInt(env, o, "x", p.x);
    jnib::setInt(env, o, "y", p.y);
  }
  return o;
}

JNIEXPORT jobject JNICALL JSHELL(fromPixels)(JNIEnv* env, jclass, jint id, jint x, jint y) {
  GeoPoint* g = fromPixels(sC(id), x, y);
  // Both coordinates are copied into the Java object before the point is freed.
  jobject o = sGeoObject(env, getLatitudeE6(g), getLongitudeE6(g), false);
  if (g) ov_free(g);
  return o;
}

JNIEXPORT jobject JNICALL JSHELL(toPixels)(JNIEnv* env, jclass, jint id, jint lat, jint lon) {
  _Point* p = toPixels(sC(id), Geo(lat, lon).get());
  // The pixel travels in a BaseGeoPoint, x in lat and y in lon: pixel (30, 40) arrives as lat 30,
  // lon 40. No result arrives as (0, 0), which Java cannot tell from the corner pixel.
  jobject o = sGeoObject(env, p ? p->x : 0, p ? p->y : 0, false);
  if (p) ov_free(p);
  return o;
}

JNIEXPORT jobject JNICALL JSHELL(getMapStatus)(JNIEnv* env, jclass, jint id) {
  MapStatus st = getMapStatus(sC(id));
  jclass k = jnib::findClass(env, kStatus);
  // The signature must match the Java constructor exactly, one float and six ints; otherwise the
  // lookup raises a Java exception and the method answers null.
  jmethodID ctor = k ? env->GetMethodID(k, "<init>", "(FIIIIII)V") : nullptr;
  if (!ctor) {
    jnib::failed(env);
    return nullptr;
  }
  // The zeros only satisfy the constructor; the real values are set field by field below.
  jobject o = env->NewObject(k, ctor, 0.0f, 0, 0, 0, 0, 0, 0);
  if (!o || jnib::failed(env)) return nullptr;
  jnib::setFloat(env, o, "mZoom", st.zoom);
  jnib::setInt(env, o, "mRotate", st.rotate);
  jnib::setInt(env, o, "mOverlooking", st.overlooking);
  jnib::LocalRef geo(env, sGeoObject(env, getLatitudeE6(st.targetGeo), getLongitudeE6(st.targetGeo), true));
  jnib::setObject(env, o, "mTargetGeo", "Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", geo.get());
  jnib::LocalRef px(env, jnib::allocObject(env, kPoint));
  // If the Point cannot be made its coordinates are skipped, and the rest of the status is still
  // returned.
  if (px.get()) {
    jnib::setInt(env, px.get(), "y", st.targetScreen.y);
    jnib::setInt(env, px.get(), "x", st.targetScreen.x);
  }
  jnib::setObject(env, o, "mTargetScreen", "Lcom/quorbel/sdk/mapnavictrl/Point;", px.get());
  return o;
}

JNIEXPORT void JNICALL JSHELL(setMapStatus)(JNIEnv* env, jclass, jint id, jobject status) {
  StatusArgs a = sReadStatus(env, status);
  // The point's address is into the local a, so it is good for this call only. A null pointer
  // tells the setter that no target was given.
  setMapStatus(sC(id), a.zoom, a.rotate, a.overlooking, a.hasPoint ? &a.point : nullptr, a.screen);
}

JNIEXPORT void JNICALL JSHELL(setMapStatusWithAnimation)(JNIEnv* env, jclass, jint id, jobject status) {
  StatusArgs a = sReadStatus(env, status);
  setMapStatusWithAnimation(sC(id), a.zoom, a.rotate, a.overlooking, a.hasPoint ? &a.point : nullptr, a.screen);
}

JNIEXPORT void JNICALL JSHELL(setMapStatusWithAnimationAndTime)(JNIEnv* env, jclass, jint id, jobject status,
                                                                jint time) {
  StatusArgs a = sReadStatus(env, status);
  setMapStatusWithAnimationAndTime(sC(id), a.zoom, a.rotate, a.overlooking, a.hasPoint ? &a.point : nullptr, a.screen,
                                   time);
}

JNIEXPORT jobject JNICALL JSHELL(GetEncryptionGps)(JNIEnv* env, jclass, jint lat, jint lon) {
  int32_t outLon = 0, outLat = 0;
  // The converter takes and returns longitude first, while Java passes latitude first. The outputs
  // start at 0, so they are defined even if nothing is written to them.
  encryption_gps(lon, lat, &outLon, &outLat);
  const _Position p{outLon, outLat};
  return jnib::newPosition(env, &p);
}

}  // extern "C"
