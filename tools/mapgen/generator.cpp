/*
 * Turns parsed OSM data into vector mesh records. Elements become styled features in Mercator
 * decimetres, a level's grid sorts them into the cells their geometry touches, and each cell's
 * share is clipped, scaled to local units and rounded into one layer. Service records and offline
 * blocks share this path and differ in cell size, margin and byte layout. The cell lists hold
 * pointers into the feature vector, which must stay unchanged while cells are cut. generateAll
 * frees the parsed data midway, so whatever reads raw OSM elements has to run before that point.
 */
#include "tools/mapgen/generator.h"
#include "tools/mapgen/labels_extra.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/offline_block.h"
#include "tools/mapgen/buildings.h"
#include "tools/mapgen/osm_extract.h"

namespace mapgen {

namespace fs = std::filesystem;
using mapdata::MeshLayer;
using mapdata::Pt;

// Ellipsoidal Mercator in whole decimetres, cut toward zero. Longitude 1 degree becomes 3,600,000
// units, then 111,319.49 metres, then x = 1113194.
Merc positionToMercator(double lonDeg, double latDeg) {
  // Positions are held in 1/3,600,000 degree first, as the engine holds them.
  auto toUnits = [](double deg) { return static_cast<int32_t>(std::floor(3.6e6 * deg)); };
  constexpr double kPi = 3.14159265358979323846;
  // e2 is not the square of e but e*e / (1 - e*e), so the two cannot stand in for each other: e2
  // serves the radius below and e the latitude term.
  constexpr double c = 6399593.625803977, e2 = 0.006739496756587027, e = 0.08181919092890692,
                   halfE = 0.04090959546445346;
  const double a = c / std::sqrt(1 + e2);
  double lambda = (toUnits(lonDeg) / 3.6e6) * kPi / 180;
  double phi = kPi * (toUnits(latDeg) / 3.6e6) / 180;
  // An angle out of range gives an empty Merc and no sign of failure.
  if (lambda < -kPi || lambda > kPi || phi < -kPi / 2 || phi > kPi / 2) return {};
  double x = a * lambda;
  double es = e * std::sin(phi);
  double y = a * std::log(std::tan(kPi / 4 + phi / 2) * std::pow((1 - es) / (1 + es), halfE));
  // At the poles y leaves every range: saturate to 32 bits.
  constexpr double kMax = 2147483647.0;
  return {std::trunc(x * 10), std::clamp(std::trunc(y * 10), -kMax, kMax)};
}


namespace {

// A point with fractions, used for local units while cutting cells and for Mercator positions in
// splitAtEdge. Rounding waits until clipping is done, so cut edges keep their direction.
struct FP {
  double x, y;
};

// Sutherland-Hodgman against one edge: keep where inside(p) holds.
template <class Inside, class Cross>
std::vector<FP> clipEdge(const std::vector<FP>& in, Inside inside, Cross cross) {
  // The index wraps from the last point to the first, so the input is a ring. Triangle (-2,0),
  // (2,0), (2,4) kept where x >= 0 gives (0,0), (2,0), (2,4), (0,2). A ring wholly outside gives
  // an empty result.
  std::vector<FP> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const FP& a = in[i];
    const FP& b = in[(i + 1) % in.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

// Where a segment crosses a vertical or horizontal line.
auto atX(double x) {
  // The division is defined because clipEdge asks for a crossing just when one end is inside and
  // the other is not, so the two x values differ. The same holds for y below.
  return [x](const FP& a, const FP& b) { return FP{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
}
auto atY(double y) {
  return [y](const FP& a, const FP& b) { return FP{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
}

// Clips against the four sides in turn, each pass working on the result of the one before. The
// result is a single ring: when a concave area falls apart, its pieces stay joined by edges along
// the border.
std::vector<FP> clipPolygon(std::vector<FP> p, double xMax, double yMax) {
  p = clipEdge(p, [](const FP& q) { return q.x >= 0; }, atX(0));
  p = clipEdge(p, [&](const FP& q) { return q.x <= xMax; }, atX(xMax));
  p = clipEdge(p, [](const FP& q) { return q.y >= 0; }, atY(0));
  p = clipEdge(p, [&](const FP& q) { return q.y <= yMax; }, atY(yMax));
  return p;
}

// Liang-Barsky: the part of segment a-b inside [0,xMax]x[0,yMax] as t0..t1.
bool clipSegment(FP a, FP b, double xMax, double yMax, double* t0, double* t1) {
  double dx = b.x - a.x, dy = b.y - a.y;
  // For each side, p tells whether the segment heads inward (negative) or outward (positive), and
  // q is the distance of a from that side. From (-10,5) to (30,5) in a 20 x 20 box, the left side
  // gives t0 = 10/40 = 0.25 and the right side t1 = 30/40 = 0.75, which is x from 0 to 20.
  double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x, xMax - a.x, a.y, yMax - a.y};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side there is no crossing to compute: the segment is either outside it
    // altogether or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > *t1) return false;
      *t0 = std::max(*t0, t);
    } else {
      if (t < *t0) return false;
      *t1 = std::min(*t1, t);
    }
  }
  return true;
}

Pt toPt(FP p) { return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))}; }

// Rounded points without consecutive repeats.
std::vector<Pt> rounded(const std::vector<FP>& in) {
  // Points that were apart before rounding can fall on one unit. The last point is not compared
  // with the first, so a ring may still end on its start; cutCell removes that repeat.
  std::vector<Pt> out;
  for (const FP& p : in) {
    Pt q = toPt(p);
    if (out.empty() || !(out.back() == q)) out.push_back(q);
  }
  return out;
}

// Cuts one line into the pieces inside the box, since a line may leave and return several times. A
// line that crosses, turns outside and crosses again gives two pieces, not one with a false link
// along the border.
std::vector<std::vector<Pt>> clipLine(const std::vector<FP>& in, double xMax, double yMax) {
  std::vector<std::vector<Pt>> pieces;
  std::vector<FP> cur;
  auto close = [&] {
    std::vector<Pt> r = rounded(cur);
    // A piece that rounds to a single point has no length to draw and is dropped.
    if (r.size() >= 2) pieces.push_back(std::move(r));
    cur.clear();
  };
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    FP a = in[i], b = in[i + 1];
    double t0, t1;
    if (!clipSegment(a, b, xMax, yMax, &t0, &t1)) {
      close();
      continue;
    }
    FP s{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0}, e{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
    // t0 above 0 means the segment entered from outside, so what was collected before does not
    // connect to it; t1 below 1 means it leaves again and the piece ends here.
    if (t0 > 0) close();
    // Within a piece the segment's start equals the end already stored, so it is added just for
    // the first segment.
    if (cur.empty()) cur.push_back(s);
    cur.push_back(e);
    if (t1 < 1) close();
  }
  close();
  return pieces;
}

// Reads the first point before looping, so the feature must hold at least one.
void setBox(Feature* f) {
  f->minX = f->maxX = f->points[0].x;
  f->minY = f->maxY = f->points[0].y;
  for (const Merc& m : f->points) {
    f->minX = std::min(f->minX, m.x);
    f->maxX = std::max(f->maxX, m.x);
    f->minY = std::min(f->minY, m.y);
    f->maxY = std::max(f->maxY, m.y);
  }
}

std::string nameOf(const Tags& t) { return std::string(t.get("name")); }

void addPoint(std::vector<Feature>* out, const Style& s, Merc at, const std::string& name, int64_t id) {
  Feature f;
  f.style = s;
  f.points = {at};
  f.name = s.kind == FeatureKind::Place || s.kind == FeatureKind::Poi ? pointLabel(name) : name;
  // OSM ids have 64 bits and features keep the low 32, so two distant ids can share one feature
  // id.
  f.id = static_cast<uint32_t>(id);
  setBox(&f);
  out->push_back(std::move(f));
}

void addWayFeature(std::vector<Feature>* out, const Style& s, std::vector<Merc> pts, const Tags& tags, int64_t id) {
  bool area = s.kind == FeatureKind::Area;
  // Later steps wrap from the last corner to the first on their own, so an area's closing repeat
  // has to go. It also must not count toward the three corners needed below.
  if (area && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  if (pts.size() < (area ? 3u : 2u)) return;
  Feature f;
  f.style = s;
  f.points = std::move(pts);
  f.name = area ? std::string() : lineLabel(nameOf(tags));
  f.id = static_cast<uint32_t>(id);
  setBox(&f);
  Feature route;
  // The route number is worked out while f still holds its points and name, because the next line
  // moves f away.
  const bool numbered = routeNumberFeature(f, tags, &route);
  out->push_back(std::move(f));
  if (numbered) out->push_back(std::move(route));
  // A named area with a POI meaning also gets its POI at the ring's centre.
  if (area) {
    Style poi = classifyPoint(tags);
    if (poi.kind == FeatureKind::Poi) {
      // The mean of the ring's corners, not of its surface, so closely set corners pull it their
      // way: x values 0, 10, 10, 10 give 7.5, rounded to 8. The sum is read from the stored
      // feature before addPoint appends another.
      Merc c;
      for (const Merc& m : out->back().points) c.x += m.x, c.y += m.y;
      size_t n = out->back().points.size();
      addPoint(out, poi, {std::round(c.x / n), std::round(c.y / n)}, nameOf(tags), id);
    }
  }
}

// Joins the outer ways of a multipolygon into rings, end to end.
std::vector<std::vector<int64_t>> outerRings(const OsmData& d, const OsmRelation& r) {
  std::vector<std::vector<int64_t>> open, rings;
  for (int64_t w : r.outerWays) {
    auto it = d.ways.find(w);
    // Member ways that the data lacks or that have fewer than two nodes are passed over; the ring
    // they belonged to then usually fails to close.
    if (it != d.ways.end() && it->second.nodes.size() >= 2) open.push_back(it->second.nodes);
  }
  while (!open.empty()) {
    std::vector<int64_t> ring = std::move(open.back());
    open.pop_back();
    // Grows the ring at its back end until it closes or no way fits, reversing a way when its last
    // node is the one that matches. Ways [1,2,3], [5,1], [3,4,5] start from the last one, become
    // [3,4,5,1] and then [3,4,5,1,2,3]. The shared node is skipped at each join.
    for (bool grew = true; grew && ring.front() != ring.back();) {
      grew = false;
      for (size_t i = 0; i < open.size(); ++i) {
        std::vector<int64_t>& w = open[i];
        if (w.front() == ring.back()) {
          ring.insert(ring.end(), w.begin() + 1, w.end());
        } else if (w.back() == ring.back()) {
          ring.insert(ring.end(), w.rbegin() + 1, w.rend());
        } else {
          continue;
        }
        // The erase invalidates w and shifts the later indices, so the scan breaks off and starts
        // again from the first open way.
        open.erase(open.begin() + static_cast<long>(i));
        grew = true;
        break;
      }
    }
    // Four nodes with the closing repeat are three corners, the least an area can have. Chains
    // that stay open are discarded.
    if (ring.size() >= 4 && ring.front() == ring.back()) rings.push_back(std::move(ring));
  }
  return rings;
}


constexpr double kHalf = mapdata::kMercatorHalf;

// A way's positions, cut into runs where nodes are missing (areas: one run,
// or none when a node is missing, since the ring is then unknown). Points
// beyond about 85 degrees, where the plane ends, are left out of areas and
// cut lines.
struct WayRuns {
  std::vector<std::vector<Merc>> runs;
  bool missing = false;
};

WayRuns wayRuns(const OsmData& d, const std::vector<int64_t>& refs, bool area) {
  WayRuns w;
  w.runs.emplace_back();
  for (int64_t r : refs) {
    const NodePosition* at = d.nodes.find(r);
    Merc m = at ? positionToMercator(at->lon, at->lat) : Merc{};
    bool offPlane = at && std::fabs(m.y) > kHalf;
    // A missing node and one off the plane part ways here: just the missing one sets the flag,
    // which discards a whole area, while an area merely skips its points off the plane.
    w.missing |= !at;
    if (!at || offPlane) {
      if (!area && !w.runs.back().empty()) w.runs.emplace_back();
      continue;
    }
    w.runs.back().push_back(m);
  }
  if (area && w.missing) w.runs.clear();
  // A line that ends in a gap leaves an empty run behind, and setBox and the feature code need
  // points.
  std::erase_if(w.runs, [](const auto& run) { return run.empty(); });
  return w;
}

// Crossing 180 degrees, a way's next point jumps by more than half the
// world: that step is taken the short way, across the edge of the plane.
bool crossesEdge(const Merc& a, const Merc& b) { return std::fabs(b.x - a.x) > kHalf; }

// A line cut where it crosses the antimeridian; each piece ends on the edge.
std::vector<std::vector<Merc>> cutAtEdge(const std::vector<Merc>& run) {
  std::vector<std::vector<Merc>> pieces(1);
  for (size_t i = 0; i < run.size(); ++i) {
    if (i > 0 && crossesEdge(run[i - 1], run[i])) {
      const Merc& a = run[i - 1];
      const Merc& b = run[i];
      double edge = a.x > 0 ? kHalf : -kHalf;
      // Moving b by one world width puts it beyond the edge on a's side, where plain interpolation
      // works. With half the world as 1, a at 0.9 and b at -0.7 give bx = 1.3 and t = 0.1 / 0.4 =
      // 0.25, so the cut lies a quarter of the way from a to b.
      double bx = b.x + 2 * edge;  // b as seen from a's side
      double t = (edge - a.x) / (bx - a.x);
      double y = a.y + (b.y - a.y) * t;
      pieces.back().push_back({edge, y});
      pieces.push_back({{-edge, y}});
    }
    pieces.back().push_back(run[i]);
  }
  return pieces;
}

// An area across the antimeridian: its ring made continuous, then the part on
// each side of the edge, each moved back into the plane.
std::vector<std::vector<Merc>> splitAtEdge(const std::vector<Merc>& ring) {
  std::vector<FP> flat;
  double shift = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    // The shift adds up along the ring: each crossing moves all later points by a world width, so
    // neighbours end up close together even where x leaves the plane.
    if (i > 0 && crossesEdge(ring[i - 1], ring[i])) shift += ring[i].x < ring[i - 1].x ? 2 * kHalf : -2 * kHalf;
    flat.push_back({ring[i].x + shift, ring[i].y});
  }
  std::vector<std::vector<Merc>> parts;
  // The unrolled ring can stick out on either side, so it is tried in three positions and clipped
  // to the plane each time. With half the world as 1, a ring from 0.9 to 1.1 keeps 0.9 to 1 at
  // offset 0 and -1 to -0.9 at offset -2; the third try is empty.
  for (double offset : {-2 * kHalf, 0.0, 2 * kHalf}) {
    std::vector<FP> p = flat;
    for (FP& q : p) q.x += offset;
    p = clipEdge(p, [](const FP& q) { return q.x >= -kHalf; }, atX(-kHalf));
    p = clipEdge(p, [](const FP& q) { return q.x <= kHalf; }, atX(kHalf));
    if (p.size() < 3) continue;
    std::vector<Merc> part;
    for (const FP& q : p) part.push_back({q.x, q.y});
    parts.push_back(std::move(part));
  }
  return parts;
}

bool spansEdge(const std::vector<Merc>& pts) {
  for (size_t i = 1; i < pts.size(); ++i)
    if (crossesEdge(pts[i - 1], pts[i])) return true;
  return false;
}

// The tag a user would know an element by, for the report of what is left out.
std::string mainTag(const Tags& t) {
  // The order is the priority: an element with both highway and building is reported under
  // highway. Without a listed key the first tag serves, and without tags the result is empty.
  static const char* const kKeys[] = {"highway", "railway", "aeroway",  "waterway", "natural", "landuse",
                                      "leisure", "amenity", "building", "barrier",  "man_made", "power",
                                      "boundary", "place",  "shop",     "tourism",  "historic", "public_transport",
                                      "office",  "craft",   "route",    "type"};
  for (const char* k : kKeys)
    if (t.has(k)) return std::string(k) + "=" + std::string(t.get(k));
  std::string first;
  t.forEach([&](std::string_view k, std::string_view v) {
    if (first.empty()) first = std::string(k) + "=" + std::string(v);
  });
  return first;
}

// A node the style table would draw if it had a name.
bool wantsName(const Tags& t) {
  if (t.has("name")) return false;
  // Classifies a copy with a placeholder name, so the node's own tags stay as they are.
  Tags named = t;
  named.set("name", "-");
  return classifyPoint(named).kind != FeatureKind::None;
}

}  // namespace

// Reads ways, then multipolygon relations, then tagged nodes, and appends features in that order.
// The statistics are reset first and may be null, in which case a local set takes the counts.
std::vector<Feature> extractFeatures(const OsmData& d, ExtractStats* stats) {
  ExtractStats local;
  if (!stats) stats = &local;
  *stats = ExtractStats{};
  std::vector<Feature> out;
  auto addRuns = [&](const Style& s, WayRuns w, const Tags& tags, int64_t id) {
    bool area = s.kind == FeatureKind::Area;
    // The size before tells whether a way with missing nodes still gave a feature. An area in that
    // state has no runs left and counts as dropped; a line counts as kept if some piece had two
    // points.
    size_t before = out.size();
    for (auto& run : w.runs) {
      if (!spansEdge(run)) {
        addWayFeature(&out, s, std::move(run), tags, id);
        continue;
      }
      ++stats->antimeridianWays;
      for (auto& piece : area ? splitAtEdge(run) : cutAtEdge(run)) addWayFeature(&out, s, std::move(piece), tags, id);
    }
    if (w.missing) {
      ++stats->waysMissingNodes;
      ++(out.size() > before ? stats->missingKept : stats->missingDropped);
    }
  };
  for (const auto& [id, w] : d.ways) {
    bool closed = w.nodes.size() >= 4 && w.nodes.front() == w.nodes.back();
    Style s = classifyWay(w.tags, closed);
    if (s.kind == FeatureKind::None) {
      // Ways without tags are not reported, as they carry no meaning of their own and often serve
      // just as parts of relations.
      if (!w.tags.empty()) ++stats->ignoredWays[mainTag(w.tags)];
      continue;
    }
    addRuns(s, wayRuns(d, w.nodes, s.kind == FeatureKind::Area), w.tags, id);
  }
  for (const auto& [id, r] : d.relations) {
    if (r.tags.get("type") != "multipolygon") continue;
    Style s = classifyWay(r.tags, true);
    if (s.kind != FeatureKind::Area) continue;
    // Each outer ring becomes a feature of its own with the relation's tags and id. Inner rings
    // are not read, so an area is drawn without its holes.
    for (const auto& ring : outerRings(d, r)) addRuns(s, wayRuns(d, ring, true), r.tags, id);
  }
  for (const auto& [id, tags] : d.nodeTags) {
    Style s = classifyPoint(tags);
    if (s.kind == FeatureKind::None) {
      ++stats->ignoredNodes[(wantsName(tags) ? "unnamed " : "") + mainTag(tags)];
      continue;
    }
    const NodePosition* at = d.nodes.find(id);
    Merc m = at ? positionToMercator(at->lon, at->lat) : Merc{};
    if (!at || std::fabs(m.y) > kHalf) continue;
    addPoint(&out, s, m, nameOf(tags), id);
  }
  return out;
}

// Cuts the listed features to one cell and returns false when nothing remains, so that callers
// skip empty meshes. The list may hold features that merely pass nearby: the clipping here
// decides.
bool cutCell(const std::vector<const Feature*>& features, const Cell& cell, uint8_t zoomCount, uint8_t layerId,
             MeshLayer* out) {
  *out = MeshLayer{};
  out->id = layerId;
  double sx = cell.unitsX / cell.width, sy = cell.unitsY / cell.height;
  // The margin widens the box on the right and bottom alone; the left and top limits stay at 0.
  double xMax = cell.unitsX + cell.margin, yMax = cell.unitsY + cell.margin;
  std::vector<FP> pts;
  for (const Feature* f : features) {
    pts.clear();
    // Local x counts from the west edge and local y from the north edge downward, so y is turned
    // over. In a cell 1000 decimetres wide with 500 units, a point 300 decimetres from the west
    // edge gets x = 150.
    for (const Merc& m : f->points) pts.push_back({(m.x - cell.west) * sx, (cell.north - m.y) * sy});
    const Style& s = f->style;
    switch (s.kind) {
      case FeatureKind::Area: {
        std::vector<Pt> ring = rounded(clipPolygon(pts, xMax, yMax));
        // Clipping and rounding can bring the last corner onto the first, and such a repeat must
        // not count as a third corner.
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() >= 3) out->polygons.push_back({s.key, s.polygonClass, std::move(ring)});
        break;
      }
      case FeatureKind::Road:
        for (auto& piece : clipLine(pts, xMax, yMax))
          out->roads.push_back({s.key, s.roadClass, 0, f->id, f->name, std::move(piece)});
        break;
      case FeatureKind::Line:
        for (auto& piece : clipLine(pts, xMax, yMax))
          out->lines.push_back({s.key, s.lineKind, s.styleId, f->id, f->name, std::move(piece)});
        break;
      case FeatureKind::Poi:
      case FeatureKind::Place: {
        // A point belongs to the one cell whose half-open box holds it.
        if (pts[0].x < 0 || pts[0].y < 0 || pts[0].x >= cell.unitsX || pts[0].y >= cell.unitsY) break;
        Pt at = toPt(pts[0]);
        // Rounding can push a point onto the far border, which belongs to the next cell: 254.7 of
        // 255 units rounds to 255 and is set back to 254.
        at.x = std::min(at.x, static_cast<int>(std::ceil(cell.unitsX)) - 1);
        at.y = std::min(at.y, static_cast<int>(std::ceil(cell.unitsY)) - 1);
        if (s.kind == FeatureKind::Poi)
          out->pois.push_back({s.key, s.pointStyle, s.poiCode, 1, f->name, labelZoomBytes(s, zoomCount), at});
        else
          out->labels.push_back({s.key, s.placeClass, 0, 1, f->name, labelZoomBytes(s, zoomCount), at});
        break;
      }
      case FeatureKind::None: break;
    }
  }
  // Roads and polygons in ascending key, as the engine sorts them anyway.
  auto byKey = [](const auto& a, const auto& b) { return a.key < b.key; };
  // The sorts are stable, so features with the same key keep the order of extraction and repeated
  // runs give the same layer.
  std::stable_sort(out->polygons.begin(), out->polygons.end(), byKey);
  std::stable_sort(out->roads.begin(), out->roads.end(), byKey);
  std::stable_sort(out->lines.begin(), out->lines.end(), byKey);
  return !out->empty();
}

