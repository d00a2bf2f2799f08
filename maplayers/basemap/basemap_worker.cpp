// Base-map worker: stitching the vector meshes of one image, painting them
// with cairo into its 565 surface, and the run / completion protocol.
#include "maplayers/basemap/basemap_worker.h"

#include <algorithm>
#include <cmath>

#include "glpainter/image_draw.h"
#include "mapcore/map_config.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "maplayers/slotcache/slot_worker.h"
#include "platform/ov_stdlib.h"

namespace {

// One table for the whole process. Each call site tests its entry for null, so a partly filled
// table works. BaseMapSetServices replaces it by plain assignment, so swap it only while no job or
// test is running.
BaseMapServices gServices = BaseMapDefaultServices();

using LayerLock = ov_ScopedLock;

// The vector-mesh mutex; none when the source has none.
class MeshLock : public ov_ScopedLock {
 public:
  explicit MeshLock(VMap* vmap) : ov_ScopedLock(gServices.getMutex ? gServices.getMutex(vmap) : nullptr) {}
};

// An unknown scale also gives 0, which cannot be told from a real level 0; sRatioOf is the one
// whose 0 callers treat as failure.
uint8_t sLevelOf(const MapConfig* config, uint8_t scaleId) {
  const MapScale* s = MapConfigScale(config, scaleId);
  return s ? s->level : 0;
}

// Drawing ratio of a scale (pixels per drawing unit): its factor F / 100; 0
// when unknown.
double sRatioOf(const MapConfig* config, uint8_t scaleId) {
  // A factor of 50 gives 0.5, so an image 256 pixels wide spans 512 drawing units. sBuildData and
  // BaseMapDrawMesh refuse a ratio of 0 before it is used as a divisor.
  const MapScale* s = MapConfigScale(config, scaleId);
  return s ? s->factor / 100.0 : 0.0;
}

// The stores take Y before X, while MapConfigCombineXYToMeshID takes X first; mixing the two up
// would look up a different mesh without any error.
uint16_t sDataIndex(VMeshDataMemory* memory, uint8_t level, uint64_t id) {
  return gServices.dataIsExist
             ? gServices.dataIsExist(memory, level, MapConfigDepartYFromMeshID(id), MapConfigDepartXFromMeshID(id))
             : static_cast<uint16_t>(BASEMAP_MESH_ABSENT);
}

// The index is looked up anew on every call and not kept. Callers hold the mesh mutex from here
// until they have finished with the pointer.
VMapMesh* sDataMesh(VMeshDataMemory* memory, uint8_t level, uint64_t id) {
  uint16_t index = sDataIndex(memory, level, id);
  if (index == BASEMAP_MESH_ABSENT || !gServices.dataGet) return nullptr;
  return gServices.dataGet(memory, index);
}

bool sCacheHas(VMeshCache* cache, uint8_t level, uint64_t id) {
  return gServices.cacheIsExist &&
         gServices.cacheIsExist(cache, level, MapConfigDepartYFromMeshID(id), MapConfigDepartXFromMeshID(id));
}

// The offline blocks are asked by scale id, the parsed-mesh memory and the disk cache by the
// scale's level. Several callers have both values at hand, so take care which one is passed.
bool sOfflineHas(const BaseMapView* v, uint8_t scaleId, uint64_t id) {
  return gServices.offlineIsExist && gServices.offlineIsExist(v->offline, scaleId, MapConfigDepartYFromMeshID(id),
                                                              MapConfigDepartXFromMeshID(id), v->protocolVersion);
}

// The vector meshes covering the image whose top-left pixel the converter
// places: every mesh of the bounding box whose origin lies in the border of
// the scale's level. False when the list cannot hold them all.
bool sCollectNeeds(BaseMapView* v, MapCoordinateConvert* cv, BaseMapNeedList* list, uint8_t scaleId) {
  BaseMapNeedListClean(list);
  const _Point corners[4] = {{0, 0},
                             {0, static_cast<int16_t>(v->height)},
                             {static_cast<int16_t>(v->width), static_cast<int16_t>(v->height)},
                             {static_cast<int16_t>(v->width), 0}};
  // The limits start at the opposite extremes, so the first corner replaces all four of them.
  _Mercator lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
  for (const _Point& c : corners) {
    _Mercator m = MapCoordinateConvertImageToMercator(cv, &c);
    lo.x = std::min(lo.x, m.x);
    lo.y = std::min(lo.y, m.y);
    hi.x = std::max(hi.x, m.x);
    hi.y = std::max(hi.y, m.y);
  }
  // Mercator y grows upwards while mesh rows are walked from the top, so the first mesh comes from
  // the smallest x with the largest y, and the last from the reverse.
  _Mercator topLeft{lo.x, hi.y}, bottomRight{hi.x, lo.y};
  MeshId first = MapConfigMercatorToVMeshID(v->config, scaleId, &topLeft);
  MeshId last = MapConfigMercatorToVMeshID(v->config, scaleId, &bottomRight);
  BaseMapNeedListClean(list);
  uint32_t x0 = MapConfigDepartXFromMeshID(first), x1 = MapConfigDepartXFromMeshID(last);
  uint32_t y0 = MapConfigDepartYFromMeshID(first), y1 = MapConfigDepartYFromMeshID(last);
  // An inverted range counts as complete with an empty list. Nothing is then lacking, and the
  // image is painted as plain background.
  if (x1 < x0 || y1 < y0) return true;
  // A grid larger than the list cannot be drawn whole; do not walk it.
  if (uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1) > 4u * BASEMAP_NEED_MAX) {
    // The box may hold up to four times the list's size before it is refused, because meshes
    // outside the border are never added and the rest may still fit. The product is formed in 64
    // bits, so two wide spans cannot wrap to a small number.
    list->overflow = 1;
    return false;
  }
  const MapBorder* border = MapConfigBorder(v->config, sLevelOf(v->config, scaleId));
  if (!border) return true;
  // The end is tested after the body, not in the loop head: with x1 at the largest uint32_t, a
  // test of x <= x1 would hold for ever. From x0 = 3 to x1 = 5 the columns 3, 4 and 5 are visited.
  for (uint32_t x = x0;; ++x) {
    for (uint32_t y = y0;; ++y) {
      MeshId id = MapConfigCombineXYToMeshID(x, y);
      _Mercator o = MapConfigVMeshIDToMercator(v->config, scaleId, id);
      if (o.x >= border->xMin && o.x <= border->xMax && o.y >= border->yMin && o.y <= border->yMax &&
          !BaseMapNeedListAdd(list, id, scaleId))
        return false;
      if (y == y1) break;
    }
    if (x == x1) break;
  }
  return true;
}

