/*
 * Simulates a drive over the road graph and records position fixes with the true position beside
 * each. Generation plans the route, splits the drive into route, side street and replanned route
 * if a detour is asked for, then steps a clock along these legs at the profile's speed. The legs
 * share one running count of driven metres, so speeds, stops and gaps are placed by distance over
 * the whole drive, while truth rows count from the start of their own leg. The encoders turn the
 * finished track into the binary file and the CSV.
 */
#include "tools/gpstrack/gps_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "tools/mapdata/bytes.h"

namespace gpstrack {

using roadgraph::Pos;

namespace {

constexpr double kPi = 3.141592653589793;

// One stretch of the driven path: which route it belongs to and where.
struct Leg {
  // Runs parallel to the distances below: entry i of one belongs to entry i of the other, and
  // sAddPoints extends both together.
  std::vector<Pos> points;
  std::vector<double> along;  // driven metres at each point
  int route = 0;
  double routeOffset = 0;  // route metres at the leg's first point
};

Pos sLerp(Pos a, Pos b, double t) {
  // Widening to double before subtracting keeps the difference of two far-apart longitudes from
  // overflowing 32 bits.
  return Pos{static_cast<int32_t>(std::lround(a.lon + t * (double(b.lon) - a.lon))),
             static_cast<int32_t>(std::lround(a.lat + t * (double(b.lat) - a.lat)))};
}

// The point at driven distance s of a leg and the heading there.
Pos sAt(const Leg& l, double s, double* heading) {
  // Names a segment by its end point, so the search starts at 1 and a leg needs at least two
  // points.
  size_t i = 1;
  while (i + 1 < l.points.size() && l.along[i] < s) ++i;
  const double len = l.along[i] - l.along[i - 1];
  const double t = len > 0 ? std::clamp((s - l.along[i - 1]) / len, 0.0, 1.0) : 0;
  // Equal points have no direction, so the caller's previous heading is kept.
  if (heading && !(l.points[i - 1] == l.points[i])) *heading = roadgraph::bearingDegrees(l.points[i - 1], l.points[i]);
  return sLerp(l.points[i - 1], l.points[i], t);
}

// Drops a point equal to the one before it. The start distance applies only to the leg's first
// point, which lets a leg carry on the count where the previous one ended.
void sAddPoints(Leg* l, const std::vector<Pos>& pts, double start) {
  for (const Pos& p : pts) {
    if (!l->points.empty() && l->points.back() == p) continue;
    const double d = l->points.empty() ? start : l->along.back() + roadgraph::distanceMetres(l->points.back(), p);
    l->points.push_back(p);
    l->along.push_back(d);
  }
}

// The last point at or before the distance wins, so the profile must be in ascending order; ahead
// of the first point, that point's speed holds. With 0:30,400:50, 450 m gives 50 / 3.6 = 13.9 m/s.
// The floor of 1 km/h keeps the vehicle moving, so the drive can reach its end.
double sSpeedAt(const std::vector<SpeedPoint>& profile, double along) {
  double kmh = profile.empty() ? 30 : profile.front().kmh;
  for (const SpeedPoint& p : profile)
    if (p.along <= along) kmh = p.kmh;
  return std::max(kmh, 1.0) / 3.6;
}

// Metres east and north to a position offset.
Pos sOffset(Pos p, double east, double north) {
  // One position unit is 1/3,600,000 degree, about 0.031 m northward, so 10 m north adds about 324
  // units. Eastward a unit shrinks with the cosine of the latitude, which is held at 0.01 or more
  // to keep the division finite near the poles.
  const double metresPerUnit = 6371229 * kPi / 180 / 3.6e6;
  const double cosLat = std::cos(p.lat / 3.6e6 * kPi / 180);
  return Pos{static_cast<int32_t>(std::lround(p.lon + east / (metresPerUnit * std::max(cosLat, 0.01)))),
             static_cast<int32_t>(std::lround(p.lat + north / metresPerUnit))};
}

// From a junction along a side street: the edge leaving it that is neither
// the route's way on nor its way back and whose far end is off the route,
// then on through plain nodes of the same road for about `metres`.
bool sSideStreet(const roadgraph::Graph& g, uint32_t junction, const std::vector<uint32_t>& routeNodes, double metres,
                 std::vector<Pos>* path, double* heading) {
  auto onRoute = [&](uint32_t n) { return std::find(routeNodes.begin(), routeNodes.end(), n) != routeNodes.end(); };
  uint32_t first = UINT32_MAX;
  for (uint32_t e : g.out[junction])
    if (!onRoute(g.edges[e].to)) {
      first = e;
      break;
    }
  if (first == UINT32_MAX) return false;
  path->assign({g.nodes[junction]});
  double done = 0;
  uint32_t e = first;
  // Nodes already passed are not entered again, so a looping road cannot keep the walk going for
  // ever.
  std::vector<uint32_t> seen{junction};
  while (e != UINT32_MAX) {
    const roadgraph::Edge& x = g.edges[e];
    path->push_back(g.nodes[x.to]);
    *heading = roadgraph::bearingDegrees(g.nodes[x.from], g.nodes[x.to]);
    done += x.length;
    seen.push_back(x.to);
    // Whole edges are taken, so the path may overshoot: 150 m over edges of 100 m gives 200 m. A
    // road that ends earlier gives a shorter path, which still counts as success.
    if (done >= metres) break;
    uint32_t next = UINT32_MAX;
    for (uint32_t f : g.out[x.to])
      if (g.edges[f].way == x.way && std::find(seen.begin(), seen.end(), g.edges[f].to) == seen.end()) next = f;
    e = next;
  }
  return true;
}

}  // namespace

bool parseSpeedProfile(const std::string& text, std::vector<SpeedPoint>* out) {
  out->clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    SpeedPoint p;
    const size_t colon = item.find(':');
    // The parts outlive the parse: end points into them.
    const std::string along = colon == std::string::npos ? std::string() : item.substr(0, colon);
    // An item without a colon, such as 50, is a speed alone and applies from distance 0.
    const std::string kmh = colon == std::string::npos ? item : item.substr(colon + 1);
    char* end = nullptr;
    if (colon != std::string::npos) {
      p.along = std::strtod(along.c_str(), &end);
      if (*end) return false;
    }
    p.kmh = std::strtod(kmh.c_str(), &end);
    // Any text left after the number makes the profile malformed. An empty speed parses as 0 and
    // is refused here too.
    if (*end || p.kmh <= 0 || p.along < 0) return false;
    out->push_back(p);
  }
  // sSpeedAt relies on this order, so the user may list the points in any order.
  std::sort(out->begin(), out->end(), [](const SpeedPoint& a, const SpeedPoint& b) { return a.along < b.along; });
  return !out->empty();
}

