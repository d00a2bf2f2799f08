// The base-map view's life cycle; its stitching and painting are the worker's.
#include "maplayers/basemap/basemap_view.h"

#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_stdlib.h"

namespace {
// Both locks in the order the source takes them when it replaces the palette.
struct PaletteLocks {
  // Member order is lock order: source is built first and cairo second, and destruction runs
  // backwards. Swapping the two fields would turn the nesting round, whatever the initialiser list
  // says.
  PaletteLocks(ov_Mutex* s, ov_Mutex* c) : source(s), cairo(c) {}
  ov_ScopedLock source;
  ov_ScopedLock cairo;  // let go first
};
}  // namespace

extern "C" {

BaseMapView* BaseMapViewCreate(VMap* vmap, MapConfig* configuration, uint16_t width, uint16_t height) {
  auto* v = static_cast<BaseMapView*>(ov_calloc(1, sizeof(BaseMapView)));
  if (!v) return nullptr;
  v->width = width;
  v->height = height;
  v->scaleId = 255;  // nothing stitched yet
  v->zoomPercent = ScaleMapFontZoomRatio();
  v->ratio = 1.0;
  v->config = configuration;
  v->vmap = vmap;
  // These pointers stay the source's property: BaseMapViewDestroy frees the converters and the
  // stitched data, none of the stores. Without a source they stay null from the zeroed allocation.
  if (vmap) {
    v->protocolVersion = VMapGetProtocolVersion(vmap);
    v->cache = VMapGetVMeshCache(vmap);
    v->meshData = VMapGetMeshDataMemory(vmap);
    v->offline = VMapGetBaseMap(vmap);
    v->palette = VMapGetPalette(vmap);
  }
  BaseMapNeedListClean(&v->drawNeed);
  BaseMapNeedListClean(&v->testNeed);
  v->drawConverter = MapCoordinateConvertCreate(configuration);
  // The second converter is tried only after the first, so the one check below covers both
  // failures.
  v->testConverter = v->drawConverter ? MapCoordinateConvertCreate(configuration) : nullptr;
  if (!v->testConverter) {
    BaseMapViewDestroy(v);
    return nullptr;
  }
  return v;
}

void BaseMapViewDestroy(BaseMapView* v) {
  if (!v) return;
  MapCoordinateConvertDestroy(v->drawConverter);
  MapCoordinateConvertDestroy(v->testConverter);
  BaseVMapDataDestroy(v->data);
  ov_free(v);
}

int32_t VBaseMapReset(BaseMapView* v) {
  if (!v) return 0;
  MapCoordinateConvertDestroy(v->drawConverter);
  // The old pointer is overwritten even on failure, so a null here means no converter, and
  // BaseMapViewVMapStitchMesh tests for it. The new one has no position yet; the next stitch sets
  // it. The test converter is left alone.
  v->drawConverter = MapCoordinateConvertCreate(v->config);
  return v->drawConverter ? 1 : 0;
}

BaseMapNeedList* VBaseMapGetMeshMemory(BaseMapView* v) { return v ? &v->drawNeed : nullptr; }

void BaseMapViewRefreshPalette(BaseMapView* v, ov_Mutex* cairoMutex) {
  if (!v || !v->vmap) return;
  PaletteLocks locks(VMapGetMutex(v->vmap), cairoMutex);
  v->palette = VMapGetPalette(v->vmap);
}

}  // extern "C"
