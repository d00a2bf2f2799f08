// Cost per fix of the route matcher (tips and line descriptions included)
// against a bare nearest-segment search with the same geometry functions that
// keeps a window on the route as the matcher does (one street back, three
// ahead of the last nearest), in the same run, replaying a 1 Hz track. Routes are
// staircases of town streets (a point every 10 m, a link and a tip per
// street): arg 0 a town route of about 1.2 km, arg 1 one chained to about
// 100 km with about 1000 tips. The "ratio" counter is matcher time over bare
// time (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/windowed_nearest.h"
#include "mapcore/geometry.h"
#include "navi/guidance/drive_algo.h"
#include "tests/navi/synthetic_position.h"
#include "tests/support/jvm_environment.h"

namespace {

using guidefix::at;

// Builds a staircase route for each size once, then replays its track through the matcher and
// through the windowed search, timing each pass as a whole. Route owns all the data: nodes, tips,
// tip meshes and line items hold raw pointers into its vectors, so the pointers are set only once
// those vectors have stopped growing, and a copied Route would still point into the one it came
// from. sRoute keeps both routes for the life of the process, and the benchmark gives the matcher
// the same objects on each iteration, resetting it before the clock starts.
struct Route {
  std::vector<std::vector<_Position>> streets;
  std::vector<DriveRouteMeshNode> nodes;
  std::vector<DrvTip> tips;
  std::vector<std::string> tipTexts;
  std::vector<DrvTipMesh> tipMeshes;
  std::vector<DrvLineItem> items;
  std::vector<std::string> names;
  DrvLineDescription lines{};
  std::vector<_Position> track;  // 1 Hz fixes at 10 m/s
  std::vector<double> headings;
  uint32_t length = 0;

