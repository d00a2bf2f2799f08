// The buffered request driven as the HTTP layer and a client may drive it:
// the input is a sequence of handle events (started, status, body bytes,
// completed, failed) and of client reactions inside the events (store a
// capacity, early or late; consume all, some or nothing; cancel; ask again;
// destroy). Body bytes come from the input, or from a counter past its end,
// so that long bodies cost few input bytes.
//
// Checks: every byte the cache shows is readable; where the client stored no
// capacity and consumed nothing, the cache and the complete body are exactly
// the bytes sent; a ring client that takes everything in every event 2 gets
// exactly the bytes sent; received never exceeds what was sent.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/http/http_resume.h"

namespace {

struct Client {
  fuzzhost::Input* in = nullptr;
  HttpResume* r = nullptr;
  NetStorage* t = nullptr;
  int32_t* word = nullptr;     // the capacity word, once event 0 gave it
  int32_t chosen = 0;          // the word's value when the status came
  int32_t length = 0;          // event 1's content length
  bool statusSeen = false;     // event 1 came in this request
  bool consumedSome = false;   // the client took bytes in a way that breaks "cache == sent"
  bool consumedAll = true;     // ... or took everything in every event 2
  bool destroyed = false;
  std::string sent;            // bytes handed to the object since the status
  std::string taken;           // what the client consumed
};

Client gClient;
// The object lives across runs (making its handle costs a trip to the host):
// each run starts it idle, as a cancel leaves it; a destroy makes a new one.
HttpResume* gObject = nullptr;

[[noreturn]] void sBroken() { std::abort(); }

// The contract after the status: direct (whole body) or ring, or growing.
bool sWhole(const Client& c) { return c.chosen <= 0 || c.chosen == c.length; }

// The request ended (event 3 or 4, cancel, asked again, destroyed).
void sEnd(Client& c) { c.statusSeen = false; }

void sNotify(void* user, int event, intptr_t value) {
  Client& c = *static_cast<Client*>(user);
  if (event == 0) c.word = reinterpret_cast<int32_t*>(value);
  if (event == 1) {
    c.statusSeen = true;
    c.length = static_cast<int32_t>(value);
    c.sent.clear();
    c.taken.clear();
    c.consumedSome = false;
    c.consumedAll = true;
  }
  if (event == 2) {
    const int32_t received = static_cast<int32_t>(value);
    const int32_t n = c.t->bufferedLength(c.r);
    const auto* cache = static_cast<const char*>(NetStorageGetCacheData(c.t));
    if (received < 0 || received > static_cast<int32_t>(c.sent.size()) || n < 0 || n > received || (n && !cache))
      sBroken();
    const std::string shown(cache ? cache : "", static_cast<size_t>(n));  // every byte readable
    if (sWhole(c) && !c.consumedSome && (n != received || c.sent.compare(0, received, shown) != 0)) sBroken();
    if (c.chosen > 0 && !sWhole(c) && c.consumedAll &&
        (c.taken.size() + n != static_cast<size_t>(received) || c.sent.compare(0, c.taken.size(), c.taken) != 0 ||
         c.sent.compare(c.taken.size(), n, shown) != 0))
      sBroken();
  }
  if (event == 3) {
    const auto* whole = reinterpret_cast<const char*>(value);
    if (!whole) sBroken();
    if (sWhole(c) && !c.consumedSome) {
      if (c.length >= 0 && static_cast<size_t>(c.length) != c.sent.size()) sBroken();
      if (std::memcmp(whole, c.sent.data(), c.sent.size()) != 0) sBroken();
    }
    if (c.chosen > 0 && !sWhole(c) && c.consumedAll && c.taken != c.sent) sBroken();
    sEnd(c);
  }
  if (event == 4) sEnd(c);

  // The client's reaction.
  const uint8_t act = c.in->take();
  bool tookAll = false;
  switch (act % 10) {
    case 1:
    case 2: {  // consume everything (or half) that is held
      const int32_t n = c.t->bufferedLength(c.r);
      const int32_t k = act % 10 == 1 ? n : n / 2;
      if (k > 0) {
        c.taken.append(static_cast<const char*>(NetStorageGetCacheData(c.t)), static_cast<size_t>(k));
        c.t->consume(c.r, k);
      }
      if (k > 0) c.consumedSome = true;
      tookAll = k == n;
      break;
    }
    case 3:  // a capacity into the word, at whatever event this is
      if (c.word) *c.word = static_cast<int32_t>(1 + (act / 10) * 4099);
      break;
    case 4:
      if (c.word) *c.word = 4096;
      break;
    case 5:
      NetStorageCancel(c.t);
      sEnd(c);
      break;
    case 6:  // asks again: the handle refuses the address, the object resets
      NetStorageRequest(c.t, "q", 1);
      sEnd(c);
      break;
    case 7:
      if (act > 200) {
        HttpResumeDestroy(c.r);
        gObject = nullptr;
        c.destroyed = true;
        sEnd(c);
      }
      break;
    default:
      break;
  }
  if (event == 2 && !tookAll) c.consumedAll = false;
}

bool sOpen(Client& c, fuzzhost::Input* in) {
  c = Client{};
  c.in = in;
  if (!gObject) gObject = HttpResumeCreate();
  c.r = gObject;
  if (!c.r) return false;
  HttpResumeCancel(c.r);
  HttpResume_URL(c.r, "nohttp://x", "application/octet-stream");
  c.t = HttpResumeGet(c.r);
  NetStorage_Notify(c.t, sNotify, &c);
  return true;
}

constexpr size_t kMaxBody = 32768;
constexpr int kStatuses[] = {200, 206, 200, 302, 304, 404, 503, 504, 999, 200};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  Client& c = gClient;
  if (!sOpen(c, &in)) return 0;
  uint32_t counter = 0;
  std::string piece;
  for (int step = 0; step < 400 && in.size > 0; ++step) {
    const uint8_t op = in.take(), arg = op / 6;
    void* owner = c.r;
    switch (op % 6) {
      case 0:
        HttpResumeOnHttpNotify(owner, 1, 0, 0);
        break;
      case 1: {
        const int status = kStatuses[arg % 10];
        const uint8_t pick = in.take();
        intptr_t announced;
        switch (pick % 5) {
          case 0: announced = -1; break;
          case 1: announced = 0; break;
          case 2: announced = 64 * (1 + pick / 5); break;
          case 3: announced = static_cast<intptr_t>(in.take32() % 70000); break;
          // Up to 1 MiB either way: a larger buffer only costs the fuzzer time.
          default: announced = static_cast<intptr_t>(in.take32() % (1u << 20)) * (pick & 0x80 ? -1 : 1); break;
        }
        if (!c.statusSeen) c.chosen = c.word ? *c.word : 0;
        HttpResumeOnHttpNotify(owner, 2, status, announced);
        break;
      }
      case 2: {
        // Body bytes: from the input while it lasts, then counted.
        // A request's body stops at 32 KiB: every event 2 compares all of it.
        uint32_t want = 1 + (static_cast<uint32_t>(in.take()) | static_cast<uint32_t>(in.take()) << 8) % 6000;
        if (c.sent.size() + want > kMaxBody) want = c.sent.size() < kMaxBody ? kMaxBody - c.sent.size() : 1;
        const size_t fromInput = arg & 1 ? (in.size < want ? in.size : want) : 0;
        piece.assign(reinterpret_cast<const char*>(in.data), fromInput);
        in.data += fromInput;
        in.size -= fromInput;
        while (piece.size() < want) piece.push_back(static_cast<char>(counter++ * 131u >> 3));
        if (c.statusSeen) c.sent += piece;
        HttpResumeOnHttpNotify(owner, 3, static_cast<int>(piece.size()), reinterpret_cast<intptr_t>(piece.data()));
        break;
      }
      case 3:
        HttpResumeOnHttpNotify(owner, 4, 0, 0);
        sEnd(c);
        break;
      case 4:
        HttpResumeOnHttpNotify(owner, 5, in.take(), 600 + in.take() % 110);
        sEnd(c);
        break;
      default:
        if (arg & 1) {
          HttpResumeCancel(owner);
          sEnd(c);
        }
        break;
    }
    if (c.destroyed && !sOpen(c, &in)) return 0;
  }
  NetStorage_Notify(c.t, nullptr, nullptr);
  return 0;
}
