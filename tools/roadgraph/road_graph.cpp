/*
 * Turns OSM roads into a directed graph and finds routes, turns and test trips on it. buildGraph
 * gives every drivable stretch between two way nodes one edge per permitted direction; nodes,
 * edges and ways refer to each other by index, with UINT32_MAX for none. snapTo puts a position on
 * an edge, shortestPath joins two such snaps into a route of points and segments, and turnsOf
 * reads the manoeuvres from that route. pickTrip runs this whole chain on candidate pairs until
 * one fits. A built graph is only read by the searches.
 */
#include "tools/roadgraph/road_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>
#include <unordered_map>

namespace roadgraph {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadius = 6371229;  // the engine's sphere
// Multiplies the cost of edges to avoid: they are discouraged, not closed, so a route is still
// found when there is no other way.
constexpr double kAvoidFactor = 3;
constexpr double kMisalignedMetres = 30;  // a heading's preference over a nearer edge
}  // namespace

// Positions count 3,600,000 units to a degree, so 180 degrees is 648,000,000 and fits an int32.
// floor rounds negative values down as well: -0.36 units becomes -1, where a plain cast would give
// 0.
Pos unitsOf(double lonDeg, double latDeg) {
  return Pos{static_cast<int32_t>(std::floor(3.6e6 * lonDeg)), static_cast<int32_t>(std::floor(3.6e6 * latDeg))};
}

double distanceMetres(Pos a, Pos b) {
  // The engine's formula, term by term.
  double la = a.lon / 3.6e6 / 180 * kPi, lb = b.lon / 3.6e6 / 180 * kPi;
  double pa = a.lat / 3.6e6 / 180 * kPi, pb = b.lat / 3.6e6 / 180 * kPi;
  double dl = std::fabs(la - lb), dp = std::fabs(pa - pb);
  // East-west distance shrinks with the cosine of the latitude; the mean of both ends' cosines is
  // used, which keeps the result the same when a and b are swapped. One degree along a meridian
  // comes to about 111.2 km.
  double e = 0.5 * dl * (std::cos(pb) + std::cos(pa));
  return std::sqrt(e * e + dp * dp) * kEarthRadius;
}

// Clockwise from north, in 0 to 360. atan2 gets east before north to turn its usual zero from east
// to north: a point due west gives -90, returned as 270. Two equal points give 0.
double bearingDegrees(Pos a, Pos b) {
  const double lat = (a.lat + b.lat) / 2.0 / 3.6e6 * kPi / 180;
  const double dx = (static_cast<double>(b.lon) - a.lon) * std::cos(lat), dy = static_cast<double>(b.lat) - a.lat;
  if (dx == 0 && dy == 0) return 0;
  double d = std::atan2(dx, dy) * 180 / kPi;
  return d < 0 ? d + 360 : d;
}

Merc mercatorOf(Pos p) {
  constexpr double c = 6399593.625803977, e2 = 0.006739496756587027, e = 0.08181919092890692,
                   halfE = 0.04090959546445346;
  const double a = c / std::sqrt(1 + e2);
  const double lambda = (p.lon / 3.6e6) * kPi / 180;
  const double phi = kPi * (p.lat / 3.6e6) / 180;
  // Positions outside the globe give a default Merc and not an error.
  if (lambda < -kPi || lambda > kPi || phi < -kPi / 2 || phi > kPi / 2) return {};
  const double es = e * std::sin(phi);
  const double x = a * lambda * 10;
  const double y = a * std::log(std::tan(kPi / 4 + phi / 2) * std::pow((1 - es) / (1 + es), halfE)) * 10;
  // The logarithm grows without bound towards the poles, and casting a double beyond int32 is
  // undefined, so both values are clamped before the cast.
  constexpr double kMax = 2147483647.0;
  return Merc{static_cast<int32_t>(std::clamp(std::trunc(x), -kMax, kMax)),
              static_cast<int32_t>(std::clamp(std::trunc(y), -kMax, kMax))};
}

