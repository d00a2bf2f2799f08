// Map-data time stamps: asks the map service once per start for the current
// time stamps of the map data, keeps the newest in "fs2:/gentimestamp.db" and
// tells its subscribers (base map, buildings) whether vector or building data
// changed, so that they can drop outdated caches. The same response may carry
// a new map resource package, which replaces the data root's copy "fs1:/res/map/vmap.rs".
#pragma once
#include <stdint.h>

#include "mapcore/map.h"
#include "maplayers/vectorsource/layer_provider.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "maplayers/mapdata/mesh_channel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GENTMSTAMP_DB_PATH "fs2:/gentimestamp.db"
// Dates of the caches before the database existed, taken over once.
#define GENTMSTAMP_OLD_VECTOR_DATE "fs2:/vmeshcache/date"
#define GENTMSTAMP_OLD_BUILDING_DATE "fs2:/buildcache/date"

// The database record: kind 1 is {u8 1, s0..s7} (33 bytes), kind 2 adds
// {u8 n, n bytes} (34 + n bytes); all little-endian. s0 is the vector mesh
// date, s2 the building date; stamps pair up as (s0, s1), (s2, s3), ...
typedef struct GenTmStampDb {
  uint8_t kind;  // 0 none, 1, 2
  uint32_t stamps[8];
  uint8_t extraLength;
  uint8_t* extra;  // n bytes and a terminator; null when n is 0 (owned)
} GenTmStampDb;

// Argument of kind-7 notifications; its first byte is the vector-changed byte.
typedef struct GenTmStampChange {
  uint8_t vectorChanged;
  uint8_t buildingChanged;
  uint8_t recordParsed;
  GenTmStampDb stamps;
} GenTmStampChange;

typedef struct GenTmStamp {
  uint16_t paletteItem;  // 31
  MeshChannel channel;   // protocol, device id, request, answer
  uint8_t level;         // level of the requested scale (kept, not read)
  Map* map;
  MapConfig* config;
  VMapPalette* palette;
  slist* subscribers;
  uint16_t subscriberCount;
  GenTmStampChange change;
} GenTmStamp;

MapControl* GenTmStampControlCreate(Map* map, uint32_t controlId, uint32_t group);
GenTmStamp* GenTmStampControlGetSelf(MapControl* control);
void GenTmStampControlDestroy(MapControl* control);
int GenTmStampControlProc(void* source, uint32_t event, void* control);

GenTmStamp* GenTmStampCreate(Map* map);
void GenTmStampDestroy(GenTmStamp* source);
int GenLoadGenTmStampResourceFile(GenTmStamp* source);
// The source's palette replaced by one made of the blob; 1 when it parsed.
int GenTmStampPalette(GenTmStamp* source, const void* blob, uint32_t length);
int GenTmStamp_Notify(GenTmStamp* source, LayerProviderCallback callback, void* user);
void GenTmStampNotifyAll(GenTmStamp* source, uint32_t kind, void* argument);
// Sends the time-stamp request unless one is running; the send result.
int GenTmStampStart(GenTmStamp* source);
int GenTmStampIsBusy(GenTmStamp* source);
void GenTmStampNetEvent(void* source, int event, intptr_t value);
// Parses a run of whole records; 1 on success.
int GenTmStampParseResponse(GenTmStamp* source, const uint8_t* data, uint32_t length);

// Reads the database into out (kind 0 and zero stamps when it is missing or
// unreadable); the caller frees out->extra. Returns out.
GenTmStampDb* GenGetVersion(GenTmStampDb* out);

#ifdef __cplusplus
}
#endif