bool generate(const roadgraph::Graph& g, const Options& o, Track* t, std::string* error) {
  *t = Track{};
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  roadgraph::Snap a, b;
  if (!roadgraph::snapTo(g, o.start, -1, &a) || !roadgraph::snapTo(g, o.end, -1, &b) ||
      !roadgraph::shortestPath(g, a, b, roadgraph::Metric::Time, nullptr, &t->planned))
    return fail("no route between the two positions");
  const roadgraph::Route& r = t->planned;

  std::vector<Leg> legs;
  Leg first;
  first.route = 0;
  if (o.detourJunction < 0) {
    sAddPoints(&first, r.points, 0);
    legs.push_back(first);
  } else {
    // The chosen junction: the n-th route point where three or more roads meet.
    size_t at = 0;
    int seen = -1;
    // Both ends of the route are left out, so at == 0 can mean that nothing was found. The counter
    // moves only on points that pass the degree test: for junction 1, the first match makes it 0
    // and the second makes it 1 and stops the search.
    for (size_t i = 1; i + 1 < r.points.size(); ++i)
      if (r.pointNode[i] != UINT32_MAX && g.degree[r.pointNode[i]] >= 3 && ++seen == o.detourJunction) {
        at = i;
        break;
      }
    if (at == 0) return fail("the route has no such junction for the detour");
    std::vector<Pos> side;
    double heading = 0;
    std::vector<uint32_t> routeNodes(r.pointNode.begin(), r.pointNode.end());
    if (!sSideStreet(g, r.pointNode[at], routeNodes, o.detourMetres, &side, &heading))
      return fail("no side street leaves the route at that junction");
    // The + 1 includes the junction itself, which is also the side street's first point, so the
    // two legs meet at the same place and distance.
    sAddPoints(&first, std::vector<Pos>(r.points.begin(), r.points.begin() + static_cast<long>(at) + 1), 0);
    legs.push_back(first);
    Leg detour;
    detour.route = -1;
    sAddPoints(&detour, side, first.along.back());
    legs.push_back(detour);
    t->detour = side;
    roadgraph::Snap from, to;
    if (!roadgraph::snapTo(g, side.back(), heading, &from) || !roadgraph::snapTo(g, o.end, -1, &to) ||
        !roadgraph::shortestPath(g, from, to, roadgraph::Metric::Time, nullptr, &t->replanned))
      return fail("no route from the detour's end");
    Leg back;
    back.route = 1;
    sAddPoints(&back, t->replanned.points, detour.along.back());
    legs.push_back(back);
  }

  const std::vector<roadgraph::Turn> turns0 = roadgraph::turnsOf(g, r);
  const std::vector<roadgraph::Turn> turns1 =
      t->replanned.points.empty() ? std::vector<roadgraph::Turn>() : roadgraph::turnsOf(g, t->replanned);
  std::mt19937 rng(o.seed);
  std::normal_distribution<double> noise(0, 1);

  double s = 0, clock = 0, lastEmitted = -1;
  const double total = legs.back().along.back();
  // Copies, because each stop or gap is erased once it has begun.
  std::vector<Pause> stops = o.stops, gaps = o.gaps;
  size_t leg = 0;
  double heading = 0;
  double standUntil = -1, silentUntil = -1;
  const double step = o.intervalMs / 1000.0;
  // Bounds the run at two million steps, about 23 days of driving at the default interval.
  for (int guard = 0; guard < 2000000; ++guard) {
    while (leg + 1 < legs.size() && s > legs[leg].along.back()) ++leg;
    const Leg& l = legs[leg];
    const Pos truth = sAt(l, std::min(s, l.along.back()), &heading);
    const bool standing = clock < standUntil;
    if (clock >= silentUntil) {
      Fix f;
      // The delay counts from the last fix written, so a gap shows up as one long delay. With 1 s
      // steps, a 5 s gap begun after the fix at 10 s sets silentUntil to 11 + 5 = 16, and the next
      // fix carries 6000 ms.
      f.delayMs = lastEmitted < 0 ? 0 : static_cast<uint32_t>(std::lround((clock - lastEmitted) * 1000));
      f.pos = o.noiseMetres > 0 ? sOffset(truth, noise(rng) * o.noiseMetres, noise(rng) * o.noiseMetres) : truth;
      f.speed = standing ? 0 : sSpeedAt(o.speed, s);
      f.heading = heading;
      t->fixes.push_back(f);
      TruthRow row;
      row.timeMs = static_cast<uint32_t>(std::lround(clock * 1000));
      row.truePos = truth;
      row.route = l.route;
      row.onRoute = l.route >= 0;
      row.along = std::min(s, l.along.back()) - l.along.front();
      if (l.route >= 0) {
        const std::vector<roadgraph::Turn>& turns = l.route == 0 ? turns0 : turns1;
        // Takes the first turn still ahead. The destination qualifies even once reached, so the
        // last rows still name it; rows on the detour keep both turn fields at 0.
        for (const roadgraph::Turn& k : turns)
          if (k.along > row.along + 1e-6 || k.kind == roadgraph::kDestination) {
            row.nextTurnKind = k.kind;
            row.nextTurnAlong = k.along;
            break;
          }
      }
      t->truth.push_back(row);
      lastEmitted = clock;
    }
    // Tested after the fix is written, so the end point is recorded, and a stop at the very end is
    // waited out first.
    if (s >= total && !standing) break;
    clock += step;
    if (standing) continue;
    // Begin a stop or a gap reached within this step.
    double next = std::min(total, s + sSpeedAt(o.speed, s) * step);
    for (auto it = stops.begin(); it != stops.end();)
      if (it->along <= next) {
        standUntil = clock + it->seconds;
        // At 30 km/h a 1 s step from 95 m would reach 103.3 m; a stop at 100 m shortens it to 100.
        // The outer max keeps a stop lying behind the vehicle from pulling it back.
        next = std::max(s, std::min(next, it->along));  // the vehicle halts at the stop
        it = stops.erase(it);
      } else {
        ++it;
      }
    // Uses the distance already shortened by a stop, so a gap beyond the halt waits until the
    // vehicle drives on.
    for (auto it = gaps.begin(); it != gaps.end();)
      if (it->along <= next) {
        silentUntil = clock + it->seconds;
        it = gaps.erase(it);
      } else {
        ++it;
      }
    s = next;
  }
  return true;
}

std::string encodeTrack(const Track& t) {
  std::string out;
  for (const Fix& f : t.fixes) {
    mapdata::putU32(&out, f.delayMs);
    mapdata::putU32(&out, static_cast<uint32_t>(f.pos.lon));
    mapdata::putU32(&out, static_cast<uint32_t>(f.pos.lat));
    for (double v : {f.speed, f.heading}) {
      uint64_t bits;
      // Copies the double's bits unchanged into an integer, which a pointer cast could not do
      // within the aliasing rules.
      std::memcpy(&bits, &v, 8);
      mapdata::putU64(&out, bits);
    }
  }
  return out;
}

std::string truthCsv(const Track& t) {
  std::ostringstream o;
  o << "time_ms,lon,lat,route,along_m,on_route,next_turn,next_turn_along_m\n";
  for (const TruthRow& r : t.truth) {
    char line[160];
    std::snprintf(line, sizeof line, "%u,%d,%d,%d,%.1f,%d,%d,%.1f\n", r.timeMs, r.truePos.lon, r.truePos.lat, r.route,
                  r.along, r.onRoute ? 1 : 0, r.nextTurnKind, r.nextTurnAlong);
    o << line;
  }
  return o.str();
}

}  // namespace gpstrack
