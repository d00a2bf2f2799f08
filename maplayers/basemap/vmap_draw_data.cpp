// Per-draw vector data: class tables over the elements of the covering meshes.
#include "maplayers/basemap/vmap_draw_data.h"

#include "mapcore/clipping.h"
#include "mapcore/geometry.h"
#include "platform/ov_stdlib.h"

// sPass hands mesh points to testInRange through a reinterpret_cast to _Point, so the two structs
// must keep the same size; a change to only one of them stops the build here.
static_assert(sizeof(VMapPoint) == sizeof(_Point), "mesh points are screen points");

namespace {

// Puts x in the low and y in the high 16 bits. Going through uint16_t keeps the sign bits of a
// negative x out of y: (-1, 2) gives 0x0002FFFF.
uint32_t sPack(_Point p) {
  return static_cast<uint16_t>(p.x) | (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16);
}

// Where the mesh's origin lies in the image, in drawing units (pixels of the
// level's placing scale). False when the configuration does not know the
// mesh's level: such a mesh is left out of both passes alike.
bool sMeshOffset(const BaseVMapData* d, VMapMesh* mesh, _Point* out) {
  const VMapMesh* meta = VMapMeshGetMetadata(mesh);
  const MapLevel* level = MapConfigLevel(d->config, meta->level);
  // lastScaleCode counts from one and 0 means none, so it is tested before the subtraction: code
  // 12 places the mesh with scale index 11, while code 0 would wrap to 255 in the cast below.
  if (!level || level->lastScaleCode == 0 || !MapConfigScale(d->config, level->lastScaleCode - 1)) return false;
  _Mercator origin = MapConfigVMeshIDToMercator(d->config, d->scaleId, meta->meshId);
  *out = MapConfigMercatorToPoint(d->config, static_cast<uint8_t>(level->lastScaleCode - 1), &d->position, &d->anchor,
                                  &origin);
  return true;
}

VMapPoint sAsMeshPoint(_Point p) { return VMapPoint{p.x, p.y}; }

// Appends when there is room; false when the class is full (the filing of
// the mesh then stops).
bool sAppend(BaseVMapClass* c, void* element, uint16_t key, uint32_t classNumber) {
  // The capacity comes from the counting pass. The array is still null when the class counted
  // nothing or BaseVMapDataAllocData has not run yet.
  if (!c->elements || c->count >= c->capacity) return false;
  c->elements[c->count++] = element;
  // The whole class takes the key of the element filed last; it stays at -1 as long as nothing is
  // filed.
  c->priority = key;
  c->classNumber = classNumber;
  return true;
}

// Frees the payload first, since the nodes are the only way to reach it: the points, then the
// polyline, then the list itself.
void sFreeNodes(slist* list) {
  for (slist* e = list; e; e = slist_next(e)) {
    auto* line = static_cast<GPolyline*>(slist_data(e));
    if (line) ov_free(line->points);
    ov_free(line);
  }
  slist_free(list);
}

// Only overwrites the array pointers, so the caller must have freed the arrays before;
// BaseVMapDataCleanAll does this, and in BaseVMapDataCreate there are none yet.
void sResetClasses(BaseVMapClass* classes, int n) {
  for (int i = 0; i < n; ++i) {
    classes[i].capacity = 0;
    classes[i].count = 0;
    classes[i].priority = -1;
    classes[i].classNumber = static_cast<uint32_t>(i);
    classes[i].elements = nullptr;
  }
}

}  // namespace

