// A made-up grid town as OSM XML, for tests and benchmarks that need a town
// of a chosen size at a chosen place: blocks of four buildings and a named
// cafe, residential streets between them, "Main Street" (primary) and "High
// Street" (secondary) crossing at the centre, a lake filling the block north-east
// of the centre and a park filling the block south-west of it.
#pragma once
#include <string>

namespace mapgen {

struct GridTown {
  double centreLon = 0, centreLat = 0;
  int blocks = 4;            // blocks along each side (even: the main streets cross at the centre)
  double blockMetres = 100;  // street spacing
};

std::string gridTownXml(const GridTown& town);

// The position of a point given in metres east and north of the centre.
void gridTownPosition(const GridTown& town, double east, double north, double* lon, double* lat);

}  // namespace mapgen
