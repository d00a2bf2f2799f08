// The city-map manager's JSON files: the first byte picks the area
// configuration a downloaded package installs (the rest is stored as
// "config/area.cfg" of the base map in a package zip, then unpacked with
// CityMapUnpack), or the building map's "build.cfg" read by the update check.
// The one area configuration is reported at most once, and every other event
// of the unpack carries the package's code.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "platform/ov_stdlib.h"
#include "services/citymap/citymap.h"

namespace {

constexpr uint32_t kCode = 420105;

void sPut16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v));
  s->push_back(static_cast<char>(v >> 8));
}
void sPut32(std::string* s, uint32_t v) {
  sPut16(s, v & 0xFFFF);
  sPut16(s, v >> 16);
}

// A zip of one stored entry.
std::string sStoredZip(const std::string& name, const uint8_t* data, size_t size) {
  const uint32_t crc = static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
  std::string z;
  sPut32(&z, 0x04034b50);
  for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) sPut16(&z, v);  // version, flags, stored, time, date
  sPut32(&z, crc);
  sPut32(&z, static_cast<uint32_t>(size));
  sPut32(&z, static_cast<uint32_t>(size));
  sPut16(&z, static_cast<uint32_t>(name.size()));
  sPut16(&z, 0);
  z += name;
  z.append(reinterpret_cast<const char*>(data), size);
  const uint32_t central = static_cast<uint32_t>(z.size());
  sPut32(&z, 0x02014b50);
  for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) sPut16(&z, v);
  sPut32(&z, crc);
  sPut32(&z, static_cast<uint32_t>(size));
  sPut32(&z, static_cast<uint32_t>(size));
  sPut16(&z, static_cast<uint32_t>(name.size()));
  for (uint32_t v : {0u, 0u, 0u, 0u}) sPut16(&z, v);  // extra, comment, disk, internal
  sPut32(&z, 0);                                      // external
  sPut32(&z, 0);                                      // local header offset
  z += name;
  const uint32_t centralSize = static_cast<uint32_t>(z.size()) - central;
  sPut32(&z, 0x06054b50);
  for (uint32_t v : {0u, 0u, 1u, 1u}) sPut16(&z, v);
  sPut32(&z, centralSize);
  sPut32(&z, central);
  sPut16(&z, 0);
  return z;
}

int gAreaReports = 0;

void sEvent(void*, int event, unsigned int code, int) {
  // The area report carries the configuration's own code; every other event the package's.
  if (event == CITYMAP_EVENT_AREA_CONFIG ? ++gAreaReports > 1 : code != kCode) std::abort();
}

CityMap* gMap = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  uint8_t db[33] = {1, 0x20, 0x4e, 0, 0, 0, 0, 0, 0, 0x20, 0x4e};
  fuzzhost::putFile(GENTMSTAMP_DB_PATH, db, sizeof db);
  const std::string package = fuzzhost::appPackage("res/map/vmap.rs");
  fuzzhost::putFile(VMAP_RESOURCE_DATA_PATH, package.data(), package.size());
  gMap = CityMapCreate();
  if (!gMap) std::abort();
  CityMapDownload_Notify(gMap, sEvent, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  if (in.take() & 1) {
    fuzzhost::putFile(CITYMAP_BUILDING_FOLDER "build.cfg", in.data, in.size);
    CityMapcheckDownloadUpdate(kCode);
    return 0;
  }
  const std::string zip = sStoredZip("quilmar/map/basemap1280/config/area.cfg", in.data, in.size);
  char* source = cmcmGetSourceFileName(static_cast<int32_t>(kCode));
  if (!source) return 0;
  fuzzhost::putFile(source, zip.data(), zip.size());
  ov_free(source);
  gAreaReports = 0;
  CityMapUnpack(gMap, kCode);
  return 0;
}
