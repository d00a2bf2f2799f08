// A long navigation answer (4000 links in 200 route meshes, with tips, drive
// information and line descriptions) parsed by the planner's response stream,
// inflate included, against a bare zlib inflate of the same payloads in the
// same run. The "ratio" counter is parse time over inflate time (goal: within
// 1.5).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "navi/plan/navi_plan.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

constexpr int kMeshes = 200, kLinksPerMesh = 20, kPointsPerLink = 10;

// The cast keeps the low eight bits, which the wider writers rely on: put16 of 0x1234 writes 34
// and then 12, low byte first.
void put8(std::string* o, uint32_t v) { o->push_back(static_cast<char>(v)); }
void put16(std::string* o, uint32_t v) {
  put8(o, v);
  put8(o, v >> 8);
}
void put32(std::string* o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
void put64(std::string* o, uint64_t v) {
  put32(o, static_cast<uint32_t>(v));
  put32(o, static_cast<uint32_t>(v >> 32));
}

// The body's length goes in front as four bytes inside the compressed stream, not before it.
std::string gzip(const std::string& body) {
  std::string raw;
  put32(&raw, static_cast<uint32_t>(body.size()));
  return rspack::gzipBytes(raw + body);
}

// payloads and inflated run in parallel: entry i of inflated is the exact output size of payload
// i.
struct Body {
  std::string bytes;
  std::vector<std::string> payloads;  // the gzip payloads, for the bare side
  std::vector<uint32_t> inflated;
  size_t links = 0;
};

// Writes a 14-byte header (type, a zero byte, eight bytes of head, four of packed length) and then
// the payload, and keeps a copy of the payload for the bare side.
void record(Body* b, uint8_t type, uint64_t head, const std::string& inner) {
  const std::string p = gzip(inner);
  put8(&b->bytes, type);
  put8(&b->bytes, 0);
  put64(&b->bytes, head);
  put32(&b->bytes, static_cast<uint32_t>(p.size()));
  b->bytes += p;
  b->payloads.push_back(p);
  // The extra 4 is the length prefix that gzip() adds; a buffer without it would be too small for
  // the inflate to finish.
  b->inflated.push_back(static_cast<uint32_t>(inner.size() + 4));
}

const Body& sBody() {
  static const Body body = [] {
    Body b;
    std::string numbers(12, '\0');
    // One byte holds the count, so kMeshes can't go above 255 without wrapping here.
    numbers[1] = static_cast<char>(kMeshes);
    record(&b, 19, 0, numbers);
    // These run on across the meshes, so each mesh starts where the last one ended.
    uint32_t along = 0, lon = 48240000, lat = 189000000;
    for (int m = 0; m < kMeshes; ++m) {
      std::string s;
      put32(&s, kLinksPerMesh);
      for (int k = 0; k < kLinksPerMesh; ++k, ++b.links) {
        put32(&s, along);
        put32(&s, static_cast<uint32_t>(b.links));
        put16(&s, 0);
        // Multiplying by an odd number modulo 2^32 keeps different inputs different, so no two of
        // the 4000 links share this value.
        put32(&s, 0x9E3779B9u * static_cast<uint32_t>(b.links + 1));
        put16(&s, kPointsPerLink);
        for (int p = 0; p < kPointsPerLink; ++p) {
          lon += 37 + p;
          lat += 11 * (k % 3);
          put32(&s, lon);
          put32(&s, lat);
        }
        // The length before the name is a single byte, which limits a name to 255 characters; the
        // longest here has 9.
        const std::string name = "Street " + std::to_string(b.links % 97);
        put8(&s, static_cast<uint32_t>(name.size()));
        s += name;
        put8(&s, 0);
        put8(&s, 7);
        along += 25;
      }
      // The mesh number fills the upper half of head, which makes each mesh's head different;
      // put64 writes the lower half, 2000, first.
      record(&b, 3, (uint64_t(1000 + m) << 32) | 2000, s);
    }
    std::string lines;
    // along is now 4000 * 25 = 100,000, the same as the 400 lines of 250 below. A change to the
    // link counts needs a matching change there.
    put32(&lines, along);
    put32(&lines, 400);
    for (int i = 0; i < 400; ++i) {
      const std::string name = "Street " + std::to_string(i % 97);
      put8(&lines, static_cast<uint32_t>(name.size()));
      lines += name;
      put8(&lines, 0);
      put8(&lines, 0);
      for (uint32_t v : {uint32_t(i * 250), 250u, 1234567u, 7654321u}) put32(&lines, v);
      put8(&lines, i == 399 ? 49 : 4);
    }
    record(&b, 11, 0, lines);
    // Written by hand because record() would gzip even an empty body into a payload that isn't
    // empty. It is not in payloads, so the bare side inflates 202 streams: the first record, 200
    // meshes and the lines.
    put8(&b.bytes, 6);
    put8(&b.bytes, 0);
    put64(&b.bytes, 1700);
    put32(&b.bytes, 0);
    return b;
  }();
  return body;
}

bool sBareInflate(const std::string& payload, std::vector<uint8_t>& out) {
  z_stream z{};
  // 31 is zlib's largest window, 15 bits, plus 16 to expect a gzip wrapper.
  if (inflateInit2(&z, 31) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
  z.avail_in = static_cast<uInt>(payload.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH reports the stream's end only if the whole output fits in out, so a buffer that is
  // too small returns false.
  const int r = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

void BM_RouteParseVsInflate(benchmark::State& state) {
  qtest::Jvm::get();  // the planner's request handle lives in the host
  const Body& b = sBody();
  NaviPlan* plan = NaviPlanCreate(0);
  if (!plan) {
    state.SkipWithError("no planner");
    return;
  }
  std::vector<std::vector<uint8_t>> buffers;
  // Allocated ahead of the loop, so the bare side times zlib's work and not these buffers.
  for (uint32_t n : b.inflated) buffers.emplace_back(n);
  using Clock = std::chrono::steady_clock;
  Clock::duration parse{}, bare{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const int ok = NaviPlanHandleNetStorageCompleted(plan, reinterpret_cast<const uint8_t*>(b.bytes.data()),
                                                     static_cast<uint32_t>(b.bytes.size()));
    const Clock::time_point t1 = Clock::now();
    // One plan takes the same body in each iteration, and the count must be 200 each time, not a
    // growing sum.
    if (!ok || plan->routeMeshCount != kMeshes) {
      state.SkipWithError("the body does not parse");
      break;
    }
    for (size_t i = 0; i < b.payloads.size(); ++i) {
      if (!sBareInflate(b.payloads[i], buffers[i])) {
        state.SkipWithError("inflate failed");
        break;
      }
      benchmark::ClobberMemory();
    }
    const Clock::time_point t2 = Clock::now();
    parse += t1 - t0;
    bare += t2 - t1;
    // Reports the parse alone; the bare inflate shows up just in the ratio. UseManualTime below
    // makes the library use this value.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  NaviPlanDestroy(plan);
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(parse).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["links"] = static_cast<double>(b.links);
  state.counters["body_bytes"] = static_cast<double>(b.bytes.size());
  // Counts the packed body, so the rate is in compressed bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_RouteParseVsInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
