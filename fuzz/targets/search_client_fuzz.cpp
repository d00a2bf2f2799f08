// The search client's length handling (`sNotify`, `sDeliver`) behind its own
// buffered request: a query is begun, then the answer comes as the HTTP
// handle's events: started, a status announcing the body's length (exact,
// none, shorter or longer), the body in pieces, and the completion or a
// failure. The handle's GET is taken here (this executable's definition wins
// over the library's), so nothing leaves the process; the client's table is
// caught on its way to `NetStorage_Notify` to reach its request object.
//
// Input: a mode byte (bit 0 POI search, bits 1-2 the announced length, bits
// 3.. the piece size), then the body. Checks: the query ends (its release is
// called exactly once), every answer record handed over is readable.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "platform/http/http_resume.h"
#include "platform/service_settings.h"
#include "services/search/search_client.h"

namespace {

NetStorage* gTable = nullptr;
int gReleased = 0;
int gAnswers = 0;

void sRelease(void*) { ++gReleased; }
void sAnswer(void** cell) {
  if (!cell || !cell[0]) std::abort();
  ++gAnswers;
}

}  // namespace

extern "C" int ov_httpget(ov_http*, const char*) { return 1; }

extern "C" void NetStorage_Notify(NetStorage* t, NetStorageNotify callback, void* user) {
  using Fn = void (*)(NetStorage*, NetStorageNotify, void*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "NetStorage_Notify"));
  gTable = t;
  if (real) real(t, callback, user);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  const char* key = "c2VhcmNoLXRlc3Qta2V5LTAx";
  const char* names[6] = {SERVICE_SETTING_SEARCH_KEY1, SERVICE_SETTING_SEARCH_KEY2, SERVICE_SETTING_SEARCH_KEY3,
                          SERVICE_SETTING_SEARCH_KEY4, SERVICE_SETTING_SEARCH_KEY5, SERVICE_SETTING_SEARCH_KEY6};
  for (int i = 0; i < 6; ++i) {
    char piece[5] = {};
    std::memcpy(piece, key + 4 * i, 4);
    ServiceSettingsSet(names[i], piece);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t mode = in.take();
  gTable = nullptr;
  gReleased = 0;
  if (mode & 1) {
    lat_lng a{39.91, 116.41}, b{39.90, 116.40};
    lat_lng_bounds bounds{&a, &b};
    search_in_bound_request q{&bounds, "cafe", 10, 0, 0, 0, sAnswer, nullptr, sRelease};
    begin_search_in_bound(&q);
  } else {
    reverse_geocode_request q{39.9, 116.4, sAnswer, nullptr, sRelease};
    begin_reverse_geocode(&q);
  }
  if (!gTable || gReleased) {
    if (!gReleased) std::abort();  // a query not sent is released at once
    return 0;
  }
  void* owner = gTable->owner;
  const int32_t body = static_cast<int32_t>(in.size);
  int32_t announced = body;
  switch ((mode >> 1) & 3) {
    case 1: announced = -1; break;
    case 2: announced = body / 2; break;
    case 3: announced = body + 1 + (mode >> 3); break;
    default: break;
  }
  const size_t piece = 1 + (mode >> 3) * 97u;
  HttpResumeOnHttpNotify(owner, 1, 0, 0);
  HttpResumeOnHttpNotify(owner, 2, 200, announced);
  for (size_t at = 0; at < in.size && !gReleased; at += piece) {
    const size_t n = in.size - at < piece ? in.size - at : piece;
    HttpResumeOnHttpNotify(owner, 3, static_cast<int>(n), reinterpret_cast<intptr_t>(in.data + at));
  }
  if (!gReleased) HttpResumeOnHttpNotify(owner, 4, 0, 0);
  if (gReleased != 1) std::abort();
  return 0;
}