extern "C" {

// Makes empty tables for one image; meshes are added afterwards. The configuration and converter
// are borrowed and must outlive the result. Returns null when an input other than the converter is
// null, the slot's scale is unknown or memory runs out.
BaseVMapData* BaseVMapDataCreate(MapConfig* configuration, MapCoordinateConvert* converter,
                                 const MeshOptions* meshOptions, const ImageMesh* slot, int32_t mercatorX,
                                 int32_t mercatorY) {
  if (!configuration || !meshOptions || !slot) return nullptr;
  const MapScale* scale = MapConfigScale(configuration, slot->scaleId);
  if (!scale) return nullptr;
  auto* d = static_cast<BaseVMapData*>(ov_calloc(1, sizeof(BaseVMapData)));
  if (!d) return nullptr;
  d->width = meshOptions->edgeWidth;
  d->height = meshOptions->edgeHeight;
  d->scaleId = slot->scaleId;
  d->lineClassBase = scale->code;
  d->config = configuration;
  d->converter = converter;
  d->anchor = _Point{meshOptions->option[0], meshOptions->option[1]};
  d->position = _Mercator{mercatorX, mercatorY};
  sResetClasses(d->lineClasses, BASEVMAPDATA_LINE_CLASSES);
  sResetClasses(d->polygonClasses, BASEVMAPDATA_POLYGON_CLASSES);
  uint8_t layers = MapConfigLayerCount(configuration);
  // Asks for at least one entry, because a zero-sized allocation may return null and would then
  // look like a lack of memory.
  d->layerLists = static_cast<BaseVMapLayerLists*>(ov_calloc(layers ? layers : 1, sizeof(BaseVMapLayerLists)));
  if (!d->layerLists) {
    ov_free(d);
    return nullptr;
  }
  return d;
}

// Gives each road class a band as wide as the last scale's code, with the image's own scale code
// as the place in the band. With scale code 5 and last code 18, road class 1 gives 5 and road
// class 3 gives 5 + 18 * 2 = 41.
uint16_t BaseVMapDataLineClass(BaseVMapData* d, const VMapMeshRoadLine* road) {
  uint8_t count = MapConfigScaleCount(d->config);
  const MapScale* last = count ? MapConfigScale(d->config, static_cast<uint8_t>(count - 1)) : nullptr;
  uint32_t lastNumber = last ? last->code : 0;
  return static_cast<uint16_t>(d->lineClassBase + lastNumber * (static_cast<uint32_t>(road->roadClass) - 1u));
}

namespace {
struct Clip {
  uint32_t origin, size;
};

// One pass over a mesh: without clip the counting pass (capacities), with it
// the filing pass (road lines that reach the clip, polygons, layers).
int32_t sPass(BaseVMapData* d, VMapMesh* mesh, const Clip* clip) {
  _Point offset;
  if (!d || !mesh || !sMeshOffset(d, mesh, &offset)) return 1;
  VMapPoint off = sAsMeshPoint(offset);
  uint32_t packed = sPack(offset);
  uint8_t layers = VMapMeshGetLayerCount(mesh);
  for (uint16_t i = 0; i < layers; ++i) {
    VMapMeshLayer* layer = VMapMeshGetLayer(mesh, i);
    for (uint16_t r = 0; r < layer->roadCount; ++r) {
      VMapMeshRoadLine* road = &layer->roads[r];
      road->slot = BaseVMapDataLineClass(d, road);
      if (road->slot >= BASEVMAPDATA_LINE_CLASSES) continue;
      // A count above INT32_MAX would turn negative in the cast, so such a road is left out.
      // Clipping happens only while filing, so a class may end with fewer elements than its
      // capacity.
      if (clip && (road->pointCount > INT32_MAX ||
                   !testInRange(static_cast<int32_t>(road->pointCount), reinterpret_cast<const _Point*>(road->points),
                                packed, clip->origin, clip->size)))
        continue;
      // The offset and slot are written into the mesh itself. Another image that uses the same
      // mesh overwrites them, so painting has to finish before that image's data is built.
      road->offset = off;
      BaseVMapClass* c = &d->lineClasses[road->slot];
      if (!clip)
        c->capacity++;
      else if (!sAppend(c, road, road->key, road->slot))
        return 1;
    }
    for (uint16_t p = 0; p < layer->polygonCount; ++p) {
      VMapMeshPolygon* polygon = &layer->polygons[p];
      if (polygon->styleClass >= BASEVMAPDATA_POLYGON_CLASSES) continue;
      polygon->offset = off;
      BaseVMapClass* c = &d->polygonClasses[polygon->styleClass];
      if (!clip)
        c->capacity++;
      else if (!sAppend(c, polygon, polygon->key, polygon->styleClass))
        return 1;
    }
    // Layers go into a fixed table that needs no counting; without this exit each layer would be
    // entered twice, once per pass.
    if (!clip) continue;
    // Layer ids beyond the table, and more meshes than an entry holds, are
    // not drawn: the table is fixed.
    layer->offset = off;
    if (layer->layerId < BASEVMAPDATA_LAYER_IDS) {
      BaseVMapLayerEntry& entry = d->meshLayers[layer->layerId];
      if (entry.count < BASEVMAPDATA_LAYERS_PER_ID) entry.layers[entry.count++] = layer;
    }
  }
  return 1;
}
}  // namespace

// Call it only before BaseVMapDataAllocData: counting later would raise a capacity above the size
// of its array, and sAppend checks against the capacity alone.
int32_t BaseVMapDataAddMeshCalElemCount(BaseVMapData* d, VMapMesh* mesh) { return sPass(d, mesh, nullptr); }

int32_t BaseVMapDataAddMesh(BaseVMapData* d, VMapMesh* mesh, uint32_t clipOrigin, uint32_t clipSize) {
  Clip clip{clipOrigin, clipSize};
  return sPass(d, mesh, &clip);
}

// On failure it returns 0 at once and keeps the arrays made so far; BaseVMapDataCleanAll or
// BaseVMapDataDestroy releases them.
int32_t BaseVMapDataAllocData(BaseVMapData* d) {
  if (!d) return 0;
  BaseVMapClass* tables[2] = {d->lineClasses, d->polygonClasses};
  int sizes[2] = {BASEVMAPDATA_LINE_CLASSES, BASEVMAPDATA_POLYGON_CLASSES};
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < sizes[t]; ++i) {
      BaseVMapClass& c = tables[t][i];
      c.count = 0;
      ov_free(c.elements);  // a second call must not leak the first arrays
      c.elements = nullptr;
      // A class without elements keeps a null array, which sAppend refuses.
      if (c.capacity == 0) continue;
      // The cast comes before the addition so that the sum is made in size_t. A capacity of 3 gets
      // room for 4 pointers; sAppend leaves the spare one unused.
      c.elements = static_cast<void**>(ov_malloc((static_cast<size_t>(c.capacity) + 1) * sizeof(void*)));
      if (!c.elements) return 0;
    }
  }
  return 1;
}

