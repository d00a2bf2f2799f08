// The stored route files of the browse view: the input as a driving-route
// file (DrvBrowRouteParse) or a route information file (BrowRouteInfoParse),
// first byte bit 0; bit 1 set, the target compresses the rest itself (a u32
// length, then the payload) so the parsers see fuzzed bytes after inflation.
// Every line is walked to its point count, every text to its length.
#include <cstdlib>
#include <cstring>
#include <string>

#include "navi/plan/navi_plan.h"
#include "platform/ov_stdlib.h"
#include "tools/rspack/rs_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 2) {
    std::string raw(4, '\0');
    for (int i = 0; i < 4; ++i) raw[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    body = rspack::gzipBytes(raw + body);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
  const auto length = static_cast<int32_t>(body.size());
  int64_t sum = 0;
  if (mode & 1) {
    BrowRouteInfo* info = BrowRouteInfoParse(nullptr, bytes, length);
    if (info) {
      if (info->text.name && std::strlen(info->text.name) > info->text.nameLength) std::abort();
      if (info->text.text2 && std::strlen(info->text.text2) > info->text.text2Length) std::abort();
      volatile uint32_t keep = info->sum;
      (void)keep;
    }
    NaviPlanFreeBrowRouteInfo(info);
    return 0;
  }
  auto* node = static_cast<DrvBrowRoute*>(ov_calloc(1, sizeof(DrvBrowRoute)));
  if (!node) return 0;
  DrvBrowRouteParse(node, bytes, length);
  for (const DrvBrowRouteLine* l = node->lines; l; l = l->next) {
    if (l->pointCount == 0 || !l->points) std::abort();
    for (uint16_t i = 0; i < l->pointCount; ++i) sum += int64_t{l->points[i].longitude} + l->points[i].latitude;
  }
  NaviPlanFreeDrvBrowRoute(node);
  volatile int64_t keep = sum;
  (void)keep;
  return 0;
}
