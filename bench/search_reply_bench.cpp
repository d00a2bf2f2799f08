// A 100-POI search reply parsed into the result records (json_loads, the
// parser, both releases) against a bare json_loads and json_decref of the same
// body. Goal: ratio <= 1.5.
#include <benchmark/benchmark.h>
#include <jansson.h>

#include <string>

#include "bench/interleave.h"
#include "services/search/search_records.h"

namespace {

// A reply as the search service sends it: every member a string.
std::string sReply() {
  std::string s = R"({"status":"0","time":"12","total":"100","pois":{"poi":[)";
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    if (i) s += ",";
    s += R"({"id":")" + n + R"(","name":"Corner Cafe )" + n + R"(","py":"corner cafe )" + n +
         R"(","address":"Testville Main Street )" + n + R"(","postcode":"450100","distance":")" + n +
         R"(.5","telphone":"0123 4567","rpst":"0","flag":")" + std::to_string(i % 7) +
         R"(","rem":"","relpid":"","tran":"","datas":"","kind":{"code":"amenity:cafe","name":"cafe"},)"
         R"("geo":{"type":"0","value":"10.004200 50.001100"},"adminregion":{"proadcode":"450000",)"
         R"("proadname":"Westmark","citycode":"450100","cityname":"Testville","code":"450102","name":"Old Town"}})";
  }
  return s + "]}}";
}

// The records and the bare loads of the same body, interleaved.
void BM_SearchReplyRecordsVsBareLoads(benchmark::State& state) {
  const std::string body = sReply();
  benchpair::run(
      state,
      [&] {
        json_t* root = json_loads(body.c_str(), 0, nullptr);
        poi_search_result* r = poi_search_result_new();
        parse_poi_search_result_json(root, r);
        benchmark::DoNotOptimize(r->pois);
        poi_search_result_destroy(r);
        json_decref(root);
      },
      [&] {
        json_t* root = json_loads(body.c_str(), 0, nullptr);
        benchmark::DoNotOptimize(root);
        json_decref(root);
      });
}
BENCHMARK(BM_SearchReplyRecordsVsBareLoads);

}  // namespace