// Returns 0 for a value that isn't in the table, such as "footway", and leaves *cls alone;
// buildGraph drops those ways. Link roads share the class of their main road at a lower speed. cls
// may be null.
double classSpeed(const std::string& h, RoadClass* cls) {
  struct Row {
    const char* name;
    RoadClass cls;
    double kmh;
  };
  static const Row kRows[] = {
      {"motorway", kMotorway, 110},         {"motorway_link", kMotorway, 60},    {"trunk", kTrunk, 90},
      {"trunk_link", kTrunk, 50},           {"primary", kPrimary, 70},           {"primary_link", kPrimary, 40},
      {"secondary", kSecondary, 60},        {"secondary_link", kSecondary, 40},  {"tertiary", kTertiary, 50},
      {"tertiary_link", kTertiary, 30},     {"unclassified", kUnclassified, 40}, {"residential", kResidential, 30},
      {"living_street", kLivingStreet, 10}, {"service", kService, 15},           {"road", kUnclassified, 30},
  };
  for (const Row& r : kRows)
    if (h == r.name) {
      if (cls) *cls = r.cls;
      return r.kmh;
    }
  return 0;
}

namespace {

std::string tag(const mapgen::Tags& t, const char* key) { return std::string(t.get(key)); }

// km/h of a maxspeed value ("50", "30 mph"); 0 when it is not a number.
double maxSpeed(const std::string& v) {
  // strtod reads the leading number and ignores what follows, so "50 km/h" gives 50, "30 mph"
  // about 48.3 and "none" 0.
  char* end = nullptr;
  const double n = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || n <= 0) return 0;
  return v.find("mph") != std::string::npos ? n * 1.609344 : n;
}

}  // namespace

