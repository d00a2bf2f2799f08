// The favourite sync's own files read back: the input as the outgoing change
// log, the record database or the anchor file of a work folder (first byte
// picks). Every record handed out is read to its length.
#include "fuzz/sync_host.h"
#include "platform/ov_stdlib.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"

namespace {

constexpr const char* kFolder = "sync/fuzz/Recordpoi";

void sRead(const SCBaseData* r) {
  if (!r || !r->data) return;
  volatile char sum = 0;
  for (uint32_t i = 0; i <= r->length; ++i) sum = static_cast<char>(sum + r->data[i]);  // and the zero after
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::syncSetting();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  fuzzhost::removeTree(fuzzhost::kSyncFolder);
  switch (in.take() % 3) {
    case 0: {
      fuzzhost::putFile(fuzzhost::syncFile("/OutSyncML"), in.data, in.size);
      SMLog* log = SMLogCreate(kFolder);
      SMLogSetLogType(log, SYNC_LOG_OUTGOING);
      SMLogList* list = nullptr;
      SMLogGetDataList(log, &list);
      if (list)
        for (SMLogNode* n = list->head; n; n = n->next) sRead(n->data);
      SMLogDestroy(log);
      break;
    }
    case 1: {
      fuzzhost::putFile(fuzzhost::syncFile("/1001.db"), in.data, in.size);
      SMDB* db = SMDBCreate(1001, kFolder);
      int32_t count = 0;
      for (SCBaseList* n = SMDBGetdata(db, 1001, &count); n; n = n->next) sRead(n->data);
      SMDBDestroy(db);
      break;
    }
    default: {
      fuzzhost::putFile(fuzzhost::syncFile("/anchor"), in.data, in.size);
      Anchor* a = AnchorCreate(kFolder);
      if (const char* last = AnchorGetLast(a)) {
        volatile size_t n = ov_strlen(last);
        (void)n;
      }
      DestroyAnchor(a);
      break;
    }
  }
  return 0;
}