// Frees the pointer arrays but not the mesh elements they point to, which belong to the meshes.
// The layer lists are not made again afterwards, so BaseVMapDataGetLayerPolygon then returns null.
void BaseVMapDataCleanAll(BaseVMapData* d) {
  if (!d) return;
  for (BaseVMapClass& c : d->lineClasses) ov_free(c.elements);
  for (BaseVMapClass& c : d->polygonClasses) ov_free(c.elements);
  sResetClasses(d->lineClasses, BASEVMAPDATA_LINE_CLASSES);
  sResetClasses(d->polygonClasses, BASEVMAPDATA_POLYGON_CLASSES);
  // Resetting the count is enough: the old pointers stay in the entry, but
  // BaseVMapDataGetVMapLayer reads only below the count.
  for (BaseVMapLayerEntry& e : d->meshLayers) e.count = 0;
  if (d->layerLists) {
    // The count is read again from the configuration, so it must still be alive and have as many
    // layers as when the lists were allocated.
    uint8_t layers = MapConfigLayerCount(d->config);
    for (uint8_t i = 0; i < layers; ++i) {
      sFreeNodes(d->layerLists[i].polygons);
      sFreeNodes(d->layerLists[i].lines);
      sFreeNodes(d->layerLists[i].others);
    }
    ov_free(d->layerLists);
    d->layerLists = nullptr;
  }
}

void BaseVMapDataDestroy(BaseVMapData* d) {
  if (!d) return;
  BaseVMapDataCleanAll(d);
  ov_free(d);
}

uint8_t BaseVMapDataGetLayerCount(BaseVMapData* d) { return d ? MapConfigLayerCount(d->config) : 0; }

// Takes the layer id stored in the meshes, not an index below BaseVMapDataGetLayerCount, which
// counts the configuration's layers.
uint32_t BaseVMapDataGetVMapLayerCount(BaseVMapData* d, uint16_t layerId) {
  return (d && layerId < BASEVMAPDATA_LAYER_IDS) ? d->meshLayers[layerId].count : 0;
}