// Starts from an empty graph whatever g held. Returns false when no edge came out of the data;
// error may be null.
bool buildGraph(const mapgen::OsmData& data, Graph* g, std::string* error) {
  *g = Graph{};
  std::unordered_map<int64_t, uint32_t> index;
  // Gives an OSM node its graph index on first use. Ways that share an OSM node thus share a graph
  // node, which is what connects them. nodes, osmNodeIds and out grow together, so one index fits
  // all three.
  auto nodeOf = [&](int64_t id, const mapgen::NodePosition& n) {
    auto [it, fresh] = index.emplace(id, static_cast<uint32_t>(g->nodes.size()));
    if (fresh) {
      g->nodes.push_back(unitsOf(n.lon, n.lat));
      g->osmNodeIds.push_back(id);
      g->out.emplace_back();
    }
    return it->second;
  };
  for (const auto& [id, way] : data.ways) {
    RoadClass cls = kResidential;
    double kmh = classSpeed(tag(way.tags, "highway"), &cls);
    if (kmh <= 0 || tag(way.tags, "area") == "yes" || tag(way.tags, "access") == "no") continue;
    // A usable maxspeed replaces the class speed, but can't admit a way the class table rejected,
    // since that was skipped above.
    if (const double m = maxSpeed(tag(way.tags, "maxspeed")); m > 0) kmh = m;
    const std::string oneway = tag(way.tags, "oneway"), junction = tag(way.tags, "junction");
    const bool roundabout = junction == "roundabout" || junction == "circular";
    bool forward = true, backward = true;
    // Explicit tags come first: a motorway tagged oneway=no stays two-way, and with -1 the only
    // edges run against the order of the way's nodes.
    if (oneway == "yes" || oneway == "1" || oneway == "true") {
      backward = false;
    } else if (oneway == "-1" || oneway == "reverse") {
      forward = false;
    } else if (oneway != "no" && (roundabout || cls == kMotorway)) {
      backward = false;  // roundabouts and motorways are one way unless tagged otherwise
    }
    Way w;
    w.osmId = id;
    w.name = tag(way.tags, "name");
    w.cls = cls;
    w.speedKmh = kmh;
    w.roundabout = roundabout;
    const uint32_t wi = static_cast<uint32_t>(g->ways.size());
    g->ways.push_back(w);
    // shortestPath bases its estimate on this value, so it has to be at least the speed of every
    // way.
    g->maxSpeedKmh = std::max(g->maxSpeedKmh, kmh);
    uint32_t prev = UINT32_MAX;
    for (int64_t ref : way.nodes) {
      const mapgen::NodePosition* at = data.nodes.find(ref);
      // prev stays as it was, so with nodes A, X, B and X missing, A and B are joined directly.
      if (!at) continue;  // extracts may cut ways at their edge
      const uint32_t cur = nodeOf(ref, *at);
      // A node listed twice in a row would make an edge from a node to itself.
      if (prev != UINT32_MAX && prev != cur) {
        const double len = distanceMetres(g->nodes[prev], g->nodes[cur]);
        // km/h divided by 3.6 is metres per second: 100 m at 36 km/h takes 10 s.
        const double secs = len / (kmh / 3.6);
        uint32_t fe = UINT32_MAX, be = UINT32_MAX;
        if (forward) {
          fe = static_cast<uint32_t>(g->edges.size());
          g->edges.push_back(Edge{prev, cur, wi, len, secs});
          g->out[prev].push_back(fe);
        }
        if (backward) {
          be = static_cast<uint32_t>(g->edges.size());
          g->edges.push_back(Edge{cur, prev, wi, len, secs});
          g->out[cur].push_back(be);
        }
        // Only two-way stretches are linked; shortestPath reads a reverse of UINT32_MAX as a
        // one-way road.
        if (fe != UINT32_MAX && be != UINT32_MAX) {
          g->edges[fe].reverse = be;
          g->edges[be].reverse = fe;
        }
      }
      prev = cur;
    }
  }
  // Distinct neighbours of each node, whatever the direction of travel.
  std::vector<std::unordered_set<uint32_t>> near(g->nodes.size());
  // Sets count a neighbour once, although a two-way road has two edges to it. A node in the middle
  // of a road has degree 2, a dead end 1, and from 3 on it is treated as a junction.
  for (const Edge& e : g->edges) {
    near[e.from].insert(e.to);
    near[e.to].insert(e.from);
  }
  g->degree.resize(g->nodes.size());
  for (size_t i = 0; i < near.size(); ++i) g->degree[i] = static_cast<uint32_t>(near[i].size());
  if (g->edges.empty()) {
    if (error) *error = "no drivable roads in the data";
    return false;
  }
  return true;
}

bool loadGraph(const std::string& path, Graph* g, std::string* error) {
  // The graph needs the roads alone: the rest of the town is not kept.
  mapgen::OsmData data;
  if (!mapgen::loadOsmFile(path, &data, error, mapgen::roadWaysOnly())) return false;
  return buildGraph(data, g, error);
}

