// The labels wing, what the layers above use of it: the label layer control
// and the name lookup under a screen rectangle.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "maplayers/vectorsource/vector_source.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Maplabel Maplabel;

MapControl* MapLabelControlCreate(Map* map, uint32_t controlId, VMap* vmap);
void MapLabelControlDestroy(MapControl* control);
Maplabel* LabelControlGetSelf(MapControl* control);
// The name of a label of the given kind (bit 0 point labels, bit 1 road
// labels) inside the rectangle, or null; the point receives its position.
const ov_wchar* MapLabelControlGetRectName(Maplabel* layer, _Rectangle* rectangle, int mode, _Point* point);

#ifdef __cplusplus
}
#endif
