// The base map, what the layers above use of it: the layer control with its
// view, worker and background grid.
#pragma once
#include "maplayers/basemap/background_grid.h"
#include "maplayers/basemap/basemap_layer.h"
#include "maplayers/basemap/basemap_view.h"
#include "maplayers/basemap/basemap_worker.h"
