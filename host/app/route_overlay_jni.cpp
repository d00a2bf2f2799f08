// Natives of com.quorbel.sample.RouteOverlay: the sample route drawn over the
// map as the navigation engine's route view will draw it, until navigation
// exists. A map control of group 1 at draw order 6 (above the base map and
// traffic, below the labels) converts the route's Mercator points with the
// screen converter every frame and draws the sections in traffic colours, an
// arrow over the sharpest turn, a dashed walk to the nearest POI and a track
// with position discs over the first third.
#include <jni.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "glpainter/track_line.h"
#include "host/app/jni_text.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options_route.h"
#include "platform/handle_table.h"

namespace {

// The Java binding's family of controller ids (jni/jni_call.h).
constexpr int kControllerFamily = 210;
constexpr int kGroup = 1;
constexpr uint8_t kDrawOrder = 6;
// A route file from mapgen is a few thousand points; anything past this is not one.
constexpr size_t kMaxPoints = 200000;
// Route colour indices of the map options: 0 red, 1 green, 2 yellow on screen.
struct Colour {
  const char* name;
  uint8_t index;
};
constexpr Colour kColours[] = {{"green", 1}, {"yellow", 2}, {"red", 0}};

struct Part {
  std::string name;
  std::string extra;  // section metres, or the walk's POI name
  std::vector<_Mercator> points;
};

struct Overlay {
  Map* map = nullptr;
  MapControl control{};
  double metres = 0;
  std::vector<_Mercator> route;
  std::vector<MapNaviLineItem> items;
  std::vector<Part> sections;
  Part arrow, walk, track, positions;
  unsigned frames = 0;
  std::vector<_Point> screen;  // the route's points at the last draw
};

Overlay* gOverlay = nullptr;

// mapgen's text form: "length M", then per part "<name> <count> [extra]" and
// count lines "x y". False on anything else.
bool sRead(const std::string& path, Overlay* o, std::string* why) {
  std::ifstream f(path);
  if (!f) {
    *why = "cannot read " + path;
    return false;
  }
  std::string line;
  size_t total = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    Part part;
    size_t count = 0;
    head >> part.name;
    if (part.name == "length") {
      head >> o->metres;
      continue;
    }
    if (part.name == "ends") continue;  // the navigation demo's trip
    if (!(head >> count) || count > kMaxPoints - total) {
      *why = "bad part line: " + line;
      return false;
    }
    std::getline(head >> std::ws, part.extra);
    total += count;
    for (size_t i = 0; i < count; ++i) {
      long long x = 0, y = 0;
      if (!std::getline(f, line) || std::sscanf(line.c_str(), "%lld %lld", &x, &y) != 2 || std::llabs(x) > INT32_MAX ||
          std::llabs(y) > INT32_MAX) {
        *why = "bad point in part " + part.name;
        return false;
      }
      part.points.push_back(_Mercator{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    for (const Colour& c : kColours) {
      if (part.name != c.name) continue;
      if (!part.points.empty()) o->items.push_back(MapNaviLineItem{static_cast<uint32_t>(o->route.size()), 0, c.index});
      o->route.insert(o->route.end(), part.points.begin(), part.points.end());
      o->sections.push_back(part);
    }
    if (part.name == "arrow") o->arrow = part;
    if (part.name == "walk") o->walk = part;
    if (part.name == "track") o->track = part;
    if (part.name == "positions") o->positions = part;
  }
  if (o->route.size() < 2 || o->sections.size() != 3) {
    *why = "the file holds no route of three sections";
    return false;
  }
  return true;
}

std::vector<float> sScreen(MapCoordinateConvert* cv, const std::vector<_Mercator>& points) {
  std::vector<float> out;
  out.reserve(points.size() * 2);
  for (const _Mercator& m : points) {
    const FPoint p = MapCoordinateConvertMercatorToImageF(cv, &m);
    out.push_back(static_cast<float>(p.x));
    out.push_back(static_cast<float>(p.y));
  }
  return out;
}

// The polyline moved sideways (to the right of travel) by d pixels, so the
// track runs beside the route instead of under it.
std::vector<float> sBeside(const std::vector<float>& line, float d) {
  std::vector<float> out(line.size());
  const size_t n = line.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t a = i > 0 ? i - 1 : i, b = i + 1 < n ? i + 1 : i;
    float dx = line[2 * b] - line[2 * a], dy = line[2 * b + 1] - line[2 * a + 1];
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
      dx /= len;
      dy /= len;
    }
    out[2 * i] = line[2 * i] - dy * d;
    out[2 * i + 1] = line[2 * i + 1] + dx * d;
  }
  return out;
}

GFPolyline sFloatLine(std::vector<float>& points) {
  const auto n = static_cast<uint32_t>(points.size() / 2);
  return GFPolyline{n, n, points.data()};
}

void sDrawTrack(GLPainter* painter, std::vector<float>& points, uint8_t width, bool discs) {
  const GLFloatPolyline line{static_cast<uint32_t>(points.size() / 2), points.data()};
  GLBuffer* vertices = nullptr;
  GLBuffer* indices = nullptr;
  int32_t count = 0;
  const int32_t made = discs ? glptTrackPosCreateBuffer(painter, &line, width, &vertices, &indices, &count)
                             : glptTrackLineCreateBuffer(painter, &line, width, &vertices, &indices, &count);
  if (made) {
    // Screen geometry: drawn with a fresh model matrix, as the route lines are.
    glptPushMatrix(painter);
    glptDrawTrackPosLineBufferElements(painter, vertices, indices, count, 0.16f, 0.38f, 0.95f, 1.0f);
    glptPopMatrix(painter);
  }
  if (vertices) glbufDestroy(vertices);
  if (indices) glbufDestroy(indices);
}

void sDraw(Overlay* o) {
  MapOptions* options = MapGetMapOptions(o->map);
  MapCoordinateConvert* cv = options ? options->screenOptions.converter : nullptr;
  if (!cv || !options->painter) return;
  const int32_t ratio = std::max<int32_t>(100, ScaleMapFontZoomRatio());
  const auto lineWidth = static_cast<uint8_t>(std::min<int32_t>(255, 12 * ratio / 100));

  // The track first, beside the route, so the route's colours stay on top of it.
  std::vector<float> track = sBeside(sScreen(cv, o->track.points), lineWidth / 2.0f + 4.0f * ratio / 100);
  if (track.size() >= 4) sDrawTrack(options->painter, track, static_cast<uint8_t>(3 * ratio / 100), false);
  std::vector<float> fixes = sBeside(sScreen(cv, o->positions.points), lineWidth / 2.0f + 4.0f * ratio / 100);
  if (!fixes.empty()) sDrawTrack(options->painter, fixes, static_cast<uint8_t>(4 * ratio / 100), true);

  std::vector<_Point> points;
  points.reserve(o->route.size());
  for (const _Mercator& m : o->route) {
    const FPoint p = MapCoordinateConvertMercatorToImageF(cv, &m);
    // Screen points are 16-bit: far points stay far without wrapping.
    points.push_back(_Point{static_cast<int16_t>(std::lround(std::clamp(p.x, -32000.0, 32000.0))),
                            static_cast<int16_t>(std::lround(std::clamp(p.y, -32000.0, 32000.0)))});
  }
  o->screen = points;
  const GPolyline route{static_cast<uint32_t>(points.size()), points.data()};
  std::vector<MapNaviLineItem> items = o->items;  // the drawing writes the groups
  MapOptionDrawNaviLine(options, &route, 0, items.data(), static_cast<uint32_t>(items.size()), 1.0f);

  std::vector<float> walk = sScreen(cv, o->walk.points);
  if (walk.size() >= 4) {
    GFPolyline line = sFloatLine(walk);
    MapOptionDrawDashLine(options, &line, static_cast<uint8_t>(lineWidth * 2 / 3), 1.0f);
  }
  std::vector<float> arrow = sScreen(cv, o->arrow.points);
  if (arrow.size() >= 4) {
    GFPolyline line = sFloatLine(arrow);
    MapOptionDrawNaviLineArrow(options, &line, lineWidth, 1.0f);
  }
  ++o->frames;
}

int sHandler(void* owner, uint32_t event, void*) {
  auto* o = static_cast<Overlay*>(owner);
  if (o && event == MAP_EVENT_DRAW) sDraw(o);
  return 0;
}

void sRelease() {
  if (!gOverlay) return;
  if (gOverlay->map) MapControlRegisterCancel(gOverlay->map, &gOverlay->control);
  delete gOverlay;
  gOverlay = nullptr;
}

}  // namespace

