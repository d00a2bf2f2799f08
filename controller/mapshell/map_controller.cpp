// The map-shell controller. It keeps no view of its own: it reads the map's
// screen options on every call and hands each change to the map module as one
// map-target request. While the map has not had its first initialisation the
// setters only store a target (mode 3) and the readers answer fixed values.
#include "controller/mapshell/map_controller.h"

#include <math.h>

#include <algorithm>

#include "controller/mnc_common.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "mapcore/map_options.h"
#include "platform/ov_stdlib.h"

namespace {

// Translates a small map API of centre, zoom level, rotation, spans and gestures into requests on
// the map handle. Most calls pass two gates: without a map they fail, and before the map's first
// initialisation they store a target or return a fixed value. Setters start from the current
// screen options, change the fields concerned and send them with bits naming those fields. Readers
// first copy the screen options into the controller's own fields and answer from there. Fractional
// zoom levels are split into scale id and ratio on the way out and joined again on the way in.
enum { kModeJump = 0, kModeAnimate = 1, kModeStore = 3 };
constexpr int kMoveBits = MNC_TARGET_MERCATOR | MNC_TARGET_PIXEL;
constexpr int kZoomBits = MNC_TARGET_SCALE | MNC_TARGET_ZOOM;

// Stricter than sHasMap. The public calls usually test sHasMap first, to tell a missing map (0)
// from one that is not initialised yet (often 1).
bool sReady(const MapController* c) { return c && c->map && c->screen && !MapIsFirstFull(c->map); }
bool sHasMap(const MapController* c) { return c && c->map && c->screen; }

MapConfig* sConfig(const MapController* c) { return MapOptionsGetMapConfig(MapGetMapOptions(c->map)); }
// Gives 0 without a map, so getMaxZoomLevel returns -1 then, and callers that clamp against it
// need a lower bound of their own.
int sScaleCount(const MapController* c) { return c && c->map ? MapConfigScaleCount(sConfig(c)) : 0; }

// Scale id and zoom ratio of a zoom level. The ratio is cut after a tiny
// nudge so that float levels such as 12.4 give 140, not 139.
void sSplit(float z, uint8_t* s, int16_t* r) {
  // Rounds to the nearest scale and puts the rest into the ratio: 12.4 gives scale 12 and ratio
  // 140, 12.5 gives scale 13 and ratio 50, 12.0 gives scale 12 and ratio 100.
  double scale = floor(static_cast<double>(z) + 0.5);
  double ratio = (static_cast<double>(z) + 1.0 - scale) * 100.0;
  *s = static_cast<uint8_t>(std::clamp(scale, 0.0, 255.0));
  *r = static_cast<int16_t>(trunc(ratio + 1e-3));
}

// The inverse of sSplit: scale 12 with ratio 140 is 12 + 1.4 - 1 = 12.4, and scale 13 with ratio
// 50 is 12.5.
float sLevel(const ScreenOptions* screen) { return static_cast<float>(screen->scaleId + screen->zoom / 100.0 - 1.0); }

// Limits the value instead of letting it wrap: 40000 becomes 32767, where a plain cast would give
// a negative pixel on the other side of the screen.
int16_t sClamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

_Mercator sMercatorAt(MapController* c, int x, int y) {
  _Point p{sClamp16(x), sClamp16(y)};
  return MapCoordinateConvertImageToMercator(c->screen->converter, &p);
}

int sAnimate(MapController* c, MNCMapTarget target, int bits, int mode, int time = 0, int message = 0) {
  return MapNaviCtrl_Animate(c->handle, target, bits, mode, time, message);
}

// The current centre and centre pixel, as every move and zoom request starts.
MNCMapTarget sHere(MapController* c) {
  MNCMapTarget t{};
  t.mercator = c->screen->centre;
  t.pixel = c->screen->centrePoint;
  return t;
}

int sMoveTo(MapController* c, const _Mercator& m) {
  MNCMapTarget t = sHere(c);
  t.mercator = m;
  return sAnimate(c, t, kMoveBits, kModeJump);
}

// Sends the current centre and centre pixel along with the zoom, so that the view keeps its centre
// while the scale changes.
int sZoomTo(MapController* c, float z) {
  MNCMapTarget t = sHere(c);
  sSplit(z, &t.scaleId, &t.zoom);
  return sAnimate(c, t, kMoveBits | kZoomBits, kModeJump);
}

// Callers must have passed sReady, since the screen options are read unchecked. The centre is
// rewritten in place, so a pointer returned earlier by getMapCenter shows the new values.
void sRefreshStatus(MapController* c) {
  const ScreenOptions* s = c->screen;
  _Position p = MercatorToPosition(&s->centre);
  c->overlook = s->overlook;
  c->rotation = s->rotation;
  c->centrePixel = s->centrePoint;
  c->zoomLevel = sLevel(s);
  if (c->centre) {
    c->centre->latitude = p.latitude;
    c->centre->longitude = p.longitude;
  }
}

// The two types order their fields differently: GeoPoint starts with latitude, _Position with
// longitude.
_Position sPosition(const GeoPoint* g) { return _Position{g->longitude, g->latitude}; }

// What the status setters share: P, M, the centre pixel G and z, rotation.
struct StatusTarget {
  _Position p{};
  _Mercator m{};
  _Point g{};
  float z = 0;
  int16_t rotation = 0;
};

// Unpacks x from the low and y from the high 16 bits, both signed: 0x00F000A0 gives (160, 240). A
// zero in either half means that no pixel was given, so a pixel on the row or column 0 cannot be
// passed this way. On false the output is left untouched.
bool sScreenWord(uint32_t word, _Point* out) {
  int16_t x = static_cast<int16_t>(word & 0xFFFF), y = static_cast<int16_t>(word >> 16);
  if (x == 0 || y == 0) return false;
  *out = _Point{x, y};
  return true;
}

StatusTarget sStatusTarget(MapController* c, float zoom, int rotate, const GeoPoint* point, uint32_t screen) {
  StatusTarget t;
  if (point) {
    t.p = sPosition(point);
    t.m = PositionToMercator(&t.p);
  }
  // The pixel has to be settled first, because the fallback below takes the ground under it as the
  // target when no point was given.
  if (!sScreenWord(screen, &t.g)) t.g = c->screen->centrePoint;
  // Mercator (0, 0) stands for no point, whether the pointer was null or the conversion gave
  // zeros.
  if (t.m.x == 0 && t.m.y == 0) {
    t.m = MapCoordinateConvertImageToMercator(c->screen->converter, &t.g);
    t.p = MercatorToPosition(&t.m);
  }
  // The floor of 0 keeps the limits of std::clamp in order when the map has one scale or none.
  float high = static_cast<float>(std::max(getMaxZoomLevel(c) - 1, 0));
  t.z = std::clamp(zoom, 0.0f, high);
  // The remainder keeps its sign: 450 becomes 90 and -450 becomes -90.
  t.rotation = static_cast<int16_t>(rotate != 0 ? rotate % 360 : 0);
  return t;
}

int sStatusAnimated(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point, uint32_t screen,
                    int time) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return beforMapInitsetMaStatus(c, zoom, rotate, overlooking, point, screen);
  StatusTarget s = sStatusTarget(c, zoom, rotate, point, screen);
  uint8_t scale;
  int16_t ratio;
  sSplit(s.z, &scale, &ratio);
  if (s.rotation != c->screen->rotation) return MapNaviCtrl_AnimateWithRotate(c->handle, s.rotation);
  const _Mercator& here = c->screen->centre;
  // A target within 9 units of the centre on both axes counts as the same place, so only the zoom
  // is animated; a difference of 10 on either axis animates the position too. The subtraction is
  // done in 64 bits so that distant points cannot overflow.
  if (llabs(static_cast<long long>(s.m.x) - here.x) <= 9 && llabs(static_cast<long long>(s.m.y) - here.y) <= 9)
    return MapNaviCtrl_zoomToSpanWithAnimation(c->handle, scale, ratio, time);
  MNCMapTarget t{};
  t.position = s.p;
  t.scaleId = scale;
  t.zoom = ratio;
  t.rotation = s.rotation;
  return sAnimate(c, t, MNC_TARGET_POSITION | kZoomBits | MNC_TARGET_ROTATION, kModeAnimate, time);
}

