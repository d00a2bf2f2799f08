// Bus plan answers: the first byte picks the form. Even: the rest is the
// answer body as the service sends it (gzip), given to the client's completion
// event; odd: the target gzips the rest itself, so the plan parser sees the
// fuzzed JSON. Bit 1 makes the rest a JSON bus line instead. Every parsed plan
// is drawn, and every drawn route and stop list is read to its count.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "navi/engine/navi_bus.h"
#include "platform/ov_stdlib.h"
#include "tools/rspack/rs_writer.h"

namespace {

int gReports = 0;
void sCount(void*, int, int32_t) { ++gReports; }

uint64_t gSink = 0;

void sWalk(NaviBus* bus, NaviBusDrawRoute* routes) {
  uint64_t sum = 0;
  for (NaviBusDrawRoute* r = routes; r; r = r->next) {
    if (!r->style) std::abort();
    for (uint32_t i = 0; i < r->pointCount; ++i) sum += static_cast<uint32_t>(r->points[i].x ^ r->points[i].y);
  }
  if (NaviBusSite* s = NaviBusGetSite(bus)) {
    for (uint8_t i = 0; i < s->count; ++i) {
      sum += static_cast<uint32_t>(s->points[i].x);
      if (s->directions && !(s->directions[i] == -1 || (s->directions[i] >= 0 && s->directions[i] <= 360)))
        std::abort();
    }
  }
  gSink += sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t mode = in.take();
  const uint8_t line = in.take();
  // A client without a channel or buffer file: what the completion event parses.
  auto* bus = static_cast<NaviBus*>(ov_calloc(1, sizeof(NaviBus)));
  if (!bus) return 0;
  bus->callback = sCount;
  bus->user = bus;
  bus->currentResult = bus->currentLine = -1;
  const std::string rest(reinterpret_cast<const char*>(in.data), in.size);
  if (mode & 2) {
    sWalk(bus, NaviBusGetRouteByJsonBusLine(bus, rest.c_str()));
  } else {
    const std::string body = (mode & 1) ? rspack::gzipBytes(rest) : rest;
    const int before = gReports;
    NaviBusHandleNetStorageNotify(bus, 0, 0);
    NaviBusHandleNetStorageNotify(bus, 1, static_cast<intptr_t>(body.size()));
    NaviBusHandleNetStorageNotify(bus, 3, reinterpret_cast<intptr_t>(body.data()));
    // Every answer ends in one report with a summary for the app.
    if (gReports != before + 1 || !NaviBusGetSummary(bus)) std::abort();
    gSink += std::strlen(NaviBusGetSummary(bus));
    const int16_t lineId = static_cast<int16_t>(line) - 1;
    for (int16_t result = 0; result < 4; ++result) {
      sWalk(bus, NaviBusGetRouteById(bus, &result, (line & 1) ? &lineId : nullptr));
      sWalk(bus, NaviBusGetRouteById(bus, &result, &lineId));
    }
  }
  NaviBusLineDestroy(bus->lines);
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  ov_free(bus->summary);
  ov_free(bus);
  return 0;
}
