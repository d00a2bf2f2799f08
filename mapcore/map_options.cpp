/*
 * Builds, prepares and releases the MapOptions object, which ties the map configuration, traffic
 * configuration, mesh memory, GL side and two coordinate converters together. MapOptionsCreate
 * loads the resources and MapOptionsInit then adds the GL objects; MapOptionsClose drops the
 * drawing state and must come before MapOptionsDestroy, which frees the rest. For each view,
 * mapRotateAndZoom sets both converters and records the same centre in the screen and canvas
 * options. MapOptionsCalcScreenNeedMeshs then uses the screen converter to list the pixel meshes
 * the view needs, so it depends on that view having been set.
 */
#include "mapcore/map_options.h"

#include <algorithm>

#include "mapcore/map_options_gl.h"
#include "mapcore/map_options_route.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"

namespace {
constexpr const char* kMapPackage = "res/map/vmap.rs";
constexpr const char* kTrafficPackage = "res/map/trmap.rs";
constexpr int32_t kMapConfigItem = 20;
constexpr int32_t kTrafficItem = 110;
// Counted in points of two floats each, so the block holds 360 floats.
constexpr uint32_t kRoutePolylineCapacity = 180;

// Reads one whole item of an open package into a new block; null when missing or short.
uint8_t* sReadItem(ResourcePackage* package, int32_t id, uint32_t* size) {
  // The first call has no buffer and only asks for the size; the second must deliver exactly that
  // many bytes. *size is written on success only, and the caller releases the block with ov_free.
  uint32_t n = UniversalTool_ResourceData(package, id, nullptr, 0);
  if (n == 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(n)));
  if (!bytes) return nullptr;
  if (UniversalTool_ResourceData(package, id, bytes, n) != n) {
    ov_free(bytes);
    return nullptr;
  }
  *size = n;
  return bytes;
}

MapConfig* sLoadMapConfig() {
  ResourcePackage* package = UniversalTool_ResourceOpen(kMapPackage);
  if (!package) {
    ov_dbgprintf("MapOptionsCreate: cannot open %s\n", kMapPackage);
    return nullptr;
  }
  uint32_t size = 0;
  uint8_t* bytes = sReadItem(package, kMapConfigItem, &size);
  // Closed before the null check so that both outcomes release the package.
  UniversalTool_ResourceClose(package);
  if (!bytes) {
    ov_dbgprintf("MapOptionsCreate: item %d of %s missing\n", kMapConfigItem, kMapPackage);
    return nullptr;
  }
  MapConfig* config = MapConfigCreate(bytes, size);
  ov_free(bytes);
  return config;
}

// The canvas is a square with the screen centred in it. With a side of 1000 and a screen of 480 x
// 800, the centre point is (500, 500) and the offsets are (260, 100).
void sSetSizes(MapOptions* o, uint16_t w, uint16_t h) {
  auto side = static_cast<uint16_t>(calCanvsSize(w, h));
  o->canvsOptions.canvasWidth = side;
  o->canvsOptions.canvasHeight = side;
  o->canvsOptions.centrePoint = _Point{static_cast<int16_t>(side / 2), static_cast<int16_t>(side / 2)};
  o->screenOptions.screenWidth = w;
  o->screenOptions.screenHeight = h;
  o->screenOffset[0] = static_cast<int16_t>((side - w) / 2);
  o->screenOffset[1] = static_cast<int16_t>((side - h) / 2);
}

// Columns x0..x1 and rows y0..y1, both ends included.
struct MeshRange {
  uint32_t x0, y0, x1, y1;
};