// Tries every edge and keeps the lowest score. A negative heading means no preference. Returns
// false only when the graph has no edges to choose from.
bool snapTo(const Graph& g, Pos p, double heading, Snap* out) {
  const double cosLat = std::cos(p.lat / 3.6e6 * kPi / 180);
  double best = INFINITY;
  for (uint32_t i = 0; i < g.edges.size(); ++i) {
    const Edge& e = g.edges[i];
    const Pos a = g.nodes[e.from], b = g.nodes[e.to];
    // A local plane in position units, x shrunk by the latitude.
    const double ax = (static_cast<double>(a.lon) - p.lon) * cosLat, ay = static_cast<double>(a.lat) - p.lat;
    const double bx = (static_cast<double>(b.lon) - p.lon) * cosLat, by = static_cast<double>(b.lat) - p.lat;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // The foot of the perpendicular from p, which is the origin here, as a fraction of the edge.
    // For a = (-10, 5) and b = (30, 5) this is 400 / 1600 = 0.25. The clamp below keeps it on the
    // edge, and an edge without length uses its start.
    double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const Pos at{static_cast<int32_t>(std::lround(a.lon + t * (static_cast<double>(b.lon) - a.lon))),
                 static_cast<int32_t>(std::lround(a.lat + t * (static_cast<double>(b.lat) - a.lat)))};
    const double dist = distanceMetres(p, at);
    double score = dist;
    if (heading >= 0) {
      // The difference is folded to at most 180, so 350 against 10 counts as 20. Both edges of a
      // two-way road lie equally far away; the penalty on the one pointing backwards makes the
      // search pick the direction of travel.
      double diff = std::fabs(bearingDegrees(a, b) - heading);
      if (diff > 180) diff = 360 - diff;
      if (diff > 90) score += kMisalignedMetres;
    }
    // Strictly less, so the edge with the lower index wins a tie. The snap keeps the true
    // distance, without the penalty.
    if (score < best) {
      best = score;
      *out = Snap{i, t, at, dist, heading};
    }
  }
  return best < INFINITY;
}

namespace {

// An open node with its cost so far plus the estimate to the end. With std::greater the priority
// queue hands out the smallest f first.
struct Entry {
  double f;
  uint32_t node;
  bool operator>(const Entry& o) const { return f > o.f; }
};

// A way onto the road: `node` is reached at `cost`, having driven `edge` from
// `t` on (UINT32_MAX: the start is that node itself).
struct Leave {
  uint32_t node;
  double cost;
  uint32_t edge;
  double t;
};
// A way into the end: from `node` along `edge` up to `fraction` (UINT32_MAX:
// the end is that node itself).
struct Arrive {
  uint32_t node;
  uint32_t edge;
  double fraction;
};

// The graph node a snapped position lies on, or UINT32_MAX mid-edge.
uint32_t sNodeOf(const Graph& g, const Snap& s) {
  const Edge& e = g.edges[s.edge];
  // Besides t, the rounded position is compared: a snap slightly inside an edge can round onto its
  // end node and then counts as that node.
  if (s.t <= 0 || s.at == g.nodes[e.from]) return e.from;
  if (s.t >= 1 || s.at == g.nodes[e.to]) return e.to;
  return UINT32_MAX;
}

}  // namespace

