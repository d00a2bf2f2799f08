// The sync transport's framing (`SessionFn`, `sReceived`,
// `sessiongetrecvdata`): one session, its socket events played from the
// input as the host would deliver them (sends reported whole or in part,
// replies in pieces before or after the send is reported, closes), and an
// owner that answers the header length from the input and the body length
// from the peer's header bytes, as the sync manager does. The platform socket
// calls are taken here (this executable's definitions win), so nothing
// leaves the process.
//
// Checks: the header handed out is the first bytes received, the body the
// bytes behind it, each of the length asked for and with its zero behind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/ov_api.h"
#include "services/sync/sync_session.h"

namespace {

struct Owner {
  fuzzhost::Input* in = nullptr;
  SyncSession* s = nullptr;
  std::string stream;  // bytes received since the message went out
  bool valid = false;  // the stream is one reply's bytes from its start
  int32_t header = 0, body = 0;
  bool destroyed = false;
};
Owner gOwner;
SyncSession* gSession = nullptr;
int gDummySocket;

constexpr int32_t kHeaders[] = {14, 12, 16, 4, 1, 512, 0, -5, 65536, 65537};

[[noreturn]] void sBroken() { std::abort(); }

void sTake(Owner& o, int32_t offset, int32_t want) {
  char* out = nullptr;
  const int32_t n = sessiongetrecvdata(o.s, &out);
  if (n && !out) sBroken();
  if (o.valid && (n != want || out[n] != 0 || o.stream.compare(offset, n, out, n) != 0)) sBroken();
  ov_free(out);
}

void sNotify(void* user, int32_t event, void* argument) {
  Owner& o = *static_cast<Owner*>(user);
  switch (event) {
    case SESSION_EV_SENT:
      o.header = kHeaders[o.in->take() % 10];
      if (argument) *static_cast<int32_t*>(argument) = o.header;
      break;
    case SESSION_EV_HEADER: {
      char* out = nullptr;
      const int32_t n = sessiongetrecvdata(o.s, &out);
      if (o.valid && (n != o.header || !out || out[n] != 0 || o.stream.compare(0, n, out, n) != 0)) sBroken();
      // The sync frame's plain length sits at byte 10 of its 14; shorter
      // headers give their first four bytes.
      int32_t length = 0;
      if (out && n >= 14)
        std::memcpy(&length, out + 10, 4);
      else if (out && n >= 4)
        std::memcpy(&length, out, 4);
      ov_free(out);
      o.body = length;
      if (argument) *static_cast<int32_t*>(argument) = length;
      break;
    }
    case SESSION_EV_COMPLETE:
      sTake(o, o.header, o.body);
      o.valid = false;
      break;
    case SESSION_EV_ERROR:  // the exchange is over for the owner
      o.valid = false;
      break;
    default:
      break;
  }
  if (o.in->take() == 0xEE) {
    sessiondestroy(o.s);
    gSession = nullptr;
    o.destroyed = true;
    o.valid = false;
  }
}

}  // namespace

extern "C" ov_skt* ov_sktopen(int32_t, ov_sktcallback, void*) { return reinterpret_cast<ov_skt*>(&gDummySocket); }
extern "C" void ov_sktsend(ov_skt*, const void*, int32_t) {}
extern "C" void ov_sktsendto(ov_skt*, const char*, uint16_t, const void*, int32_t) {}
extern "C" void ov_sktshutdown(ov_skt*) {}
extern "C" void ov_sktclose(ov_skt*) {}
extern "C" void ov_sktconnect(ov_skt*, const char*, uint16_t) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  Owner& o = gOwner;
  o = Owner{};
  o.in = &in;
  if (!gSession) gSession = sessioncreate(OV_SKT_STREAM);
  if (!(o.s = gSession)) return 0;
  sessionclose(o.s);
  sessionnotify(o.s, sNotify, &o);
  int32_t total = 0;
  for (int step = 0; step < 300 && in.size > 0 && !o.destroyed; ++step) {
    const uint8_t op = in.take(), arg = op / 6;
    switch (op % 6) {
      case 0: {  // a message goes out
        total = 1 + arg;
        const std::string message(static_cast<size_t>(total), 'm');
        sessionsend(o.s, message.data(), total);
        o.stream.clear();
        o.valid = true;
        break;
      }
      case 1:  // the host reports the send, whole or a part
        SessionFn(o.s, OV_SKT_SENT, reinterpret_cast<void*>(static_cast<intptr_t>(arg & 1 ? total : arg / 2)), 0);
        break;
      case 2:
      case 3: {  // reply bytes
        // Taken off the input first: the owner reads its answers from it.
        const size_t n = std::min<size_t>(in.size, 1 + arg * (op % 6 == 3 ? 61 : 1));
        std::string piece(reinterpret_cast<const char*>(in.data), n);
        in.data += n;
        in.size -= n;
        if (o.valid) o.stream += piece;
        SessionFn(o.s, OV_SKT_RECEIVED, piece.data(), static_cast<int32_t>(n));
        break;
      }
      case 4:  // the host closes or fails the socket
        if (arg % 3 == 2) o.valid = false;
        SessionFn(o.s, OV_SKT_FAILED, reinterpret_cast<void*>(static_cast<intptr_t>(arg % 3)), 0);
        break;
      default:
        SessionFn(o.s, arg & 1 ? OV_SKT_CONNECTED : OV_SKT_RECEIVED, nullptr, 0);
        break;
    }
  }
  if (!o.destroyed) sessionnotify(o.s, nullptr, nullptr);
  return 0;
}