uint8_t zoomCountOf(const mapdata::MapConfigTable& config, const mapdata::LevelInfo& level) {
  int z = std::clamp(config.scaleCount(level.number), 1, 3);
  // Local units along the longer side at the finest zoom: 200 pixels at zoom 200 make 400 units.
  // Above 255 the count is at least 2, even for a level with a single scale.
  double units = std::max(level.meshPixelWidth, level.meshPixelHeight) * config.finestPixelZoom(level.number) / 100.0;
  if (units > 255) z = std::max(z, 2);
  return static_cast<uint8_t>(z);
}

namespace {

// A larger value means a coarser level: a style limit of 50 keeps the feature at 40 decimetres per
// unit and drops it at 80, while 0 sets no limit.
bool keptAt(const Feature& f, double dmPerUnit) {
  return f.style.maxDmPerUnit == 0 || dmPerUnit <= f.style.maxDmPerUnit;
}

// Inclusive column and row ranges of a grid.
struct CellRange {
  int64_t c0, c1, r0, r1;
};

// Columns count from the west edge of the plane. The east edge itself is pulled in by one
// decimetre, or it would fall into a column past the last one.
int64_t columnOf(const mapdata::MeshGrid& g, double x) {
  return static_cast<int64_t>(std::floor((std::clamp(x, -kHalf, kHalf - 1) + kHalf) / g.meshWidth));
}
// Rows count downward from the north edge, so the south edge is the one pulled in here.
int64_t rowOf(const mapdata::MeshGrid& g, double y) {
  return static_cast<int64_t>(std::floor((kHalf - std::clamp(y, -kHalf + 1, kHalf)) / g.meshHeight));
}

// The largest y gives the first row, because rows run southward.
CellRange cellsOfBox(const mapdata::MeshGrid& g, double minX, double minY, double maxX, double maxY) {
  return {columnOf(g, minX), columnOf(g, maxX), rowOf(g, maxY), rowOf(g, minY)};
}

// The cells a segment passes through, each widened by pad: column by column,
// the rows of the part of the segment inside the column.
void segmentCells(const Merc& a, const Merc& b, const mapdata::MeshGrid& g, double pad, const CellRange& lim,
                  std::vector<uint64_t>* out) {
  double xLo = std::min(a.x, b.x), xHi = std::max(a.x, b.x);
  // Height of the segment at a given x. A vertical segment has no single answer, so the loop below
  // replaces both values by its end points.
  auto yAt = [&](double x) { return a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
  int64_t c0 = std::max(columnOf(g, xLo - pad), lim.c0), c1 = std::min(columnOf(g, xHi + pad), lim.c1);
  for (int64_t c = c0; c <= c1; ++c) {
    double west = static_cast<double>(g.west(static_cast<uint32_t>(c)));
    // The column's borders are held within the segment's own x range, so y is not extrapolated
    // past its ends. With no pad, a segment from (50,10) to (250,210) covers y 60 to 160 in a
    // column from x 100 to 200, and only the rows of that stretch are added.
    double y0 = yAt(std::clamp(west - pad, xLo, xHi)), y1 = yAt(std::clamp(west + g.meshWidth + pad, xLo, xHi));
    if (a.x == b.x) y0 = a.y, y1 = b.y;
    int64_t r0 = std::max(rowOf(g, std::max(y0, y1) + pad), lim.r0);
    int64_t r1 = std::min(rowOf(g, std::min(y0, y1) - pad), lim.r1);
    // Neighbouring segments add the same cell more than once; touchedCells removes the repeats.
    for (int64_t r = r0; r <= r1; ++r) out->push_back(mapdata::meshId(uint32_t(c), uint32_t(r)));
  }
}

// Cells wholly inside a ring: on each row, the columns between the crossings
// of the row's middle line (the cells that hold a crossing are boundary cells
// anyway).
void insideCells(const std::vector<Merc>& ring, const mapdata::MeshGrid& g, const CellRange& rows,
                 const CellRange& lim, std::vector<uint64_t>* out) {
  std::vector<double> xs;
  for (int64_t r = std::max(rows.r0, lim.r0); r <= std::min(rows.r1, lim.r1); ++r) {
    // The row's middle line, half a mesh below its north edge, stands for the whole row.
    double y = static_cast<double>(g.north(static_cast<uint32_t>(r))) - g.meshHeight / 2.0;
    xs.clear();
    for (size_t i = 0; i < ring.size(); ++i) {
      const Merc& p = ring[i];
      const Merc& q = ring[(i + 1) % ring.size()];
      // Counting one end as above and the other as not above takes a corner lying on the line just
      // once and skips level edges. That keeps the crossings even in number and the divisor away
      // from zero.
      if ((p.y > y) != (q.y > y)) xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as entry and exit. For columns 100 wide starting at 0, crossings at
    // 120, 480, 600 and 730 give columns 1 to 4 and 6 to 7.
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      for (int64_t c = std::max(columnOf(g, xs[k]), lim.c0); c <= std::min(columnOf(g, xs[k + 1]), lim.c1); ++c)
        out->push_back(mapdata::meshId(uint32_t(c), uint32_t(r)));
  }
}

// Features by the cells (of the given grid) their geometry touches.
std::map<uint64_t, std::vector<const Feature*>> bucket(const std::vector<Feature>& features, double dmPerUnit,
                                                       const mapdata::MeshGrid& grid, const Region& region,
                                                       double pad) {
  // The map is ordered by cell id, so cells come out in the same order on each run. The lists keep
  // the order of the features and point into the vector passed in.
  std::map<uint64_t, std::vector<const Feature*>> cells;
  for (const Feature& f : features) {
    if (!keptAt(f, dmPerUnit)) continue;
    for (uint64_t id : touchedCells(f, grid, region, pad)) cells[id].push_back(&f);
  }
  return cells;
}

// A level whose areas would cover more cells than this is left out: an area
// that covers whole cells is written once per covered cell, and one the size
// of the world covers billions of a fine level's cells.
constexpr uint64_t kMaxLevelCells = uint64_t(1) << 18;

// Both ends belong to the range: columns 2 to 4 on row 5 alone are 3 cells.
uint64_t cellCount(const CellRange& c) { return uint64_t(c.c1 - c.c0 + 1) * uint64_t(c.r1 - c.r0 + 1); }

// The cells the level's areas cover at most: the cells of each drawn area's
// box within the region, summed (counted up to just beyond the bound), and
// never more than the region's own cells.
uint64_t areaCells(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                   const mapdata::LevelInfo& l, const Region& r) {
  const mapdata::MeshGrid grid{l.meshWidth, l.meshHeight};
  // Ground length of one local unit at the finest zoom, the same figure generateLevel uses to
  // choose features: a mesh 10000 decimetres and 200 pixels wide at zoom 100 gives 50.
  const double dmPerUnit = l.meshWidth / (l.meshPixelWidth * config.finestPixelZoom(l.number) / 100.0);
  uint64_t n = 0;
  for (const Feature& f : features) {
    if (f.style.kind != FeatureKind::Area || !keptAt(f, dmPerUnit)) continue;
    const double minX = std::max(f.minX, r.minX), maxX = std::min(f.maxX, r.maxX);
    const double minY = std::max(f.minY, r.minY), maxY = std::min(f.maxY, r.maxY);
    // An area beside the region would give a reversed box and a meaningless count.
    if (minX > maxX || minY > maxY) continue;
    n += cellCount(cellsOfBox(grid, minX, minY, maxX, maxY));
    // The exact sum does not matter past the bound, and stopping here also keeps it from growing
    // on.
    if (n > kMaxLevelCells) break;
  }
  return std::min(n, cellCount(cellsOfBox(grid, r.minX, r.minY, r.maxX, r.maxY)));
}

// The levels to write: those chosen that have scales and whose areas stay
// within the bound; the others that were chosen go to leftOut.
std::vector<const mapdata::LevelInfo*> chosenLevels(const mapdata::MapConfigTable& config,
                                                    const GenerateOptions& options,
                                                    const std::vector<Feature>& features, const Region& region,
                                                    std::string* error,
                                                    std::vector<const mapdata::LevelInfo*>* leftOut = nullptr) {
  // An empty list of chosen levels means all of them. The result points into the configuration's
  // levels, so the table must outlive it. The error is set just when no level remains.
  std::vector<const mapdata::LevelInfo*> out;
  bool tooWide = false;
  for (const mapdata::LevelInfo& l : config.levels) {
    // A level without scales is never drawn: it gets no data.
    if (config.scaleCount(l.number) == 0 ||
        (!options.levels.empty() &&
         std::find(options.levels.begin(), options.levels.end(), l.number) == options.levels.end()))
      continue;
    if (areaCells(features, config, l, region) > kMaxLevelCells) {
      tooWide = true;
      if (leftOut) leftOut->push_back(&l);
      continue;
    }
    out.push_back(&l);
  }
  if (out.empty() && error)
    *error = tooWide ? "every chosen level left out: the data's areas cover too many of their cells"
                     : "no level of the configuration chosen";
  return out;
}

bool writeBytes(const fs::path& path, const std::string& bytes, std::string* error) {
  std::error_code ec;
  // The error code is ignored on purpose: without the directory the open fails, and the flush test
  // below reports it for the path.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f.flush()) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Adds to the caller's file count instead of setting it, so the count must start at zero and can
// run over several levels. Files written before a failure stay on disk.
bool writeLevel(const std::string& dir, const LevelMeshes& lm, size_t* files, std::string* error) {
  for (const auto& [id, mesh] : lm.meshes) {
    std::string body;
    if (!mapdata::encodeVectorBody(mesh, mapdata::Layout::Wire, &body, error)) return false;
    if (!writeBytes(fs::path(dir) / serviceMeshPath(lm.level, id),
                    mapdata::meshRecord(mapdata::kKindVectorMesh, lm.level, id, body), error))
      return false;
    ++*files;
  }
  return true;
}

// "12 railway=subway, 3 aeroway=runway, ..." by count, the most common first.
std::string countsByTag(const std::map<std::string, size_t>& counts) {
  std::vector<std::pair<size_t, std::string>> order;
  for (const auto& [tag, n] : counts) order.push_back({n, tag});
  // The map hands tags over in alphabetical order and the sort is stable, so tags with equal
  // counts stay alphabetical.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  constexpr size_t kShown = 12;
  std::string line;
  for (size_t i = 0; i < order.size() && i < kShown; ++i)
    line += (i ? ", " : "") + std::to_string(order[i].first) + " " + order[i].second;
  if (order.size() > kShown) line += ", and " + std::to_string(order.size() - kShown) + " other tags";
  return line;
}

}  // namespace

Region dataRegion(const std::vector<Feature>& features) {
  // Starts turned inside out, so that the first feature taken sets all four sides.
  Region r{kHalf, kHalf, -kHalf, -kHalf};
  bool any = false;
  // The first pass leaves areas out, because one huge area such as a sea would stretch the region
  // far past the streets. Areas count just when the data holds nothing else.
  for (bool areasToo : {false, true}) {
    for (const Feature& f : features) {
      if (f.style.kind == FeatureKind::Area && !areasToo) continue;
      r.minX = std::min(r.minX, f.minX), r.maxX = std::max(r.maxX, f.maxX);
      r.minY = std::min(r.minY, f.minY), r.maxY = std::max(r.maxY, f.maxY);
      any = true;
    }
    if (any) break;
  }
  if (!any) return {};
  // Half the extent is added on each side, which doubles it: x from 100 to 300 becomes 0 to 400.
  double mx = (r.maxX - r.minX) / 2, my = (r.maxY - r.minY) / 2;
  return {r.minX - mx, r.minY - my, r.maxX + mx, r.maxY + my};
}

std::vector<uint64_t> touchedCells(const Feature& f, const mapdata::MeshGrid& grid, const Region& region, double pad) {
  std::vector<uint64_t> out;
  const std::vector<Merc>& p = f.points;
  CellRange all = cellsOfBox(grid, -kHalf, -kHalf, kHalf, kHalf);
  switch (f.style.kind) {
    case FeatureKind::Area: {
      // An area the region holds may use the whole grid; one that reaches beyond is confined to
      // the region's cells, so a vast ring does not fill the level.
      CellRange lim = region.holds(f) ? all : cellsOfBox(grid, region.minX, region.minY, region.maxX, region.maxY);
      // The outline and the inside are collected apart: segmentCells finds the cells on the
      // border, and insideCells those the area covers without an edge in them.
      for (size_t i = 0; i < p.size(); ++i) segmentCells(p[i], p[(i + 1) % p.size()], grid, pad, lim, &out);
      insideCells(p, grid, cellsOfBox(grid, f.minX, f.minY, f.maxX, f.maxY), lim, &out);
      break;
    }
    case FeatureKind::Road:
    case FeatureKind::Line:
      for (size_t i = 0; i + 1 < p.size(); ++i) segmentCells(p[i], p[i + 1], grid, pad, all, &out);
      break;
    case FeatureKind::Poi:
    case FeatureKind::Place: {
      // The box is widened to whole decimetres, so a fractional position next to a border is
      // offered to both cells, and the half-open test in cutCell gives it to one.
      CellRange c = cellsOfBox(grid, std::floor(f.minX), std::floor(f.minY), std::ceil(f.maxX), std::ceil(f.maxY));
      for (int64_t col = c.c0; col <= c.c1; ++col)
        for (int64_t row = c.r0; row <= c.r1; ++row) out.push_back(mapdata::meshId(uint32_t(col), uint32_t(row)));
      break;
    }
    case FeatureKind::None: break;
  }
  // Without this a feature whose segments share a cell would be cut into that cell several times.
  // The sort has to come first, as unique removes just adjacent repeats.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Builds a level's service meshes in memory. The map holds a mesh only for cells where cutting
// left something to draw, so cells touched by the pad alone disappear.
LevelMeshes generateLevel(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                          const mapdata::LevelInfo& l, const Region& region, uint8_t layerId) {
  LevelMeshes lm;
  lm.level = l.number;
  lm.zoomCount = zoomCountOf(config, l);
  double pz = config.finestPixelZoom(l.number) / 100.0;
  mapdata::MeshGrid grid{l.meshWidth, l.meshHeight};
  Cell cell;
  cell.width = l.meshWidth;
  cell.height = l.meshHeight;
  cell.unitsX = l.meshPixelWidth * pz;
  cell.unitsY = l.meshPixelHeight * pz;
  // The pad of 2 decimetres offers a feature to cells it nearly touches, so rounding at a border
  // does not lose it.
  for (auto& [id, list] : bucket(features, cell.width / cell.unitsX, grid, region, 2)) {
    cell.west = static_cast<double>(grid.west(mapdata::meshColumn(id)));
    cell.north = static_cast<double>(grid.north(mapdata::meshRow(id)));
    mapdata::VectorMesh mesh;
    mesh.zoomCount = lm.zoomCount;
    mesh.layers.emplace_back();
    if (cutCell(list, cell, lm.zoomCount, layerId, &mesh.layers[0])) lm.meshes[id] = std::move(mesh);
  }
  return lm;
}

// Keeps all levels in memory at once, unlike generateAll, which writes and frees them one by one.
// Earlier contents of the output are cleared even when the call fails.
bool generateMeshes(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                    const GenerateOptions& options, std::vector<LevelMeshes>* out, std::string* error) {
  out->clear();
  Region region = dataRegion(features);
  auto levels = chosenLevels(config, options, features, region, error);
  if (levels.empty()) return false;
  for (const mapdata::LevelInfo* l : levels) out->push_back(generateLevel(features, config, *l, region, options.layerId));
  return true;
}

std::vector<std::vector<int64_t>> multipolygonOuterRings(const OsmData& data, const OsmRelation& relation) {
  return outerRings(data, relation);
}

bool writeDataFile(const std::string& path, const std::string& bytes, std::string* error) {
  return writeBytes(fs::path(path), bytes, error);
}

// Level 3, column 12, row 7 gives "3/12_7.mesh".
std::string serviceMeshPath(uint8_t level, uint64_t id) {
  return std::to_string(level) + "/" + std::to_string(mapdata::meshColumn(id)) + "_" +
         std::to_string(mapdata::meshRow(id)) + ".mesh";
}

bool writeServiceData(const std::string& dir, const std::vector<LevelMeshes>& levels, size_t* files,
                      std::string* error) {
  *files = 0;
  for (const LevelMeshes& lm : levels)
    if (!writeLevel(dir, lm, files, error)) return false;
  return true;
}

bool writeOfflineBlocks(const std::string& basemapRoot, uint16_t version, const std::vector<Feature>& features,
                        const mapdata::MapConfigTable& config, const GenerateOptions& options, OfflineResult* result,
                        std::string* error) {
  *result = OfflineResult{};
  Region region = dataRegion(features);
  auto levels = chosenLevels(config, options, features, region, error);
  if (levels.empty()) return false;
  for (const mapdata::LevelInfo* l : levels) {
    // Levels without usable block parameters are listed in the result and skipped; this is not a
    // failure.
    if (!l->hasBlockParams()) {
      result->skippedLevels.push_back(l->number);
      continue;
    }
    const mapdata::BlockParams& p = l->params;
    uint8_t z = zoomCountOf(config, *l);
    double pz = config.finestPixelZoom(l->number) / 100.0;
    // A unit spans P4 x P5 meshes of 255 x zoom units each; the reader's cut
    // rectangles reach one unit beyond, so the unit keeps that margin.
    mapdata::MeshGrid unitGrid{l->meshWidth * p[4], l->meshHeight * p[5]};
    Cell cell;
    cell.width = unitGrid.meshWidth;
    cell.height = unitGrid.meshHeight;
    // The unit has its own scale, apart from the level's pixel size: at zoom 200 with P4 = 2 it is
    // 255 x 2 x 2 = 1020 units wide.
    cell.unitsX = 255.0 * pz * p[4];
    cell.unitsY = 255.0 * pz * p[5];
    cell.margin = std::ceil(pz);
    // Taken from the level's pixel size and not from the unit's 255 steps, so the blocks keep the
    // same features as the service meshes.
    double dmPerUnit = l->meshWidth / (l->meshPixelWidth * pz);
    // The margin turned from local units into decimetres. Without it, a feature lying just in a
    // unit's margin would not be listed for that unit and would be missing there.
    double pad = 2 + cell.margin * cell.width / cell.unitsX;
    // Several units share one block file, so the blocks are filled completely before the first is
    // written.
    std::map<std::string, mapdata::BlockFile> blocks;
    for (auto& [unit, list] : bucket(features, dmPerUnit, unitGrid, region, pad)) {
      mapdata::UnitPos pos = mapdata::unitPos(p, mapdata::meshColumn(unit), mapdata::meshRow(unit));
      mapdata::BlockFile& block = blocks[mapdata::blockFilePath(version, l->number, pos)];
      block.params = p;
      block.version = version;
      cell.west = static_cast<double>(unitGrid.west(pos.ux));
      cell.north = static_cast<double>(unitGrid.north(pos.uy));
      mapdata::VectorMesh mesh;
      mesh.zoomCount = z;
      mesh.layers.emplace_back();
      std::string body;
      // An empty cell ends the test early and leaves the body empty; only a failed encoding makes
      // the call fail.
      if (cutCell(list, cell, z, options.layerId, &mesh.layers[0]) &&
          !mapdata::encodeVectorBody(mesh, mapdata::Layout::Block, &body, error))
        return false;
      // A unit that was touched but drew nothing still gets its entry, with an empty record.
      block.records[pos.entry] = body.empty() ? std::string()
                                              : mapdata::meshRecord(mapdata::kKindVectorMesh, l->number, unit, body);
    }
    for (const auto& [path, block] : blocks) {
      // Root and path are joined as plain text, so the root has to bring its own separator if one
      // is wanted.
      if (!writeBytes(fs::path(basemapRoot + path), block.bytes(), error)) return false;
      ++result->files;
    }
  }
  return true;
}

bool dataExtent(const OsmData& data, DataExtent* out) {
  size_t n = data.nodes.size();
  if (n == 0) return false;
  std::vector<double> lons, lats;
  lons.reserve(n);
  lats.reserve(n);
  data.nodes.forEach([&](int64_t, const NodePosition& at) {
    lons.push_back(at.lon);
    lats.push_back(at.lat);
  });
  auto median = [n](std::vector<double>& v) {
    // Partial sorting is enough: for an even count the lower middle value is the largest one
    // before mid. Values 1, 2, 4, 9 put 4 at mid and 2 before it, giving 3. A few far-off nodes
    // hardly move the median, which suits a map centre.
    auto mid = v.begin() + static_cast<long>(n / 2);
    std::nth_element(v.begin(), mid, v.end());
    return n % 2 ? *mid : (*std::max_element(v.begin(), mid) + *mid) / 2;
  };
  // These are iterators into the lists. Their values must be copied out before median reorders the
  // same lists, so the centre is computed last.
  auto [w, e] = std::minmax_element(lons.begin(), lons.end());
  auto [s, no] = std::minmax_element(lats.begin(), lats.end());
  *out = DataExtent{0, 0, *w, *s, *e, *no};
  out->centreLon = median(lons);
  out->centreLat = median(lats);
  return true;
}

bool writeExtentReport(const std::string& path, const std::string& osmPath, const DataExtent& x,
                       const DataCounts& n, std::string* error) {
  json_t* root = json_pack("{s:s, s:[f,f], s:[f,f,f,f], s:I, s:I, s:I, s:I}", "osm", osmPath.c_str(), "centre",
                           x.centreLon, x.centreLat, "extent", x.west, x.south, x.east, x.north, "nodes",
                           json_int_t(n.nodes), "ways", json_int_t(n.ways), "relations", json_int_t(n.relations),
                           "features", json_int_t(n.features));
  // Seventeen digits let a double be read back exactly.
  bool ok = root && json_dump_file(root, path.c_str(), JSON_INDENT(2) | JSON_REAL_PRECISION(17)) == 0;
  json_decref(root);
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

// Runs one generation from loading to reports and stops at the first failure, leaving what was
// already written in place. Each output is made only when its path is set.
bool generateAll(const GenerateRequest& r, const mapdata::MapConfigTable& config, std::vector<std::string>* report,
                 std::string* error) {
  auto say = [report](std::string line) {
    if (report) report->push_back(std::move(line));
  };
  OsmData data;
  if (!loadOsmFile(r.osmPath, &data, error, r.blockSize)) {
    if (error) *error = r.osmPath + ": " + *error;
    return false;
  }
  ExtractStats stats;
  std::vector<Feature> features = extractFeatures(data, &stats);
  say(std::to_string(features.size()) + " features from " + r.osmPath);
  DataExtent extent;
  if (dataExtent(data, &extent)) {
    char line[200];
    std::snprintf(line, sizeof line, "nodes span longitude %.6f to %.6f, latitude %.6f to %.6f; centre %.6f, %.6f",
                  extent.west, extent.east, extent.south, extent.north, extent.centreLon, extent.centreLat);
    say(line);
  }
  if (stats.waysMissingNodes)
    say(std::to_string(stats.waysMissingNodes) + " ways name nodes the file lacks: " +
        std::to_string(stats.missingKept) + " kept (cut where the nodes are missing), " +
        std::to_string(stats.missingDropped) + " dropped");
  if (stats.antimeridianWays) say(std::to_string(stats.antimeridianWays) + " ways cut where they cross 180 degrees");
  if (!stats.ignoredWays.empty()) say("ways without a style class: " + countsByTag(stats.ignoredWays));
  if (!stats.ignoredNodes.empty()) say("nodes without a style class: " + countsByTag(stats.ignoredNodes));
  if (features.empty()) {
    if (error) *error = r.osmPath + ": no feature that the style classes draw";
    return false;
  }
  if (!r.extractDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(r.extractDir, ec);
    for (ExtractPart part : {ExtractPart::Roads, ExtractPart::Names}) {
      const std::string path = (std::filesystem::path(r.extractDir) / extractFileName(part)).string();
      if (!writeOsmExtract(path, data, part, error)) return false;
    }
    say("road and name extracts in " + r.extractDir);
  }
  // The optional step gets the full parsed data, so it has to come before the release below.
  if (r.withTown && !r.withTown(data, report, error)) return false;
  // The features hold all the cutting needs: the parsed data goes now.
  const DataCounts counts{data.nodes.size(), data.ways.size(), data.relations.size(), features.size()};
  const std::vector<BuildingShape> buildings = extractBuildings(data);
  data = OsmData{};
  Region region = dataRegion(features);
  // Counts the areas that touchedCells confines to the region, purely for the report.
  size_t cut = std::count_if(features.begin(), features.end(), [&](const Feature& f) {
    return f.style.kind == FeatureKind::Area && !region.holds(f);
  });
  if (cut) say(std::to_string(cut) + " areas reach far beyond the streets: cut at the data's extent");
  std::vector<const mapdata::LevelInfo*> leftOut;
  // This call only collects the levels left out, hence the null error. When the configuration
  // simply has no matching level, the run goes on and fails later if mesh output was asked for.
  const bool anyLevel = !chosenLevels(config, r.options, features, region, nullptr, &leftOut).empty();
  for (const mapdata::LevelInfo* l : leftOut) {
    char line[300];
    std::snprintf(line, sizeof line,
                  "level %u left out: over the data's extent, longitude %.6f to %.6f, latitude %.6f to %.6f, "
                  "its areas cover more than %llu cells of this level",
                  unsigned(l->number), extent.west, extent.east, extent.south, extent.north,
                  static_cast<unsigned long long>(kMaxLevelCells));
    say(line);
  }
  if (!anyLevel && !leftOut.empty()) {
    if (error) *error = r.osmPath + ": every chosen level left out: the data's areas cover too many of their cells";
    return false;
  }
  if (!r.serviceDir.empty()) {
    auto levels = chosenLevels(config, r.options, features, region, error);
    if (levels.empty()) return false;
    size_t files = 0;
    // One level at a time: a level's meshes are written and freed before the next.
    for (const mapdata::LevelInfo* l : levels) {
      LevelMeshes lm = generateLevel(features, config, *l, region, r.options.layerId);
      if (!writeLevel(r.serviceDir, lm, &files, error)) return false;
      say("level " + std::to_string(lm.level) + ": " + std::to_string(lm.meshes.size()) + " meshes");
    }
    say(std::to_string(files) + " mesh records in " + r.serviceDir);
  }
  if (!r.basemapRoot.empty()) {
    OfflineResult result;
    if (!writeOfflineBlocks(r.basemapRoot, r.version, features, config, r.options, &result, error)) return false;
    for (uint8_t level : result.skippedLevels)
      say("level " + std::to_string(level) + " has a zero base-map parameter: no offline blocks for it");
    say(std::to_string(result.files) + " block files under " + r.basemapRoot + std::to_string(r.version));
  }
  if (!writeRequestedBuildings(r, config, buildings, report, error)) return false;
  if (!r.reportPath.empty()) {
    // Written last, so a new extent report means that the steps before it succeeded.
    if (!writeExtentReport(r.reportPath, r.osmPath, extent, counts, error)) return false;
    say("centre and extent in " + r.reportPath);
  }
  return true;
}

}  // namespace mapgen