// The largest scale id whose screen-sized view holds the offset point within
// one screen width and height of the centre; 0 when none from 1 up does.
uint8_t sSpanScale(MapController* c, int latitudeSpan, int longitudeSpan, bool* ok) {
  *ok = false;
  const ScreenOptions* s = c->screen;
  _Position p = MercatorToPosition(&s->centre);
  // Added in 64 bits because a large span on top of a coordinate could overflow an int.
  _Position q{static_cast<int32_t>(static_cast<int64_t>(p.longitude) + longitudeSpan),
              static_cast<int32_t>(static_cast<int64_t>(p.latitude) + latitudeSpan)};
  _Mercator n = PositionToMercator(&q);
  if (n.x == 0 && n.y == 0) return 0;
  // A converter of the controller's own, made on first use and kept until MapControllerDestroy.
  // The trial scales below are set on it, so the converter that the screen uses is left alone.
  if (!c->converter) c->converter = MapCoordinateConvertCreate(sConfig(c));
  if (!c->converter) return 0;
  *ok = true;
  // Runs from the largest id down, so the first fit is the closest view. If the point lies 1600
  // pixels away at scale 12 and 800 at scale 11 on a screen 1000 wide and tall enough, the result
  // is 11. Scale 0 is not tried but is the answer when nothing fits, with ok still true.
  for (int i = sScaleCount(c) - 1; i >= 1; --i) {
    MapCoordinateConvert_Param(c->converter, static_cast<uint8_t>(i), 100, &s->centre, &s->centrePoint, 0, 0, 0);
    FPoint a = MapCoordinateConvertMercatorToImageF(c->converter, &s->centre);
    FPoint b = MapCoordinateConvertMercatorToImageF(c->converter, &n);
    if (trunc(fabs(b.x - a.x)) <= s->screenWidth && trunc(fabs(b.y - a.y)) <= s->screenHeight)
      return static_cast<uint8_t>(i);
  }
  return 0;
}

