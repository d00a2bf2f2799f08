// The resource update's version reply (the saved configuration): read into
// the update slots of a manager record. Every slot it fills is a category
// 1 to 5 with all six texts, its path below "fs0:/res/".
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/resource_update.h"
#include "platform/ov_stdlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto* manager = static_cast<MNCResourceMgr*>(ov_calloc(1, sizeof(MNCResourceMgr)));
  if (!manager) return 0;
  const int drop = MNCResourceMgr_ReadReply(manager, text.c_str());
  if (drop != 0 && drop != 1) std::abort();
  for (int i = 0; i < 6; ++i) {
    MNCWord* slot = manager->updateSlots[i];
    if (i == 0) {
      for (int w = 0; w < 12; ++w)
        if (slot[w]) std::abort();  // the request's own slot never changes
      continue;
    }
    if (!slot[MNC_RES_PATH]) continue;
    if (slot[MNC_RES_CATEGORY] != i) std::abort();
    for (int w : {MNC_RES_ISDOWNLOAD, MNC_RES_ISZIP, MNC_RES_PATH, MNC_RES_URL, MNC_RES_VS, MNC_RES_MD5}) {
      const char* t = reinterpret_cast<const char*>(slot[w]);
      if (!t) std::abort();
      (void)std::strlen(t);
    }
    if (!MNCResourceMgr_SafeResPath(reinterpret_cast<const char*>(slot[MNC_RES_PATH]))) std::abort();
  }
  MNCResourceMgr_ResDestory(manager);
  ov_free(manager);
  return 0;
}
