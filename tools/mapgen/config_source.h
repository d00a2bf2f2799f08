// Where the generator takes its level table from: a built map resource
// package (item 20, and item 10 as the data version), the bytes of item 20, or
// level specs given on the command line.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/map_config.h"

namespace mapgen {

struct ConfigSource {
  std::string packagePath;
  std::string itemPath;
  // NUMBER,PIXW,MESHW_DM,PIXH,MESHH_DM,P0,P1,P2,P3,P4,P5[,ZOOM[,SCALES]]
  std::vector<std::string> levelSpecs;
};

struct LoadedConfig {
  mapdata::MapConfigTable table;
  long version = -1;  // item 10 of the package, -1 when unknown
};

bool loadConfig(const ConfigSource& source, LoadedConfig* out, std::string* error);
// One level spec; its scales get consecutive codes after those already in
// the table, the last of them with the given pixel zoom.
bool addLevelSpec(const std::string& spec, mapdata::MapConfigTable* table, std::string* error);

}  // namespace mapgen
