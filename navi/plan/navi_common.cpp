// Mesh ranges, Mercator and screen geometry, and the map level of the
// navigation engine.
#include "navi/plan/navi_common.h"

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "platform/ov_time.h"

namespace {

// The navigation code's own pi, kept apart from the map core's.
constexpr double kNaviPi = 3.14159265358;
// Meshes taken on each side of the centre one: 31 columns by 31 rows, fewer where the grid begins.
constexpr uint32_t kRangeMeshes = 15;

// Scale id of a level entry: its first scale code, less one when asked.
bool sLevelScale(const MapConfig* config, uint8_t levelIndex, bool minusOne, uint8_t* scaleId) {
  const MapLevel* level = MapConfigLevel(config, levelIndex);
  // Code 0 is refused before the subtraction, which would otherwise wrap to 255.
  if (!level || level->firstScaleCode == 0) return false;
  *scaleId = static_cast<uint8_t>(minusOne ? level->firstScaleCode - 1 : level->firstScaleCode);
  // On false the value left in scaleId is not to be used.
  return *scaleId < MapConfigScaleCount(config);
}

// Degrees clockwise from screen up of the screen vector (dx, dy), y downward.
double sScreenBearing(double dx, double dy) {
  // A vector of no length also lands here and gives 0. The two tests take out the axes, so the
  // division below never meets a zero dy.
  if (dx == 0) return dy > 0 ? 180 : 0;
  if (dy == 0) return dx > 0 ? 90 : 270;
  // The angle from the vertical, 0 to 90, is then placed by quadrant: (10, -10) gives 45, (10, 10)
  // 135, (-10, 10) 225 and (-10, -10) 315.
  const double t = std::atan(std::fabs(dx) / std::fabs(dy)) * 180 / kNaviPi;
  if (dx > 0) return dy < 0 ? t : 180 - t;
  return dy > 0 ? 180 + t : 360 - t;
}

// The bearing as the view shows it: turned by the screen rotation, below 360.
double sTurned(const ScreenOptions* so, double beta) {
  // With rotation 30, a bearing of 10 becomes 340 and one of 50 becomes 380, then 20. One
  // subtraction is enough as long as the rotation lies within 0 to 360.
  double r = 360 - so->rotation + beta;
  if (r >= 360) r -= 360;
  return r;
}

MapOptions* sOptions(Map* map) { return map ? MapGetMapOptions(map) : nullptr; }

}  // namespace