  // Adds whole streets until the measured length reaches metres. With 1200, twelve streets of 110
  // and 90 m in turn come to about 1200 m, and a thirteenth follows if the measured sum falls just
  // short.
  explicit Route(double metres) {
    double e = 0, n = 0, along = 0;
    for (int i = 0; along < metres; ++i) {
      const bool east = i % 2 == 0;
      const double len = east ? 110 : 90;
      std::vector<_Position> s;
      // Both ends are included, so a 110 m street has 12 points and a 90 m one 10, and
      // neighbouring streets share their corner point.
      for (double d = 0; d <= len; d += 10) s.push_back(east ? at(e + d, n) : at(e, n + d));
      double measured = 0;
      for (size_t k = 1; k < s.size(); ++k) measured += DistanceBetweenPosition(&s[k - 1], &s[k]);
      streets.push_back(s);
      names.push_back("Street " + std::to_string(i));
      DrvLineItem it{};
      it.a = static_cast<uint32_t>(along);
      it.b = static_cast<uint32_t>(measured);
      it.c = east ? 8 : 4;
      items.push_back(it);
      tipTexts.push_back("Turn into street " + std::to_string(i + 1));
      DrvTip t{};
      t.id = static_cast<uint16_t>(i + 1);
      t.byte1 = it.c;
      // The tip lies 30 m before the end of its street, about 80 for a first street of 110 m. The
      // shortest street is about 90 m, so the value cannot go below zero.
      t.value1 = static_cast<uint32_t>(along + measured - 30);
      t.byte2 = 1;
      tips.push_back(t);
      // d counts measured metres, and len / measured turns it back into the offsets that at()
      // takes. The street's end is left out because the next street starts with that point.
      for (double d = 0; d < measured; d += 10) {
        track.push_back(east ? at(e + d * len / measured, n) : at(e, n + d * len / measured));
        headings.push_back(east ? 90 : 0);
      }
      along += measured;
      if (east)
        e += len;
      else
        n += len;
    }
    length = static_cast<uint32_t>(along);
    // Sized before the loop below, which stores addresses of elements in pNext; growing the vector
    // later would leave them dangling.
    nodes.resize(streets.size());
    uint32_t start = 0;
    for (size_t i = 0; i < streets.size(); ++i) {
      nodes[i].stMesh = DriveRouteMesh{
          start, items[i].b, static_cast<uint16_t>(streets[i].size()), streets[i].data(), 7, static_cast<int32_t>(i)};
      nodes[i].pNext = i + 1 < streets.size() ? &nodes[i + 1] : nullptr;
      // Adds up the truncated lengths, so each mesh starts exactly where the one before it ends in
      // whole metres.
      start += items[i].b;
      // A short string keeps its characters inside the string object, so even moving names or
      // tipTexts to a larger block would break these pointers.
      items[i].text1 = names[i].data();
      tips[i].text = tipTexts[i].data();
      tips[i].textLength = static_cast<uint16_t>(tipTexts[i].size());
    }
    // Each group points at up to ten consecutive tips inside the tips vector; twelve tips give
    // groups of 10 and 2.
    for (size_t i = 0; i < tips.size(); i += 10) {
      DrvTipMesh m{};
      m.tipCount = static_cast<uint16_t>(std::min<size_t>(10, tips.size() - i));
      m.tips = &tips[i];
      tipMeshes.push_back(m);
    }
    lines.value = length;
    lines.count = static_cast<uint32_t>(items.size());
    lines.items = items.data();
  }
};

const Route& sRoute(int which) {
  // The first call builds both routes, whichever is asked for. The benchmark makes that call
  // before its loop, so the build is not timed.
  static const Route town(1200), chained(100000);
  return which == 0 ? town : chained;
}

// For each street the window asks about, gives the distance from the fix to the nearest point on
// the street's segments. The window comes by reference because it has to keep its place from one
// fix to the next.
double sBareNearest(const Route& r, benchfloor::WindowedNearest& window, const _Position& fix) {
  return window(r.streets.size(), [&](size_t street) {
    const auto& s = r.streets[street];
    double best = 1e300;
    for (size_t k = 0; k + 1 < s.size(); ++k) {
      const _Position p = InsinuateBetweenPosition(&fix, &s[k], &s[k + 1]);
      const double d = DistanceBetweenPosition(&fix, &p);
      if (d < best) best = d;
    }
    return best;
  });
}

void BM_MatchVsWindowedNearest(benchmark::State& state) {
  qtest::Jvm::get();  // ov_clock and the allocator live in the host
  Route& r = const_cast<Route&>(sRoute(static_cast<int>(state.range(0))));
  _DriveAlgo* algo = DriveAlgoCreate();
  if (!algo) {
    state.SkipWithError("no matcher");
    return;
  }
  const _Position first = r.streets.front().front(), last = r.streets.back().back();
  using Clock = std::chrono::steady_clock;
  Clock::duration match{}, bare{};
  size_t fixes = 0;
  double sink = 0;
  for (auto _ : state) {
    DriveAlgoStopNaviReset(algo);
    DriveAlgo_Setting(algo, r.length, &first, &last, &first, &last, 0, nullptr, 12);
    const Clock::time_point t0 = Clock::now();
    for (size_t i = 0; i < r.track.size(); ++i) {
      NaviMatchFix f{};
      f.stPos = r.track[i];
      f.dSpeed = 10;
      f.dDirection = r.headings[i];
      benchmark::DoNotOptimize(DriveAlgoGetMatch(algo, &f, r.nodes.data(), r.tipMeshes.data(),
                                                 static_cast<uint32_t>(r.tipMeshes.size()), &r.lines));
    }
    const Clock::time_point t1 = Clock::now();
    benchfloor::WindowedNearest window(1, 3);
    for (const _Position& p : r.track) sink += sBareNearest(r, window, p);
    const Clock::time_point t2 = Clock::now();
    // Checked before the totals are updated, so a replay that lost the route adds nothing. The
    // finished state is accepted because the track runs almost to the destination.
    if (algo->dwState != NAVI_STATE_IN_ROUTE && algo->dwState != NAVI_STATE_FINISH) {
      state.SkipWithError("the track left the route");
      break;
    }
    match += t1 - t0;
    bare += t2 - t1;
    fixes += r.track.size();
    // Only the matcher's pass becomes the reported time; the bare pass shows up only through the
    // ratio.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(sink);
  DriveAlgoDestroy(algo);
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(match).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["fix_us"] = fixes ? std::chrono::duration<double, std::micro>(match).count() / fixes : 0.0;
  state.counters["tips"] = static_cast<double>(r.tips.size());
  state.counters["km"] = r.length / 1000.0;
}
BENCHMARK(BM_MatchVsWindowedNearest)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
