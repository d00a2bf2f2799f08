// The traffic provider's answers (`RoadConditionMeshNetEvent`,
// `RoadConditionPollNetEvent`): one provider over the sample app's packages
// and a map of its own, its request object's handle events played from the
// input (a status with the answer's length or none, the body in pieces, the
// completion), so that the record splitter, the record parsers, the mesh
// memory and the package install all see the answer. The handle's POST is
// taken here (this executable's definition wins), so nothing leaves the
// process; an answer's 'n' record installs a package under the host's roots.
//
// Input: a mode byte (bit 0 a poll answer, bit 1 no announced length, bits
// 2.. the piece size), then the body.
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "maplayers/traffic/rc_provider.h"
#include "platform/http/ov_http.h"
#include "platform/service_settings.h"

namespace {

Map* gMap = nullptr;
ReadyRoadCondition* gProvider = nullptr;
std::string gTrmap;

int sHeard(void*, uint32_t, void*) { return 1; }

bool sProvider() {
  if (gProvider) return true;
  gProvider = ReadyRoadConditionCreate(gMap);
  if (!gProvider || !ReadyRoadConditionHandleInitEvent(gProvider)) return false;
  ReadyRoadConditionForRoadCondition_Notify(gProvider, sHeard, nullptr);
  ReadyRoadConditionSetLinePreview(gProvider, 1);
  return true;
}

}  // namespace

extern "C" int ov_httppost(ov_http*, const char*, const char*, const void*, int32_t) { return 1; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  const std::string vmap = fuzzhost::appPackage("res/map/vmap.rs");
  gTrmap = fuzzhost::appPackage("res/map/trmap.rs");
  fuzzhost::putFile("fs0:/res/map/vmap.rs", vmap.data(), vmap.size());
  fuzzhost::putFile("fs0:/res/map/trmap.rs", gTrmap.data(), gTrmap.size());
  ServiceSettingsSet(SERVICE_SETTING_TRAFFIC_URL, "http://127.0.0.1:1");
  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(720, 1280, &ew, &eh);
  gMap = MapCreate(720, 1280, ew, eh);
  if (!gMap) std::abort();
  MapInit(gMap);
  _Point centre{360, 640};
  _Mercator at{1113780, 6446275};  // the sample town
  MapConfigCoordinate(gMap, &centre, &at, 14, 100, 0, 0);
  MapOptionsSetRoadCondition(MapGetMapOptions(gMap), 1);
  if (!sProvider()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t mode = in.take();
  if (!sProvider()) return 0;
  ReadyRoadCondition* p = gProvider;
  NetStorage* t = (mode & 1) ? p->pollRequest : p->meshRequest;
  NetStorageCancel(t);
  NetStorage_Notify(t, (mode & 1) ? RoadConditionPollNetEvent : RoadConditionMeshNetEvent, p);
  if (!NetStorageRequest(t, "q", 1)) return 0;
  void* owner = t->owner;
  const size_t piece = 1 + (mode >> 2) * 61u;
  HttpResumeOnHttpNotify(owner, 1, 0, 0);
  HttpResumeOnHttpNotify(owner, 2, 200, mode & 2 ? -1 : static_cast<intptr_t>(in.size));
  for (size_t at = 0; at < in.size && NetStorageIsBusy(t); at += piece) {
    const size_t n = in.size - at < piece ? in.size - at : piece;
    HttpResumeOnHttpNotify(owner, 3, static_cast<int>(n), reinterpret_cast<intptr_t>(in.data + at));
  }
  if (NetStorageIsBusy(t)) HttpResumeOnHttpNotify(owner, 4, 0, 0);
  // A package record replaced the traffic package: the next run starts from the sample's again.
  if (p->packageReplaced) fuzzhost::putFile("fs0:/res/map/trmap.rs", gTrmap.data(), gTrmap.size());
  return 0;
}