extern "C" {

// 1 when the route of routeFile is registered with the controller's map.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_RouteOverlay_nativeAttach(JNIEnv* env, jclass, jint controller,
                                                                         jstring routeFile) {
  sRelease();
  auto* ctrl = static_cast<_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(controller), kControllerFamily));
  Map* map = ctrl ? MapNaviCtrl_GetMap(ctrl) : nullptr;
  if (!map) {
    std::printf("route overlay: no map for controller %d\n", static_cast<int>(controller));
    return 0;
  }
  auto* o = new Overlay;
  std::string why;
  if (!sRead(qhost::jniText(env, routeFile), o, &why)) {
    std::printf("route overlay: %s\n", why.c_str());
    delete o;
    return 0;
  }
  o->control.owner = o;
  o->control.controlId = MapApplyControlID(map);
  o->control.group = kGroup;
  o->control.kindBits = 1;
  o->control.handler = sHandler;
  o->control.enabled = 1;
  o->control.drawOrder = kDrawOrder;
  if (!Map_Control(map, &o->control)) {
    delete o;
    return 0;
  }
  o->map = map;
  gOverlay = o;
  return 1;
}

// {longitude, latitude (1/3,600,000 degree), scale id}: the finest scale that
// shows the whole route on a width x height screen, centred on it.
JNIEXPORT jintArray JNICALL Java_com_quorbel_sample_RouteOverlay_nativeView(JNIEnv* env, jclass, jint width,
                                                                            jint height) {
  if (!gOverlay) return nullptr;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const std::vector<_Mercator>* v : {&gOverlay->route, &gOverlay->walk.points})
    for (const _Mercator& m : *v) {
      x0 = std::min<int64_t>(x0, m.x);
      y0 = std::min<int64_t>(y0, m.y);
      x1 = std::max<int64_t>(x1, m.x);
      y1 = std::max<int64_t>(y1, m.y);
    }
  MapOptions* options = MapGetMapOptions(gOverlay->map);
  MapConfig* config = options ? MapOptionsGetMapConfig(options) : nullptr;
  if (!config) return nullptr;
  // Margins for the line's width and the labels at the screen's edges.
  int scale = 0;
  for (uint8_t i = 0; i < MapConfigScaleCount(config); ++i) {
    const MapScale* s = MapConfigScale(config, i);
    if (s && s->dpp > 0 && (x1 - x0) / s->dpp <= 0.9 * width && (y1 - y0) / s->dpp <= 0.8 * height) scale = i;
  }
  const _Mercator centre{static_cast<int32_t>((x0 + x1) / 2), static_cast<int32_t>((y0 + y1) / 2)};
  const _Position p = MercatorToPosition(&centre);
  const jint values[3] = {p.longitude, p.latitude, scale};
  jintArray out = env->NewIntArray(3);
  if (out) env->SetIntArrayRegion(out, 0, 3, values);
  return out;
}

