// The error-retry plug-in of slot 1: bounds the resends of a request that
// fails before any status, by attempts (three) or by a 60 s window.
#include "platform/http/ov_http.h"
#include "platform/ov_api.h"

namespace {
constexpr int32_t kMaxAttempts = 3;
constexpr int32_t kWindowMs = 60000;

// head must stay first: the pool handles this as a plain NetPlugin and sSelf casts it back.
struct NetPlugin_ErrTry {
  NetPlugin head;
  intptr_t window;  // 0 counting mode, else window mode
  int32_t count;
  ov_tmr* timer;
  uint8_t expired;
};

// The filter address identifies the plug-in, so another one of type 1 is not cast to this struct.
NetPlugin_ErrTry* sSelf(NetPlugin* p) {
  return (p && p->type == 1 && p->filter == filterFun_ErrorTry) ? reinterpret_cast<NetPlugin_ErrTry*>(p) : nullptr;
}
}  // namespace

extern "C" {

NetPlugin* NetPlugin_ErrTry_Create(intptr_t parameter) {
  auto* p = static_cast<NetPlugin_ErrTry*>(ov_calloc(1, sizeof(NetPlugin_ErrTry)));
  if (!p) return nullptr;
  p->timer = ov_tmrcreate();
  if (!p->timer) {
    ov_free(p);
    return nullptr;
  }
  p->head.type = 1;
  p->head.reset = resetFun_ErrorTry;
  p->head.filter = filterFun_ErrorTry;
  p->head.release = releaseFun_ErrorTry;
  p->window = parameter;
  return &p->head;
}

ov_http* HttpPluginCreate(void) {
  ov_http* h = ov_httpcreate();
  if (!h) return nullptr;
  NetPlugin* p = NetPlugin_ErrTry_Create(0);
  if (!p) {
    ov_httpdestroy(h);
    return nullptr;
  }
  ov_httpaddplugin(h, p);
  return h;
}

int filterFun_ErrorTry(NetPlugin* plugin, uint16_t code, NetPluginMsg* msg, int arg) {
  NetPlugin_ErrTry* p = sSelf(plugin);
  if (!p || !msg) return -1;
  // Answers 0 to allow a resend, -1 to stop. In counting mode each START adds one: queries after
  // the first and second start see 1 and 2 and pass, after the third they see 3 and stop.
  if (p->window == 0) {
    if (code == NETPLUGIN_CODE_START) p->count++;
    return p->count < kMaxAttempts ? 0 : -1;
  }
  // The window opens at the first START and later ones do not extend it; the timer only sets
  // expired, and the next query answers -1.
  if (code == NETPLUGIN_CODE_START && !(ov_tmrisbusy(p->timer) & 0xFF) && !p->expired)
    ov_tmrstart(p->timer, kWindowMs, TimerExpried_ErrorTry, p);
  return p->expired ? -1 : 0;
}

int resetFun_ErrorTry(NetPlugin* plugin, int arg) {
  NetPlugin_ErrTry* p = sSelf(plugin);
  if (!p) return 0;
  p->count = 0;
  p->expired = 0;
  // Without the cancel, a window left from the last request could expire during the next.
  ov_tmrcancel(p->timer);
  return 1;
}

void releaseFun_ErrorTry(NetPlugin* plugin) {
  NetPlugin_ErrTry* p = sSelf(plugin);
  if (!p) return;
  ov_tmrdestroy(p->timer);
  ov_free(p);
}

void TimerExpried_ErrorTry(void* plugin) {
  NetPlugin_ErrTry* p = sSelf(static_cast<NetPlugin*>(plugin));
  if (p) p->expired = 1;
}

}  // extern "C"
