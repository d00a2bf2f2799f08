// The drivable road graph of an OpenStreetMap extract and shortest paths over
// it, for the stand-in route service and the track generator. Positions are
// held as the engine holds them (1/3,600,000 degree); distances and the
// Mercator plane use copies of the engine's formulas (tests compare them).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/mapgen/osm.h"

namespace roadgraph {

struct Pos {
  int32_t lon = 0, lat = 0;
  bool operator==(const Pos& o) const { return lon == o.lon && lat == o.lat; }
};
struct Merc {
  int32_t x = 0, y = 0;
};

Pos unitsOf(double lonDeg, double latDeg);
// The engine's distance in metres between two positions.
double distanceMetres(Pos a, Pos b);
// Compass bearing a -> b in degrees (0 north, 90 east), on the local plane.
double bearingDegrees(Pos a, Pos b);
// The engine's ellipsoidal Mercator, decimetres.
Merc mercatorOf(Pos p);

// Road classes as the route service reports them (link attr).
enum RoadClass : uint8_t {
  kMotorway = 1,
  kTrunk = 2,
  kPrimary = 3,
  kSecondary = 4,
  kTertiary = 5,
  kUnclassified = 6,
  kResidential = 7,
  kLivingStreet = 8,
  kService = 9,
};

struct Way {
  int64_t osmId = 0;
  std::string name;
  RoadClass cls = kResidential;
  double speedKmh = 30;
  bool roundabout = false;
};

struct Edge {
  uint32_t from = 0, to = 0;
  uint32_t way = 0;               // index into ways
  double length = 0;              // metres
  double seconds = 0;             // at the way's speed
  uint32_t reverse = UINT32_MAX;  // the edge back along the same segment, if drivable
};

struct Graph {
  std::vector<Pos> nodes;
  std::vector<int64_t> osmNodeIds;
  std::vector<Way> ways;
  std::vector<Edge> edges;
  std::vector<std::vector<uint32_t>> out;  // edges leaving each node
  std::vector<uint32_t> degree;            // distinct neighbouring nodes, either direction
  double maxSpeedKmh = 30;
};

// Car highway classes of OSM with their speed in km/h; 0 for a way cars do not use.
double classSpeed(const std::string& highway, RoadClass* cls);
// Builds the graph; false with a reason when no drivable road is left.
bool buildGraph(const mapgen::OsmData& data, Graph* out, std::string* error);
bool loadGraph(const std::string& osmPath, Graph* out, std::string* error);

// A position put onto the nearest drivable edge (its forward direction).
struct Snap {
  uint32_t edge = UINT32_MAX;
  double t = 0;  // 0 at the edge's start, 1 at its end
  Pos at;
  double distance = 0;  // metres from the position to the edge
  double heading = -1;  // the heading asked for (< 0: none)
};
// heading < 0: none. A heading prefers edges that run within 90 degrees of it.
bool snapTo(const Graph& g, Pos p, double heading, Snap* out);

enum class Metric { Time, Distance };

struct Route {
  std::vector<Pos> points;           // from the snapped start to the snapped end
  std::vector<uint32_t> segmentWay;  // way index of each segment (points.size() - 1)
  std::vector<uint32_t> pointNode;   // graph node at each point, UINT32_MAX at the snapped ends
  std::vector<uint32_t> edges;       // graph edges used, in order
  double length = 0;                 // metres
  double seconds = 0;
};

// A* from one snap to another; edges in `avoid` cost three times as much.
// An end on a graph node may use any edge of that node; a start mid-edge
// without a heading may leave in either direction the road allows.
bool shortestPath(const Graph& g, const Snap& from, const Snap& to, Metric metric,
                  const std::unordered_set<uint32_t>* avoid, Route* out);

// Along-route distance at each point of a route.
std::vector<double> alongDistances(const Route& r);

// Turn kinds (the route service's README lists them): 2 follow the road,
// 1 straight on into another street, 3-5 slight/plain/sharp right, 6 U-turn,
// 7-9 slight/plain/sharp left, 11 into a roundabout, 12 out of it, 49 the
// destination.
enum TurnKind : uint8_t {
  kStraight = 1,
  kFollow = 2,
  kSlightRight = 3,
  kRight = 4,
  kSharpRight = 5,
  kUTurn = 6,
  kSlightLeft = 7,
  kLeft = 8,
  kSharpLeft = 9,
  kRoundaboutIn = 11,
  kRoundaboutOut = 12,
  kDestination = 49,
};

struct Turn {
  size_t point = 0;  // index into the route's points
  double along = 0;  // metres from the start
  TurnKind kind = kFollow;
  double angle = 0;  // degrees, positive to the right
  uint32_t node = UINT32_MAX;
  std::string fromName, toName;
  // Into a roundabout: the exit taken (1 the first; 0 when the route ends on
  // the ring) and the street beyond it.
  int exit = 0;
  std::string exitName;
};
// The manoeuvres of a route: where the street changes, where it bends by 20
// degrees or more at a junction, into and out of roundabouts; the last entry
// is the destination.
std::vector<Turn> turnsOf(const Graph& g, const Route& r);

// Junction ids: every node where three or more roads meet gets 1, 2, ... in
// the order of its OSM id (0 elsewhere), so other services can share them.
std::vector<uint16_t> junctionIds(const Graph& g);

// The nodes of the largest part of the graph in which every node reaches every
// other (empty when no two nodes reach each other), in index order.
std::vector<uint32_t> largestStrongPart(const Graph& g);

// A trip of about one to two kilometres with several turns near the middle of
// the data, both ends in the largest strongly connected part; false when none
// is found.
bool pickTrip(const Graph& g, Pos* start, Pos* end);

}  // namespace roadgraph
