// mapgen's reader of OpenStreetMap data (the town every tool reads): the first
// byte picks the entry point, the rest is the input. 0: OSM XML text
// (parseOsmXml, in pieces of the second byte's size when the line of a
// refusal is looked for); 1: a file of the bytes (loadOsmFile: gzip XML, PBF,
// a town extract or XML by its first bytes); 2: the iD editor's graph JSON. A result must
// hold only positions on the globe, and a refusal must say why.
// The reader is compiled into the target so that it is instrumented with it;
// bzip2 is left out (the target links no bzip2: such input is refused).
#define MAPGEN_OSM_WITHOUT_BZIP2 1
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/mapgen/osm_extract.cpp"
#include "tools/mapgen/osm_read.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] % 3;
  const size_t piece = 1 + data[1] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  mapgen::OsmData d;
  std::string why;
  bool ok = false;
  if (mode == 0) {
    ok = mapgen::parseOsmXml(text, &d, &why, piece);
  } else if (mode == 1) {
    static const std::string path = "/tmp/fuzz_osm_read_" + std::to_string(getpid()) + ".osm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ok = mapgen::loadOsmFile(path, &d, &why, piece);
  } else {
    ok = mapgen::parseIdGraphJson(text, &d, &why);
  }
  if (!ok && why.empty()) std::abort();  // a refusal without its reason
  if (ok)
    d.nodes.forEach([](int64_t, const mapgen::NodePosition& at) {
      if (!(std::fabs(at.lon) <= 180 && std::fabs(at.lat) <= 90)) std::abort();
    });
  return 0;
}
