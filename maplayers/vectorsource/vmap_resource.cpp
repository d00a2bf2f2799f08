#include "maplayers/vectorsource/vmap_resource.h"

#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_api.h"
#include "platform/service_settings.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

constexpr const char* kContentType = "application/octet-stream";

struct ResourceCloser {
  ResourcePackage* p;
  ~ResourceCloser() {
    if (p) UniversalTool_ResourceClose(p);
  }
};

bool sReadNumber(ResourcePackage* pkg, int32_t item, uint16_t* out) {
  char* text = UniversalTool_ResourceStr(pkg, item);
  if (!text) return false;
  *out = static_cast<uint16_t>(ov_strtoi(text, nullptr, 10));
  ov_free(text);
  return true;
}

VMapPalette* sReadPalette(ResourcePackage* pkg) {
  uint32_t size = UniversalTool_ResourceData(pkg, VMAP_ITEM_PALETTE, nullptr, 0);
  if (size == 0 || size > INT32_MAX) return nullptr;
  auto* blob = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!blob) return nullptr;
  VMapPalette* palette = nullptr;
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

char* JoinMapServiceURL(const char* base, const char* path) {
  if (!base) return nullptr;
  if (!path) path = "";
  int32_t b = ov_strlen(base);
  while (b > 0 && base[b - 1] == '/') b--;
  while (*path == '/') path++;
  int32_t p = ov_strlen(path);
  auto* url = static_cast<char*>(ov_malloc(b + p + 2));
  if (!url) return nullptr;
  ov_memcpy(url, base, b);
  int32_t n = b;
  if (p > 0) {
    url[n++] = '/';
    ov_memcpy(url + n, path, p);
    n += p;
  }
  url[n] = 0;
  return url;
}

bool LoadMapDataPackage(MapDataPackage* out, HttpResume** channel, NetStorage** storage) {
  const char* path = VMapResourceFilePath();
  if (!out || !channel || !storage || !path) return false;
  ResourceCloser pkg{UniversalTool_ResourceOpen(path)};
  if (!pkg.p) {
    ov_dbgprintf("map data: cannot open %s\n", path);
    return false;
  }
  MapDataPackage got;
  if (!sReadNumber(pkg.p, VMAP_ITEM_PROTOCOL_A, &got.protocolA) ||
      !sReadNumber(pkg.p, VMAP_ITEM_PROTOCOL_B, &got.protocolB)) {
    ov_dbgprintf("map data: %s lacks its protocol numbers\n", path);
    return false;
  }
  got.palette = sReadPalette(pkg.p);
  if (!got.palette) {
    ov_dbgprintf("map data: %s has no readable palette\n", path);
    return false;
  }
  char* servicePath = UniversalTool_ResourceStr(pkg.p, VMAP_ITEM_SERVICE_PATH);
  char* base = ServiceSettingsDup(SERVICE_SETTING_MAP_URL);
  char* url = servicePath && base ? JoinMapServiceURL(base, servicePath) : nullptr;
  ov_free(base);
  ov_free(servicePath);
  bool made = false;
  if (url && !*channel) {
    *channel = HttpResumeCreate();
    made = *channel != nullptr;
  }
  bool ok = url && *channel && HttpResume_URL(*channel, url, kContentType);
  ov_free(url);
  if (ok) {
    HttpResumeSetServiceType(*channel, "web_client", "map");
    *storage = HttpResumeGet(*channel);
    ok = *storage != nullptr;
  }
  if (!ok) {
    ov_dbgprintf("map data: %s has no service path or the channel cannot be made\n", path);
    if (made) {
      HttpResumeDestroy(*channel);
      *channel = nullptr;
      *storage = nullptr;
    }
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
  if (!maplayers::LoadMapDataPackage(&got, &vmap->channel.resume, &vmap->channel.storage)) return 0;
  vmap->channel.protocolA = got.protocolA;
  vmap->channel.protocolB = got.protocolB;
  VMapReplacePalette(vmap, got.palette);
  return 1;
}

int VMap_VMapPalette(VMap* vmap, const void* blob, uint32_t length) {
  if (!vmap) return 0;
  VMapPalette* palette = VMapPaletteCreate(blob, length);
  if (!palette) return 0;
  VMapReplacePalette(vmap, palette);
  return 1;
}

}  // extern "C"
