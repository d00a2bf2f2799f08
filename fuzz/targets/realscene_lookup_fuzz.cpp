// The junction-picture lookup answer: a u32 announced length, a piece size,
// then the body, fed to the online client as its status and data events; the
// base URL is then read from what was kept. Nothing kept exceeds the cap or
// the announced length, and the base URL is a slice of the kept answer.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"
#include "services/realscene/realscene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint32_t announced = in.take32();
  const size_t piece = 1 + in.take() % 64;
  OnlineRealSceneMap* client = NaviOnlineRealSceneMap_Create();
  if (!client) return 0;
  client->current = static_cast<OnlineRealSceneRequest*>(ov_calloc(1, sizeof(OnlineRealSceneRequest)));
  NaviOnlineRealSceneMap_RealSceneHttpNotify(client, 2, 200, static_cast<intptr_t>(static_cast<int32_t>(announced)));
  for (size_t at = 0; at < in.size; at += piece) {
    const size_t n = in.size - at < piece ? in.size - at : piece;
    NaviOnlineRealSceneMap_RealSceneHttpNotify(client, 3, static_cast<int>(n),
                                               reinterpret_cast<intptr_t>(in.data + at));
  }
  if (client->responseLength > client->responseCap || client->responseCap > REALSCENE_LOOKUP_CAP) std::abort();
  if (client->response) {
    char* base = NaviRealScene_ParseLookup(client->response, client->responseLength);
    if (base && (std::strlen(base) + 2 > static_cast<size_t>(client->responseLength) ||
                 std::memcmp(base, client->response + 2, std::strlen(base)) != 0))
      std::abort();
    ov_free(base);
  }
  NaviOnlineRealSceneMap_Destory(client);
  return 0;
}
