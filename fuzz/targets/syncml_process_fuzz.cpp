// The SyncML reader with the sync manager's callbacks: the input as a server
// message decoded by smlProcessData, answered on a build instance as a run
// does (first byte: the message counter, so replies or not).
#include "fuzz/sync_host.h"
#include "platform/ov_stdlib.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_manager.h"
#include "services/sync/sync_message.h"
#include "services/sync/syncml/sml_toolkit.h"

namespace {
SMLManager* gManager = nullptr;
int sOwner(void*, SyncMLCallBack*) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::syncSetting();
  gManager = SMLMmanagerCreate("fuzz", nullptr, 1001, "Recordpoi");
  if (!gManager) __builtin_trap();
  SMLManagerNotify(gManager, sOwner, gManager);
  gManager->sessionId = SyncCharToChar("fuzz");
  gManager->target = SyncCharToChar("127.0.0.1:1");
  gManager->deviceId = SyncCharToChar("dev");
  gManager->anchor = AnchorCreate(gManager->folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  SMLManager* m = gManager;
  m->msgCounter = static_cast<uint8_t>(1 + in.take() % 4);
  m->alertCode = 200;
  m->statusClass = 0;
  if (!Init()) __builtin_trap();
  const bool reply = m->msgCounter <= 3;
  if (InitInstance(&m->parseId, m, 1) && (!reply || (InitInstance(&m->buildId, nullptr, 0) && StartMessageExt(m, 0)))) {
    uint8_t* room = nullptr;
    int32_t free = 0;
    if (syncml::smlLockWriteBuffer(m->parseId, &room, &free) == 0) {
      const int32_t n = in.size < static_cast<size_t>(free) ? static_cast<int32_t>(in.size) : free;
      if (n > 0) ov_memcpy(room, in.data, n);
      syncml::smlUnlockWriteBuffer(m->parseId, n);
      syncml::smlProcessData(m->parseId, syncml::SML_ALL_COMMANDS);
    }
  }
  if (m->buildId) TerminateInstance(m->buildId);
  if (m->parseId) TerminateInstance(m->parseId);
  m->buildId = m->parseId = 0;
  Terminate();
  // What the callbacks collected goes with the run.
  FreeModifyDataList(m->modifyList);
  FreeLGList(m->lgList);
  FreeSaveUpData(m->saveUp);
  m->modifyList = nullptr;
  m->lgList = m->mapCursor = nullptr;
  m->saveUp = nullptr;
  m->unmapped = 0;
  return 0;
}
