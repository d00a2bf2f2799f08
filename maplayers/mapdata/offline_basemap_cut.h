// Cutting one vector mesh out of an offline unit mesh (internal to the offline
// base-map reader).
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "maplayers/mapdata/vmap_mesh.h"

namespace maplayers {

// A new mesh of the given level and id holding the elements of unit that fall
// into rect (zoomRect for the per-zoom point sets, which are not font-scaled),
// moved by minus the rectangle's origin: points inside, polygons whose box
// meets the rectangle, lines clipped into one element per piece. Null when
// memory runs out or a group would hold more than 65535 elements.
VMapMesh* OfflineUnitCut(const VMapMesh* unit, const _Rectangle& rect, const _Rectangle& zoomRect, uint8_t level,
                         uint32_t meshIdLow, uint32_t meshIdHigh);

}  // namespace maplayers
