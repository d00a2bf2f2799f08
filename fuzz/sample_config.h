// The sample app's map configuration (item 20 of its built "vmap.rs"), parsed
// by the library once per process, for targets whose parsers need one.
#pragma once
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_host.h"
#include "mapcore/map_config.h"
#include "platform/resource/resource_package.h"

namespace fuzzhost {

inline const MapConfig* sampleConfig() {
  static const MapConfig* config = [] {
    const std::string package = appPackage("res/map/vmap.rs");
    putFile("fs0:/sample/vmap.rs", package.data(), package.size());
    static uint8_t item[1 << 16];
    const uint32_t n = Resource_Data_s("fs0:/sample/vmap.rs", 20, item, sizeof item);
    const MapConfig* c = n ? MapConfigCreate(item, n) : nullptr;
    if (!c) {
      fprintf(stderr, "fuzz: the sample map configuration does not load (build app_resources)\n");
      abort();
    }
    return c;
  }();
  return config;
}

}  // namespace fuzzhost