// Width and height are cut to 16 bits for the matching call, so they must lie between 0 and 65535.
float sZoomToBound(MapController* c, const GeoPoint* a, const GeoPoint* b, int width, int height) {
  if (!sReady(c) || !a || !b) return 0.0f;
  const _Position box[2] = {sPosition(a), sPosition(b)};
  return MNCCommon_MatchMapScaleID(c->map, box, 2, nullptr, static_cast<uint16_t>(width),
                                   static_cast<uint16_t>(height));
}

// Changes one switch in the controller's copy and sends the whole set, so the other switches keep
// their values. The copy is changed whatever the call returns, and the is...Enabled functions
// answer from it.
int sGesture(MapController* c, uint8_t MNCGestureEnables::*which, uint8_t on) {
  if (!c) return 0;
  c->gestures.*which = on;
  return MapNaviCtrl_TouchEventEnabel(c->handle, c->gestures);
}

int sGestureOf(const MapController* c, uint8_t MNCGestureEnables::*which) { return c ? c->gestures.*which : 0; }

int sZoomStep(MapController* c, float step) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  float z = sLevel(c->screen) + step;
  // A step past either end is refused, not shortened: with 20 scales the top level is 19, so
  // zooming in from 18.5 does nothing and returns 0.
  if (z > sScaleCount(c) - 1 || z < 0) return 0;
  sZoomTo(c, z);
  return 1;
}

