#include "scripthost/script_callbacks.h"

#include "platform/handle_table.h"

namespace {
// The table keeps data pointers; a callback is kept in a small record.
struct CallbackRecord {
  ScriptEventCB callback;
};
}  // namespace

extern "C" {

uint32_t ScriptCallbackRegister(ScriptEventCB callback) {
  if (!callback) return 0;
  auto* r = new CallbackRecord{callback};
  const uint32_t id = HandleTableAdd(r, HANDLE_SCRIPT_CALLBACK);
  if (!id) delete r;
  return id;
}

void ScriptCallbackRelease(uint32_t callbackId) {
  auto* r = static_cast<CallbackRecord*>(HandleTableGet(callbackId, HANDLE_SCRIPT_CALLBACK));
  if (!r) return;
  HandleTableRemove(callbackId);
  delete r;
}

void ScriptUserRelease(uint32_t userId) {
  if (HandleTableGet(userId, HANDLE_SCRIPT_USER)) HandleTableRemove(userId);
}

uint32_t ScriptUserRegister(void* user) { return user ? HandleTableAdd(user, HANDLE_SCRIPT_USER) : 0; }

int ScriptCallbackInvoke(uint32_t callbackId, uint32_t userId, unsigned int code, int argument, const char* text) {
  auto* r = static_cast<CallbackRecord*>(HandleTableGet(callbackId, HANDLE_SCRIPT_CALLBACK));
  if (!r || !r->callback) return 0;
  void* user = nullptr;
  if (userId) {
    user = HandleTableGet(userId, HANDLE_SCRIPT_USER);
    if (!user) return 0;
  }
  r->callback(user, code, argument, const_cast<char*>(text));
  return 1;
}

}  // extern "C"
