/*
 * Answers a bus request with two plans built from the road graph. busPlanJson reads both ends from
 * the form, finds the nearest stop to each and asks mainRoadPath for the edges between them. Those
 * edges are cut into bus legs, one list changing at each new street name and one riding through,
 * and both lists share the same first and last walk. The legs become JSON that passes from owner
 * to owner until dumped frees it, and busAnswer gzips the text.
 */
#include "tools/routeservice/bus_plan.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <vector>

#include "tools/mapdata/mesh_record.h"

namespace routeservice {

using roadgraph::Graph;
using roadgraph::Pos;

namespace {

constexpr double kWalkMetresPerSecond = 1.2;
constexpr uint32_t kWalkType = 100;
constexpr uint32_t kBusType = 1;

// Relies on the numeric order of RoadClass: kMotorway (1) to kTertiary (5) count as main, 6 and
// above do not.
bool isMainRoad(const Graph& g, const roadgraph::Edge& e) { return g.ways[e.way].cls <= roadgraph::kTertiary; }

// {"lon": x, "lat": y} of each point in the engine's Mercator.
json_t* pointsJson(const std::vector<Pos>& points) {
  json_t* a = json_array();
  for (const Pos& p : points) {
    const roadgraph::Merc m = roadgraph::mercatorOf(p);
    json_array_append_new(a, json_pack("{s:i,s:i}", "lon", m.x, "lat", m.y));
  }
  return a;
}

// The main-road node nearest to p; UINT32_MAX when the data have none.
uint32_t nearestStop(const Graph& g, Pos p) {
  uint32_t best = UINT32_MAX;
  double bestMetres = std::numeric_limits<double>::max();
  for (uint32_t n = 0; n < g.nodes.size(); ++n) {
    // A node qualifies by an edge leaving it, so a node that main roads only run into is no stop.
    const bool onMain =
        std::any_of(g.out[n].begin(), g.out[n].end(), [&](uint32_t e) { return isMainRoad(g, g.edges[e]); });
    if (!onMain) continue;
    const double d = roadgraph::distanceMetres(p, g.nodes[n]);
    // The strict comparison keeps the node with the lower index when two are equally near.
    if (d < bestMetres) {
      bestMetres = d;
      best = n;
    }
  }
  return best;
}

// A stop is named after a road crossing the main road there (else the main road).
std::string stopName(const Graph& g, uint32_t node, uint32_t mainWay) {
  const std::string& main = g.ways[mainWay].name;
  for (uint32_t e : g.out[node]) {
    const std::string& n = g.ways[g.edges[e].way].name;
    if (!n.empty() && n != main) return n;
  }
  // The out list holds leaving edges only. A one-way side street that ends at this node is found
  // by scanning every edge for its end.
  for (uint32_t e = 0; e < g.edges.size(); ++e) {
    const std::string& n = g.ways[g.edges[e].way].name;
    if (g.edges[e].to == node && !n.empty() && n != main) return n;
  }
  return main.empty() ? "Stop" : main;
}

// Shortest path over main-road edges only (Dijkstra on time): the edges in order.
bool mainRoadPath(const Graph& g, uint32_t from, uint32_t to, std::vector<uint32_t>* edges) {
  std::vector<double> best(g.nodes.size(), std::numeric_limits<double>::max());
  // via holds the edge by which each node was last reached more cheaply. The start never gets one,
  // because no cost is below its 0, so a path from a node to itself returns false.
  std::vector<uint32_t> via(g.nodes.size(), UINT32_MAX);
  using Item = std::pair<double, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  best[from] = 0;
  open.push({0, from});
  while (!open.empty()) {
    const auto [cost, n] = open.top();
    open.pop();
    // A node is pushed again whenever its cost drops. Entries that carry an older, higher cost are
    // dropped here.
    if (cost > best[n]) continue;
    // The queue gives the cheapest entry first, so the target's cost is final once it is taken
    // out.
    if (n == to) break;
    for (uint32_t e : g.out[n]) {
      const roadgraph::Edge& edge = g.edges[e];
      if (!isMainRoad(g, edge) || cost + edge.seconds >= best[edge.to]) continue;
      best[edge.to] = cost + edge.seconds;
      via[edge.to] = e;
      open.push({best[edge.to], edge.to});
    }
  }
  if (via[to] == UINT32_MAX) return false;
  edges->clear();
  // Follows via from the target back to the start, which yields the edges last to first, hence the
  // reversal after it.
  for (uint32_t n = to; n != from; n = g.edges[via[n]].from) edges->push_back(via[n]);
  std::reverse(edges->begin(), edges->end());
  return true;
}

// One stretch of a plan. The defaults describe a walk; ride sets the type, name and stop count for
// a bus.
struct Leg {
  uint32_t type = kWalkType;
  std::string name, start, end;
  std::vector<Pos> points;
  double metres = 0, seconds = 0;
  uint32_t stops = 0;
};

// A straight line between the two points, not a path along roads: 120 m at 1.2 m/s takes 100 s.
Leg walk(Pos from, Pos to, const std::string& start, const std::string& end) {
  Leg l;
  l.start = start;
  l.end = end;
  l.points = {from, to};
  l.metres = roadgraph::distanceMetres(from, to);
  l.seconds = l.metres / kWalkMetresPerSecond;
  return l;
}

// One bus leg over the edges [first, last).
Leg ride(const Graph& g, const std::vector<uint32_t>& edges, size_t first, size_t last, const std::string& name) {
  Leg l;
  l.type = kBusType;
  l.name = name;
  // Reads the first and last edge of the range, so the range must not be empty.
  const uint32_t way0 = g.edges[edges[first]].way, way1 = g.edges[edges[last - 1]].way;
  l.start = stopName(g, g.edges[edges[first]].from, way0);
  l.end = stopName(g, g.edges[edges[last - 1]].to, way1);
  l.points.push_back(g.nodes[g.edges[edges[first]].from]);
  for (size_t i = first; i < last; ++i) {
    l.points.push_back(g.nodes[g.edges[edges[i]].to]);
    l.metres += g.edges[edges[i]].length;
    l.seconds += g.edges[edges[i]].seconds;
  }
  // Each edge ridden counts as one stop, the boarding node not included: the range [2, 5) gives 3.
  l.stops = static_cast<uint32_t>(last - first);
  return l;
}

json_t* legJson(const Leg& l) {
  json_t* o = json_pack("{s:I}", "type", static_cast<json_int_t>(l.type));
  if (l.type != kWalkType) json_object_set_new(o, "name", json_string(l.name.c_str()));
  json_object_set_new(o, "start", json_string(l.start.c_str()));
  json_object_set_new(o, "end", json_string(l.end.c_str()));
  json_object_set_new(o, "length", json_integer(std::lround(l.metres)));
  json_object_set_new(o, "cost", json_integer(std::lround(l.seconds)));
  if (l.type != kWalkType) {
    json_object_set_new(o, "nums", json_integer(l.stops));
    json_object_set_new(o, "unit", json_string("stops"));
  }
  json_object_set_new(o, "lines", pointsJson(l.points));
  return o;
}

// Joins the bus names with "->" and sums the unrounded legs, so the totals can differ by a little
// from the sum of the rounded legs.
json_t* resultJson(const std::vector<Leg>& legs) {
  std::string names;
  double metres = 0, seconds = 0;
  json_t* details = json_array();
  for (const Leg& l : legs) {
    if (l.type != kWalkType) names += (names.empty() ? "" : "->") + l.name;
    json_array_append_new(details, legJson(l));
    metres += l.metres;
    seconds += l.seconds;
  }
  // The "o" format hands the details array over to the new object, so it must not be released
  // here.
  return json_pack("{s:s,s:I,s:I,s:o}", "busnames", names.c_str(), "cost",
                   static_cast<json_int_t>(std::lround(seconds)), "distance",
                   static_cast<json_int_t>(std::lround(metres)), "details", details);
}

// The text of a JSON value, which it releases.
std::string dumped(json_t* v) {
  // jansson allocates the text with malloc by default, so it is freed with free. A failed dump
  // gives null and becomes an empty string.
  char* text = json_dumps(v, JSON_COMPACT);
  std::string out = text ? text : "";
  std::free(text);
  json_decref(v);
  return out;
}

std::string stateJson(uint32_t state) { return dumped(json_pack("{s:I}", "state", static_cast<json_int_t>(state))); }

}  // namespace

std::string busPlanJson(const Graph& g, const Form& form, uint32_t state) {
  if (state != 0) return stateJson(state);
  const Pos start{static_cast<int32_t>(formNumber(form, "sx", 0)), static_cast<int32_t>(formNumber(form, "sy", 0))};
  const Pos end{static_cast<int32_t>(formNumber(form, "ex", 0)), static_cast<int32_t>(formNumber(form, "ey", 0))};
  // An absent field reads as 0, so a coordinate of exactly 0 counts as missing.
  if (!start.lon || !start.lat || !end.lon || !end.lat) return stateJson(kBusStateNoPosition);
  const uint32_t board = nearestStop(g, start), alight = nearestStop(g, end);
  std::vector<uint32_t> edges;
  // Both searches look at the same stops, so either both find one or neither does; testing board
  // covers alight as well. The path comes last because it needs valid indices.
  if (board == UINT32_MAX || board == alight || !mainRoadPath(g, board, alight, &edges))
    return stateJson(kBusStateNoPlan);
  const Pos boardAt = g.nodes[board], alightAt = g.nodes[alight];
  // Plan 0: one line per main road, a change between them; plan 1: one line all the way.
  std::vector<Leg> local;
  local.push_back(walk(start, boardAt, "Start", stopName(g, board, g.edges[edges.front()].way)));
  // Groups consecutive edges by street name, not by way, so a street split into several ways stays
  // one line. Edges on A, A, B give the rides [0, 2) and [2, 3).
  for (size_t first = 0; first < edges.size();) {
    size_t last = first + 1;
    const std::string& street = g.ways[g.edges[edges[first]].way].name;
    while (last < edges.size() && g.ways[g.edges[edges[last]].way].name == street) ++last;
    if (first > 0) {
      const Pos change = g.nodes[g.edges[edges[first]].from];
      const std::string stop = local.back().end;  // the change at the stop the last line reached
      // A change is a walk of zero length from the stop to itself, which adds no metres or
      // seconds.
      local.push_back(walk(change, change, stop, stop));
    }
    local.push_back(ride(g, edges, first, last, (street.empty() ? std::string("Main road") : street) + " bus"));
    first = last;
  }
  local.push_back(walk(alightAt, end, stopName(g, alight, g.edges[edges.back()].way), "Destination"));
  // Reuses both walks of the first plan and rides the whole edge range without a change.
  std::vector<Leg> express{local.front(), ride(g, edges, 0, edges.size(), "Town express"), local.back()};
  return dumped(json_pack("{s:i,s:[o,o]}", "state", 0, "results", resultJson(local), resultJson(express)));
}

std::string busAnswer(const Graph& g, const Form& form, uint32_t state) {
  return mapdata::gzip(busPlanJson(g, form, state));
}

}  // namespace routeservice