// Pixel meshes under the screen widened by the factor; rotation and overlook included.
MeshRange sScreenRange(MapOptions* o, uint8_t scaleId, double factor) {
  const ScreenOptions& s = o->screenOptions;
  // The extra size is split evenly between opposite sides. A width of 480 with factor 1.5 gives fw
  // = 720 and dx = 120, so the corners run from x = -120 to x = 600; factor 1 gives the plain
  // screen.
  auto fw = static_cast<int32_t>(s.screenWidth * factor), fh = static_cast<int32_t>(s.screenHeight * factor);
  int32_t dx = (fw - s.screenWidth) / 2, dy = (fh - s.screenHeight) / 2;
  const _Point corners[4] = {{static_cast<int16_t>(-dx), static_cast<int16_t>(-dy)},
                             {static_cast<int16_t>(-dx), static_cast<int16_t>(fh - dy)},
                             {static_cast<int16_t>(fw - dx), static_cast<int16_t>(fh - dy)},
                             {static_cast<int16_t>(fw - dx), static_cast<int16_t>(-dy)}};
  // A rotated or tilted screen is not an upright rectangle on the Mercator plane, so the range is
  // taken from the box around all four converted corners. It can therefore include meshes that lie
  // outside the screen itself.
  int32_t xMin = INT32_MAX, yMin = INT32_MAX, xMax = INT32_MIN, yMax = INT32_MIN;
  for (const _Point& c : corners) {
    _Mercator m = MapCoordinateConvertImageToMercator(s.converter, &c);
    xMin = std::min(xMin, m.x);
    yMin = std::min(yMin, m.y);
    xMax = std::max(xMax, m.x);
    yMax = std::max(yMax, m.y);
  }
  // The low row comes from the largest y and the high row from the smallest; swapping them would
  // turn the range upside down for sCentreOut.
  _Mercator nw{xMin, yMax}, se{xMax, yMin};
  MeshId first = MapConfigMercatorToPixelMeshID(o->config, scaleId, &nw);
  MeshId last = MapConfigMercatorToPixelMeshID(o->config, scaleId, &se);
  return MeshRange{MapConfigDepartXFromMeshID(first), MapConfigDepartYFromMeshID(first),
                   MapConfigDepartXFromMeshID(last), MapConfigDepartYFromMeshID(last)};
}

// Visits base, base + 1, base - 1, base + 2, ... while inside lo..hi.
template <typename Fn>
bool sCentreOut(uint32_t lo, uint32_t hi, Fn fn) {
  // lo must not exceed hi, because hi - lo is unsigned. Signed 64-bit steps let v fall below zero
  // and still compare correctly with lo.
  int64_t base = lo + (hi - lo) / 2;
  for (int64_t k = 0;; ++k) {
    int64_t v = (k % 2 == 1) ? base + (k + 1) / 2 : base - k / 2;
    // The upper side is never shorter than the lower and is stepped first, so the first value
    // outside means that all were visited: 3..6 gives 4, 5, 3, 6 and stops at 2. False is returned
    // only when fn asked to stop, which lets a nested walk end the outer one too.
    if (v < lo || v > hi) return true;
    if (!fn(static_cast<uint32_t>(v))) return false;
  }
}
}  // namespace

// Gives the mesh edge for a screen size: 480 x 320 is 153600 pixels and gets 128, while 640 x 480
// is exactly 307200 and gets 256. A size of 0 x 0 also gets 256, but a single zero side gets 128.
// Either output may be null.
void MapOptionsMatchMeshEdge(uint16_t w, uint16_t h, uint16_t* ew, uint16_t* eh) {
  uint16_t edge = (uint32_t(w) * h < 307200 && (w != 0 || h != 0)) ? 128 : 256;
  if (ew) *ew = edge;
  if (eh) *eh = edge;
}

// Counts the meshes for one full-size canvas and three of half its side. A span of n pixels at any
// offset touches at most n / e + 1 meshes when e divides n, otherwise n / e + 2. With a side of
// 1000 and edges of 256 that is 5 * 5 + 3 * (3 * 3) = 52. A zero edge returns 0 before any
// division.
uint32_t MapOptionsCalMemoryCount(uint16_t w, uint16_t h, uint16_t ew, uint16_t eh) {
  if (ew == 0 || eh == 0) return 0;
  uint32_t d = calCanvsSize(w, h), d2 = d / 2;
  auto cells = [](uint32_t n, uint32_t e) { return n / e + (n % e == 0 ? 1 : 2); };
  return cells(d, ew) * cells(d, eh) + 3 * cells(d2, ew) * cells(d2, eh);
}

// Returns 1 when a traffic configuration was loaded, otherwise 0. It can be called again on a live
// object to replace the configuration.
int loadTrResourceFileOptions(MapOptions* o) {
  if (!o || !(ov_fexist(kTrafficPackage) & 0xFF)) return 0;
  ResourcePackage* package = UniversalTool_ResourceOpen(kTrafficPackage);
  if (!package) return 0;
  uint32_t size = 0;
  uint8_t* bytes = sReadItem(package, kTrafficItem, &size);
  if (!bytes) {
    UniversalTool_ResourceClose(package);
    return 0;
  }
  // The old configuration goes only once the new bytes are in memory, so a missing package or item
  // leaves it in place. If building the new one fails, the field becomes null. Pointers to the old
  // one must be fetched again after this.
  RoadConditionConfigDestroy(o->trafficConfig);
  o->trafficConfig = RoadConditionConfigCreate(bytes, size);
  ov_free(bytes);
  UniversalTool_ResourceClose(package);
  return o->trafficConfig != nullptr;
}

