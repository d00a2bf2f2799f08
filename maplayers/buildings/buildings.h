// The buildings wing, what the layers above use of it: the building data
// source and the 3D building layer control.
//
// The wing is not built yet. Until it is, its functions are weak references
// (null at run time, so callers test them first); its definitions will include
// this header, so a signature that drifts fails to compile. When the wing
// lands, BUILDINGS_WEAK goes.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"
#include "maplayers/vectorsource/vector_source.h"

#define BUILDINGS_WEAK __attribute__((weak))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BuildingNetParser BuildingNetParser;  // the building data source

BUILDINGS_WEAK MapControl* BuildingNetParserControlCreate(Map* map, uint32_t controlId, uint32_t group);
BUILDINGS_WEAK void BuildingNetParserControlDestroy(MapControl* control);
BUILDINGS_WEAK BuildingNetParser* BuildingNetParserControlGetSelf(MapControl* control);
BUILDINGS_WEAK MapControl* BuildingControlCreate(Map* map, uint32_t controlId, BuildingNetParser* provider,
                                                 GenTmStamp* timeStamp);
BUILDINGS_WEAK void BuildingControlDestroy(MapControl* control);

#ifdef __cplusplus
}
#endif
