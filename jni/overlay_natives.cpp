// The native methods of MapOverLay and GraphicsOverlay: they read the Java
// items field by field, copy a marker's bitmap into the overlay's padded pixel
// layout, fill the overlay's item records and convert results back.
#include <android/bitmap.h>
#include <jni.h>

#include <cstdint>

#include "controller/mapshell/map_overlay.h"
#include "jni/jni_call.h"
#include "jni/shell_handles.h"
#include "platform/ov_debug.h"

// Serves two Java classes, markers and graphics, whose overlays share one C++ type but have
// separate handle families and release functions. A marker goes from Java object to a local record
// with a padded pixel copy, is handed to the overlay, and whatever pixels the record still holds
// are freed on return. A polyline's points, and those for the zoom calculation, are gathered from
// a Java list into one native array. Lookups by id happen anew in every call, so nothing is cached
// between them.
#define JMARKER(Op) Java_com_quorbel_sdk_mapoverlay_MapOverLay_##Op
#define JGRAPHICS(Op) Java_com_quorbel_sdk_mapoverlay_GraphicsOverlay_##Op

namespace {

// The only item type GraphicsAddOverLayItem accepts; it answers 0 for the others.
constexpr int kPolyline = 6;

// Both lookups cast to MapOverLay, so the compiler cannot tell marker ids from graphics ids; the
// family is the only distinction.
MapOverLay* sMarkers(jint id) { return static_cast<MapOverLay*>(shellh::get(id, shellh::kMarkerOverlayFamily)); }
MapOverLay* sGraphics(jint id) { return static_cast<MapOverLay*>(shellh::get(id, shellh::kGraphicsOverlayFamily)); }
void sReleaseMarkers(void* o) { MapOverLayRelease(static_cast<MapOverLay*>(o)); }
void sReleaseGraphics(void* o) { GraphicsOverLayRelease(static_cast<MapOverLay*>(o)); }

// A marker record with its own copy of the pixels (freed with the record).
struct Marker {
  // Starts zeroed, so a marker that was refused early has no pixels to free. A copy would free the
  // same pixels twice, which is why the record is filled through a pointer.
  MapOverLayItem item{};
  ~Marker() {
    if (item.pixels) ov_free(item.pixels);
  }
};

// False (nothing for the overlay) when the bitmap is missing, cannot be
// locked or is smaller than the marker's own size.
bool sReadMarker(JNIEnv* env, jobject from, Marker* out, bool log) {
  if (!from) return false;
  if (log) ov_dbgprintf("w------------1");
  // JNI matches the declared field type, so the signature says Object although the value has to be
  // a bitmap.
  jnib::LocalRef bitmap(env, jnib::getObject(env, from, "pMarker", "Ljava/lang/Object;"));
  AndroidBitmapInfo info{};
  void* pixels = nullptr;
  // Locking comes last, so a return from here has no lock to undo. Past this point there must be
  // no return before the unlock.
  if (!bitmap.get() || AndroidBitmap_getInfo(env, bitmap.get(), &info) != ANDROID_BITMAP_RESULT_SUCCESS ||
      AndroidBitmap_lockPixels(env, bitmap.get(), &pixels) != ANDROID_BITMAP_RESULT_SUCCESS) {
    ov_dbgprintf("marker refused: no bitmap or it cannot be locked");
    return false;
  }
  if (log) ov_dbgprintf("w------------2");
  jnib::LocalRef position(env, jnib::getObject(env, from, "posCenter", "Lcom/quorbel/sdk/mapnavictrl/Position;"));
  MapOverLayItem& r = out->item;
  r.position = jnib::readPosition(env, position.get());
  r.anchorRatioX = shellh::getFloat(env, from, "anchorX");
  r.anchorRatioY = shellh::getFloat(env, from, "anchorY");
  // Width and height keep their low 16 bits, and the size check below compares these narrowed
  // values.
  r.width = static_cast<uint16_t>(jnib::getInt(env, from, "MakWidth"));
  r.height = static_cast<uint16_t>(jnib::getInt(env, from, "MakHeight"));
  r.id = jnib::getInt(env, from, "hashCode");
  if (log) ov_dbgprintf("w------------3");
  // The copy reads the marker's size out of the bitmap, so both sides must cover it: 64x64 serves
  // a 48x48 marker, 32x64 does not. A refusal falls through to the unlock.
  bool ok = info.width >= r.width && info.height >= r.height;
  if (!ok)
    ov_dbgprintf("marker %d refused: bitmap %ux%u is smaller than %ux%u", r.id, info.width, info.height, r.width,
                 r.height);
  else
    r.pixels = MapOverLayPadPixels(pixels, info.stride, r.width, r.height, &r.pixelsLength);
  if (log) ov_dbgprintf("w------------4");
  // The bitmap's pixel address must not be used after this; the record has its own copy by now.
  AndroidBitmap_unlockPixels(env, bitmap.get());
  if (log) ov_dbgprintf("w------------5");
  // Also false when the size fits but no padded copy could be made.
  return ok && r.pixels;
}

// The list's positions in a new ov_malloc array (null for an empty or missing list).
_Position* sPositions(JNIEnv* env, jobject list, int32_t* count) {
  *count = 0;
  if (!list) return nullptr;
  jint n = jnib::callInt(env, list, "size", "()I", 0);
  // The byte count must not wrap: a list claiming more positions is refused.
  if (n <= 0 || n > INT32_MAX / static_cast<jint>(sizeof(_Position))) return nullptr;
  auto* out = static_cast<_Position*>(ov_malloc(n * static_cast<int32_t>(sizeof(_Position))));
  // count stays 0 until the array is filled, so a null result always comes with a count of 0.
  if (!out) return nullptr;
  jmethodID get = jnib::method(env, list, "get", "(I)Ljava/lang/Object;");
  for (jint i = 0; i < n; ++i) {
    jobject p = get ? env->CallObjectMethod(list, get, i) : nullptr;
    // A failed element keeps its slot, so the array stays in step with the list.
    if (jnib::failed(env)) p = nullptr;
    out[i] = jnib::readPosition(env, p);
    // Released in each round, or a long list would pile up local references until the native
    // method returns.
    if (p) env->DeleteLocalRef(p);
  }
  *count = n;
  return out;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JMARKER(MapOverLayCreate)(JNIEnv*, jclass, jint naviCtrl) {
  ::_MapNaviCtrl* ctrl = shellh::controller(naviCtrl);
  return ctrl ? shellh::add(naviCtrl, MapOverLayCreate(ctrl), sReleaseMarkers, shellh::kMarkerOverlayFamily) : 0;
}

JNIEXPORT jint JNICALL JMARKER(MapOverLayDestroy)(JNIEnv*, jclass, jint id) { return MapOverLayDestroy(sMarkers(id)); }

JNIEXPORT void JNICALL JMARKER(MapAddOverLayItem)(JNIEnv* env, jclass, jint id, jobject item) {
  MapOverLay* o = sMarkers(id);
  Marker m;
  // The overlay is checked first, so without one the bitmap is never touched.
  if (o && sReadMarker(env, item, &m, true)) MapAddOverLayItem(o, &m.item);
}

JNIEXPORT jint JNICALL JMARKER(MapUpdateOverLayItem)(JNIEnv* env, jclass, jint id, jobject item) {
  MapOverLay* o = sMarkers(id);
  Marker m;
  // 0 covers a missing overlay and a refused marker as well as the overlay's own 0.
  return o && sReadMarker(env, item, &m, false) ? MapUpdateOverLayItem(o, m.item) : 0;
}

JNIEXPORT jint JNICALL JMARKER(MapUpdateOverLayItemPosition)(JNIEnv* env, jclass, jint id, jobject item) {
  MapOverLay* o = sMarkers(id);
  Marker m;
  // Even a move reads the whole marker, so it needs a usable bitmap and pays for a pixel copy.
  return o && sReadMarker(env, item, &m, false) ? MapUpdateOverLayItemPosition(o, m.item) : 0;
}

JNIEXPORT jint JNICALL JMARKER(MapRemoveOverLayItem)(JNIEnv*, jclass, jint id, jint item) {
  return MapRemoveOverLayItem(sMarkers(id), item);
}

JNIEXPORT jint JNICALL JMARKER(MapRemoveAllOverLayItem)(JNIEnv*, jclass, jint id) {
  return MapRemoveAllOverLayItem(sMarkers(id));
}

JNIEXPORT jint JNICALL JMARKER(MapGetOverLayItemCount)(JNIEnv*, jclass, jint id) {
  return MapGetOverLayItemCount(sMarkers(id));
}

JNIEXPORT jobject JNICALL JMARKER(MapGetOverLayCenter)(JNIEnv* env, jclass, jint id) {
  _Position p = MapGetOverLayCenter(sMarkers(id));
  return jnib::newPosition(env, &p);
}

JNIEXPORT jint JNICALL JMARKER(MapGetOverLayLatSpan)(JNIEnv*, jclass, jint id) {
  return MapGetOverLayLatSpan(sMarkers(id));
}

JNIEXPORT jint JNICALL JMARKER(MapGetOverLayLonSpan)(JNIEnv*, jclass, jint id) {
  return MapGetOverLayLonSpan(sMarkers(id));
}

JNIEXPORT jint JNICALL JMARKER(MapGetFocusOverLayItem)(JNIEnv*, jclass, jint id, jint x, jint y, jint, jint) {
  // Packs x low and y high: (10, 20) gives 20 * 65536 + 10 = 1310730. y is widened to unsigned
  // before the shift, so a large y cannot run into a sign bit. The last two Java arguments are
  // ignored.
  uint32_t word = static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
  MapOverLayFocus* focus = MapGetFocusOverLayItem(sMarkers(id), word);
  if (!focus) return 0;
  // The first id is read before the arrays go. An empty focus answers 0, the same as none.
  jint first = focus->count > 0 ? focus->ids[0] : 0;
  // ids goes first, because its address is stored in focus.
  ov_free(focus->ids);
  ov_free(focus);
  return first;
}

JNIEXPORT jint JNICALL JMARKER(MapOverlaySetStatus)(JNIEnv*, jclass, jint id, jint status) {
  // Only the low byte is passed on: 256 arrives as 0.
  return MapOverlaySetStatus(sMarkers(id), static_cast<uint8_t>(status));
}

JNIEXPORT jint JNICALL JMARKER(getZoomToShowAllPoi)(JNIEnv* env, jclass, jint id, jobject list, jobject out) {
  int32_t n = 0;
  _Position* positions = sPositions(env, list, &n);
  // Goes in with out's present position and may be changed by the call; it is written back
  // whatever the result.
  _Position middle = jnib::readPosition(env, out);
  uint8_t r = MapGetZoomToShowAllPoi(sMarkers(id), positions, n, &middle);
  if (positions) ov_free(positions);
  if (out) {
    jnib::setInt(env, out, "lat", middle.latitude);
    jnib::setInt(env, out, "lon", middle.longitude);
  }
  return r;
}

JNIEXPORT jint JNICALL JGRAPHICS(GraphicsOverlayCreate)(JNIEnv*, jclass, jint naviCtrl) {
  ::_MapNaviCtrl* ctrl = shellh::controller(naviCtrl);
  return ctrl ? shellh::add(naviCtrl, GraphicsOverLayCreate(ctrl), sReleaseGraphics, shellh::kGraphicsOverlayFamily)
              : 0;
}

JNIEXPORT jint JNICALL JGRAPHICS(GraphicsOverlayDestroy)(JNIEnv*, jclass, jint id) {
  return GraphicsOverLayDestroy(sGraphics(id));
}

// The colour bytes, bits 0-7 first, become the overlay's red, green, blue and
// alpha, scaled to cairo's range.
JNIEXPORT jint JNICALL JGRAPHICS(GraphicsAddOverLayItem)(JNIEnv* env, jclass, jint id, jobject item, jobject list) {
  MapOverLay* o = sGraphics(id);
  if (!o || !item) return 0;
  // The order fixes the indices used below: 0 is type, 1 hashCode, 3 color and 5 linewidth. A new
  // name belongs at the end.
  const char* const fields[] = {"type",   "hashCode",  "radiusORpixel", "color",
                                "status", "linewidth", "strokeColor",   "strokeWidth"};
  jint v[8];
  for (int i = 0; i < 8; ++i) v[i] = jnib::getInt(env, item, fields[i]);
  // Checked before the list is read, so a refusal has no array to free.
  if (v[0] != kPolyline) return 0;
  GraphicsOverLayItem g{};
  g.id = v[1];
  const uint32_t colour = static_cast<uint32_t>(v[3]);
  // Example: 0xFF0000FF gives red 1.0, green 0, blue 0 and alpha 1.0; a byte of 128 gives about
  // 0.502.
  for (int i = 0; i < 4; ++i) g.colour[i] = ((colour >> (8 * i)) & 0xFF) / 255.0;
  g.lineWidth = v[5];
  // Sets positions and count together; an empty or unreadable list still goes to the overlay, as
  // null and 0.
  g.positions = sPositions(env, list, &g.count);
  return GraphicsAddOverLayItem(o, &g);
}

JNIEXPORT jint JNICALL JGRAPHICS(GraphicsRemoveOverLayItem)(JNIEnv*, jclass, jint id, jint item) {
  return GraphicsRemoveOverLayItem(sGraphics(id), item);
}

}  // extern "C"
