// One reverse geocode (GET /rgc, signed, over loopback) on a town of 100,000
// named ways: a grid of 250 + 250 streets cut into one way per block, with
// 20,000 places. The town's index is built once, at start (start_ms).
// Goal: rgc_ms < 50 per request.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <random>
#include <string>

#include "tools/searchservice/search_service.h"

namespace {

// The service and the client's signature use this same constant; a request signed with another key
// would not match the service's.
constexpr char kKey[] = "YmVuY2gtcmdjLWtleS0wMQ==";

// Makes 250 x 200 x 2 = 100,000 ways and then 20,000 places, with one id counter running through
// both so that no id repeats.
searchservice::Town sTown() {
  searchservice::Town t;
  const int kStreets = 250, kBlocks = 200;
  const double step = 0.001;
  long long id = 1;
  for (int i = 0; i < kStreets; ++i)
    for (int b = 0; b < kBlocks; ++b) {
      // A block is 0.001 * 250 / 200 = 0.00125 degrees long, so 200 blocks span the 0.25 degrees
      // that the 250 streets cover crosswise. Both ends use one formula, so neighbouring ways
      // share exactly the same end point.
      const double along = b * step * kStreets / kBlocks;
      const double next = (b + 1) * step * kStreets / kBlocks;
      t.streets.push_back({id++, "East Street " + std::to_string(i), {{10 + along, 50 + i * step}, {10 + next, 50 + i * step}}});
      t.streets.push_back({id++, "North Street " + std::to_string(i), {{10 + i * step, 50 + along}, {10 + i * step, 50 + next}}});
    }
  std::mt19937 random(3);
  std::uniform_real_distribution<double> lon(10, 10 + kStreets * step), lat(50, 50 + kStreets * step);
  const char* kinds[] = {"cafe", "school", "pharmacy", "library"};
  for (int i = 0; i < 20000; ++i)
    t.places.push_back({id++, "Place " + std::to_string(i), "amenity", kinds[i % 4], {lon(random), lat(random)}});
  return t;
}

void BM_ReverseGeocodeOnABigTown(benchmark::State& state) {
  searchservice::Town town = sTown();
  const auto t0 = std::chrono::steady_clock::now();
  // The index is built before the town is moved into the service, and start_ms covers this call
  // alone.
  searchservice::indexTown(&town);
  const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  searchservice::SearchService service(std::move(town), kKey);
  if (!service.start(0)) {
    state.SkipWithError("no port");
    return;
  }
  httplib::Client client("127.0.0.1", service.port());
  std::mt19937 random(5);
  // The same 0.25 degree square as the grid, so the requests fall inside the town.
  std::uniform_real_distribution<double> lon(10, 10.25), lat(50, 50.25);
  double totalMs = 0;
  for (auto _ : state) {
    char query[160];
    std::snprintf(query, sizeof query, "lat=%.6f&lng=%.6f&output=json&userid=bench", lat(random), lon(random));
    // The signature covers the query text without the key parameter, so a new parameter has to go
    // into query before this line.
    const std::string target = std::string("/rgc?") + query + "&key=" + searchservice::signature(query, kKey);
    const auto q0 = std::chrono::steady_clock::now();
    auto res = client.Get(target.c_str());
    // Building and signing the query stay outside rgc_ms; just the HTTP round trip is summed.
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - q0).count();
    if (!res || res->status != 200) {
      state.SkipWithError("rgc failed");
      break;
    }
    benchmark::DoNotOptimize(res->body.data());
  }
  state.counters["rgc_ms"] = state.iterations() ? totalMs / state.iterations() : 0;
  state.counters["start_ms"] = startMs;
  service.stop();
}
// The answer is computed outside this thread, whose CPU time would miss it, so wall time is used.
BENCHMARK(BM_ReverseGeocodeOnABigTown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
