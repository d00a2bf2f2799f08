/*
 * Turns the map resource package into live settings of a vector map source. The loader reads
 * protocol numbers and palette into a local result, connects the channel, and hands the result
 * over once every step has succeeded. The source then takes the numbers into its channel and gives
 * the palette to VMapReplacePalette, which destroys the old one under the drawing mutexes.
 */
#include "maplayers/vectorsource/vmap_resource.h"

#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_api.h"
#include "platform/service_settings.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

VMapPalette* sReadPalette(ResourcePackage* pkg) {
  uint32_t size = UniversalTool_ResourceData(pkg, VMAP_ITEM_PALETTE, nullptr, 0);
  // The allocator takes a signed 32-bit size, so 0x80000000 bytes, for example, would turn
  // negative in the cast below.
  if (size == 0 || size > INT32_MAX) return nullptr;
  auto* blob = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!blob) return nullptr;
  VMapPalette* palette = nullptr;
  // A second read that returns another size than the first leaves the palette null.
  if (UniversalTool_ResourceData(pkg, VMAP_ITEM_PALETTE, blob, size) == size) palette = VMapPaletteCreate(blob, size);
  ov_free(blob);
  return palette;
}

}  // namespace

namespace maplayers {

const char* VMapResourceFilePath() {
  if (ov_fexist(VMAP_RESOURCE_DATA_PATH)) return VMAP_RESOURCE_DATA_PATH;
  if (ov_fexist(VMAP_RESOURCE_APP_PATH)) return VMAP_RESOURCE_APP_PATH;
  return nullptr;
}

bool LoadMapDataPackage(MapDataPackage* out, MeshChannel* channel) {
  const char* path = VMapResourceFilePath();
  if (!out || !channel || !path) return false;
  OpenPackage pkg(path);
  if (!pkg.p) {
    ov_dbgprintf("map data: cannot open %s\n", path);
    return false;
  }
  MapDataPackage got;
  if (!pkg.number(VMAP_ITEM_PROTOCOL_A, &got.protocolA) || !pkg.number(VMAP_ITEM_PROTOCOL_B, &got.protocolB)) {
    ov_dbgprintf("map data: %s lacks its protocol numbers\n", path);
    return false;
  }
  got.palette = sReadPalette(pkg.p);
  if (!got.palette) {
    ov_dbgprintf("map data: %s has no readable palette\n", path);
    return false;
  }
  char* servicePath = UniversalTool_ResourceStr(pkg.p, VMAP_ITEM_SERVICE_PATH);
  // Connecting comes last, so on failure the palette is the one result left to destroy here.
  bool ok = MeshChannelConnect(channel, SERVICE_SETTING_MAP_URL, servicePath, "map") != 0;
  ov_free(servicePath);
  if (!ok) {
    ov_dbgprintf("map data: %s has no service path or the channel cannot be made\n", path);
    VMapPaletteDestroy(got.palette);
    return false;
  }
  *out = got;
  return true;
}

}  // namespace maplayers

extern "C" {

int loadVMapResourceFile(VMap* vmap) {
  if (!vmap) return 0;
  maplayers::MapDataPackage got;
  // Returning here keeps the source's previous protocol numbers and palette, which
  // VMapStoreRecords relies on when a new package does not load.
  if (!maplayers::LoadMapDataPackage(&got, &vmap->channel)) return 0;
  vmap->channel.protocolA = got.protocolA;
  vmap->channel.protocolB = got.protocolB;
  VMapReplacePalette(vmap, got.palette);
  return 1;
}

int VMap_VMapPalette(VMap* vmap, const void* blob, uint32_t length) {
  if (!vmap) return 0;
  // Created before the swap, so a rejected blob leaves the current palette in use.
  VMapPalette* palette = VMapPaletteCreate(blob, length);
  if (!palette) return 0;
  VMapReplacePalette(vmap, palette);
  return 1;
}

}  // extern "C"