int sZoomFixing(MapController* c, float step, int x, int y) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  ScreenOptions* s = c->screen;
  float z = sLevel(s) + step;
  if (z > sScaleCount(c) - 1 || z < 0) return 0;
  _Mercator m1 = sMercatorAt(c, x, y);
  // First puts the ground under (x, y) at the screen centre at the new zoom. The reads of
  // centrePixel, of the converter and of the screen's level below depend on this call having run.
  MapControllerConfigCoordinate(c, s, m1, z, 100, s->rotation, s->overlook);
  _Point centre = c->centrePixel;
  // Takes the mirrored pixel as the new centre, which brings the fixed ground back under the
  // finger. With centre 500 and x 700, the ground is now at 500; centring on pixel 300 shifts it
  // by 200, back to 700.
  _Mercator m2 = sMercatorAt(c, 2 * centre.x - x, 2 * centre.y - y);
  MapControllerConfigCoordinate(c, s, m2, sLevel(s), 100, s->rotation, s->overlook);
  sZoomTo(c, sLevel(s));
  return 1;
}

// Measures between the top left pixel and the far end of the left edge for latitude or of the top
// edge for longitude. The result is a magnitude, computed in 64 bits and capped at INT32_MAX; 0
// means that the map is not ready or the two ends coincide.
int32_t sSpan(MapController* c, bool latitude) {
  if (!sReady(c)) return 0;
  _Point origin{0, 0};
  _Point other = latitude ? _Point{0, static_cast<int16_t>(c->screen->screenHeight)}
                          : _Point{static_cast<int16_t>(c->screen->screenWidth), 0};
  _Position a = MNCCommon_PointToPosition(c->map, &origin), b = MNCCommon_PointToPosition(c->map, &other);
  int64_t d =
      latitude ? static_cast<int64_t>(a.latitude) - b.latitude : static_cast<int64_t>(a.longitude) - b.longitude;
  return static_cast<int32_t>(std::min<int64_t>(d < 0 ? -d : d, INT32_MAX));
}

}  // namespace

extern "C" {

// The caller owns the result and must check it for null, which is what a failed allocation gives.
GeoPoint* GeoPointCreate(int32_t latitude, int32_t longitude) {
  auto* g = static_cast<GeoPoint*>(ov_calloc(1, sizeof(GeoPoint)));
  if (g) *g = GeoPoint{latitude, longitude};
  return g;
}

// Returns null so that the caller can free and clear its pointer in one assignment.
GeoPoint* GeoPointDestroy(GeoPoint* point) {
  if (point) ov_free(point);
  return nullptr;
}

int32_t getLatitudeE6(const GeoPoint* point) { return point ? point->latitude : 0; }
int32_t getLongitudeE6(const GeoPoint* point) { return point ? point->longitude : 0; }
GeoPoint* setLatitudeE6(GeoPoint* point, int32_t value) {
  if (point) point->latitude = value;
  return point;
}
GeoPoint* setLongitudeE6(GeoPoint* point, int32_t value) {
  if (point) point->longitude = value;
  return point;
}

double MertersBetweenPosition(const _Position* a, const _Position* b) {
  return a && b ? DistanceBetweenPosition(a, b) : 0.0;
}

// The handle is borrowed, and the map and its screen options are looked up only here. A controller
// created while the handle has no map therefore stays without one. The gesture copy starts with
// everything on but is not sent until the first gesture setter runs.
MapController* MapControllerCreate(_MapNaviCtrl* handle) {
  auto* c = static_cast<MapController*>(ov_calloc(1, sizeof(MapController)));
  if (!c) return nullptr;
  c->centre = GeoPointCreate(0, 0);
  if (!c->centre) {
    ov_free(c);
    return nullptr;
  }
  c->handle = handle;
  c->map = MapNaviCtrl_GetMap(handle);
  c->screen = c->map ? MapOptionsGetScreenOptions(MapGetMapOptions(c->map)) : nullptr;
  c->gestures = MNCGestureEnables{1, 1, 1, 1, 1, 1};
  return c;
}

// Also ends the life of the point that getMapCenter and getMapStatus give out. The handle, map and
// screen options are not owned and are left alone.
void MapControllerDestroy(MapController* c) {
  if (!c) return;
  GeoPointDestroy(c->centre);
  if (c->converter) MapCoordinateConvertDestroy(c->converter);
  ov_free(c);
}

int setCenter(MapController* c, const GeoPoint* point) {
  if (!sHasMap(c) || !point) return 0;
  _Position p = sPosition(point);
  if (!sReady(c)) {
    MNCMapTarget t{};
    t.position = p;
    return sAnimate(c, t, MNC_TARGET_POSITION, kModeStore);
  }
  return sMoveTo(c, PositionToMercator(&p));
}

// Computed in int and clamped: a 16-bit 2c - x wraps for pixels far off screen.
int setCenterToPixel(MapController* c, int x, int y) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  _Point centre = c->screen->centrePoint;
  // On a flat view this moves the ground now at the centre to (x, y). With centre 540 and x 640,
  // the ground at pixel 440 becomes the new centre, so everything shifts by 100.
  return sMoveTo(c, sMercatorAt(c, 2 * centre.x - x, 2 * centre.y - y));
}

