// The labels wing, what the layers above use of it: the label layer control
// and the name lookup under a screen rectangle.
//
// The wing is not built yet. Until it is, its functions are weak references
// (null at run time, so callers test them first); its definitions will include
// this header, so a signature that drifts fails to compile. When the wing
// lands, MAP_LABELS_WEAK goes.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "maplayers/vectorsource/vector_source.h"
#include "platform/ov_stdlib.h"

#define MAP_LABELS_WEAK __attribute__((weak))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Maplabel Maplabel;

MAP_LABELS_WEAK MapControl* MapLabelControlCreate(Map* map, uint32_t controlId, VMap* vmap);
MAP_LABELS_WEAK void MapLabelControlDestroy(MapControl* control);
MAP_LABELS_WEAK Maplabel* LabelControlGetSelf(MapControl* control);
// The name of a label of the given kind (bit 0 point labels, bit 1 road
// labels) inside the rectangle, or null; the point receives its position.
MAP_LABELS_WEAK const ov_wchar* MapLabelControlGetRectName(Maplabel* layer, _Rectangle* rectangle, int mode,
                                                           _Point* point);

#ifdef __cplusplus
}
#endif