// An A* search over the graph's nodes, seeded with the ways off the start and finished through the
// ways into the end. It returns false for an invalid edge index or when the end can't be reached,
// and writes out only on success.
bool shortestPath(const Graph& g, const Snap& from, const Snap& to, Metric metric,
                  const std::unordered_set<uint32_t>* avoid, Route* out) {
  if (from.edge >= g.edges.size() || to.edge >= g.edges.size()) return false;
  auto cost = [&](uint32_t e) {
    const Edge& x = g.edges[e];
    double c = metric == Metric::Time ? x.seconds : x.length;
    if (avoid && avoid->count(e)) c *= kAvoidFactor;
    return c;
  };
  // The estimate must not exceed the real remaining cost, or the search could stop at a worse
  // route. It takes the straight line at the graph's top speed, lowered by a tenth: at 110 km/h,
  // 1000 m count as about 29.5 s. Avoided edges only cost more, so the bound holds for them too.
  const double heuristicScale = metric == Metric::Time ? 0.9 / (g.maxSpeedKmh / 3.6) : 0.9;
  auto h = [&](uint32_t n) { return distanceMetres(g.nodes[n], to.at) * heuristicScale; };

  std::vector<Leave> leaves;
  if (const uint32_t node = sNodeOf(g, from); node != UINT32_MAX) {
    // On a node any edge out of it will do, whatever the heading: a car that
    // reaches a node mid-route may take any of them too.
    leaves.push_back({node, 0, UINT32_MAX, 0});
  } else {
    leaves.push_back({g.edges[from.edge].to, (1 - from.t) * cost(from.edge), from.edge, from.t});
    // Turning round in the middle of an edge is allowed only without a heading. At t = 0.25 going
    // on costs 0.75 of the edge; going back starts at 0.75 of the reverse edge and costs 0.25 of
    // it.
    const uint32_t back = g.edges[from.edge].reverse;
    if (from.heading < 0 && back != UINT32_MAX)
      leaves.push_back({g.edges[back].to, from.t * cost(back), back, 1 - from.t});
  }
  std::vector<Arrive> arrivals;
  if (const uint32_t node = sNodeOf(g, to); node != UINT32_MAX) {
    arrivals.push_back({node, UINT32_MAX, 0});
  } else {
    // The fraction is measured from the start of the edge used, so the same spot is t on one edge
    // and 1 - t on its reverse.
    arrivals.push_back({g.edges[to.edge].from, to.edge, to.t});
    if (const uint32_t back = g.edges[to.edge].reverse; back != UINT32_MAX)
      arrivals.push_back({g.edges[back].from, back, 1 - to.t});
  }
  auto arrivalCost = [&](const Arrive& a) { return a.edge == UINT32_MAX ? 0.0 : a.fraction * cost(a.edge); };

  const uint32_t n = static_cast<uint32_t>(g.nodes.size());
  std::vector<double> dist(n, INFINITY);
  // via holds the edge by which a node was last improved, seed the index of the leave that first
  // gave it a cost. Following via back leads to a seeded node.
  std::vector<uint32_t> via(n, UINT32_MAX), seed(n, UINT32_MAX);
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  for (uint32_t k = 0; k < leaves.size(); ++k) {
    const Leave& l = leaves[k];
    // Both leaves can end at the same node; only the cheaper one may seed it.
    if (l.cost >= dist[l.node]) continue;
    dist[l.node] = l.cost;
    seed[l.node] = k;
    open.push({l.cost + h(l.node), l.node});
  }

  // The end may lie ahead on a start edge.
  double best = INFINITY;
  uint32_t bestArrival = UINT32_MAX, directEdge = UINT32_MAX;
  for (const Leave& l : leaves)
    for (const Arrive& a : arrivals)
      if (l.edge != UINT32_MAX && a.edge == l.edge && a.fraction >= l.t && (a.fraction - l.t) * cost(l.edge) < best) {
        best = (a.fraction - l.t) * cost(l.edge);
        directEdge = l.edge;
      }
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    // The queue can't lower an entry, so an improved node is pushed again. An older entry shows a
    // larger f than the node's present cost gives and is dropped.
    if (top.f > dist[top.node] + h(top.node) + 1e-9) continue;
    // f never exceeds the cost of a route through that node, so once it reaches best, nothing left
    // in the queue can improve on it.
    if (top.f >= best) break;
    for (size_t k = 0; k < arrivals.size(); ++k)
      if (arrivals[k].node == top.node) {
        const double c = dist[top.node] + arrivalCost(arrivals[k]);
        if (c < best) {
          best = c;
          bestArrival = static_cast<uint32_t>(k);
          // A way through the graph has beaten the direct stretch, which must no longer be used to
          // build the route.
          directEdge = UINT32_MAX;
        }
      }
    for (uint32_t e : g.out[top.node]) {
      const uint32_t next = g.edges[e].to;
      const double c = dist[top.node] + cost(e);
      if (c < dist[next]) {
        dist[next] = c;
        via[next] = e;
        open.push({c + h(next), next});
      }
    }
  }
  if (best == INFINITY) return false;

  Route r;
  // Drops a point equal to the last one but keeps its node index. The first point adds no segment,
  // so segmentWay stays one shorter than points, and segmentWay[i] is the road from point i to i +
  // 1.
  auto add = [&](Pos p, uint32_t node, uint32_t way) {
    if (!r.points.empty() && r.points.back() == p) {
      if (node != UINT32_MAX) r.pointNode.back() = node;
      return;
    }
    if (!r.points.empty()) r.segmentWay.push_back(way);
    r.points.push_back(p);
    r.pointNode.push_back(node);
  };
  // Entered without a node even when the start lies on one; adding the leave's node below then
  // merges with this point and fills in the index.
  add(from.at, UINT32_MAX, 0);
  if (directEdge != UINT32_MAX) {
    r.edges.push_back(directEdge);
    add(to.at, UINT32_MAX, g.edges[directEdge].way);
  } else {
    // Graph edges back from the arrival to the node the search was seeded at.
    const Arrive& arrival = arrivals[bestArrival];
    std::vector<uint32_t> path;
    uint32_t node = arrival.node;
    // Runs from the arrival back to a node with no incoming edge recorded, which is where the
    // search was seeded, hence the reversal after it.
    for (; via[node] != UINT32_MAX; node = g.edges[via[node]].from) path.push_back(via[node]);
    std::reverse(path.begin(), path.end());
    if (seed[node] == UINT32_MAX) return false;
    const Leave& leave = leaves[seed[node]];
    if (leave.edge != UINT32_MAX) r.edges.push_back(leave.edge);
    add(g.nodes[leave.node], leave.node, leave.edge != UINT32_MAX ? g.edges[leave.edge].way : 0);
    for (uint32_t e : path) {
      add(g.nodes[g.edges[e].to], g.edges[e].to, g.edges[e].way);
      r.edges.push_back(e);
    }
    if (arrival.edge != UINT32_MAX) r.edges.push_back(arrival.edge);
    add(to.at, UINT32_MAX, arrival.edge != UINT32_MAX ? g.edges[arrival.edge].way : 0);
  }
  if (r.points.size() < 2) {  // start and end on one spot: a route of one empty segment
    r.points.push_back(to.at);
    r.pointNode.push_back(UINT32_MAX);
    r.segmentWay.push_back(g.edges[from.edge].way);
  }
  // Length and time are added up from the points at the roads' own speeds, so partly driven edges
  // count only in part and the avoid factor doesn't show in the result.
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const double len = distanceMetres(r.points[i], r.points[i + 1]);
    r.length += len;
    r.seconds += len / (g.ways[r.segmentWay[i]].speedKmh / 3.6);
  }
  *out = std::move(r);
  return true;
}

