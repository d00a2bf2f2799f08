// The base map's rendering workspace: the view record the worker stitches and
// paints with (maplayers/basemap_worker.h), made when the layer's GL side is
// made and reset when the screen changes. Only the layer's one worker uses it.
#pragma once
#include <stdint.h>

#include "mapcore/map_config.h"
#include "maplayers/basemap/basemap_worker.h"

#ifdef __cplusplus
extern "C" {
#endif

// The view for images of width x height pixels, over the stores of the vector
// map source (all of them may be absent: nothing is then stitched); null when
// a converter cannot be made (nothing is kept).
BaseMapView* BaseMapViewCreate(VMap* vmap, MapConfig* configuration, uint16_t width, uint16_t height);
// Releases the converters and the stitched data, then the view; null is ignored.
void BaseMapViewDestroy(BaseMapView* view);
// Makes the drawing converter anew; 1 on success, 0 when it cannot be made
// (the view stays, without it, for a later reset).
int32_t VBaseMapReset(BaseMapView* view);
// The need list of the image being stitched.
BaseMapNeedList* VBaseMapGetMeshMemory(BaseMapView* view);
// Takes the source's current palette (after the source replaced it). Holds the
// source's mutex and the map's cairo mutex, under which the worker reads it.
void BaseMapViewRefreshPalette(BaseMapView* view, ov_Mutex* cairoMutex);

#ifdef __cplusplus
}
#endif
