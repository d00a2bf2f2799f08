// The stand-in route service over small towns made here: ends on junction
// nodes, on one-way dead ends and mid-street without a heading, each route
// against a plain Dijkstra over the same graph; the tips' voice texts; the
// log line's status; the ends of the sample route and of the trip pick.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <queue>
#include <set>

#include "tests/navi/route_fixture.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/sample_route.h"
#include "tools/mapgen/town_writer.h"

namespace {

using roadgraph::Metric;
using roadgraph::Pos;

// A town on a grid of about 140 m by 130 m cells (at 50 degrees) from an origin.
struct TownNode {
  int64_t id;
  double col, row;
};
struct TownWay {
  TownWay(int64_t i, std::vector<int64_t> n, std::string nm, std::string h = "residential", std::string o = "")
      : id(i), nodes(std::move(n)), name(std::move(nm)), highway(std::move(h)), oneway(std::move(o)) {}
  int64_t id;
  std::vector<int64_t> nodes;
  std::string name;  // empty: unnamed
  std::string highway;
  std::string oneway;
};
struct Town {
  std::vector<TownNode> nodes;
  std::vector<TownWay> ways;
};

struct Origin {
  double lon, lat;
};
const Origin kOrigins[] = {{13.0, 50.0}, {-13.0, -30.0}};

std::string townXml(const Town& t, Origin o) {
  std::string x = "<osm version='0.6'>\n";
  char line[160];
  for (const TownNode& n : t.nodes) {
    std::snprintf(line, sizeof line, "<node id='%lld' lat='%.7f' lon='%.7f'/>\n", static_cast<long long>(n.id),
                  o.lat + n.row * 0.0012, o.lon + n.col * 0.002);
    x += line;
  }
  for (const TownWay& w : t.ways) {
    x += "<way id='" + std::to_string(w.id) + "'>";
    for (int64_t n : w.nodes) x += "<nd ref='" + std::to_string(n) + "'/>";
    x += "<tag k='highway' v='" + w.highway + "'/>";
    if (!w.name.empty()) x += "<tag k='name' v='" + w.name + "'/>";
    if (!w.oneway.empty()) x += "<tag k='oneway' v='" + w.oneway + "'/>";
    x += "</way>\n";
  }
  return x + "</osm>\n";
}

roadgraph::Graph townGraph(const Town& t, Origin o) {
  mapgen::OsmData data;
  roadgraph::Graph g;
  std::string error;
  EXPECT_TRUE(mapgen::parseOsmXml(townXml(t, o), &data, &error)) << error;
  EXPECT_TRUE(roadgraph::buildGraph(data, &g, &error)) << error;
  return g;
}

uint32_t indexOf(const roadgraph::Graph& g, int64_t osmId) {
  for (uint32_t i = 0; i < g.osmNodeIds.size(); ++i)
    if (g.osmNodeIds[i] == osmId) return i;
  ADD_FAILURE() << "no node " << osmId;
  return 0;
}

// An end: on node `a`, or (b != 0) the fraction f of the way from a to b.
struct End {
  int64_t a;
  int64_t b = 0;
  double f = 0;
};

Pos positionOf(const roadgraph::Graph& g, End e) {
  const Pos a = g.nodes[indexOf(g, e.a)];
  if (e.b == 0) return a;
  const Pos b = g.nodes[indexOf(g, e.b)];
  return Pos{static_cast<int32_t>(std::lround(a.lon + e.f * (double(b.lon) - a.lon))),
             static_cast<int32_t>(std::lround(a.lat + e.f * (double(b.lat) - a.lat)))};
}

// Plain Dijkstra over the graph's edges, the mid-street ends as extra nodes
// joined to the ends of their segment as the segment's edges allow. INFINITY
// when the end cannot be reached.
double referenceCost(const roadgraph::Graph& g, End s, End t, Metric m) {
  const uint32_t n = static_cast<uint32_t>(g.nodes.size()), S = n, T = n + 1;
  std::vector<std::vector<std::pair<uint32_t, double>>> adj(n + 2);
  auto cost = [&](const roadgraph::Edge& e) { return m == Metric::Distance ? e.length : e.seconds; };
  for (const roadgraph::Edge& e : g.edges) adj[e.from].push_back({e.to, cost(e)});
  const uint32_t from = s.b ? S : indexOf(g, s.a), to = t.b ? T : indexOf(g, t.a);
  for (const roadgraph::Edge& e : g.edges) {
    if (s.b) {
      const uint32_t a = indexOf(g, s.a), b = indexOf(g, s.b);
      if (e.from == a && e.to == b) adj[S].push_back({b, (1 - s.f) * cost(e)});
      if (e.from == b && e.to == a) adj[S].push_back({a, s.f * cost(e)});
    }
    if (t.b) {
      const uint32_t a = indexOf(g, t.a), b = indexOf(g, t.b);
      if (e.from == a && e.to == b) adj[a].push_back({T, t.f * cost(e)});
      if (e.from == b && e.to == a) adj[b].push_back({T, (1 - t.f) * cost(e)});
      if (s.b && s.a == t.a && s.b == t.b) {  // both on one segment
        if (e.from == a && e.to == b && t.f >= s.f) adj[S].push_back({T, (t.f - s.f) * cost(e)});
        if (e.from == b && e.to == a && t.f <= s.f) adj[S].push_back({T, (s.f - t.f) * cost(e)});
      }
    }
  }
  std::vector<double> dist(n + 2, INFINITY);
  using Item = std::pair<double, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  dist[from] = 0;
  open.push({0, from});
  while (!open.empty()) {
    auto [d, node] = open.top();
    open.pop();
    if (d > dist[node]) continue;
    for (auto [next, c] : adj[node])
      if (d + c < dist[next]) {
        dist[next] = d + c;
        open.push({dist[next], next});
      }
  }
  return dist[to];
}

routeservice::Form generalForm(Pos from, Pos to, Metric m) {
  return routeservice::Form{{"rt", "0"},
                            {"sx", std::to_string(from.lon)},
                            {"sy", std::to_string(from.lat)},
                            {"ex", std::to_string(to.lon)},
                            {"ey", std::to_string(to.lat)},
                            {"d", "-1"},
                            {"nt", m == Metric::Distance ? "1" : "0"}};
}

// The records of an answer: type and the inflated body (after its lead u32).
struct Record {
  uint8_t type;
  std::string head;
  std::string body;
};
std::vector<Record> recordsOf(const std::string& answer) {
  std::vector<Record> out;
  for (size_t at = 0; at + 14 <= answer.size();) {
    Record r{static_cast<uint8_t>(answer[at]), answer.substr(at + 2, 8), {}};
    const size_t length = mapdata::getLE(answer, at + 10, 4);
    if (length > 0) {
      std::string raw;
      EXPECT_TRUE(mapdata::gunzip(std::string_view(answer).substr(at + 14, length), &raw)) << int(r.type);
      if (raw.size() >= 4) r.body = raw.substr(4);
    }
    out.push_back(std::move(r));
    at += 14 + length;
  }
  return out;
}
uint32_t statusOf(const std::string& answer) {
  const std::vector<Record> records = recordsOf(answer);
  return records.empty() || records.back().type != 6 ? 0
                                                     : static_cast<uint32_t>(mapdata::getLE(records.back().head, 0, 4));
}

// Town one: a junction J whose first edge in way order leads away (North
// Lane), a junction M whose first edge is a one-way street out of a dead end
// no car reaches (Dead Lane), a one-way dead end Z (Cul Lane), a one-way street
// north (Mill Way) and a block to the north; East Street is faster.
//
//   P(0,2) - C(1,2) - D(2,2)
//   |        ^        |
//   N(0,1)   |        |        Q(3,1)
//   |        |        |        v
//   J(0,0) - A(1,0) - B(2,0) - M(3,0) -> Z(4,0)
enum : int64_t { J = 1, A, B, M, Z, N, Q, P, C, D };
const Town& junctionTown() {
  static const Town t{
      {{J, 0, 0}, {A, 1, 0}, {B, 2, 0}, {M, 3, 0}, {Z, 4, 0}, {N, 0, 1}, {Q, 3, 1}, {P, 0, 2}, {C, 1, 2}, {D, 2, 2}},
      {{5, {Q, M}, "Dead Lane", "residential", "yes"},
       {6, {M, Z}, "Cul Lane", "residential", "yes"},
       {7, {A, C}, "Mill Way", "residential", "yes"},
       {10, {J, N}, "North Lane"},
       {11, {N, P}, "West Road"},
       {20, {J, A, B, M}, "East Street", "tertiary"},
       {30, {C, D}, "Long Street"},
       {31, {P, C}, "Park Road"},
       {32, {D, B}, "Cross Street"}}};
  return t;
}

struct EndsCase {
  const char* name;
  End from, to;
};
const EndsCase kEndsCases[] = {
    {"from a junction whose first edge leads away", {J}, {Z}},
    {"to a junction whose first edge comes from nowhere", {J}, {M}},
    {"from the start of a one-way dead end", {Q}, {J}},
    {"to the start of a one-way dead end", {J}, {Q}},
    {"from the end of a one-way dead end", {Z}, {J}},
    {"to the end of a one-way dead end", {P}, {Z}},
    {"mid-street, the destination behind", {C, D, 0.2}, {P}},
    {"mid-street on a one-way street", {A, C, 0.5}, {J}},
    {"to mid-street", {P}, {B, M, 0.5}},
    {"mid-street back along the same street", {J, A, 0.6}, {J, A, 0.2}},
    {"mid-street ahead along the same street", {J, A, 0.2}, {J, A, 0.6}},
    {"mid-street to a junction", {D, B, 0.5}, {M}},
    {"on one node", {N}, {N}},
};

TEST(RouteEnds, EveryRouteIsAsShortAsAPlainSearchFinds) {
  for (Origin o : kOrigins) {
    const routeservice::Planner planner(townGraph(junctionTown(), o), routefix::nineLevels());
    const roadgraph::Graph& g = planner.graph();
    for (const EndsCase& c : kEndsCases) {
      for (Metric m : {Metric::Distance, Metric::Time}) {
        SCOPED_TRACE(std::string(c.name) + (m == Metric::Time ? ", by time" : ", by distance") + " at " +
                     std::to_string(o.lon) + "," + std::to_string(o.lat));
        const Pos from = positionOf(g, c.from), to = positionOf(g, c.to);
        const double want = referenceCost(g, c.from, c.to, m);
        roadgraph::Route r;
        const bool found = planner.plan(from, -1, to, m, 0, &r);
        EXPECT_EQ(found, want < INFINITY);
        const std::string answer = planner.answer(generalForm(from, to, m), routeservice::Switches{});
        EXPECT_EQ(statusOf(answer), want < INFINITY ? 1700u : 1701u);
        if (!found || want == INFINITY) continue;
        const double got = m == Metric::Distance ? r.length : r.seconds;
        EXPECT_NEAR(got, want, want * 0.001 + 0.01);
        // The answer's route information (whole metres and seconds) says the same.
        const std::vector<Record> records = recordsOf(answer);
        const Record* info = nullptr;
        for (const Record& rec : records)
          if (rec.type == 17 && rec.head[1] == 0) info = &rec;
        ASSERT_NE(info, nullptr);
        const double told = mapdata::getLE(info->body, m == Metric::Distance ? 0 : 4, 4);
        EXPECT_NEAR(told, want, want * 0.001 + 0.5);
        EXPECT_EQ(r.points.front(), from);
        EXPECT_EQ(r.points.back(), to);
      }
    }
  }
}

TEST(RouteEnds, AHeadingOnAJunctionStillFreesEveryEdge) {
  const routeservice::Planner planner(townGraph(junctionTown(), kOrigins[0]), routefix::nineLevels());
  const roadgraph::Graph& g = planner.graph();
  // Heading up North Lane at J, towards Z: a car there may turn onto East Street.
  for (double heading : {0.0, 60.0, 315.0}) {
    roadgraph::Route r;
    ASSERT_TRUE(planner.plan(g.nodes[indexOf(g, J)], heading, g.nodes[indexOf(g, Z)], Metric::Distance, 0, &r));
    EXPECT_NEAR(r.length, referenceCost(g, {J}, {Z}, Metric::Distance), 0.5) << heading;
  }
  // Mid-street a heading still picks the direction: east along East Street, away from P.
  const End mid{J, A, 0.5};
  roadgraph::Route r;
  ASSERT_TRUE(planner.plan(positionOf(g, mid), 90, g.nodes[indexOf(g, P)], Metric::Distance, 0, &r));
  ASSERT_GE(r.points.size(), 2u);
  EXPECT_EQ(r.points[1], g.nodes[indexOf(g, A)]);
}

// ---- voice texts of the tips ----

struct Tip {
  uint32_t along;
  uint8_t kind;
  std::string text;
};

// The tips of a navigation answer in route order, read as the engine reads
// them: every tip mesh body must be used up exactly.
std::vector<Tip> tipsOf(const std::string& answer) {
  std::vector<Tip> tips;
  for (const Record& r : recordsOf(answer)) {
    if (r.type != 4) continue;
    mapdata::Reader in(r.body);
    const uint32_t count = in.u16();
    for (uint32_t k = 0; k < count; ++k) {
      Tip t;
      in.u16();  // id
      t.along = in.u32();
      in.u32();
      t.kind = static_cast<uint8_t>(in.u8());
      in.u32();
      in.u32();
      const uint32_t hasText = in.u8();
      in.u32();
      in.u8();
      if (hasText == 1) {
        t.text = in.bytes(in.u16());
      } else {
        EXPECT_EQ(hasText, 0u);
        in.skip(2 * in.u8());
      }
      in.u8();
      in.u8();
      in.u32();
      in.u32();
      tips.push_back(t);
    }
    in.skip(21 * in.u16());  // guide stretches
    in.u16();
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.left(), 0u);
  }
  std::sort(tips.begin(), tips.end(), [](const Tip& a, const Tip& b) { return a.along < b.along; });
  return tips;
}