int scrollBy(MapController* c, int dx, int dy) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  _Point centre = c->screen->centrePoint;
  // Positive values move the map content right and down by that many pixels, since the ground at
  // centre minus delta becomes the centre.
  return sMoveTo(c, sMercatorAt(c, centre.x - dx, centre.y - dy));
}

int setRotation(MapController* c, int degrees) {
  if (!sHasMap(c)) return 0;
  // Before initialisation the target starts empty, because the screen options do not describe a
  // usable view yet; only the rotation bit is sent then.
  MNCMapTarget t = sReady(c) ? sHere(c) : MNCMapTarget{};
  t.rotation = static_cast<int16_t>(degrees);
  if (!sReady(c)) return sAnimate(c, t, MNC_TARGET_ROTATION, kModeStore);
  return sAnimate(c, t, kMoveBits | MNC_TARGET_ROTATION, kModeJump);
}

int zoomIn(MapController* c) { return sZoomStep(c, 1.0f); }
int zoomOut(MapController* c) { return sZoomStep(c, -1.0f); }
int zoomInFixing(MapController* c, int x, int y) { return sZoomFixing(c, 1.0f, x, y); }
int zoomOutFixing(MapController* c, int x, int y) { return sZoomFixing(c, -1.0f, x, y); }

// Limits the level to the valid range, where zoomIn and zoomOut refuse. Returns the level
// requested, but 0 when it was only stored, so 0 does not prove a failure.
float setZoom(MapController* c, float zoom) {
  if (!sHasMap(c)) return 0.0f;
  float z = std::clamp(zoom, 0.0f, static_cast<float>(std::max(sScaleCount(c) - 1, 0)));
  if (!sReady(c)) {
    MNCMapTarget t{};
    sSplit(z, &t.scaleId, &t.zoom);
    sAnimate(c, t, kZoomBits, kModeStore);
    return 0.0f;
  }
  sZoomTo(c, z);
  return z;
}

int animateTo(MapController* c, const GeoPoint* point) { return animateToMessage(c, point, 0); }

int animateToMessage(MapController* c, const GeoPoint* point, int message) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  // Tested after readiness, so before initialisation even a null point is answered with 1.
  if (!point) return 0;
  MNCMapTarget t{};
  t.position = sPosition(point);
  return sAnimate(c, t, MNC_TARGET_POSITION, kModeAnimate, 0, message);
}

int setMapStatus(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point, uint32_t screen) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return beforMapInitsetMaStatus(c, zoom, rotate, overlooking, point, screen);
  StatusTarget s = sStatusTarget(c, zoom, rotate, point, screen);
  MNCMapTarget t{};
  t.position = s.p;
  t.mercator = s.m;
  t.pixel = s.g;
  sSplit(s.z, &t.scaleId, &t.zoom);
  t.rotation = s.rotation;
  return sAnimate(c, t, 63, kModeJump);
}

int setMapStatusWithAnimation(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                              uint32_t screen) {
  return sStatusAnimated(c, zoom, rotate, overlooking, point, screen, 0);
}

