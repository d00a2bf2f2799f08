// Parsing a 1 MB traffic mesh answer (RCMeshCreate over each record) against
// a bare zlib inflate of the same records, timed in the same run and
// interleaved. The "ratio" counter is parse time over inflate time (goal:
// within 1.5): what reading the lines, copying points and converting names
// adds to the inflate it cannot avoid.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "maplayers/traffic/rc_mesh.h"
#include "tools/mapdata/traffic_mesh.h"

namespace {

constexpr size_t kAnswerBytes = 1u << 20;
constexpr uint32_t kHead = 14;

// Town-like meshes: roads of 8 to 40 points in short steps, two in three named.
const std::vector<std::string>& sRecords() {
  static const std::vector<std::string> records = [] {
    std::vector<std::string> out;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    size_t total = 0;
    for (uint32_t m = 0; total < kAnswerBytes; ++m) {
      mapdata::TrafficMesh mesh;
      for (int i = 0; i < 80; ++i) {
        mapdata::TrafficLine l;
        l.state = static_cast<uint8_t>(next(4));
        l.priority = static_cast<uint16_t>(next(12));
        l.attribute8 = static_cast<uint8_t>(1 + next(5));
        l.attribute32 = next(100000);
        int x = static_cast<int>(next(1024)), y = static_cast<int>(next(1024));
        for (uint32_t k = 0, n = 8 + next(33); k < n; ++k) {
          x += static_cast<int>(next(21)) - 10;
          y += static_cast<int>(next(21)) - 10;
          l.points.push_back({x, y});
        }
        if (next(3)) l.name = "Road number " + std::to_string(next(500));
        mesh.lines.push_back(std::move(l));
      }
      std::string body, why;
      if (!mapdata::encodeTrafficBody(mesh, &body, &why)) break;
      out.push_back(mapdata::trafficMeshRecord(14, m, body));
      total += out.back().size();
    }
    return out;
  }();
  return records;
}

uint32_t sLE32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bare side: one raw-inflate state reset per record, the member's fixed
// 10-byte head skipped, no CRC.
bool sInflate(z_stream* zs, const std::string& record, std::vector<uint8_t>& out) {
  const auto* body = reinterpret_cast<const uint8_t*>(record.data()) + kHead;
  const uint32_t length = sLE32(record, 10);
  inflateReset(zs);
  zs->next_in = const_cast<Bytef*>(body + 10);
  zs->avail_in = length - 10;
  zs->next_out = out.data();
  zs->avail_out = static_cast<uInt>(out.size());
  return inflate(zs, Z_FINISH) == Z_STREAM_END;
}

void BM_TrafficParseVsInflate(benchmark::State& state) {
  const std::vector<std::string>& records = sRecords();
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
    state.SkipWithError("no inflate state");
    return;
  }
  std::vector<std::vector<uint8_t>> buffers;
  size_t answer = 0;
  for (const std::string& r : records) {
    buffers.emplace_back(sLE32(r, r.size() - 4));
    answer += r.size();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration parse{}, bare{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (const std::string& r : records) {
      RCMesh* m = RCMeshCreate(reinterpret_cast<const uint8_t*>(r.data()), static_cast<uint32_t>(r.size()), 100);
      if (!m) {
        state.SkipWithError("a record does not parse");
        inflateEnd(&zs);
        return;
      }
      benchmark::DoNotOptimize(m);
      RCMeshDestroy(m);
    }
    const Clock::time_point t1 = Clock::now();
    for (size_t i = 0; i < records.size(); ++i) {
      if (!sInflate(&zs, records[i], buffers[i])) {
        state.SkipWithError("inflate failed");
        inflateEnd(&zs);
        return;
      }
      benchmark::ClobberMemory();
    }
    const Clock::time_point t2 = Clock::now();
    parse += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  inflateEnd(&zs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer));
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(parse).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["meshes"] = static_cast<double>(records.size());
  state.counters["answer_bytes"] = static_cast<double>(answer);
}
BENCHMARK(BM_TrafficParseVsInflate)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