std::vector<std::string> spoken(const routeservice::Planner& planner, Pos from, Pos to) {
  routeservice::Form f = generalForm(from, to, Metric::Distance);
  f["rt"] = "524288";
  const std::string answer = planner.answer(f, routeservice::Switches{});
  EXPECT_EQ(statusOf(answer), 1700u);
  std::vector<std::string> out;
  for (const Tip& t : tipsOf(answer)) out.push_back(t.text);
  return out;
}

// Town two: Station Road north, Canstatt forking off to the left at X, an
// unnamed road to the right at Y.
//
//   L(-0.5,2)   Y(0,2) - R(1,2)
//          \    |
//           X(0,1)
//               |
//           S(0,0)
enum : int64_t { S = 1, X, Y, L, R, T };
const Town& forkTown() {
  static const Town t{{{S, 0, 0}, {X, 0, 1}, {Y, 0, 2}, {L, -0.5, 2}, {R, 1, 2}, {T, 0, 3}},
                      {{1, {S, X, Y, T}, "Station Road"}, {2, {X, L}, "Canstatt"}, {3, {Y, R}, ""}}};
  return t;
}

TEST(RouteTips, VoiceTextsSayWhatToDo) {
  const routeservice::Planner fork(townGraph(forkTown(), kOrigins[0]), routefix::nineLevels());
  const roadgraph::Graph& g = fork.graph();
  auto at = [&](int64_t id) { return g.nodes[indexOf(g, id)]; };
  using V = std::vector<std::string>;
  EXPECT_EQ(spoken(fork, at(S), at(L)), V{"Keep left onto Canstatt"});
  EXPECT_EQ(spoken(fork, at(S), at(R)), V{"Turn right"});  // an unnamed road
  EXPECT_EQ(spoken(fork, at(R), at(S)), V{"Turn left onto Station Road"});
  EXPECT_EQ(spoken(fork, at(L), at(T)), V{"Turn sharp left onto Station Road"});

  // The hand-made town: a one-way street and a roundabout of four arms.
  const routeservice::Planner& town = routefix::townPlanner();
  const Pos b0 = routefix::gridNode(1, 1), c0 = routefix::gridNode(2, 1);
  EXPECT_EQ(spoken(town, routefix::gridNode(1, 0), Pos{(b0.lon + c0.lon) / 2, b0.lat}),
            V{"Turn right onto Church Road"});
  EXPECT_EQ(spoken(town, routefix::gridNode(2, 1), routefix::gridNode(3, 2)),
            (V{"At the roundabout take the first exit onto Market Road", "Exit the roundabout onto Market Road"}));
  EXPECT_EQ(spoken(town, routefix::gridNode(2, 1), routefix::gridNode(2, 3)),
            (V{"At the roundabout take the second exit onto Cedar Street", "Exit the roundabout onto Cedar Street"}));
  // Between any two corners of the town every tip says what to do.
  static const char* const kVerbs[] = {"Turn ",
                                       "Keep ",
                                       "Continue",
                                       "Follow",
                                       "Make a U-turn",
                                       "At the roundabout",
                                       "Enter the roundabout",
                                       "Exit the roundabout"};
  size_t heard = 0;
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b) {
      if (a == b) continue;
      for (const std::string& text : spoken(town, routefix::gridNode(a % 4, a / 4), routefix::gridNode(b % 4, b / 4))) {
        ++heard;
        bool said = false;
        for (const char* verb : kVerbs) said = said || text.rfind(verb, 0) == 0;
        EXPECT_TRUE(said) << "\"" << text << "\" from corner " << a << " to " << b;
      }
    }
  EXPECT_GT(heard, 100u);
}

