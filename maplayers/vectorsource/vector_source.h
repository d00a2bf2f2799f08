// The vector map source, what the layers above use of it: the source control,
// the map-data time stamps, the subscriber list, the resource file and the
// style palette.
#pragma once
#include "maplayers/vectorsource/layer_provider.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "maplayers/vectorsource/vmap_source.h"