MapOptions* MapOptionsCreate(uint16_t w, uint16_t h, uint16_t ew, uint16_t eh) {
  // The pixel mesh size given to the configuration below is the edge less 4, so an edge of 128
  // gives 124; smaller edges would leave zero or wrap around.
  if (ew <= 4 || eh <= 4) return nullptr;
  // Zeroed memory lets every failure below run MapOptionsClose and MapOptionsDestroy on a
  // half-built object.
  auto* o = static_cast<MapOptions*>(ov_calloc(1, sizeof(MapOptions)));
  if (!o) return nullptr;
  sSetSizes(o, w, h);
  o->meshOptions = MeshOptions{{0, 0}, ew, eh, ew, eh};
  o->screenOptions.zoom = 100;
  o->config = sLoadMapConfig();
  // Made only when the configuration exists, so the single check below covers both failures. The
  // two converters are chained the same way.
  o->pixelMeshMemory = o->config ? PixelMeshMemoryCreate(1) : nullptr;
  if (!o->pixelMeshMemory) {
    MapOptionsClose(o);
    MapOptionsDestroy(o);
    return nullptr;
  }
  MapConfig_PixelMeshSize(o->config, static_cast<uint16_t>(ew - 4), static_cast<uint16_t>(eh - 4));
  MapConfig_ScreenSize(o->config, w, h);
  // The traffic configuration is required: without it the whole creation fails.
  if (!loadTrResourceFileOptions(o)) {
    ov_dbgprintf("MapOptionsCreate: no traffic configuration in %s\n", kTrafficPackage);
    MapOptionsClose(o);
    MapOptionsDestroy(o);
    return nullptr;
  }
  o->screenOptions.converter = MapCoordinateConvertCreate(o->config);
  o->canvsOptions.converter = o->screenOptions.converter ? MapCoordinateConvertCreate(o->config) : nullptr;
  if (!o->canvsOptions.converter) {
    MapOptionsClose(o);
    MapOptionsDestroy(o);
    return nullptr;
  }
  return o;
}

// Returns 1 when ready. A failure tears down the GL side but leaves what MapOptionsCreate made, so
// the object still has to be closed and destroyed.
int MapOptionsInit(MapOptions* o) {
  if (!o) return 0;
  if (!MapOptionsGLSetUp(o)) {
    ov_dbgprintf("MapOptionsInit: GL set-up failed; the map will not draw\n");
    MapOptionsGLTearDown(o);
    return 0;
  }
  // A block left from an earlier call is kept, and only its count is reset below.
  if (!o->routePolyline.points) {
    o->routePolyline.points = static_cast<float*>(ov_calloc(kRoutePolylineCapacity * 2, sizeof(float)));
    if (!o->routePolyline.points) {
      MapOptionsGLTearDown(o);
      return 0;
    }
  }
  o->routePolyline.capacity = kRoutePolylineCapacity;
  o->routePolyline.count = 0;
  return 1;
}

// Frees the drawing state and clears the pointers it releases, so that a second call does not free
// them twice and MapOptionsInit can start afresh.
void MapOptionsClose(MapOptions* o) {
  if (!o) return;
  // Images, buffer and canvas drawing the system never sets, released when a caller set them.
  CanvsOptions& c = o->canvsOptions;
  for (ov_img** image : {&c.image, &o->screenImage, &o->screenOptions.image}) {
    if (*image) ov_imgdestroy(*image);
    *image = nullptr;
  }
  ov_free(o->scratch);
  o->scratch = nullptr;
  // A cairo context holds its own reference to its target surface, so giving up this reference
  // first does not take the surface from the context.
  if (c.surface) cairo_surface_destroy(c.surface);
  c.surface = nullptr;
  if (c.cairo) cairo_destroy(c.cairo);
  c.cairo = nullptr;
  // The route's GL objects go while the GL side that made them is still there.
  ov_free(o->naviTexCoords);
  o->naviTexCoords = nullptr;
  o->naviTexCoordCount = 0;
  for (GLTexture** t : {&o->dashTexture, &o->arrowTexture, &o->busDashTexture2, &o->busDashTexture1}) {
    gltexDestroy(*t);
    *t = nullptr;
  }
  o->dashTextureReady = o->arrowTextureReady = o->busDashTexturesReady = 0;
  MapOptionsNaviTexCancle(o);
  MapOptionsGLTearDown(o);
  ov_free(o->routePolyline.points);
  // The null pointer makes the next MapOptionsInit allocate a new block.
  o->routePolyline = GFPolyline{0, 0, nullptr};
}