// Brings every needed mesh into the parsed-mesh memory (from the disk cache
// or the offline blocks) and marks what is there.
void sLoadNeedMeshes(BaseMapView* v, MapOptions* mapOptions, BaseMapNeedList& list) {
  const CanvsOptions* canvas = mapOptions ? MapOptionsGetCanvsOptions(mapOptions) : nullptr;
  const _Point centrePoint = canvas ? canvas->centrePoint : _Point{0, 0};
  const _Mercator centre = canvas ? canvas->centre : _Mercator{0, 0};
  BaseMapNeedEntry copy[BASEMAP_NEED_MAX];
  uint16_t count = std::min<uint16_t>(list.count, BASEMAP_NEED_MAX);
  std::copy(list.entries, list.entries + count, copy);

  MeshLock lock(v->vmap);
  // The previous image's pins go first. Meshes already in memory are pinned again as the loop
  // meets them, before later saves compete with them for room.
  if (gServices.dataUnpinAll) gServices.dataUnpinAll(v->meshData);
  for (uint16_t i = 0; i < count; ++i) {
    const BaseMapNeedEntry& e = copy[i];
    uint8_t level = sLevelOf(v->config, e.scaleId);
    uint16_t index = sDataIndex(v->meshData, level, e.meshId);
    if (index != BASEMAP_MESH_ABSENT) {
      BaseMapNeedListSave(&list, i);
      if (gServices.dataPin) gServices.dataPin(v->meshData, index);
      continue;
    }
    VMapMesh* mesh = nullptr;
    bool fromCache = false;
    if (sCacheHas(v->cache, level, e.meshId)) {
      // The size tells two null results apart: 0 means the cache knows the mesh to be empty,
      // anything else, such as the untouched -1, means the read failed.
      int32_t size = -1;
      void* record = gServices.cacheRead ? gServices.cacheRead(v->cache, level, MapConfigDepartYFromMeshID(e.meshId),
                                                               MapConfigDepartXFromMeshID(e.meshId), &size)
                                         : nullptr;
      if (record) {
        // A record shorter than its own head says is no mesh.
        MeshRecordHead head;
        mesh = size > 0 && MeshRecordReadHead(record, static_cast<uint32_t>(size), &head)
                   ? VMapMeshCreate(record, VMAPMESH_WIRE)
                   : nullptr;
        ov_free(record);
        if (!mesh) {
          // A cached record that does not parse goes, and is asked for again.
          if (gServices.cacheDrop)
            gServices.cacheDrop(v->cache, level, MapConfigDepartYFromMeshID(e.meshId),
                                MapConfigDepartXFromMeshID(e.meshId));
          continue;
        }
      } else if (size != 0) {
        // A mesh that the cache lists but cannot deliver costs the whole cache its contents. The
        // entry stays lacking, so this stitch fails and the image waits for new data.
        if (gServices.cacheCleanAll) gServices.cacheCleanAll(v->cache);
        continue;
      } else {
        // A mesh known to be empty still gets an object, so that it counts as present and
        // sBuildData finds it; otherwise the image would go on lacking it.
        mesh = VMapMeshCreateEmpty(level, MapConfigDepartYFromMeshID(e.meshId), MapConfigDepartXFromMeshID(e.meshId));
      }
      fromCache = true;
    } else if (sOfflineHas(v, e.scaleId, e.meshId)) {
      mesh = gServices.offlineRead ? gServices.offlineRead(v->offline, e.scaleId, MapConfigDepartYFromMeshID(e.meshId),
                                                           MapConfigDepartXFromMeshID(e.meshId))
                                   : nullptr;
      if (!mesh) {  // an offline block that yields nothing draws nothing
        BaseMapNeedListSave(&list, i);
        // Both marks are needed: present lets the lacking count reach 0, and empty tells
        // sBuildData that finding no mesh for this entry is no failure.
        list.entries[i].empty = 1;
        continue;
      }
    } else {
      continue;
    }
    if (!gServices.dataSave ||
        !gServices.dataSave(v->meshData, mapOptions, MapConfigDepartYFromMeshID(e.meshId),
                            MapConfigDepartXFromMeshID(e.meshId), level, mesh, &centrePoint, centre.x, centre.y)) {
      VMapMeshDestroy(mesh);  // refused: still ours
      // Giving up here leaves this entry and any later ones not yet marked as lacking, so the
      // stitch returns 0 and goes back to the image it had.
      return;
    }
    BaseMapNeedListSave(&list, i);
    if (fromCache && gServices.cachePin)
      gServices.cachePin(v->cache, level, MapConfigDepartYFromMeshID(e.meshId), MapConfigDepartXFromMeshID(e.meshId));
  }
}