std::vector<double> alongDistances(const Route& r) {
  std::vector<double> d(r.points.size(), 0);
  for (size_t i = 1; i < r.points.size(); ++i) d[i] = d[i - 1] + distanceMetres(r.points[i - 1], r.points[i]);
  return d;
}

namespace {

// Positive angles turn right. The bands start at 20, 60, 120 and 170 degrees: -90 is kLeft, 165
// kSharpRight, and 170 either way kUTurn.
TurnKind sKindOf(double a) {
  const double m = std::fabs(a);
  if (m < 20) return kStraight;
  if (m >= 170) return kUTurn;
  if (a > 0) return m < 60 ? kSlightRight : m < 120 ? kRight : kSharpRight;
  return m < 60 ? kSlightLeft : m < 120 ? kLeft : kSharpLeft;
}

// Counts the exits from the ring after the entry at point `in`, up to the one
// the route takes; an exit is a node of the ring with a road out of it.
void sExitOf(const Graph& g, const Route& r, size_t in, Turn* t) {
  int exits = 0;
  for (size_t k = in + 1; k + 1 < r.points.size(); ++k) {
    const uint32_t node = r.pointNode[k];
    // A node counts once, however many roads leave it, because of the break.
    if (node != UINT32_MAX)
      for (uint32_t e : g.out[node])
        if (!g.ways[g.edges[e].way].roundabout) {
          ++exits;
          break;
        }
    // segmentWay[k] is the road that leaves point k, so the exit taken has just been counted.
    // Passing two side roads and leaving by the next gives exit 3. If the route ends inside the
    // ring, the turn keeps exit 0.
    const Way& next = g.ways[r.segmentWay[k]];
    if (!next.roundabout) {
      t->exit = std::max(exits, 1);
      t->exitName = next.name;
      return;
    }
  }
}

}  // namespace