int setMapStatusWithAnimationAndTime(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                                     uint32_t screen, int time) {
  return sStatusAnimated(c, zoom, rotate, overlooking, point, screen, time);
}

// Needs only a handle, not a map. A missing point or pixel leaves its bits out of the stored
// target, and the rotation is stored without reduction to one turn.
int beforMapInitsetMaStatus(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                            uint32_t screen) {
  if (!c || !c->handle) return 0;
  MNCMapTarget t{};
  int bits = 0;
  if (point) {
    t.position = sPosition(point);
    t.mercator = PositionToMercator(&t.position);
    bits |= MNC_TARGET_POSITION | MNC_TARGET_MERCATOR;
  }
  if (sScreenWord(screen, &t.pixel)) bits |= MNC_TARGET_PIXEL;
  t.rotation = static_cast<int16_t>(rotate);
  t.overlook = static_cast<int16_t>(overlooking);
  // A zoom of exactly 0 stores scale 0 and ratio 0; every other value goes through the rule unclamped.
  if (zoom != 0.0f) sSplit(zoom, &t.scaleId, &t.zoom);
  // Zoom, rotation and overlook are marked as given whatever their values, so a zoom of 0 is
  // stored too. The splitting rule would have turned it into scale 0 with ratio 100 instead.
  bits |= kZoomBits | MNC_TARGET_ROTATION | MNC_TARGET_OVERLOOK;
  return sAnimate(c, t, bits, kModeStore);
}

_Point getCenterPixel(MapController* c) {
  if (!sReady(c)) return _Point{0, 0};
  sRefreshStatus(c);
  return c->centrePixel;
}

// Returns the controller's own point, not a copy. The caller must not free it, and later status
// reads overwrite it.
GeoPoint* getMapCenter(MapController* c) {
  if (!sReady(c)) return nullptr;
  sRefreshStatus(c);
  return c->centre;
}

MapStatus getMapStatus(MapController* c) {
  MapStatus st{};
  if (!sReady(c)) return st;
  sRefreshStatus(c);
  st.zoom = c->zoomLevel;
  st.rotate = c->rotation;
  st.overlooking = c->overlook;
  // Points to the controller's shared centre, so a saved status does not keep its position when
  // the map moves; the other fields are copies.
  st.targetGeo = c->centre;
  st.targetScreen = c->centrePixel;
  return st;
}

// The fixed answer 1 before initialisation is also a possible rotation, so the value alone does
// not tell the two apart.
int getMapRotation(MapController* c) {
  if (!sReady(c)) return 1;
  sRefreshStatus(c);
  return c->rotation;
}

float getZoomLevel(MapController* c) {
  if (!sReady(c)) return 1.0f;
  sRefreshStatus(c);
  return c->zoomLevel;
}

int getMaxZoomLevel(MapController* c) { return sScaleCount(c) - 1; }
int getMinZoomLevel(void) { return 0; }
int getScaleCount(MapController* c) { return sScaleCount(c); }

float getZoomToBound(MapController* c, const GeoPoint* a, const GeoPoint* b) {
  // The check cannot be left to sZoomToBound, because the screen size is read here, before that
  // call starts.
  return sReady(c) ? sZoomToBound(c, a, b, c->screen->screenWidth, c->screen->screenHeight) : 0.0f;
}

float getZoomToBound_WidthAndHeight(MapController* c, const GeoPoint* a, const GeoPoint* b, int width, int height) {
  return sZoomToBound(c, a, b, width, height);
}

int zoomToSpan(MapController* c, int latitudeSpan, int longitudeSpan) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  bool ok;
  uint8_t n = sSpanScale(c, latitudeSpan, longitudeSpan, &ok);
  if (!ok) return 0;
  MNCMapTarget t = sHere(c);
  t.scaleId = n;
  // Ratio 100 is a whole level, the same ratio at which sSpanScale tested the fit.
  t.zoom = 100;
  return sAnimate(c, t, kMoveBits | kZoomBits, kModeJump);
}