// Frees only what MapOptionsCreate made, then the object itself. Anything MapOptionsClose would
// release is lost if that call was skipped.
void MapOptionsDestroy(MapOptions* o) {
  if (!o) return;
  // What MapOptionsCreate made outlives a close: the layers keep these
  // pointers through a GL surface's loss and a new MapInit.
  PixelMeshMemoryDestroy(o->pixelMeshMemory);
  MapConfigDestroy(o->config);
  RoadConditionConfigDestroy(o->trafficConfig);
  MapCoordinateConvertDestroy(o->screenOptions.converter);
  MapCoordinateConvertDestroy(o->canvsOptions.converter);
  ov_free(o);
}

// Refills one slot of the given memory, from the centre of the view outwards. With a null object,
// memory or converter it returns early, leaving the slot and *needFlag untouched.
void MapOptionsCalcScreenNeedMeshs(MapOptions* o, uint8_t scaleId, PixelMeshMemory* memory, uint8_t slot,
                                   uint8_t* needFlag, double factor) {
  if (!o || !memory || !o->screenOptions.converter) return;
  auto reset = [&]() {
    PixelMeshMemoryCleanMemoryID(memory, slot);
    if (needFlag) *needFlag = 0;
  };
  reset();
  MeshRange r1 = sScreenRange(o, scaleId, 1);
  MeshRange r2 = r1;
  if (factor != 1) {
    reset();
    r2 = sScreenRange(o, scaleId, factor);
    // Slots from 2 up get a border one mesh wide. The low ends stop at 0 because they are
    // unsigned.
    if (slot >= 2) {
      if (r2.x0 > 0) r2.x0--;
      if (r2.y0 > 0) r2.y0--;
      r2.x1++;
      r2.y1++;
    }
  }
  // Packs two 16-bit values, the first in the low half: 3 and 2 give 0x00020003. The cast to
  // uint16_t keeps a negative first value from spilling into the high half.
  uint32_t option = static_cast<uint16_t>(o->meshOptions.option[0]) |
                    (static_cast<uint32_t>(static_cast<uint16_t>(o->meshOptions.option[1])) << 16);
  const int32_t position[2] = {0, 0};
  sCentreOut(r2.x0, r2.x1, [&](uint32_t col) {
    return sCentreOut(r2.y0, r2.y1, [&](uint32_t row) {
      // With a widened range, only meshes inside the unwidened r1 are marked as on screen; the
      // others are listed as surroundings.
      uint8_t inScreen = factor == 1 ? 1 : (col >= r1.x0 && col <= r1.x1 && row >= r1.y0 && row <= r1.y1);
      // A slot that is full keeps the central meshes already listed.
      if (!PixelMeshMemoryNeedMesh(memory, slot, scaleId, row, col, &option, position, inScreen)) return false;
      // Recorded only after the low corner itself was accepted, which happens near the end of the
      // walk.
      if (col == r2.x0 && row == r2.y0) PixelMeshMemorySetMinMeshID(memory, slot, row, col);
      return true;
    });
  });
}

// A null centrePoint keeps the one already stored.
void CanvsOptions_Config(MapOptions* o, uint8_t scaleId, int32_t, int32_t x, int32_t y, const _Point* centrePoint) {
  if (!o) return;
  o->canvsOptions.scaleId = scaleId;
  o->canvsOptions.centre = _Mercator{x, y};
  if (centrePoint) o->canvsOptions.centrePoint = *centrePoint;
}

// Only stores the values; the screen converter has to be given the same view separately, as
// mapRotateAndZoom does.
void ScreenOptions_Config(MapOptions* o, uint8_t scaleId, int32_t zoom, int32_t x, int32_t y, const _Point* centrePoint,
                          int16_t rotation, int16_t overlook, int16_t axisScale) {
  if (!o) return;
  ScreenOptions& s = o->screenOptions;
  if (centrePoint) s.centrePoint = *centrePoint;
  s.centre = _Mercator{x, y};
  s.rotation = rotation;
  s.overlook = overlook;
  s.axisScale = axisScale;
  s.scaleId = scaleId;
  s.zoom = zoom;
}

