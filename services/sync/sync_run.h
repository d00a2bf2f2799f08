// One synchronisation run of a sync manager: resolve, connect, send the first
// message, then answer framed server messages until the server's final answer
// to the client's last message; commit, store the anchor and report.
#pragma once

#include <stdint.h>

#include "services/sync/sync_records.h"

extern "C" {

// 1 when the run started (host resolution under way).
int SMLManagerStartSyncML(SMLManager* manager, uint16_t headerSize, uint32_t itemFormat);
// Builds and sends message 1 once connected; 1 when it went out.
int SMLManagerInitSyncML(SMLManager* manager);
// Ends a run at any point (or tidies after one); null is ignored.
void SMLManagerEndSyncML(SMLManager* manager);
// The Sync command of a data message; true when it was built.
int SMLManagerBuildNextMessage(SMLManager* manager, uint32_t alert, uint32_t capacity);
// The callback of both sessions, with the manager as user.
void SyncML_Notify(void* manager, int32_t event, void* argument);

}  // extern "C"

namespace syncrun {
// The local id a failed run gave the server record guid before its Map went
// out, or 0. A resent Add then lands on the record already logged.
uint32_t keptLuid(const SMLManager* manager, uint32_t guid);
}  // namespace syncrun
