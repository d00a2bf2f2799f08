// The vector map resource file "vmap.rs" as the map data channels read it:
// protocol numbers (items 10 and 11), the style palette (item 31) and the
// service path (item 311), from which the channel's request object is made.
#pragma once
#include <stdint.h>

#include "maplayers/vectorsource/vmap_palette.h"
#include "maplayers/mapdata/mesh_channel.h"  // ReadMapDeviceId, JoinMapServiceURL

#ifdef __cplusplus
extern "C" {
#endif

#define VMAP_RESOURCE_DATA_PATH "fs1:/res/map/vmap.rs"  // a copy in the data root, looked for first
#define VMAP_RESOURCE_APP_PATH "res/map/vmap.rs"        // the copy shipped with the app

enum {
  VMAP_ITEM_PROTOCOL_A = 10,
  VMAP_ITEM_PROTOCOL_B = 11,
  VMAP_ITEM_PALETTE = 31,
  VMAP_ITEM_SERVICE_PATH = 311,
};

// Requests go to the map service's base URL (the service settings' map entry)
// joined with the package's service path; a new URL applies to channels
// whose package is loaded afterwards.
struct VMap;
// Loads protocol numbers, palette and channel of the vector map source from
// the package; 1 on success. A failure leaves the source's palette as it was.
int loadVMapResourceFile(struct VMap* vmap);
// Makes a palette of the blob (length: the size of the item) and, when it
// parses, replaces the source's palette with it. 1 when a palette was made.
int VMap_VMapPalette(struct VMap* vmap, const void* blob, uint32_t length);

#ifdef __cplusplus
}

namespace maplayers {

// The package the map data channels read: the data-root copy when it exists,
// else the app's copy; null when there is neither.
const char* VMapResourceFilePath();

// What a channel takes from the package: the protocol numbers and a new
// palette (the caller owns it); the channel is pointed at the map service
// with the service path (MeshChannelConnect). False (nothing kept) when the
// package lacks any of it.
struct MapDataPackage {
  uint16_t protocolA = 0;
  uint16_t protocolB = 0;
  VMapPalette* palette = nullptr;
};
bool LoadMapDataPackage(MapDataPackage* out, MeshChannel* channel);

}  // namespace maplayers
#endif