// Places the view's Mercator position on the anchor pixel at the view's scale. The three fields
// must be set before the call; the stitch uses it both to move to a new image and to return to the
// old one.
void sSetDrawConverter(BaseMapView* v) {
  if (v->drawConverter)
    MapCoordinateConvert_Param(v->drawConverter, v->scaleId, 100, &v->position, &v->anchor, 0, 0, 0);
}

// Classes by descending priority, equal priorities by ascending class; empty
// classes (priority -1) are left out. Returns the length of the order.
int sOrder(const int32_t* priorities, int n, int32_t* order) {
  // Non-empty classes are gathered in ascending order first, and the stable sort keeps that order
  // among equals. Priorities {2, -1, 5, 2} give the order {2, 0, 3, -1} and the length 3.
  int len = 0;
  for (int i = 0; i < n; ++i)
    if (priorities[i] >= 0) order[len++] = i;
  std::stable_sort(order, order + len, [&](int32_t a, int32_t b) { return priorities[a] > priorities[b]; });
  for (int i = len; i < n; ++i) order[i] = -1;
  return len;
}

// The arguments come in the order blue, green, red, and are turned round for cairo, which takes
// red first.
void sSetColour(cairo_t* cr, double blue, double green, double red) { cairo_set_source_rgb(cr, red, green, blue); }

// Only adds a subpath and paints nothing, so callers can gather many shapes and fill or stroke
// them in one go.
void sPath(cairo_t* cr, const VMapPoint* points, uint32_t count, _Point offset) {
  if (!points || count == 0) return;
  cairo_move_to(cr, double(points[0].x) + offset.x, double(points[0].y) + offset.y);
  for (uint32_t i = 1; i < count; ++i)
    cairo_line_to(cr, double(points[i].x) + offset.x, double(points[i].y) + offset.y);
}

_Point sAsPoint(VMapPoint p) { return _Point{p.x, p.y}; }

// Clamps first, then cuts off the fraction: -3 gives 0, 9.7 gives 9 and 300 gives 255.
uint8_t sByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

void sDrawPolygons(BaseMapView* v, cairo_t* cr) {
  BaseVMapData* d = v->data;
  int32_t priorities[BASEVMAPDATA_POLYGON_CLASSES], order[BASEVMAPDATA_POLYGON_CLASSES];
  for (int c = 0; c < BASEVMAPDATA_POLYGON_CLASSES; ++c)
    priorities[c] = BaseVMapDataGetPolygonCount(d, uint16_t(c)) ? BaseVMapDataGetPolygonPriority(d, uint16_t(c)) : -1;
  int len = sOrder(priorities, BASEVMAPDATA_POLYGON_CLASSES, order);
  // Without antialiasing, areas that share an edge meet without a seam of half-covered pixels.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Walked from the back, so the lowest priority is painted first and the highest ends on top.
  // Among equal priorities the lower class is painted later and so covers the higher one.
  for (int k = len - 1; k >= 0; --k) {
    uint16_t cls = static_cast<uint16_t>(order[k]);
    const VMapPolygonStyle* style = VMapPalettePolygonStyle(v->palette, static_cast<uint8_t>(cls));
    if (!style) continue;
    sSetColour(cr, style->blue, style->green, style->red);
    uint32_t n = BaseVMapDataGetPolygonCount(d, cls);
    for (uint32_t i = 0; i < n; ++i) {
      const VMapMeshPolygon* p = BaseVMapDataGetPolygon(d, cls, static_cast<uint16_t>(i));
      sPath(cr, p->points, p->pointCount, sAsPoint(p->offset));
      cairo_close_path(cr);
    }
    // One fill serves the whole class, so cairo's fill rule sees its polygons as a single path.
    // The fill also empties the path for the next class.
    cairo_fill(cr);
  }
}