std::vector<Turn> turnsOf(const Graph& g, const Route& r) {
  std::vector<Turn> turns;
  const std::vector<double> along = alongDistances(r);
  for (size_t i = 1; i + 1 < r.points.size(); ++i) {
    const Way& in = g.ways[r.segmentWay[i - 1]];
    const Way& out = g.ways[r.segmentWay[i]];
    // The change of bearing, brought into the range above -180 up to 180: from 350 to 10 is -340,
    // which becomes 20, a slight right.
    double a = bearingDegrees(r.points[i], r.points[i + 1]) - bearingDegrees(r.points[i - 1], r.points[i]);
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    const uint32_t node = r.pointNode[i];
    const bool junction = node != UINT32_MAX && g.degree[node] >= 3;
    TurnKind kind;
    if (!in.roundabout && out.roundabout) {
      kind = kRoundaboutIn;
    } else if (in.roundabout && !out.roundabout) {
      kind = kRoundaboutOut;
    } else if (in.roundabout) {
      continue;  // inside the roundabout: no manoeuvre
    } else if (in.name != out.name) {
      // A new name makes a turn even on a straight road without a junction. On a road that keeps
      // its name, a bend counts only at a junction and from 20 degrees on.
      kind = sKindOf(a);
    } else if (junction && std::fabs(a) >= 20) {
      kind = sKindOf(a);
    } else {
      continue;
    }
    Turn t{i, along[i], kind, a, node, in.name, out.name, 0, {}};
    if (kind == kRoundaboutIn) sExitOf(g, r, i, &t);
    turns.push_back(std::move(t));
  }
  // The destination is always added, so the list is never empty. along.back() needs a route of at
  // least one point; shortestPath delivers two or more.
  Turn end;
  end.point = r.points.size() - 1;
  end.along = along.back();
  end.kind = kDestination;
  end.fromName = r.segmentWay.empty() ? std::string() : g.ways[r.segmentWay.back()].name;
  turns.push_back(end);
  return turns;
}

// One id per graph node, 0 for a node that isn't a junction. Ids follow the OSM node ids, not the
// graph's numbering: junctions with OSM ids 70, 12 and 40 get 3, 1 and 2. Junctions past the
// 65535th keep 0, as the type holds no more.
std::vector<uint16_t> junctionIds(const Graph& g) {
  std::vector<uint32_t> junctions;
  for (uint32_t i = 0; i < g.nodes.size(); ++i)
    if (g.degree[i] >= 3) junctions.push_back(i);
  std::sort(junctions.begin(), junctions.end(),
            [&](uint32_t a, uint32_t b) { return g.osmNodeIds[a] < g.osmNodeIds[b]; });
  std::vector<uint16_t> ids(g.nodes.size(), 0);
  for (size_t k = 0; k < junctions.size() && k < 65535; ++k) ids[junctions[k]] = static_cast<uint16_t>(k + 1);
  return ids;
}

