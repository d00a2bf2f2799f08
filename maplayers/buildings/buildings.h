// The buildings wing, what the layers above use of it: the building data
// source and the 3D building layer control.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"
#include "maplayers/vectorsource/vector_source.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BuildingNetParser BuildingNetParser;  // the building data source

MapControl* BuildingNetParserControlCreate(Map* map, uint32_t controlId, uint32_t group);
void BuildingNetParserControlDestroy(MapControl* control);
BuildingNetParser* BuildingNetParserControlGetSelf(MapControl* control);
MapControl* BuildingControlCreate(Map* map, uint32_t controlId, BuildingNetParser* provider, GenTmStamp* timeStamp);
void BuildingControlDestroy(MapControl* control);

#ifdef __cplusplus
}
#endif
