// The sample route of a town: a drive across the largest strongly connected
// part of its drivable road graph, for the sample app to draw until navigation
// exists.
#pragma once
#include <string>
#include <vector>

#include "tools/mapgen/osm.h"
#include "tools/roadgraph/road_graph.h"

namespace mapgen {

struct SampleRoute {
  struct Section {
    std::string colour;  // "green", "yellow", "red"
    std::vector<roadgraph::Merc> points;
    double metres = 0;
  };
  double metres = 0;
  roadgraph::Pos start, end;               // the drive's ends (1/3,600,000 degree)
  std::vector<Section> sections;           // the route in three sections, in order
  std::vector<roadgraph::Merc> arrow;      // the route around its sharpest turn
  std::vector<roadgraph::Merc> walk;       // from the route's end to the nearest POI (empty: no POI)
  std::string walkTo;                      // that POI's name (may be empty)
  std::vector<roadgraph::Merc> track;      // the route's first third
  std::vector<roadgraph::Merc> positions;  // fixes along the track
};

// Dijkstra by way length between the westmost and eastmost nodes of the
// largest part of the drivable roads in which every node reaches every other.
// False with a reason.
bool sampleRoute(const OsmData& data, SampleRoute* out, std::string* error);
// The text form the sample app reads: "length M", then per part
// "<name> <count> [metres|name]" and count lines "x y" (Mercator dm); the
// line "ends SX SY EX EY" gives the drive's ends as positions.
std::string sampleRouteText(const SampleRoute& route);
// Reads the OSM file and writes the route's text form to outPath.
bool writeSampleRoute(const std::string& osmPath, const std::string& outPath, std::string* summary, std::string* error);
// The same from a town already read.
bool writeSampleRoute(const OsmData& data, const std::string& outPath, std::string* summary, std::string* error);

}  // namespace mapgen