void sDrawRoads(BaseMapView* v, cairo_t* cr) {
  BaseVMapData* d = v->data;
  for (int c = 0; c < BASEMAP_LINE_ORDER; ++c) {
    v->lineOrder[c] = -1;
    v->linePriorities[c] =
        BaseVMapDataGetBSLineCount(d, uint16_t(c)) ? BaseVMapDataGetBSLinePriority(d, uint16_t(c)) : -1;
  }
  int len = sOrder(v->linePriorities, BASEMAP_LINE_ORDER, v->lineOrder);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The casings of all classes are stroked before any inner line. Where roads cross, the inner
  // lines then run into each other, and no casing cuts across them.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = len - 1; k >= 0; --k) {
      uint16_t cls = static_cast<uint16_t>(v->lineOrder[k]);
      const VMapRoadLineStyle* style = VMapPaletteBSLineStyle(v->palette, cls);
      if (!style) continue;
      // Only the inner width follows the zoom; the rim keeps its size. With outer 8, inner 6 and a
      // zoom of 150, the inner line becomes 9 and the casing 8 - 6 + 9 = 11, still 2 wider.
      double inner = std::floor(style->innerWidth * v->zoomPercent / 100.0);
      // A casing narrower than its inner line has no rim: never a negative
      // width wrapped into a wide one.
      uint8_t width = pass == 0 ? sByte(double(style->outerWidth) - style->innerWidth + inner) : sByte(inner);
      if (width == 0) continue;
      if (pass == 0)
        sSetColour(cr, style->casingBlue, style->casingGreen, style->casingRed);
      else
        sSetColour(cr, style->innerBlue, style->innerGreen, style->innerRed);
      // The context is scaled by the ratio, so pixel widths are divided by it: 9 pixels at ratio
      // 0.5 are set as 18 units and come out as 9 pixels.
      cairo_set_line_width(cr, width / v->ratio);
      uint32_t n = BaseVMapDataGetBSLineCount(d, cls);
      for (uint32_t i = 0; i < n; ++i) {
        const VMapMeshRoadLine* r = BaseVMapDataGetBSLine(d, cls, static_cast<uint16_t>(i));
        sPath(cr, r->points, r->pointCount, sAsPoint(r->offset));
      }
      cairo_stroke(cr);
    }
  }
}

// Unlike the polygons and roads, which skip a class without a style, a line without one ends the
// drawing with false, and the whole image then counts as not painted.
bool sDrawLayerLines(BaseMapView* v, cairo_t* cr) {
  BaseVMapData* d = v->data;
  uint8_t layers = MapConfigLayerCount(v->config);
  for (uint16_t l = 0; l < layers; ++l) {
    uint32_t meshes = BaseVMapDataGetVMapLayerCount(d, l);
    for (uint32_t m = 0; m < meshes; ++m) {
      const VMapMeshLayer* layer = BaseVMapDataGetVMapLayer(d, static_cast<uint16_t>(m), l);
      _Point offset = sAsPoint(layer->offset);
      for (uint16_t i = 0; i < layer->lineCount; ++i) {
        const VMapMeshLine& line = layer->lines[i];
        // The points are read through another struct type without copying, so VMapPoint and _Point
        // must keep the same layout.
        BaseMapPointList list{line.pointCount, reinterpret_cast<const _Point*>(line.points)};
        bool rail = line.lineKind == 1 || line.lineKind == 6;
        const VMapRailwayStyle* railway = rail ? VMapPaletteRailwayStyle(v->palette, line.styleId) : nullptr;
        const VMapPolylineStyle* poly = rail ? nullptr : VMapPalettePolylineStyle(v->palette, line.styleId);
        // Kinds 1 and 6 look in the railway styles, the others in the polyline styles. After this
        // test the pointer that each case below uses is not null. Kind 7 draws nothing, yet still
        // needs a polyline style to get past here.
        if (!railway && !poly) return false;
        switch (line.lineKind) {
          case 1:
            DrawVMapRailWay2(cr, &list, railway, 0, v->ratio, offset);
            break;
          case 3:
            DrawVMapBrokenLine2(cr, &list, 5, 5, poly->blue, poly->green, poly->red, 0, 0, 0, v->ratio, offset);
            break;
          case 6:
            DrawVMapAntialiasedPolyline2(cr, &list, railway->firstBlue, railway->firstGreen, railway->firstRed, 0, 0, 4,
                                         v->ratio, offset);
            break;
          case 7:
            break;
          default:
            DrawVMapAntialiasedPolyline2(cr, &list, poly->blue, poly->green, poly->red, 0, 0, poly->width, v->ratio,
                                         offset);
            break;
        }
      }
    }
  }
  return true;
}