std::vector<uint32_t> largestStrongPart(const Graph& g) {
  // Kosaraju: nodes in the order their depth-first search along the edges
  // finishes, then searches against the edges from the last finished on.
  const uint32_t n = static_cast<uint32_t>(g.nodes.size());
  std::vector<std::vector<uint32_t>> in(n);
  for (const Edge& e : g.edges) in[e.to].push_back(e.from);
  std::vector<uint32_t> finished;
  finished.reserve(n);
  std::vector<bool> seen(n, false);
  // An explicit stack of a node and its next outgoing edge to try, since recursion could go as
  // deep as the graph has nodes.
  std::vector<std::pair<uint32_t, size_t>> stack;
  for (uint32_t root = 0; root < n; ++root) {
    if (seen[root]) continue;
    seen[root] = true;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next < g.out[node].size()) {
        // next is advanced before the push below, because push_back may move the stack's storage
        // and leave both references dangling.
        const uint32_t to = g.edges[g.out[node][next++]].to;
        if (!seen[to]) {
          seen[to] = true;
          stack.push_back({to, 0});
        }
        continue;
      }
      finished.push_back(node);
      stack.pop_back();
    }
  }
  std::vector<uint32_t> part(n, UINT32_MAX), best;
  uint32_t parts = 0;
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    // Each search against the edges collects exactly one strongly connected part; nodes of earlier
    // parts are closed to it.
    if (part[*it] != UINT32_MAX) continue;
    std::vector<uint32_t> members{*it}, todo{*it};
    part[*it] = parts;
    while (!todo.empty()) {
      const uint32_t node = todo.back();
      todo.pop_back();
      for (uint32_t from : in[node])
        if (part[from] == UINT32_MAX) {
          part[from] = parts;
          members.push_back(from);
          todo.push_back(from);
        }
    }
    ++parts;
    // On equal size the part found first is kept.
    if (members.size() > best.size()) best = std::move(members);
  }
  // A single node offers no trip, so it counts as no result.
  if (best.size() < 2) return {};
  std::sort(best.begin(), best.end());
  return best;
}

bool pickTrip(const Graph& g, Pos* start, Pos* end) {
  // Nodes that reach each other, nearest to the middle of the data's box first.
  int64_t minLon = INT64_MAX, minLat = INT64_MAX, maxLon = INT64_MIN, maxLat = INT64_MIN;
  for (const Pos& p : g.nodes) {
    minLon = std::min<int64_t>(minLon, p.lon);
    maxLon = std::max<int64_t>(maxLon, p.lon);
    minLat = std::min<int64_t>(minLat, p.lat);
    maxLat = std::max<int64_t>(maxLat, p.lat);
  }
  const Pos centre{static_cast<int32_t>((minLon + maxLon) / 2), static_cast<int32_t>((minLat + maxLat) / 2)};
  // Any node of this part can reach any other, so each has an outgoing edge and out[a][0] below
  // exists.
  std::vector<uint32_t> order = largestStrongPart(g);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const double da = distanceMetres(g.nodes[a], centre), db = distanceMetres(g.nodes[b], centre);
    // The OSM id settles equal distances, so the order doesn't hang on the graph's numbering.
    return da != db ? da < db : g.osmNodeIds[a] < g.osmNodeIds[b];
  });
  // Each start gets its share of the tries: from a crossing of two through
  // streets every fastest route takes one turn, and a large town has more
  // ends in reach than the whole budget.
  const size_t starts = std::min<size_t>(order.size(), 8);
  constexpr int kTriesPerStart = 25;
  for (size_t s = 0; s < starts; ++s) {
    const uint32_t a = order[s];
    int tries = 0;
    for (uint32_t b : order) {
      const double d = distanceMetres(g.nodes[a], g.nodes[b]);
      // Ends outside the ring of 800 to 1600 m don't use up tries; at most 8 x 25 = 200 pairs are
      // routed.
      if (d < 800 || d > 1600) continue;
      if (++tries > kTriesPerStart) break;
      // With t at 0 the start counts as the node itself, so which of its edges is named here makes
      // no difference.
      Snap from{g.out[a][0], 0, g.nodes[a], 0}, to;
      if (!snapTo(g, g.nodes[b], -1, &to)) continue;
      Route r;
      if (!shortestPath(g, from, to, Metric::Time, nullptr, &r)) continue;
      // The driven length has its own limits, and four turns mean three manoeuvres plus the
      // destination. start and end are written only after this test.
      if (r.length < 1000 || r.length > 2000 || turnsOf(g, r).size() < 4) continue;
      *start = g.nodes[a];
      *end = g.nodes[b];
      return true;
    }
  }
  return false;
}

}  // namespace roadgraph