VMapMeshLayer* BaseVMapDataGetVMapLayer(BaseVMapData* d, uint16_t n, uint16_t layerId) {
  if (!d || layerId >= BASEVMAPDATA_LAYER_IDS || n >= d->meshLayers[layerId].count) return nullptr;
  return d->meshLayers[layerId].layers[n];
}

namespace {
// The getters below go through these helpers, so a null d or a class outside the table reads as an
// empty class: count 0, priority -1, element null.
const BaseVMapClass* sLine(const BaseVMapData* d, uint16_t cls) {
  return (d && cls < BASEVMAPDATA_LINE_CLASSES) ? &d->lineClasses[cls] : nullptr;
}
const BaseVMapClass* sPolygon(const BaseVMapData* d, uint16_t cls) {
  return (d && cls < BASEVMAPDATA_POLYGON_CLASSES) ? &d->polygonClasses[cls] : nullptr;
}
uint32_t sCount(const BaseVMapClass* c) { return c ? c->count : 0; }
int32_t sPriority(const BaseVMapClass* c) { return c ? c->priority : -1; }
// Checks against the count, not the capacity, because entries past the count were never written.
void* sElement(const BaseVMapClass* c, uint16_t n) { return (c && n < c->count) ? c->elements[n] : nullptr; }
}  // namespace

uint32_t BaseVMapDataGetBSLineCount(BaseVMapData* d, uint16_t cls) { return sCount(sLine(d, cls)); }
int32_t BaseVMapDataGetBSLinePriority(BaseVMapData* d, uint16_t cls) { return sPriority(sLine(d, cls)); }
VMapMeshRoadLine* BaseVMapDataGetBSLine(BaseVMapData* d, uint16_t cls, uint16_t n) {
  return static_cast<VMapMeshRoadLine*>(sElement(sLine(d, cls), n));
}
uint32_t BaseVMapDataGetPolygonCount(BaseVMapData* d, uint16_t cls) { return sCount(sPolygon(d, cls)); }
int32_t BaseVMapDataGetPolygonPriority(BaseVMapData* d, uint16_t cls) { return sPriority(sPolygon(d, cls)); }
VMapMeshPolygon* BaseVMapDataGetPolygon(BaseVMapData* d, uint16_t cls, uint16_t n) {
  return static_cast<VMapMeshPolygon*>(sElement(sPolygon(d, cls), n));
}

// Here layer is an index into the configuration's layers, the size with which the lists were
// allocated.
GPolyline* BaseVMapDataGetLayerPolygon(BaseVMapData* d, uint16_t n, uint16_t layer) {
  if (!d || !d->layerLists || layer >= MapConfigLayerCount(d->config)) return nullptr;
  return static_cast<GPolyline*>(slist_nth_data(d->layerLists[layer].polygons, n));
}

// Changes the points in place, so a second call on the same array shifts them again. The offset is
// added before the conversion; a null offset or a missing converter skips just its own step.
void vMapDataConvertPoints(BaseVMapData* d, _Point* points, uint32_t count, const _Point* offset) {
  if (!d || !points) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (offset) {
      points[i].x = static_cast<int16_t>(points[i].x + offset->x);
      points[i].y = static_cast<int16_t>(points[i].y + offset->y);
    }
    if (d->converter) MapCoordinateConvertPointToImage(d->converter, &points[i]);
  }
}

// Returns 1 at the first pair of neighbouring points whose segment meets the image. Three points
// give the segments 0-1 and 1-2; the edge from the last point back to the first is not tested, and
// a single point gives 0.
int32_t vMapDataPointsInScreen(BaseVMapData* d, const _Point* points, uint32_t count) {
  if (!d || !points || count < 2) return 0;
  _Rectangle screen{0, 0, d->width, d->height};
  for (uint32_t i = 0; i + 1 < count; ++i) {
    // The segment is a fresh copy for each pair, so clipping it cannot alter the caller's points.
    _Line segment{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y};
    if (RectangleIncludeL(&screen, &segment)) return 1;
    if (RectangleClipLine(&screen, &segment)) return 1;
  }
  return 0;
}

}  // extern "C"