// Works in two rounds over the need list: the first counts the elements, the second copies them
// into the memory allocated in between. The caller holds the mesh mutex throughout, so both rounds
// see the same meshes. On false, v->data may be half built; BaseMapViewBuildData discards it.
bool sBuildData(BaseMapView* v, MeshOptions* meshOptions, ImageMesh* slot) {
  BaseVMapDataDestroy(v->data);
  v->data = BaseVMapDataCreate(v->config, v->drawConverter, meshOptions, slot, v->position.x, v->position.y);
  if (!v->data) return false;
  uint8_t level = sLevelOf(v->config, v->scaleId);
  const BaseMapNeedList& list = v->drawNeed;
  for (uint16_t i = 0; i < list.count; ++i) {
    VMapMesh* mesh = sDataMesh(v->meshData, level, list.entries[i].meshId);
    if (!mesh) {
      if (list.entries[i].empty) continue;  // an offline block without mesh draws nothing
      return false;
    }
    BaseVMapDataAddMeshCalElemCount(v->data, mesh);
  }
  if (!BaseVMapDataAllocData(v->data)) return false;
  // No needed mesh is a success: the data exists but is empty, and painting it gives the
  // background alone.
  if (list.count == 0) return true;
  double ratio = sRatioOf(v->config, v->scaleId);
  if (ratio <= 0) return false;
  // Drawing units of the whole image; at least the image itself.
  uint32_t w = static_cast<uint32_t>(std::min(32767.0, std::ceil(v->width / ratio)));
  uint32_t h = static_cast<uint32_t>(std::min(32767.0, std::ceil(v->height / ratio)));
  // Width in the low half, height in the high half. An image of 256 x 256 pixels at ratio 0.5
  // gives 512 in each. The cap at 32767 keeps each half within a signed 16-bit value.
  uint32_t clipSize = (w & 0xFFFF) | (h << 16);
  for (uint16_t i = 0; i < list.count; ++i) {
    VMapMesh* mesh = sDataMesh(v->meshData, level, list.entries[i].meshId);
    if (mesh) BaseVMapDataAddMesh(v->data, mesh, 0, clipSize);
  }
  return true;
}

// Paints the image of the slot into its surface: rebuilds the per-draw data
// and paints it while the meshes cannot go away.
bool sPaint(McBaseMap* b, ImageMesh* slot, cairo_surface_t* surface) {
  BaseMapView* v = b->view;
  MeshLock meshes(v->vmap);
  if (!BaseMapViewBuildData(v, b->meshOptions, slot)) return false;
  // Taken after the mesh mutex, the same nesting as in BaseMapViewRefreshPalette; the other way
  // round the two could block each other. The palette is read below, so it cannot be replaced
  // during the painting.
  LayerLock cairoLock(MapGetGlobalCairoMutex(b->map));
  cairo_t* cr = cairo_create(surface);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  // cairo_create reports failure through the context's status and not by a null pointer, so the
  // context is destroyed on both paths.
  if (ok) {
    BaseMapViewSetCairo(v, cr);
    ok = BaseMapDrawMesh(v, b->meshOptions, cr) != 0;
  }
  cairo_destroy(cr);
  return ok;
}

// The slot worker's hooks: the image of a slot's key, stitched and painted.
int sStitchJob(void* user, ImageMesh* job) {
  auto* b = static_cast<McBaseMap*>(user);
  // The position comes from the job, the copy made when the slot was claimed, and not from the
  // shared slot, which may only be read under the layer mutex.
  _Mercator position = MapConfigPixelMeshIDToMercator(b->config, job->scaleId, job->meshId);
  return BaseMapViewVMapStitchMesh(b->view, b->mapOptions, b->meshOptions, job, position.x, position.y);
}

int sPaintJob(void* user, ImageMesh* job, cairo_surface_t* surface) {
  return sPaint(static_cast<McBaseMap*>(user), job, surface) ? 1 : 0;
}

}  // namespace

