// Cost per fix of mapping onto the drawn route (NEMappingDrawLine over the
// three level items, each fix starting at the last one's mapping, the map
// centred on the fix) against a bare nearest-segment search over the same
// items' lines with the same geometry functions, keeping a window on each line
// as the mapping does (one street back, three ahead of the last nearest
// segment), in the same run. The route
// is a staircase of town streets about 100 km long: a point every 10 m at
// street level, 50 m and 200 m at the coarser levels, a section per ten
// points; the 1 Hz track runs 3 m beside it. The "ratio" counter is mapping
// time over bare time (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/windowed_nearest.h"
#include "mapcore/geometry.h"
#include "navi/view/route_mapping.h"
#include "tests/navi/mapping_fixture.h"

namespace {

struct Track {
  mapfix::Polyline street, town, region;  // levels 9, 6, 3
  std::vector<std::pair<double, double>> fixes;
  std::vector<double> headings;
};

// Every step metres along the staircase (east 110 m, north 90 m, ...).
mapfix::Polyline sStaircase(double metres, double step) {
  mapfix::Polyline l;
  double e = 0, n = 0, along = 0;
  l.push_back({0, 0});
  for (int i = 0; along < metres; ++i) {
    const bool east = i % 2 == 0;
    const double len = east ? 110 : 90;
    for (double d = step; d <= len + 1e-9; d += step)
      l.push_back(east ? std::make_pair(e + d, n) : std::make_pair(e, n + d));
    if (static_cast<int>(len / step) * step < len)
      l.push_back(east ? std::make_pair(e + len, n) : std::make_pair(e, n + len));
    (east ? e : n) += len;
    along += len;
  }
  return l;
}

Track sTrack(double metres) {
  Track t;
  t.street = sStaircase(metres, 10);
  t.town = sStaircase(metres, 50);
  t.region = sStaircase(metres, 200);
  // 10 m a second, 3 m to the right of the street line.
  for (size_t k = 1; k < t.street.size(); ++k) {
    const auto [e0, n0] = t.street[k - 1];
    const auto [e1, n1] = t.street[k];
    const bool east = n0 == n1;
    t.fixes.push_back(east ? std::make_pair(e0 + 5, n0 - 3) : std::make_pair(e0 + 3, n0 + 5));
    t.headings.push_back(east ? 90 : 0);
    (void)e1;
    (void)n1;
  }
  return t;
}

// One item's segments in route order, with the window of one street (110 m)
// back and three ahead in segments of its point step.
struct Segments {
  std::vector<std::pair<const _Mercator*, const _Mercator*>> list;
  benchfloor::WindowedNearest window;
  Segments(const NaviDrawRoute* item, double step)
      : window(static_cast<size_t>(std::ceil(110 / step)), 3 * static_cast<size_t>(std::ceil(110 / step))) {
    for (const NaviDrawLine* s = item->pLines; s; s = s->pNext)
      for (int32_t k = 0; k + 1 < s->uCount; ++k) list.emplace_back(&s->pPoints[k], &s->pPoints[k + 1]);
  }
};

double sBareNearest(std::vector<Segments>& items, const _Mercator& at) {
  double best = 1e300;
  for (Segments& s : items)
    best = std::min(best, s.window(s.list.size(), [&](size_t k) {
      const _Mercator f = InsinuateBetweenMercator(&at, s.list[k].first, s.list[k].second);
      return Public_GetMercatorPointDistance(at, f);
    }));
  return best;
}

void BM_MappingVsWindowedNearest(benchmark::State& state) {
  qtest::Jvm::get();
  mapfix::Host host;
  if (!host.open()) {
    state.SkipWithError("no map or engine");
    return;
  }
  static const Track track = sTrack(100000);
  NaviDrawRoute* items[3] = {host.add(host.item(track.region, 3, 10)), host.add(host.item(track.town, 6, 10)),
                             host.add(host.item(track.street, 9, 10))};
  std::vector<Segments> floor;
  floor.emplace_back(items[0], 200);
  floor.emplace_back(items[1], 50);
  floor.emplace_back(items[2], 10);
  using Clock = std::chrono::steady_clock;
  Clock::duration mapping{}, bare{};
  size_t fixes = 0, snapped = 0;
  double sink = 0;
  for (auto _ : state) {
    NEClearMappingInfo(host.engine->pMappingInfo);
    host.engine->pMappingInfo = nullptr;
    for (Segments& f : floor) f.window.reset();
    Clock::duration m{};
    for (size_t i = 0; i < track.fixes.size(); ++i) {
      const auto [e, n] = track.fixes[i];
      host.look(e, n);
      const _Position p = guidefix::at(e, n);
      const Clock::time_point t0 = Clock::now();
      NEMappingInfo* r = NEMappingDrawLine(host.engine, &p, track.headings[i], 10, -1, 0);
      const Clock::time_point t1 = Clock::now();
      sink += sBareNearest(floor, PositionToMercator(&p));
      const Clock::time_point t2 = Clock::now();
      m += t1 - t0;
      bare += t2 - t1;
      snapped += NEMappingSlotAtLevel(r, 9) >= 0;
      NEClearMappingInfo(host.engine->pMappingInfo);
      host.engine->pMappingInfo = r;
    }
    mapping += m;
    fixes += track.fixes.size();
    state.SetIterationTime(std::chrono::duration<double>(m).count());
  }
  benchmark::DoNotOptimize(sink);
  if (snapped != fixes) state.SkipWithError("a fix did not snap at street level");
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(mapping).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["fix_us"] = fixes ? std::chrono::duration<double, std::micro>(mapping).count() / fixes : 0.0;
  state.counters["segments"] = static_cast<double>(track.street.size() + track.town.size() + track.region.size());
  host.close();
}
BENCHMARK(BM_MappingVsWindowedNearest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