int zoomToSpanWithAnimation(MapController* c, int latitudeSpan, int longitudeSpan, int time) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  bool ok;
  uint8_t n = sSpanScale(c, latitudeSpan, longitudeSpan, &ok);
  if (!ok) return 0;
  return MapNaviCtrl_zoomToSpanWithAnimation(c->handle, n, 100, time);
}

int getLatitudeSpan(MapController* c) { return sSpan(c, true); }
int getLongitudeSpan(MapController* c) { return sSpan(c, false); }

float metersToEquatorPixels(MapController* c, float value) {
  int span = sSpan(c, false);
  // Also covers a null or unready controller, for which sSpan returns 0, so the screen is not read
  // and nothing is divided by zero. On a screen 1080 wide with a span of 10800, a value of 100
  // gives 10 pixels.
  if (span == 0) return 0.0f;
  return static_cast<float>(c->screen->screenWidth) * value / static_cast<float>(span);
}

// The pixel is passed as doubles, so it needs no 16-bit clamp as in sMercatorAt. The new point
// belongs to the caller, who frees it with GeoPointDestroy.
GeoPoint* fromPixels(MapController* c, int x, int y) {
  if (!sReady(c)) return nullptr;
  FPoint f{static_cast<double>(x), static_cast<double>(y)};
  _Position p = MNCCommon_FPointToPosition(c->map, &f);
  return GeoPointCreate(p.latitude, p.longitude);
}

_Point* toPixels(MapController* c, const GeoPoint* point) {
  if (!sReady(c) || !point) return nullptr;
  // Belongs to the caller and comes from ov_malloc, so it must be released with ov_free.
  auto* out = static_cast<_Point*>(ov_malloc(sizeof(_Point)));
  if (!out) return nullptr;
  _Position p = sPosition(point);
  *out = MNCCommon_PositionToPoint(c->map, &p);
  return out;
}

// Returns 0 both without a map and after asking for the image; 1 means that the map is not
// initialised yet.
int mapRefresh(MapController* c) {
  if (!sHasMap(c)) return 0;
  if (!sReady(c)) return 1;
  const ScreenOptions* s = c->screen;
  MapGetImage(c->map, &s->centre, &s->centrePoint, s->scaleId, s->zoom, s->rotation, s->overlook, s->axisScale);
  return 0;
}

int setTraffic(MapController* c, uint8_t on) {
  if (!c) return 0;
  // The switch is passed on even before the map is ready; only the redraw waits for that.
  int r = MapNaviCtrl_ShouRoadCondition(c->handle, on);
  if (sReady(c)) mapRefresh(c);
  return r;
}

int isTraffic(MapController* c) { return sHasMap(c) ? MapOptionsGetRoadCondition(MapGetMapOptions(c->map)) : 0; }

// The codes run opposite to IsExistRC: 0 means that a city's area overlaps the view's test area, 1
// that none does, and 2 that the current scale lies outside the traffic range, whose ends are
// included. An unready map also gives 0.
int IsExistTraffic(MapController* c) {
  if (!sReady(c)) return 0;
  MapConfigBytePair range = MapConfigTrafficViewRange(sConfig(c));
  uint8_t scale = c->screen->scaleId;
  if (scale < range.first || scale > range.second) return 2;
  MapOptions* options = MapGetMapOptions(c->map);
  return IsExistRC(options, MapOptionsGetRoadConditionConfigOptions(options), c->screen->centre.x, c->screen->centre.y)
             ? 0
             : 1;
}