extern "C" {

// Entries not assigned here stay null, among them start and testEvent. With this table alone a
// finished job begins no new test, and the start event asks the source for nothing.
BaseMapServices BaseMapDefaultServices(void) {
  BaseMapServices s{};
  s.dataIsExist = VMeshDataMemoryIsExistImage;
  s.dataGet = VMeshDataMemoryGetMapMesh;
  s.dataPin = VMeshDataMemoryPinMapMesh;
  s.dataUnpinAll = VMeshDataMemoryUnPinAllMapMesh;
  s.dataSave = VMeshDataMemorySaveMapMesh;
  s.cacheIsExist = VMeshCacheIsExistMesh;
  s.cacheRead = VMeshCacheReadMesh;
  s.cacheCleanAll = VMeshCacheCleanAll;
  s.cachePin = VMeshCachePinMesh;
  s.offlineIsExist = BaseMapIsExistMesh;
  s.offlineRead = BaseMapReadMesh;
  s.cacheDrop = VMeshCacheDropMesh;
  return s;
}

// Returns the former table by value, so a caller can put it back later. Null restores the
// defaults.
BaseMapServices BaseMapSetServices(const BaseMapServices* services) {
  BaseMapServices old = gServices;
  gServices = services ? *services : BaseMapDefaultServices();
  return old;
}

void BaseMapNeedListClean(BaseMapNeedList* list) {
  if (!list) return;
  list->count = 0;
  list->lacking = 0;
  list->overflow = 0;
}

// Keeps lacking equal to the number of entries not marked present. A duplicate is looked for
// before the room is checked, so it succeeds even in a full list and is not counted twice. Only a
// new entry without room sets overflow.
int32_t BaseMapNeedListAdd(BaseMapNeedList* list, uint64_t meshId, uint8_t scaleId) {
  if (!list) return 0;
  for (uint16_t i = 0; i < list->count; ++i)
    if (list->entries[i].meshId == meshId && list->entries[i].scaleId == scaleId) return 1;
  if (list->count >= BASEMAP_NEED_MAX) {
    list->overflow = 1;
    return 0;
  }
  list->entries[list->count++] = BaseMapNeedEntry{meshId, scaleId, 0, 0};
  list->lacking++;
  return 1;
}

// An entry already marked is left alone; counting it again would bring lacking to 0 while another
// mesh is still missing.
void BaseMapNeedListSave(BaseMapNeedList* list, uint16_t index) {
  if (!list || index >= list->count || list->entries[index].present) return;
  list->entries[index].present = 1;
  list->lacking--;
}

// Does nothing: the drawing functions get the context as an argument, and the view keeps none.
void BaseMapViewSetCairo(BaseMapView*, cairo_t*) {}

int32_t BaseMapViewBuildData(BaseMapView* v, MeshOptions* meshOptions, ImageMesh* slot) {
  if (!v) return 0;
  if (slot && sBuildData(v, meshOptions, slot)) return 1;
  // The former data is already gone when the build fails, so no image is left to fall back on.
  // Clearing data and scale keeps the next stitch from taking its shortcut for an image that does
  // not exist.
  v->scaleId = 255;
  BaseVMapDataDestroy(v->data);
  v->data = nullptr;
  return 0;
}

// Moves the view to the slot's image in one step or not at all: it places the converter, lists the
// needed meshes, loads them, and only when none is lacking takes over the list and builds the
// data. Returns 1 when the view holds the image.
int32_t BaseMapViewVMapStitchMesh(BaseMapView* v, MapOptions* mapOptions, MeshOptions* meshOptions, ImageMesh* slot,
                                  int32_t mercatorX, int32_t mercatorY) {
  if (!v || !meshOptions || !slot || !v->config) return 0;
  _Point anchor{meshOptions->option[0], meshOptions->option[1]};
  // The view already holds this very image. Scale, anchor and position must all match, since any
  // of them moves the content. The meshes are not looked at again, because sPaint rebuilds the
  // data anyway.
  if (v->data && slot->scaleId == v->scaleId && anchor.x == v->anchor.x && anchor.y == v->anchor.y &&
      v->position.x == mercatorX && v->position.y == mercatorY)
    return 1;
  // Without its converter (a failed reset) the view cannot place an image.
  if (!v->drawConverter) return 0;
  uint8_t oldScale = v->scaleId;
  _Point oldAnchor = v->anchor;
  _Mercator oldPosition = v->position;
  v->scaleId = slot->scaleId;
  v->anchor = anchor;
  v->position = _Mercator{mercatorX, mercatorY};
  sSetDrawConverter(v);

  // Collected aside: the kept image's list stays until this one is complete.
  BaseMapNeedList need;
  bool complete = sCollectNeeds(v, v->drawConverter, &need, v->scaleId);
  if (complete) sLoadNeedMeshes(v, mapOptions, need);
  if (!complete || need.lacking != 0) {
    // The old data is still in place, so its scale, anchor and position must come back with it.
    // Otherwise the next try for the failed image would match in the shortcut above and pass the
    // old data off as the new.
    v->scaleId = oldScale;
    v->anchor = oldAnchor;
    v->position = oldPosition;
    sSetDrawConverter(v);
    return 0;
  }
  v->drawNeed = need;
  // sLoadNeedMeshes let go of the mutex when it returned. A mesh that left the memory since then
  // makes the build fail, and the result is 0.
  MeshLock lock(v->vmap);
  return BaseMapViewBuildData(v, meshOptions, slot);
}

// Foretells whether a stitch could succeed, without loading anything. It has its own converter and
// need list, so the kept image is not disturbed. A 1 means that each needed mesh is in some store;
// a cached record that does not parse can still make the stitch fail.
int32_t BaseMapViewTestMeshIsFull(BaseMapView* v, void*, const _Point* anchor, const uint8_t* scaleId,
                                  int32_t mercatorX, int32_t mercatorY) {
  if (!v || !anchor || !scaleId || !v->testConverter || !v->config) return 0;
  _Mercator position{mercatorX, mercatorY};
  MapCoordinateConvert_Param(v->testConverter, *scaleId, 100, &position, anchor, 0, 0, 0);
  if (!sCollectNeeds(v, v->testConverter, &v->testNeed, *scaleId)) return 0;
  BaseMapNeedList& list = v->testNeed;
  MeshLock lock(v->vmap);
  for (uint16_t i = 0; i < list.count; ++i) {
    const BaseMapNeedEntry& e = list.entries[i];
    uint8_t level = sLevelOf(v->config, e.scaleId);
    if (sDataIndex(v->meshData, level, e.meshId) != BASEMAP_MESH_ABSENT || sCacheHas(v->cache, level, e.meshId) ||
        sOfflineHas(v, e.scaleId, e.meshId))
      BaseMapNeedListSave(&list, i);
  }
  return list.lacking == 0;
}

int32_t BaseMapDrawBegin(cairo_t* cr, uint32_t background, uint16_t width, uint16_t height, double ratio,
                         _Point anchor) {
  (void)width;
  (void)height;
  // Undone by the restore in BaseMapDrawEnd, so each begin needs its end. The background is
  // painted before the scaling and so works in surface pixels.
  cairo_save(cr);
  imgdrawrectangle(cr, nullptr, background);
  cairo_matrix_t m;
  // A pixel is ratio times unit plus anchor: at ratio 0.5 with anchor x 10, unit 100 lands on
  // pixel 60.
  cairo_matrix_init(&m, ratio, 0, 0, ratio, anchor.x, anchor.y);
  cairo_transform(cr, &m);
  return 1;
}

int32_t BaseMapDrawEnd(cairo_t* cr) {
  cairo_restore(cr);
  return 1;
}

int32_t BaseMapDrawMesh(BaseMapView* v, MeshOptions* meshOptions, cairo_t* cr) {
  if (!v || !cr || !v->data) return 0;
  // Set before anything is drawn, because the road and line functions divide their widths by it.
  v->ratio = sRatioOf(v->config, v->scaleId);
  if (v->ratio <= 0) return 0;
  cairo_surface_t* target = cairo_get_target(cr);
  uint32_t background = VMapPaletteGeneralBGColor(v->palette, sLevelOf(v->config, v->scaleId));
  _Point anchor = meshOptions ? _Point{meshOptions->option[0], meshOptions->option[1]} : v->anchor;
  if (!BaseMapDrawBegin(cr, background, v->width, v->height, v->ratio, anchor)) return 0;
  // The order decides what covers what: areas at the bottom, roads over them, the layer lines on
  // top.
  sDrawPolygons(v, cr);
  sDrawRoads(v, cr);
  bool ok = sDrawLayerLines(v, cr);
  BaseMapDrawEnd(cr);
  // Cairo may hold back drawing; the flush makes it reach the surface's memory before the pixels
  // are read directly.
  cairo_surface_flush(target);
  return ok;
}

int32_t DrawVMapAntialiasedPolygon2(cairo_t* cr, const BaseMapPointList* list, double blue, double green, double red,
                                    uint32_t offset) {
  if (!cr || !list) return 1;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  sSetColour(cr, blue, green, red);
  // The offset is packed as two signed halves, x in the low one and y in the high one: 0xFFFE0005
  // means x = 5 and y = -2.
  _Point o{static_cast<int16_t>(offset & 0xFFFF), static_cast<int16_t>(offset >> 16)};
  sPath(cr, reinterpret_cast<const VMapPoint*>(list->points), list->count, o);
  cairo_fill(cr);
  cairo_restore(cr);
  return 1;
}

int32_t DrawVMapAntialiasedPolyline2(cairo_t* cr, const BaseMapPointList* list, double blue, double green, double red,
                                     uint32_t, uint32_t, uint8_t width, double ratio, _Point offset) {
  if (!cr || !list || ratio <= 0) return 1;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  sSetColour(cr, blue, green, red);
  // The width is given in pixels and the context counts drawing units, hence the division: 3
  // pixels at ratio 0.5 become 6 units.
  cairo_set_line_width(cr, width / ratio);
  sPath(cr, reinterpret_cast<const VMapPoint*>(list->points), list->count, offset);
  cairo_stroke(cr);
  cairo_restore(cr);
  return 1;
}

int32_t DrawVMapBrokenLine2(cairo_t* cr, const BaseMapPointList* list, uint16_t gap, uint16_t dash, double blue,
                            double green, double red, uint32_t, uint32_t, uint32_t, double ratio, _Point offset) {
  if (!cr || !list || ratio <= 0) return 1;
  // Cairo's pattern begins with the drawn part, so dash comes before gap although the parameters
  // are in the other order. Both are pixel lengths: 5 at ratio 0.5 gives 10 units.
  const double dashes[2] = {dash / ratio, gap / ratio};
  cairo_save(cr);
  cairo_set_line_width(cr, 2.0);
  cairo_set_dash(cr, dashes, 2, 0);
  sSetColour(cr, blue, green, red);
  sPath(cr, reinterpret_cast<const VMapPoint*>(list->points), list->count, offset);
  cairo_stroke(cr);
  cairo_restore(cr);
  return 1;
}

// Builds the striped line from two strokes: a solid one in the first colour, then dashes of 10
// pixels with gaps of 10 in the second colour over it, so the first shows through the gaps.
int32_t DrawVMapRailWay2(cairo_t* cr, const BaseMapPointList* list, const VMapRailwayStyle* style, uint32_t,
                         double ratio, _Point offset) {
  if (!style) return 1;
  DrawVMapAntialiasedPolyline2(cr, list, style->firstBlue, style->firstGreen, style->firstRed, 0, 0, 3, ratio, offset);
  DrawVMapBrokenLine2(cr, list, 10, 10, style->secondBlue, style->secondGreen, style->secondRed, 0, 0, 0, ratio,
                      offset);
  return 1;
}

void BaseMapControlActiveDataProcess(void* user) {
  auto* b = static_cast<McBaseMap*>(user);
  if (!b) return;
  if (!b->bitmaps || !b->view || !b->meshOptions) {
    LayerLock lock(b->mutex);
    // With both flags cleared, the completion starts no new test; otherwise test and job could
    // follow each other without end while there is nothing to paint with.
    b->moreWork = 0;
    b->wanted = 0;
    return;
  }
  // Every wanted image in one job, at most one memory's worth: the frame
  // after the job shows them together.
  const uint16_t n = ImageMemoryGetImageMaxCount(b->bitmaps);
  uint32_t painted = 0, tries = 0;
  {
    LayerLock lock(b->mutex);
    // Cleared before the first scan, so a test that sets it from now on is noticed when the scan
    // runs out of slots.
    b->wanted = 0;
  }
  const RasterSlotWorker worker{b->bitmaps, b->mutex,  CAIRO_FORMAT_RGB16_565, b->meshOptions->edgeWidth,
                                b->meshOptions->edgeHeight, sStitchJob, sPaintJob, nullptr, b};
  for (uint16_t index = 0; tries < n; ++index) {
    ImageMesh* slot = nullptr;
    ImageMesh job{};
    {
      LayerLock lock(b->mutex);
      // The claim moves index on to the slot it found and copies that slot into job, all under the
      // mutex. The loop's step then goes on behind it.
      slot = RasterSlotClaim(b->bitmaps, &index, &job);
      if (!slot) {
        // A test wanted more meanwhile, maybe before this scan's place: look again.
        if (b->wanted) {
          b->wanted = 0;
          index = UINT16_MAX;  // the loop's step makes it 0
          // A new scan counts as a try too, so tests that keep asking for more cannot hold the
          // worker in this loop beyond n rounds.
          ++tries;
          continue;
        }
        b->moreWork = painted ? 1 : 0;
        return;
      }
    }
    ++tries;
    // Runs outside the lock taken above, so drawing an image does not keep the update and draw
    // events waiting. The helper is handed the mutex for its own access to the slot.
    if (RasterSlotDraw(&worker, slot, &job) == RASTER_SLOT_DRAWN) ++painted;
  }
  LayerLock lock(b->mutex);
  // Reached when all tries are used up. A wanted flag set meanwhile is left standing, and the
  // completion reacts to it as well as to moreWork.
  b->moreWork = painted ? 1 : 0;
}

void BaseMapControlActiveComplete(void* user) {
  auto* b = static_cast<McBaseMap*>(user);
  if (!b) return;
  MapControlCallback(b->map, b->controlId, 2, nullptr);
  uint8_t more;
  {
    LayerLock lock(b->mutex);
    // Read under the mutex but acted on after it is released, because the test takes the same
    // mutex. The chain of jobs and tests ends once a job has painted nothing and no test wants
    // more.
    more = b->moreWork == 1 || b->wanted;
  }
  if (more && gServices.testEvent) gServices.testEvent(b);
}

int32_t BaseMapHandleStartEvent(McBaseMap* b) {
  if (!b) return 1;
  b->textureFailed = 0;
  if (gServices.start) gServices.start(b->vmap);
  // Levels of the last test become those of this start, so the two fields differ again only after
  // a later test has changed testedLevels.
  b->startedLevels = b->testedLevels;
  return 1;
}

}  // extern "C"
