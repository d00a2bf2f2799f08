// The mapping of OpenStreetMap tags onto the sample app's style classes. The
// table is documented in tools/mapgen/README.md; the palette colours exactly
// these classes, so both change together.
#pragma once
#include <cstdint>
#include <string>

#include "tools/mapgen/osm.h"

namespace mapgen {

// Polygon style classes (0..8).
enum PolygonClass : uint8_t {
  kAreaUrban = 0,      // residential, commercial, retail land use
  kAreaIndustrial = 1, // industrial, railway, construction, brownfield
  kAreaFarmland = 2,   // farmland, meadow, grass, orchard
  kAreaPark = 3,       // parks, gardens, pitches, playgrounds, cemeteries
  kAreaWood = 4,       // woods, forests, scrub, wetland, heath
  kAreaWater = 5,      // water bodies, riverbanks, reservoirs, pools
  kAreaParking = 6,    // parking and paved areas
  kAreaCampus = 7,     // school, college, university, hospital grounds
  kAreaBuilding = 8,   // buildings
};

// Road classes (1-based).
enum RoadClass : uint8_t {
  kRoadMotorway = 1,   // motorway, trunk
  kRoadPrimary = 2,
  kRoadSecondary = 3,
  kRoadTertiary = 4,
  kRoadLocal = 5,      // residential, unclassified, living street, road
  kRoadService = 6,    // service, track
  kRoadPath = 7,       // footway, path, cycleway, pedestrian, steps, bridleway
  kRoadMotorwayLink = 8,  // motorway_link, trunk_link: link width, motorway colours
  kRoadPrimaryLink = 9,
  kRoadSecondaryLink = 10,
  kRoadTertiaryLink = 11,
  kRoadClassCount = 11,
};

enum class FeatureKind { None, Area, Road, Line, Poi, Place };

struct Style {
  FeatureKind kind = FeatureKind::None;
  uint8_t polygonClass = 0;
  uint8_t roadClass = 0;
  uint8_t lineKind = 0;   // named lines: 0 plain, 1 railway
  uint8_t styleId = 0;    // polyline or railway style index
  uint32_t poiCode = 0;   // (category << 16) | subtype
  uint8_t pointStyle = 0; // category - 1
  uint8_t placeClass = 0; // labelled points: 1 town, 2 village or suburb, 3 hamlet
  uint16_t key = 0;       // drawing priority (higher on top) or label order key
  // Coarsest detail at which the feature is kept: dm per mesh unit at the
  // level's finest scale; 0 keeps it everywhere.
  double maxDmPerUnit = 0;
};

// A closed way is an area candidate; an open one a line.
Style classifyWay(const Tags& tags, bool closed);
// Tagged node (or the centre of a named area): POI or place, else none.
Style classifyPoint(const Tags& tags);

}  // namespace mapgen
