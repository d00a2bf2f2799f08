/*
 * Turns one of three sources into a level table. The two binary sources end in the same item
 * parser, while text specs are checked and appended one by one by addLevelSpec. The first failure
 * ends the load with a message, and the output may be partly filled by then, so it counts only
 * after a true result.
 */
#include "tools/mapgen/config_source.h"

#include <cstdlib>
#include <sstream>

namespace mapgen {

bool addLevelSpec(const std::string& spec, mapdata::MapConfigTable* table, std::string* error) {
  std::vector<long> v;
  std::stringstream in(spec);
  for (std::string part; std::getline(in, part, ',');) {
    char* end = nullptr;
    long n = std::strtol(part.c_str(), &end, 10);
    // An empty field needs its own test, because strtol leaves its end pointer on the terminator
    // for it, just as after a good number.
    if (part.empty() || *end || n < 0) {
      if (error) *error = "bad level spec " + spec;
      return false;
    }
    v.push_back(n);
  }
  if (v.size() < 11 || v.size() > 13 || v[0] < 1 || v[0] > 255 || v[1] < 1 || v[1] > 65535 || v[2] < 1 ||
      v[3] < 1 || v[3] > 65535 || v[4] < 1) {
    if (error) *error = "level spec needs 11 to 13 positive fields: " + spec;
    return false;
  }
  mapdata::LevelInfo l;
  l.number = static_cast<uint8_t>(v[0]);
  l.meshPixelWidth = static_cast<uint16_t>(v[1]);
  l.meshWidth = static_cast<uint32_t>(v[2]);
  l.meshPixelHeight = static_cast<uint16_t>(v[3]);
  l.meshHeight = static_cast<uint32_t>(v[4]);
  for (int i = 0; i < 6; ++i) {
    if (v[5 + i] > 255) {
      if (error) *error = "base-map parameters must be 0 to 255: " + spec;
      return false;
    }
    l.params[i] = static_cast<uint8_t>(v[5 + i]);
  }
  long zoom = v.size() > 11 ? v[11] : 100;
  long scales = v.size() > 12 ? v[12] : 1;
  // Scale codes are 8 bits wide, so the table stops at 255 scales. The table is untouched until
  // this test has passed: a refused spec adds nothing.
  if (zoom < 1 || zoom > 65535 || scales < 1 || table->scales.size() + scales > 255) {
    if (error) *error = "bad pixel zoom or scale count: " + spec;
    return false;
  }
  table->levels.push_back(l);
  for (long s = 0; s < scales; ++s) {
    mapdata::ScaleInfo sc;
    sc.code = static_cast<uint8_t>(table->scales.size() + 1);
    sc.level = l.number;
    // Zooms rise in even steps, rounded down: ZOOM 200 with SCALES 3 gives 66, 133 and 200.
    sc.pixelZoom = static_cast<uint16_t>(s + 1 == scales ? zoom : zoom * (s + 1) / scales);
    sc.factor = sc.pixelZoom;
    table->scales.push_back(sc);
  }
  return true;
}

bool loadConfig(const ConfigSource& src, LoadedConfig* out, std::string* error) {
  *out = LoadedConfig{};
  // Each test counts as 0 or 1, so none given and two given are both refused.
  int given = !src.packagePath.empty() + !src.itemPath.empty() + !src.levelSpecs.empty();
  if (given != 1) {
    if (error) *error = "give exactly one of --config, --config-item or --level";
    return false;
  }
  std::string item;
  if (!src.packagePath.empty()) {
    std::string pkg;
    if (!mapdata::readFile(src.packagePath, &pkg)) {
      if (error) *error = "cannot read " + src.packagePath;
      return false;
    }
    if (!mapdata::readPackageItem(pkg, 20, &item, error)) return false;
    std::string text;
    // A package without item 10 still loads: the null error pointer drops the message and the
    // version stays -1.
    if (mapdata::readPackageItem(pkg, 10, &text, nullptr)) out->version = std::strtol(text.c_str(), nullptr, 10);
  } else if (!src.itemPath.empty()) {
    if (!mapdata::readFile(src.itemPath, &item)) {
      if (error) *error = "cannot read " + src.itemPath;
      return false;
    }
  } else {
    for (const std::string& spec : src.levelSpecs)
      if (!addLevelSpec(spec, &out->table, error)) return false;
    return true;
  }
  return mapdata::parseMapConfig(item, &out->table, error);
}

}  // namespace mapgen
