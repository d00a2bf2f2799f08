// The route planner's response stream: the input as a whole answer body, or
// (first byte odd) as records whose payloads the target compresses itself, so
// the record parsers see the fuzzed bytes after inflation.
#include <string>

#include "fuzz/fuzz_host.h"
#include "navi/plan/navi_plan.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "tools/rspack/rs_writer.h"

namespace {

std::string sGzip(const uint8_t* data, size_t n) {
  std::string raw(4, '\0');
  for (int i = 0; i < 4; ++i) raw[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  raw.append(reinterpret_cast<const char*>(data), n);
  return rspack::gzipBytes(raw);
}

void sIgnore(void*, int, int32_t) {}

NaviPlan* sPlan() {
  static NaviPlan* plan = [] {
    fuzzhost::host();
    NaviPlan* p = NaviPlanCreate(0);
    if (p) {
      ov_fmkdir("fs2:/navidir//f");
      p->routeDir = ov_strdup("fs2:/navidir//f");
      NaviPlan_Notify(p, sIgnore, p);
    }
    return p;
  }();
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NaviPlan* plan = sPlan();
  if (!plan) return 0;
  fuzzhost::Input in{data, size};
  const uint8_t mode = in.take();
  std::string body;
  if (mode & 1) {
    // {type, sub, eight head bytes, u16 n, n bytes} per record.
    while (in.size >= 12) {
      const uint8_t* head = in.data;
      in.data += 10;
      in.size -= 10;
      size_t n = in.take();
      n |= static_cast<size_t>(in.take()) << 8;
      if (n > in.size) n = in.size;
      const std::string payload = sGzip(in.data, n);
      in.data += n;
      in.size -= n;
      body.append(reinterpret_cast<const char*>(head), 10);
      for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((payload.size() >> (8 * i)) & 0xFF));
      body += payload;
    }
  } else {
    body.assign(reinterpret_cast<const char*>(in.data), in.size);
  }
  NaviPlanHandleNetStorageCompleted(plan, reinterpret_cast<const uint8_t*>(body.data()),
                                    static_cast<uint32_t>(body.size()));
  uint32_t n = 0;
  NaviPlanGetInDrvRouteMeshList(plan, 0, ~0ull, &n);
  NaviPlanFreeDrvBrowRoute(NaviPlanGetDrvBrowseRouteAllMesh(plan, 0x218, 1, &n));
  NaviPlanFreeBrowRouteInfo(NaviPlanGetBrowseRouteInfo(plan, 0));
  return 0;
}