// The three option getters return pointers into the object itself, so they are valid until
// MapOptionsDestroy and must not be freed.
CanvsOptions* MapOptionsGetCanvsOptions(MapOptions* o) { return o ? &o->canvsOptions : nullptr; }
MeshOptions* MapOptionsGetMeshOptions(MapOptions* o) { return o ? &o->meshOptions : nullptr; }
ScreenOptions* MapOptionsGetScreenOptions(MapOptions* o) { return o ? &o->screenOptions : nullptr; }
MapConfig* MapOptionsGetMapConfig(MapOptions* o) { return o ? o->config : nullptr; }
PixelMeshMemory* MapOptionsGetPixelMeshMemory(MapOptions* o) { return o ? o->pixelMeshMemory : nullptr; }
// Only the pointer is stored: MapOptionsDestroy does not release this memory, and neither does
// setting another.
void MapOptionsSetBaseMapGlobalPixelMeshMemory(MapOptions* o, PixelMeshMemory* m) {
  if (o) o->baseMapPixelMeshMemory = m;
}
PixelMeshMemory* MapOptionsGetBaseMapGlobalPixelMeshMemory(MapOptions* o) {
  return o ? o->baseMapPixelMeshMemory : nullptr;
}
GLCairoDevice* MapOptionsGetDevice(MapOptions* o) { return o ? o->device : nullptr; }
GLPainter* MapOptionsGetGLPainter(MapOptions* o) { return o ? o->painter : nullptr; }
GLFramebuffer* MapOptionsGetGLFrameBuffer(MapOptions* o) { return o ? o->framebuffer : nullptr; }
uint8_t MapOptionsGetRoadCondition(MapOptions* o) { return o ? o->roadConditionShown : 0; }
void MapOptionsSetRoadCondition(MapOptions* o, uint8_t shown) {
  if (o) o->roadConditionShown = shown;
}
RoadConditionConfig* MapOptionsGetRoadConditionConfigOptions(MapOptions* o) { return o ? o->trafficConfig : nullptr; }
uint16_t RoadConditionConfigGetCityCountOptions(const RoadConditionConfig* c) { return c ? c->count : 0; }
RoadConditionArea* RoadConditionConfigRoadConditionCityRangeOptions(const RoadConditionConfig* c, uint16_t index) {
  return (c && index < c->count) ? &c->areas[index] : nullptr;
}

// Shows the map so that Mercator point m lies under screen point p, then describes the same view
// by the Mercator point at the middle of the screen.
void mapRotateAndZoom(MapOptions* o, const _Point* p, const _Mercator* m, uint8_t scaleId, int32_t zoom,
                      int16_t rotation, int16_t overlook, int16_t axis) {
  if (!o || !p || !m) return;
  ScreenOptions& screen = o->screenOptions;
  CanvsOptions& canvas = o->canvsOptions;
  MapCoordinateConvert* sc = screen.converter;
  _Point s{static_cast<int16_t>(screen.screenWidth / 2), static_cast<int16_t>(screen.screenHeight / 2)};
  // The converter takes the rotation with the opposite sign, while ScreenOptions_Config below
  // stores it as given.
  auto neg = static_cast<int16_t>(-rotation);
  MapCoordinateConvert_Param(sc, scaleId, zoom, m, p, neg, overlook, axis);
  _Mercator c = MapCoordinateConvertImageToMercator(sc, &s);
  // Keeps the centre inside the range of the scale, if there is one. With an xMax of 9000, a
  // centre at 9500 moves to 9000, and m then no longer lies exactly under p.
  if (const ScaleCenterRange* range = MapConfigGetScaleCenterRenge(o->config, scaleId)) {
    c.x = std::max(c.x, range->xMin);
    c.y = std::max(c.y, range->yMin);
    c.x = std::min(c.x, range->xMax);
    c.y = std::min(c.y, range->yMax);
  }
  // The converter still holds the anchor p and m, so it is set again with the limited centre at
  // the middle of the screen.
  MapCoordinateConvert_Param(sc, scaleId, zoom, &c, &s, neg, overlook, axis);
  // The canvas shares the centre and scale but stays at zoom 100 without rotation or tilt; those
  // apply to the screen only.
  MapCoordinateConvert_Param(canvas.converter, scaleId, 100, &c, &canvas.centrePoint, 0, 0, 0);
  CanvsOptions_Config(o, scaleId, 100, c.x, c.y, &canvas.centrePoint);
  ScreenOptions_Config(o, scaleId, zoom, c.x, c.y, &s, rotation, overlook, axis);
}