// What the overlay holds, one line; null when it holds nothing.
JNIEXPORT jstring JNICALL Java_com_quorbel_sample_RouteOverlay_nativeDescribe(JNIEnv* env, jclass) {
  if (!gOverlay) return nullptr;
  const Overlay& o = *gOverlay;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.0f m, %zu points; sections", o.metres, o.route.size());
  std::string text = buf;
  for (size_t i = 0; i < o.sections.size(); ++i) {
    const uint32_t first = o.items[i].startIndex;
    std::snprintf(buf, sizeof buf, "%s %s (points %u-%zu, %s m)", i ? "," : "", o.sections[i].name.c_str(), first,
                  first + o.sections[i].points.size() - 1, o.sections[i].extra.c_str());
    text += buf;
  }
  std::snprintf(buf, sizeof buf, "; arrow over the sharpest turn (%zu points)", o.arrow.points.size());
  text += buf;
  if (o.walk.points.size() >= 2) text += "; walk to " + (o.walk.extra.empty() ? std::string("a POI") : o.walk.extra);
  std::snprintf(buf, sizeof buf, "; track of %zu points with %zu positions; drawn in %u frames", o.track.points.size(),
                o.positions.points.size(), o.frames);
  text += buf;
  // Where each section lay on the last frame: points at a quarter, half and
  // three quarters of its length, for checking the frame.
  if (o.screen.size() == o.route.size()) {
    text += "; on screen:";
    for (size_t i = 0; i < o.sections.size(); ++i) {
      const size_t first = o.items[i].startIndex, n = o.sections[i].points.size();
      text += " " + o.sections[i].name;
      for (size_t k = 1; k <= 3; ++k) {
        const _Point& p = o.screen[first + std::min(n - 1, n * k / 4)];
        std::snprintf(buf, sizeof buf, " %d,%d", static_cast<int>(p.x), static_cast<int>(p.y));
        text += buf;
      }
    }
  }
  return env->NewStringUTF(text.c_str());
}

// Unregisters the control from the map and frees it: 1 when one was there.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_RouteOverlay_nativeDetach(JNIEnv*, jclass) {
  const bool had = gOverlay != nullptr;
  sRelease();
  return had ? 1 : 0;
}

}  // extern "C"
