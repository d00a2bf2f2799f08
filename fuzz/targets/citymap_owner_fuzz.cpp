// The city-map owner list: the input parsed as an owner file or as a ".own"
// file with texts (first byte picks), then merged into a tree of its own; every
// list of the result must be in ascending order and hold what its counts say.
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"
#include "services/citymap/citymap.h"

namespace {

void sCheck(const CMProvince* head) {
  int last = -1;
  for (const CMProvince* p = head; p; p = p->next) {
    if (p->number <= last) std::abort();
    last = p->number;
    int cities = 0, lastCity = -1;
    for (const CMCity* c = p->cityHead; c; c = c->next, ++cities) {
      if (c->number <= lastCity) std::abort();
      lastCity = c->number;
      int districts = 0;
      for (const CMDistrict* d = c->districts; d; d = d->next) ++districts;
      if (districts % 256 != c->districtCount) std::abort();
    }
    if (cities % 256 != p->cityCount) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const int withText = in.take() & 1;
  auto* map = static_cast<CityMap*>(ov_calloc(1, sizeof(CityMap)));
  CMProvince *head = nullptr, *cursor = nullptr, *tail = nullptr;
  if (parseownerdata(map, &head, &cursor, &tail, in.data, static_cast<int32_t>(in.size), withText)) sCheck(head);
  clearmanageinfo(head);
  if (map->resourceText && ov_strlen(map->resourceText) > static_cast<int32_t>(in.size) * 2) std::abort();
  ov_free(map->resourceText);
  ov_free(map);
  return 0;
}