// ---- the log line ----

TEST(RouteService, LogLineGivesTheStatusTheAnswerClosesWith) {
  const routeservice::Planner planner(townGraph(junctionTown(), kOrigins[0]), routefix::nineLevels());
  const roadgraph::Graph& g = planner.graph();
  routeservice::RouteService service(planner);
  std::mutex mutex;
  std::vector<std::string> lines;
  service.onRequest([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  ASSERT_TRUE(service.start(0));
  httplib::Client client("127.0.0.1", service.port());
  auto post = [&](End from, End to) {
    std::string body;
    for (const auto& [k, v] : generalForm(positionOf(g, from), positionOf(g, to), Metric::Time))
      body += (body.empty() ? "" : "&") + k + "=" + v;
    auto res = client.Post("/lbs_rvs", body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res && res->status == 200);
    return res ? statusOf(res->body) : 0;
  };
  EXPECT_EQ(post({J}, {Z}), 1700u);
  EXPECT_EQ(post({Z}, {J}), 1701u);  // out of a one-way dead end
  routeservice::Switches s;
  s.status = 1704;
  service.setSwitches(s);
  EXPECT_EQ(post({Z}, {J}), 1704u);
  service.stop();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(", status 1700"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(", status 1701"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(", status 1704"), std::string::npos) << lines[2];
}

// ---- the ends of the sample route and the trip pick ----

// A two-way block with one-way streets into it from the west and out of it to
// the east and west, as on data cut at tile borders: the westmost and eastmost
// nodes are dead ends no car leaves.
const Town& cutTown() {
  static const Town t{{{1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {4, 0, 1}, {5, -2, 0.5}, {6, 3, 0.5}, {7, -1, 1.5}},
                      {{1, {1, 2, 3, 4, 1}, "Ring Road"},
                       {2, {1, 5}, "West Exit", "residential", "yes"},
                       {3, {2, 6}, "East Exit", "residential", "yes"},
                       {4, {7, 4}, "North Entry", "residential", "yes"}}};
  return t;
}

TEST(RouteEnds, SampleRouteAndTripPickUseThePartConnectedBothWays) {
  for (Origin o : kOrigins) {
    mapgen::OsmData data;
    std::string error;
    ASSERT_TRUE(mapgen::parseOsmXml(townXml(cutTown(), o), &data, &error)) << error;
    mapgen::SampleRoute route;
    ASSERT_TRUE(mapgen::sampleRoute(data, &route, &error)) << error;
    const roadgraph::Graph g = townGraph(cutTown(), o);
    const std::vector<uint32_t> part = roadgraph::largestStrongPart(g);
    std::set<int64_t> ids;
    for (uint32_t i : part) ids.insert(g.osmNodeIds[i]);
    EXPECT_EQ(ids, (std::set<int64_t>{1, 2, 3, 4}));
    // From the ring's south-west corner to its north-east one (ties go by latitude).
    EXPECT_EQ(route.start, g.nodes[indexOf(g, 1)]);
    EXPECT_EQ(route.end, g.nodes[indexOf(g, 3)]);
    EXPECT_NEAR(route.metres, referenceCost(g, {1}, {3}, Metric::Distance), 0.5);
  }
  // Any two nodes that reach each other make a route; one-way streets alone do not.
  struct Small {
    const char* name;
    Town town;
    bool routed;
  };
  const Small smalls[] = {
      {"one two-way street", {{{1, 0, 0}, {2, 1, 0}}, {{1, {1, 2}, "Lane"}}}, true},
      {"one one-way street", {{{1, 0, 0}, {2, 1, 0}}, {{1, {1, 2}, "Lane", "residential", "yes"}}}, false},
      {"a one-way chain", {{{1, 0, 0}, {2, 1, 0}, {3, 2, 1}}, {{1, {1, 2, 3}, "Lane", "residential", "yes"}}}, false},
  };
  for (const Small& s : smalls) {
    mapgen::OsmData data;
    std::string error;
    ASSERT_TRUE(mapgen::parseOsmXml(townXml(s.town, kOrigins[0]), &data, &error)) << error;
    mapgen::SampleRoute route;
    EXPECT_EQ(mapgen::sampleRoute(data, &route, &error), s.routed) << s.name;
    if (!s.routed) {
      EXPECT_EQ(error, "no two road nodes that reach each other") << s.name;
    }
  }
}

// An 8 by 8 grid of two-way streets, each block side its own street, and at
// the very middle of the data a one-way stub out of a node no car reaches.
Town stubGrid() {
  Town t;
  auto id = [](int c, int r) { return static_cast<int64_t>(100 + c * 10 + r); };
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r) t.nodes.push_back({id(c, r), c * 1.25, r * 1.5});
  int64_t way = 1;
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r) {
      if (c + 1 < 8) t.ways.push_back({way, {id(c, r), id(c + 1, r)}, "East " + std::to_string(way)}), ++way;
      if (r + 1 < 8) t.ways.push_back({way, {id(c, r), id(c, r + 1)}, "North " + std::to_string(way)}), ++way;
    }
  t.nodes.push_back({1, 3.5 * 1.25, 3.5 * 1.5});
  t.ways.push_back({way, {1, id(4, 4)}, "Stub", "residential", "yes"});
  return t;
}

TEST(RouteEnds, TripPickEndsReachEachOther) {
  const roadgraph::Graph g = townGraph(stubGrid(), kOrigins[0]);
  const std::vector<uint32_t> part = roadgraph::largestStrongPart(g);
  EXPECT_EQ(part.size(), 64u);
  Pos a, b;
  ASSERT_TRUE(roadgraph::pickTrip(g, &a, &b));
  auto inPart = [&](Pos p) {
    for (uint32_t i : part)
      if (g.nodes[i] == p) return true;
    return false;
  };
  EXPECT_TRUE(inPart(a));
  EXPECT_TRUE(inPart(b));
}

// Grid towns of through streets with a primary and a secondary one crossing at
// the middle: from that crossing every fastest route is one turn, so the pick
// has to look further out than the first start, however large the town.
TEST(RouteEnds, TripPickFindsTurnsInGridTownsOfAnySize) {
  for (int blocks : {14, 30, 44}) {
    mapgen::OsmData data;
    std::string error;
    ASSERT_TRUE(mapgen::parseOsmXml(mapgen::gridTownXml({4.35, 50.85, blocks, 100}), &data, &error)) << error;
    roadgraph::Graph g;
    ASSERT_TRUE(roadgraph::buildGraph(data, &g, &error)) << error;
    Pos a, b;
    ASSERT_TRUE(roadgraph::pickTrip(g, &a, &b)) << blocks << " blocks";
    const double d = roadgraph::distanceMetres(a, b);
    EXPECT_GE(d, 800) << blocks;
    EXPECT_LE(d, 1600) << blocks;
    roadgraph::Snap from, to;
    ASSERT_TRUE(roadgraph::snapTo(g, a, -1, &from));
    ASSERT_TRUE(roadgraph::snapTo(g, b, -1, &to));
    roadgraph::Route r;
    ASSERT_TRUE(roadgraph::shortestPath(g, from, to, Metric::Time, nullptr, &r)) << blocks;
    EXPECT_GE(r.length, 1000) << blocks;
    EXPECT_LE(r.length, 2000) << blocks;
    EXPECT_GE(roadgraph::turnsOf(g, r).size(), 4u) << blocks;
  }
}

}  // namespace