// Interval overlap of the test area and each city's rectangle (bounds
// inclusive): a corner test misses a cross where neither holds a corner of the other.
int IsExistRC(MapOptions* options, RoadConditionConfig* config, int32_t x, int32_t y) {
  if (!options || !config) return 0;
  const MapScale* scale = MapConfigScale(MapOptionsGetMapConfig(options), MapOptionsGetScreenOptions(options)->scaleId);
  const MeshOptions* mesh = MapOptionsGetMeshOptions(options);
  if (!scale || !mesh) return 0;
  // The area starts at (x, y) and extends one mesh width to the right and one mesh height down,
  // where y gets smaller. With x 1000, edge width 256 and dpp 2 the right side is 1512. The 64-bit
  // bounds leave room beyond the 32-bit coordinates.
  const int64_t left = x, right = static_cast<int64_t>(trunc(x + mesh->edgeWidth * scale->dpp));
  const int64_t top = y, bottom = static_cast<int64_t>(trunc(y - mesh->edgeHeight * scale->dpp));
  uint16_t count = RoadConditionConfigGetCityCountOptions(config);
  for (uint16_t i = 0; i < count; ++i) {
    const RoadConditionArea* a = RoadConditionConfigRoadConditionCityRangeOptions(config, i);
    if (!a) continue;
    // The two stored corners may come in either order, so they are sorted before the comparison.
    int64_t minX = std::min(a->firstMercator.x, a->secondMercator.x),
            maxX = std::max(a->firstMercator.x, a->secondMercator.x);
    int64_t minY = std::min(a->firstMercator.y, a->secondMercator.y),
            maxY = std::max(a->firstMercator.y, a->secondMercator.y);
    if (left <= maxX && minX <= right && bottom <= maxY && minY <= top) return 1;
  }
  return 0;
}

int isMapLoadFinish(MapController* c) { return c && c->map ? MapIsLoadFinish(c->map) : 0; }

int enableClick(MapController* c, uint8_t on) { return sGesture(c, &MNCGestureEnables::click, on); }
int setZoomGesturesEnabled(MapController* c, uint8_t on) { return sGesture(c, &MNCGestureEnables::zoom, on); }
int setRotationGesturesEnabled(MapController* c, uint8_t on) { return sGesture(c, &MNCGestureEnables::rotate, on); }
int setScrollGesturesEnabled(MapController* c, uint8_t on) { return sGesture(c, &MNCGestureEnables::scroll, on); }
int setZoomWithTouchEventCenterEnabled(MapController* c, uint8_t on) {
  return sGesture(c, &MNCGestureEnables::zoomAboutPoint, on);
}
int setRotateWithTouchEventCenterEnabled(MapController* c, uint8_t on) {
  return sGesture(c, &MNCGestureEnables::rotateAboutPoint, on);
}
int isZoomGesturesEnabled(MapController* c) { return sGestureOf(c, &MNCGestureEnables::zoom); }
int isRotationGesturesEnabled(MapController* c) { return sGestureOf(c, &MNCGestureEnables::rotate); }
int isScrollGesturesEnabled(MapController* c) { return sGestureOf(c, &MNCGestureEnables::scroll); }
int isZoomWithTouchEventCenterEnabled(MapController* c) { return sGestureOf(c, &MNCGestureEnables::zoomAboutPoint); }
int isRotateWithTouchEventCenterEnabled(MapController* c) {
  return sGestureOf(c, &MNCGestureEnables::rotateAboutPoint);
}

// The unnamed int is ignored, since the ratio is derived from zoomLevel. The controller's fields
// are set before the map is configured, and sZoomFixing reads centrePixel from them. Returns 1
// when the map is not ready; 0 covers both a missing map or screen and success.
int MapControllerConfigCoordinate(MapController* c, ScreenOptions* screen, _Mercator centre, float zoomLevel, int,
                                  int16_t rotation, int16_t overlook) {
  if (!sHasMap(c) || !screen) return 0;
  if (!sReady(c)) return 1;
  c->zoomLevel = zoomLevel;
  c->rotation = rotation;
  c->overlook = overlook;
  c->centrePixel = screen->centrePoint;
  _Position p = MercatorToPosition(&centre);
  if (c->centre) *c->centre = GeoPoint{p.latitude, p.longitude};
  uint8_t s;
  int16_t r;
  sSplit(zoomLevel, &s, &r);
  // A local copy, so the call gets a pixel that does not change even if it updates the screen
  // options.
  _Point pixel = screen->centrePoint;
  MapConfigCoordinate(c->map, &pixel, &centre, s, r, rotation, overlook);
  return 0;
}

}  // extern "C"
