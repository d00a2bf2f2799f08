// The sample route: the road graph and its shortest path come from
// tools/roadgraph, so the sample app draws what the route service would drive.
#include "tools/mapgen/sample_route.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tools/mapgen/styles.h"

namespace mapgen {
namespace {

using roadgraph::Pos;

// Together they make the arrow at most 70 metres long; the caller clamps both ends to the route.
constexpr double kArrowBefore = 40, kArrowAfter = 30;  // metres around the turn
constexpr int kTrackPositions = 7;

// The westmost and eastmost nodes of the largest part in which every node
// reaches every other, so the drive between them exists.
bool sEnds(const roadgraph::Graph& g, uint32_t* west, uint32_t* east) {
  // The part, not the whole graph, supplies the ends: a node on a one-way dead end could be
  // further west and still have no drive to the east.
  const std::vector<uint32_t> part = roadgraph::largestStrongPart(g);
  if (part.empty()) return false;
  // Ties go by latitude, so a street running north-south still has two ends.
  const auto key = [&](uint32_t n) { return std::pair{g.nodes[n].lon, g.nodes[n].lat}; };
  *west = *east = part.front();
  for (uint32_t i : part) {
    if (key(i) < key(*west)) *west = i;
    if (key(i) > key(*east)) *east = i;
  }
  // False for a part with a single node, or with all nodes at one position, since both ends then
  // stay on the first node.
  return *west != *east;
}

// Rounds to the nearest unit rather than truncating: halfway between lon 10 and 15 gives 12.5,
// stored as 13.
Pos sLerp(Pos a, Pos b, double t) {
  return Pos{static_cast<int32_t>(std::lround(a.lon + t * (static_cast<double>(b.lon) - a.lon))),
             static_cast<int32_t>(std::lround(a.lat + t * (static_cast<double>(b.lat) - a.lat)))};
}

// The route between two along distances, with interpolated ends.
std::vector<Pos> sCut(const std::vector<Pos>& points, const std::vector<double>& along, double from, double to) {
  // Needs at least one point, and one ascending along value per point.
  std::vector<Pos> out;
  auto at = [&](double d) {
    // The first point strictly beyond d closes the segment that holds d. With along values 0, 100
    // and 250, d = 150 gives i = 2 and a third of the way from point 1 to point 2. A d at or past
    // the last value gives the last point.
    size_t i = std::upper_bound(along.begin(), along.end(), d) - along.begin();
    if (i == 0) return points.front();
    if (i >= points.size()) return points.back();
    const double span = along[i] - along[i - 1];
    return sLerp(points[i - 1], points[i], span > 0 ? (d - along[i - 1]) / span : 0);
  };
  out.push_back(at(from));
  // Both comparisons are strict, so a route point lying exactly on a cut is not added again beside
  // the interpolated end.
  for (size_t i = 0; i < points.size(); ++i)
    if (along[i] > from && along[i] < to) out.push_back(points[i]);
  out.push_back(at(to));
  return out;
}

std::vector<roadgraph::Merc> sMercator(const std::vector<Pos>& points) {
  std::vector<roadgraph::Merc> out;
  out.reserve(points.size());
  for (const Pos& p : points) out.push_back(roadgraph::mercatorOf(p));
  return out;
}

// Along distance of the sharpest manoeuvre, else of the sharpest bend.
double sSharpestTurn(const roadgraph::Graph& g, const roadgraph::Route& r, const std::vector<double>& along) {
  // Half the length is the answer when there is neither a manoeuvre nor an inner point, as on a
  // straight route of two points. Starting best at -1 lets a turn of 0 degrees count as found.
  double best = -1, where = r.length / 2;
  for (const roadgraph::Turn& t : roadgraph::turnsOf(g, r)) {
    // Arriving is not a turn. On equal angles the earlier manoeuvre stays.
    if (t.kind == roadgraph::kDestination || std::fabs(t.angle) <= best) continue;
    best = std::fabs(t.angle);
    where = t.along;
  }
  if (best >= 0) return where;
  for (size_t i = 1; i + 1 < r.points.size(); ++i) {
    double turn = std::fabs(roadgraph::bearingDegrees(r.points[i], r.points[i + 1]) -
                            roadgraph::bearingDegrees(r.points[i - 1], r.points[i]));
    // Bearings wrap at north: 350 to 10 degrees differs by 340, which is really a bend of 20.
    if (turn > 180) turn = 360 - turn;
    if (turn > best) {
      best = turn;
      where = along[i];
    }
  }
  return where;
}

}  // namespace

// Each failure returns before the first field is filled, so on false the caller holds an empty
// route.
bool sampleRoute(const OsmData& data, SampleRoute* out, std::string* error) {
  *out = SampleRoute{};
  roadgraph::Graph g;
  if (!roadgraph::buildGraph(data, &g, error)) return false;
  uint32_t west = 0, east = 0;
  if (!sEnds(g, &west, &east)) {
    *error = "no two road nodes that reach each other";
    return false;
  }
  // The ends reach each other: the drive goes east.
  roadgraph::Route r;
  roadgraph::Snap from, to;
  // The tests run left to right: the path search needs both snaps, and the length tests need its
  // result. The cuts below rely on a route with points.
  if (!roadgraph::snapTo(g, g.nodes[west], -1, &from) || !roadgraph::snapTo(g, g.nodes[east], -1, &to) ||
      !roadgraph::shortestPath(g, from, to, roadgraph::Metric::Distance, nullptr, &r) || r.points.size() < 2 ||
      r.length <= 0) {
    *error = "no drivable way between the westmost and eastmost road nodes";
    return false;
  }
  // Thirds and cuts are measured on this scale, so the total is taken from its last value rather
  // than from r.length.
  const std::vector<double> along = roadgraph::alongDistances(r);
  const double length = along.back();
  out->metres = length;
  out->start = r.points.front();
  out->end = r.points.back();
  const char* colours[3] = {"green", "yellow", "red"};
  for (int s = 0; s < 3; ++s) {
    // A 900 m route is cut at 300 and 600 m, whether or not a route point lies there.
    std::vector<Pos> part = sCut(r.points, along, length * s / 3, length * (s + 1) / 3);
    SampleRoute::Section section;
    section.colour = colours[s];
    section.metres = length / 3;
    // Sections follow each other: the shared point starts the next one.
    if (s < 2) part.pop_back();
    // sCut returns at least its two ends, so a section still has a point after the pop. Whoever
    // draws the first two must join them to the next section's first point to close the gap.
    section.points = sMercator(part);
    out->sections.push_back(std::move(section));
  }
  const double turn = sSharpestTurn(g, r, along);
  // Without the clamps a turn 20 m from the start would cut from -20, and the first point would
  // come out twice: once as the cut's end and once as an inner point. Clamped, that arrow runs
  // from 0 to 50 m.
  out->arrow =
      sMercator(sCut(r.points, along, std::max(0.0, turn - kArrowBefore), std::min(length, turn + kArrowAfter)));
  // Cut again instead of copied from the first section, which has lost its end point.
  out->track = sMercator(sCut(r.points, along, 0, length / 3));
  for (int i = 0; i < kTrackPositions; ++i) {
    // Dividing by one less than the count puts a fix on both ends of the track: on a 900 m route
    // they stand at 0, 50, 100 and so on to 300 m.
    const double d = length / 3 * i / (kTrackPositions - 1);
    // Equal bounds make sCut return the same point twice; the first copy is enough.
    out->positions.push_back(roadgraph::mercatorOf(sCut(r.points, along, d, d).front()));
  }
  // The walk: from where the drive ends to the nearest point of interest.
  const Pos end = r.points.back();
  // Infinity lets the first usable point win; at equal distances the one met first stays.
  double nearest = INFINITY;
  for (const auto& [id, tags] : data.nodeTags) {
    // Points without a name are turned down by classifyPoint, so a nearer nameless cafe does not
    // take the walk.
    if (classifyPoint(tags).kind != FeatureKind::Poi) continue;
    const NodePosition* at = data.nodes.find(id);
    if (!at) continue;
    const Pos p = roadgraph::unitsOf(at->lon, at->lat);
    // Measured straight from the end to the point, not along roads; the walk is likewise a line of
    // two points.
    const double d = roadgraph::distanceMetres(end, p);
    if (d >= nearest) continue;
    nearest = d;
    out->walk = sMercator({end, p});
    out->walkTo = std::string(tags.get("name"));
  }
  // A town without a point of interest still succeeds, with walk left empty.
  return true;
}

std::string sampleRouteText(const SampleRoute& route) {
  std::string out = "# mapgen sample route: Mercator decimetres\n";
  char line[96];
  std::snprintf(line, sizeof line, "length %.0f\nends %d %d %d %d\n", route.metres, route.start.lon, route.start.lat,
                route.end.lon, route.end.lat);
  out += line;
  auto part = [&](const std::string& head, const std::vector<roadgraph::Merc>& points) {
    out += head + "\n";
    for (const roadgraph::Merc& p : points) {
      std::snprintf(line, sizeof line, "%d %d\n", p.x, p.y);
      out += line;
    }
  };
  for (const SampleRoute::Section& s : route.sections) {
    std::snprintf(line, sizeof line, "%s %zu %.0f", s.colour.c_str(), s.points.size(), s.metres);
    // The heading is copied into a string for the call, so part can reuse the line buffer for the
    // coordinates.
    part(line, s.points);
  }
  part("arrow " + std::to_string(route.arrow.size()), route.arrow);
  // This record is left out when there is no walk, while arrow, track and positions are written
  // even with a count of 0.
  if (!route.walk.empty()) {
    // The name ends the line; line breaks in it would end the record.
    std::string name = route.walkTo;
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    part("walk " + std::to_string(route.walk.size()) + (name.empty() ? "" : " " + name), route.walk);
  }
  part("track " + std::to_string(route.track.size()), route.track);
  part("positions " + std::to_string(route.positions.size()), route.positions);
  return out;
}

bool writeSampleRoute(const std::string& osmPath, const std::string& outPath, std::string* summary,
                      std::string* error) {
  OsmData data;
  if (!loadOsmFile(osmPath, &data, error)) return false;
  return writeSampleRoute(data, outPath, summary, error);
}

bool writeSampleRoute(const OsmData& data, const std::string& outPath, std::string* summary, std::string* error) {
  SampleRoute route;
  // The route is computed before the file is opened, so a town without a route leaves an existing
  // output as it was.
  if (!sampleRoute(data, &route, error)) return false;
  // Binary mode keeps the line ends as a bare newline on Windows too.
  std::ofstream f(outPath, std::ios::binary | std::ios::trunc);
  f << sampleRouteText(route);
  // One test covers opening, writing and flushing, because a stream that failed to open stays
  // failed through the later calls.
  if (!f.flush()) {
    *error = "cannot write " + outPath;
    return false;
  }
  size_t points = 0;
  // Section borders count once, since the first two sections dropped their shared end point.
  for (const SampleRoute::Section& s : route.sections) points += s.points.size();
  char line[160];
  std::snprintf(line, sizeof line, "sample route: %.0f m, %zu points in 3 sections%s", route.metres, points,
                route.walk.empty() ? ", no POI for the walk" : "");
  *summary = line;
  return true;
}

}  // namespace mapgen
