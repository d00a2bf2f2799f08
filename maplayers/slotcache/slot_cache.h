// The slot caches, what the layers above use of them: image and texture slot
// memories keyed by scale and pixel mesh.
#pragma once
#include "maplayers/slotcache/image_memory.h"
#include "maplayers/slotcache/slot_worker.h"
