// Map data, what the layers above use of it: mesh records and requests, the
// sources' channel, parsed vector meshes, their disk and memory caches, and
// the offline base-map blocks.
#pragma once
#include "maplayers/mapdata/mesh_channel.h"
#include "maplayers/mapdata/offline_basemap.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "maplayers/mapdata/vmesh_cache.h"
#include "maplayers/mapdata/vmesh_files.h"
#include "maplayers/mapdata/vmesh_record.h"
