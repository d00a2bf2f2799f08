// mapgen: vector meshes and offline base-map blocks from OpenStreetMap data.
// Usage is printed by "mapgen --help"; see tools/mapgen/README.md.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapgen/sample_route.h"

namespace {

const char kUsage[] =
    "usage: mapgen --osm FILE (--config vmap.rs | --config-item FILE | --level SPEC...)\n"
    "              [--service DIR] [--offline BASEMAP_ROOT] [--report FILE] [--version N] [--levels N,N...]\n"
    "              [--layer N] [--offline-buildings ROOT] [--building-version N]\n"
    "  --osm FILE        OSM XML, or the iD editor's graph when FILE ends in .json\n"
    "  --config FILE     a built map resource package: item 20 is the level table,\n"
    "                    item 10 the data version\n"
    "  --config-item F   the bytes of item 20 alone\n"
    "  --level SPEC      one level: NUMBER,PIXW,MESHW_DM,PIXH,MESHH_DM,P0,P1,P2,P3,P4,P5[,ZOOM[,SCALES]]\n"
    "  --service DIR     write one record file per level and mesh: DIR/<level>/<col>_<row>.mesh\n"
    "  --offline ROOT    write block files at ROOT<version>/<level>/<folder>/<file>\n"
    "                    (ROOT stands for fs1:/quilmar/map/basemap)\n"
    "  --report FILE     write the data's centre and extent as JSON:\n"
    "                    {\"osm\", \"centre\": [lon, lat], \"extent\": [west, south, east, north],\n"
    "                     \"nodes\", \"ways\", \"relations\", \"features\"}\n"
    "  --version N       data version of the blocks (default: item 10 of --config)\n"
    "  --levels LIST     only these level numbers\n"
    "  --layer N         mesh layer id of every element (default 0)\n"
    "  --offline-buildings ROOT  write offline building blocks at\n"
    "                    ROOT<building version>/<level>/<block id>/<sub id>\n"
    "                    (ROOT stands for fs1:/quilmar/map/building)\n"
    "  --building-version N  protocol number A of buildmap.rs (default 20)\n"
    "  --sample-route FILE  write a drive across the town's roads (Mercator dm, three sections);\n"
    "                    with other outputs, from the same read (a town without one still gets them)\n"
    "  --extracts DIR    write what the services serve, read like OSM files: DIR/roads.extract\n"
    "                    (the highways: route, junction-picture and GPS-track tools) and\n"
    "                    DIR/names.extract (named streets and places, addresses, boundaries: search)\n";

int fail(const std::string& why) {
  std::fprintf(stderr, "mapgen: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string osm, service, offline, buildingRoot, reportPath, sampleRoutePath, extracts, error;
  // Held as long until the range check ahead of the request, as a cast to 16 bits up here would
  // hide a value that is too large: 65556 would turn into 20.
  long buildingVersion = 20;
  mapgen::ConfigSource source;
  mapgen::GenerateOptions options;
  // Below zero means that no version was given; config.version then takes its place.
  long version = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read it as an
    // option. It takes that argument whatever it looks like; after the last one it gives an empty
    // string, and a path left empty counts as not given.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) return {};
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--osm") {
      osm = value();
    } else if (a == "--config") {
      source.packagePath = value();
    } else if (a == "--config-item") {
      source.itemPath = value();
    } else if (a == "--level") {
      source.levelSpecs.push_back(value());
    } else if (a == "--service") {
      service = value();
    } else if (a == "--offline") {
      offline = value();
    } else if (a == "--offline-buildings") {
      buildingRoot = value();
    } else if (a == "--building-version") {
      buildingVersion = std::strtol(value().c_str(), nullptr, 10);
    } else if (a == "--sample-route") {
      sampleRoutePath = value();
    } else if (a == "--extracts") {
      extracts = value();
    } else if (a == "--report") {
      reportPath = value();
    } else if (a == "--version") {
      version = std::strtol(value().c_str(), nullptr, 10);
    } else if (a == "--layer") {
      options.layerId = static_cast<uint8_t>(std::atoi(value().c_str()));
    } else if (a == "--levels") {
      std::stringstream list(value());
      // One argument holds the whole list: "12,14" puts 12 and then 14 into options.levels.
      for (std::string n; std::getline(list, n, ',');) options.levels.push_back(static_cast<uint8_t>(std::atoi(n.c_str())));
    } else {
      std::fputs(kUsage, stderr);
      return fail("unknown argument " + a);
    }
  }
  // A run needs the OSM file and at least one output. --report does not count as one, so it needs
  // another output beside it.
  if (osm.empty() || (service.empty() && offline.empty() && buildingRoot.empty() && sampleRoutePath.empty() &&
                      extracts.empty())) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // With the route as the sole output the level table is not needed, so this branch ends before
  // loadConfig and works without --config, --config-item or --level. It hands over the file's
  // path; the call further down hands over data already read.
  const bool onlyRoute = service.empty() && offline.empty() && buildingRoot.empty() && extracts.empty();
  if (!sampleRoutePath.empty() && onlyRoute) {
    std::string summary;
    if (!mapgen::writeSampleRoute(osm, sampleRoutePath, &summary, &error)) return fail(error);
    std::printf("mapgen: %s\n", summary.c_str());
    return 0;
  }
  mapgen::LoadedConfig config;
  if (!mapgen::loadConfig(source, &config, &error)) return fail(error);
  // A version from the command line wins over the one from the configuration. It stays negative
  // when config.version is negative too.
  if (version < 0) version = config.version;
  // Only a run with --offline is refused for want of a data version; otherwise a missing one goes
  // into the request as 0.
  if (!offline.empty() && (version < 0 || version > 65535)) return fail("--offline needs a data version (--version)");

  mapgen::GenerateRequest request;
  request.osmPath = osm;
  request.serviceDir = service;
  request.basemapRoot = offline;
  request.reportPath = reportPath;
  // Checked ahead of the cast to 16 bits below, which would turn 65536 into 0 without a word.
  if (buildingVersion < 0 || buildingVersion > 65535) return fail("--building-version takes 0 to 65535");
  request.buildingRoot = buildingRoot;
  request.buildingVersion = static_cast<uint16_t>(buildingVersion);
  request.version = static_cast<uint16_t>(version < 0 ? 0 : version);
  request.options = options;
  request.extractDir = extracts;
  // The old file goes first, so that a drive from an earlier run does not pass for this town's
  // when no route is found. The callback uses main's own variables by reference, which holds
  // because they outlive the generateAll call that gets the request.
  if (!sampleRoutePath.empty()) {
    // From the same read; a town without a route still gets its map data.
    std::remove(sampleRoutePath.c_str());
    request.withTown = [&](const mapgen::OsmData& data, std::vector<std::string>* said, std::string*) {
      std::string summary, why;
      const bool made = mapgen::writeSampleRoute(data, sampleRoutePath, &summary, &why);
      // A route that cannot be made becomes a report line and not an error, and the callback
      // returns true either way.
      if (said) said->push_back(made ? summary : "no sample route: " + why);
      return true;
    };
  }
  std::vector<std::string> report;
  bool ok = mapgen::generateAll(request, config.table, &report, &error);
  // Printed before ok is looked at, so the lines gathered up to a failure still reach the user.
  for (const std::string& line : report) std::printf("mapgen: %s\n", line.c_str());
  if (!ok) return fail(error);
  std::printf("mapgen: map data \u00a9 OpenStreetMap contributors, ODbL\n");
  return 0;
}