extern "C" {

uint64_t Public_GetPointMeshID(Map* map, uint8_t levelIndex, _Mercator mercator) {
  MapOptions* o = sOptions(map);
  uint8_t scale = 0;
  // A result of 0 stands for no mesh, whether the map, its options or the level is missing.
  if (!o || !sLevelScale(o->config, levelIndex, true, &scale)) return 0;
  return MapConfigMercatorToVMeshID(o->config, scale, &mercator);
}

uint32_t Base_GetMinMaxMeshID(const MapConfig* config, const _Position* position, uint64_t* minOut, uint64_t* maxOut,
                              uint8_t levelIndex) {
  // Takes the level's scale code as it is, while the screen range and the point lookup take one
  // less; ids from the two are therefore of different scales.
  uint8_t scale = 0;
  if (!position || !minOut || !maxOut || !sLevelScale(config, levelIndex, false, &scale)) return 0;
  const _Mercator m = PositionToMercator(position);
  const MeshId mesh = MapConfigMercatorToVMeshID(config, scale, &m);
  const uint32_t x = MapConfigDepartXFromMeshID(mesh), y = MapConfigDepartYFromMeshID(mesh);
  // The grid starts at column and row 0: the range stops there.
  const uint32_t x0 = x > kRangeMeshes ? x - kRangeMeshes : 0, y0 = y > kRangeMeshes ? y - kRangeMeshes : 0;
  *minOut = MapConfigCombineXYToMeshID(x0, y0);
  *maxOut = MapConfigCombineXYToMeshID(x + kRangeMeshes, y + kRangeMeshes);
  // Only the low 32 bits of the upper id are returned. Callers that need the whole id must read
  // maxOut, which is left untouched on failure.
  return static_cast<uint32_t>(*maxOut);
}

uint32_t Base_GetScreenMinMaxMeshID(const MapConfig* config, MapCoordinateConvert* converter, uint64_t* minOut,
                                    uint64_t* maxOut, uint16_t height, uint16_t width, uint8_t levelIndex,
                                    int32_t factor) {
  uint8_t scale = 0;
  if (!converter || !minOut || !maxOut || !sLevelScale(config, levelIndex, true, &scale)) return 0;
  int32_t dx = 0, dy = 0;
  // Widens the view evenly on both sides: at factor 3 a width of 800 gives a margin of 800, so the
  // range runs from -800 to 1600, three screens. Below 2 the screen itself is used.
  if (factor >= 2) {
    dx = (static_cast<int32_t>(width) * (factor - 1)) >> 1;
    dy = (static_cast<int32_t>(height) * (factor - 1)) >> 1;
  }
  const FPoint corners[4] = {{static_cast<double>(-dx), static_cast<double>(-dy)},
                             {static_cast<double>(width + dx), static_cast<double>(-dy)},
                             {static_cast<double>(-dx), static_cast<double>(height + dy)},
                             {static_cast<double>(width + dx), static_cast<double>(height + dy)}};
  // Starts inverted, so the first corner replaces all four limits. All corners are compared
  // because in a turned view any of them may be the outermost.
  _Mercator lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
  for (const FPoint& c : corners) {
    const _Mercator m = MapCoordinateConvertImageToMercatorF(converter, &c);
    if (m.x < lo.x) lo.x = m.x;
    if (m.y < lo.y) lo.y = m.y;
    if (m.x > hi.x) hi.x = m.x;
    if (m.y > hi.y) hi.y = m.y;
  }
  // Rows grow southward: the west-north corner has the smallest column and row.
  const _Mercator westNorth{lo.x, hi.y}, eastSouth{hi.x, lo.y};
  *minOut = MapConfigMercatorToVMeshID(config, scale, &westNorth);
  *maxOut = MapConfigMercatorToVMeshID(config, scale, &eastSouth);
  return static_cast<uint32_t>(*maxOut);
}

uint32_t Public_GetScreenMeshID(Map* map, uint8_t levelIndex, int32_t factor, uint64_t* maxOut, uint64_t* minOut) {
  // Cleared first, so after a failure the caller holds a range that Base_MeshIDInMinMax rejects.
  // Note that maxOut comes before minOut here, the reverse of the function called below.
  if (maxOut) *maxOut = 0;
  if (minOut) *minOut = 0;
  MapOptions* o = sOptions(map);
  if (!o) return 0;
  const ScreenOptions* so = &o->screenOptions;
  return Base_GetScreenMinMaxMeshID(o->config, so->converter, minOut, maxOut, so->screenHeight, so->screenWidth,
                                    levelIndex, factor);
}

// Column and row are compared separately, since the order of packed ids says nothing about both at
// once. For a range from (2, 3) to (5, 6), mesh (4, 5) is inside and (4, 9) is not. A limit of 0
// means no range.
int Base_MeshIDInMinMax(uint64_t id, uint64_t min, uint64_t max) {
  if (min == 0 || max == 0) return 0;
  const uint32_t x = MapConfigDepartXFromMeshID(id), y = MapConfigDepartYFromMeshID(id);
  return MapConfigDepartXFromMeshID(min) <= x && x <= MapConfigDepartXFromMeshID(max) &&
                 MapConfigDepartYFromMeshID(min) <= y && y <= MapConfigDepartYFromMeshID(max)
             ? 1
             : 0;
}

uint8_t Base_MatchMapScaleID(const MapConfig* config, const _Position* positions, int32_t count, _Position* centreOut,
                             uint16_t widthPixels, uint16_t heightPixels) {
  if (!config || !positions || count < 0) return 0;
  // A count of 0 is treated as 1, so positions must hold at least one entry even then.
  const int32_t n = count <= 1 ? 1 : count;
  _Position lo = positions[0], hi = positions[0];
  for (int32_t i = 1; i < n; ++i) {
    const _Position& p = positions[i];
    if (p.longitude < lo.longitude) lo.longitude = p.longitude;
    if (p.latitude < lo.latitude) lo.latitude = p.latitude;
    if (p.longitude > hi.longitude) hi.longitude = p.longitude;
    if (p.latitude > hi.latitude) hi.latitude = p.latitude;
  }
  if (centreOut) {
    // Added in 64 bits, because two longitudes of 1500000000 would overflow a 32-bit sum.
    centreOut->longitude = static_cast<int32_t>((static_cast<int64_t>(lo.longitude) + hi.longitude) / 2);
    centreOut->latitude = static_cast<int32_t>((static_cast<int64_t>(lo.latitude) + hi.latitude) / 2);
  }
  const _Mercator a = PositionToMercator(&lo), b = PositionToMercator(&hi);
  // Converted to double before subtracting, so the span of a wide box cannot overflow either.
  const double w = std::fabs(static_cast<double>(b.x) - a.x), h = std::fabs(static_cast<double>(b.y) - a.y);
  // From the finest scale out: the first whose view holds the box.
  for (int step = MapConfigScaleCount(config); step >= 1; --step) {
    const MapScale* s = MapConfigScale(config, static_cast<uint8_t>(step - 1));
    if (!s || s->dpp <= 0) continue;
    // The box must be strictly smaller than the view: a span of 4000 at dpp 5 is 800 pixels and
    // fails a width of 800, while at dpp 10 it is 400 and fits. The result is the scale index plus
    // one, which keeps 0 free to mean that no scale fits.
    if (w / s->dpp < widthPixels && h / s->dpp < heightPixels) return static_cast<uint8_t>(step);
  }
  return 0;
}

// Whole seconds of the running clock, not the time of day; 2999 ms gives 2.
int32_t NaviClockSeconds(void) { return static_cast<int32_t>(ov_clock() / 1000u); }

double Public_GetMercatorPointDirection(_Mercator a, _Mercator b) {
  const _Position pa = MercatorToPosition(&a), pb = MercatorToPosition(&b);
  return DirectionBetweenPosition(&pa, &pb);
}

float Public_DistanceBetweenFFPoint(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

double NaviEngineLineAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const double k1 = (y2 - y1) / (x2 - x1), k2 = (y4 - y3) / (x4 - x3);
  return (k2 - k1) / (k2 * k1 + 1) * 180 / kNaviPi;
}

double Public_GetDirectionByImage(ScreenOptions* so, _Mercator a, _Mercator b) {
  // Without a converter the result is -1, which no real bearing can be.
  if (!so || !so->converter) return -1;
  const FPoint pa = MapCoordinateConvertMercatorToImageF(so->converter, &a);
  const FPoint pb = MapCoordinateConvertMercatorToImageF(so->converter, &b);
  return sTurned(so, sScreenBearing(pb.x - pa.x, pb.y - pa.y));
}

// Drops a perpendicular from p3 onto the line through p1 and p2, working in screen space, and
// gives the foot in Mercator together with the line's bearing.
int Public_InsinuateBetweenImage(Map* map, _Mercator p1, _Mercator p2, _Mercator p3, _Mercator* footOut,
                                 double* bearingOut) {
  MapOptions* o = sOptions(map);
  if (!o || !o->screenOptions.converter) return 0;
  const ScreenOptions* so = &o->screenOptions;
  MapCoordinateConvert* cv = so->converter;
  const FPoint s1 = MapCoordinateConvertMercatorToImageF(cv, &p1);
  const FPoint s2 = MapCoordinateConvertMercatorToImageF(cv, &p2);
  const FPoint s3 = MapCoordinateConvertMercatorToImageF(cv, &p3);
  // With p3 on p1 there is no angle to measure, so p3 is its own foot and the bearing comes from
  // the geographic positions.
  if (s3.x == s1.x && s3.y == s1.y) {
    if (bearingOut) {
      const _Position a = MercatorToPosition(&p1), b = MercatorToPosition(&p2);
      *bearingOut = DirectionBetweenPosition(&a, &b);
    }
    if (footOut) *footOut = p3;
    return 1;
  }
  // Two ends on one screen point give no line; both outputs are left as they were.
  if (s2.x == s1.x && s2.y == s1.y) return 0;
  const double b13 = sScreenBearing(s3.x - s1.x, s3.y - s1.y);
  const double b12 = sScreenBearing(s2.x - s1.x, s2.y - s1.y);
  double delta = std::fabs(b12 - b13);
  // Folds the difference to 0 to 180: bearings 350 and 10 are 20 apart.
  if (delta > 180) delta = 360 - delta;
  const double len13 = std::sqrt((s3.x - s1.x) * (s3.x - s1.x) + (s3.y - s1.y) * (s3.y - s1.y));
  // The signed distance of the foot from p1. Past 90 degrees the cosine is negative and the foot
  // falls behind p1; nothing limits it to the stretch up to p2.
  const double r = len13 * std::cos(delta * kNaviPi / 180);
  const double rad = b12 * kNaviPi / 180;
  // Screen y points down, hence the minus. For p1 at (0, 0), p2 at (10, 0) and p3 at (3, 4), b12
  // is 90, the angle 53.13 and r 5 * 0.6 = 3, which puts the foot at (3, 0).
  const FPoint foot{s1.x + r * std::sin(rad), s1.y - r * std::cos(rad)};
  if (footOut) *footOut = MapCoordinateConvertImageToMercatorF(cv, &foot);
  if (bearingOut) *bearingOut = sTurned(so, b12);
  return 1;
}

uint8_t Public_GetMapLevel(Map* map) {
  MapOptions* o = sOptions(map);
  const MapScale* s = o ? MapConfigScale(o->config, o->screenOptions.scaleId) : nullptr;
  // A missing map or scale counts as level 0 and so falls into the lowest group. Levels below 4
  // give 3, 4 to 8 give 6, and higher ones 9.
  const uint8_t v = s ? s->level : 0;
  if (v < 4) return 3;
  if (v <= 8) return 6;
  return 9;
}

}  // extern "C"
