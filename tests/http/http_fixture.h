// What the HTTP tests share: a loopback server per test, the virtual clock,
// the host's call trace, and a recorder of handle events.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/ov_http.h"
#include "tests/support/jvm_environment.h"
#include "tests/support/loopback_server.h"

namespace httptest {

struct Event {
  int event;
  int value;
  intptr_t data;
  std::string text;  // location of a 302
};

struct Recorder {
  std::vector<Event> events;
  std::string body;
  std::vector<int> pieces;
  bool zeroBehindBytes = true;
  std::function<void(Recorder&, int, int, intptr_t)> hook;

  int count(int e) const {
    int n = 0;
    for (const auto& x : events) n += x.event == e;
    return n;
  }
  bool ended() const { return count(4) + count(5) > 0; }
  const Event& last() const { return events.back(); }
  std::string order() const {
    std::string s;
    for (const auto& x : events) {
      if (!s.empty() && s.back() == '3' && x.event == 3) continue;
      s += std::to_string(x.event);
    }
    return s;
  }
};

inline void recNotify(void* user, int event, int value, intptr_t data) {
  auto* r = static_cast<Recorder*>(user);
  Event e{event, value, data, {}};
  if (event == 2 && value == 302 && data) e.text = reinterpret_cast<const char*>(data);
  if (event == 3) {
    const char* bytes = reinterpret_cast<const char*>(data);
    r->body.append(bytes, static_cast<size_t>(value));
    r->pieces.push_back(value);
    if (bytes[value] != 0) r->zeroBehindBytes = false;
  }
  r->events.push_back(e);
  if (r->hook) r->hook(*r, event, value, data);
}

class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    jvm.useVirtualClock(true);
    jvm.callStaticVoid("com/quorbel/sdk/host/HttpTrace", "enable", "(Z)V", static_cast<jboolean>(true));
  }
  void TearDown() override {
    netManagerRelease();
    jvm.pump();
    jvm.callStaticVoid("com/quorbel/sdk/host/HttpTrace", "enable", "(Z)V", static_cast<jboolean>(false));
    jvm.useVirtualClock(false);
  }

  // Lines of the host's call trace since the last call, without the object number.
  std::vector<std::string> trace() {
    std::vector<std::string> out;
    std::istringstream in(jvm.callStaticString("com/quorbel/sdk/host/HttpTrace", "take", "()Ljava/lang/String;"));
    for (std::string line; std::getline(in, line);) {
      auto sp = line.find(' ');
      out.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
    }
    return out;
  }
  std::vector<std::string> traceOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : trace())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // Pumps the main queue and moves virtual time on by 1 ms per real ms until
  // cond holds: real I/O and the 5 ms dispatcher both make progress, while a
  // 3 s time-out stays seconds of real time away.
  bool drive(const std::function<bool()>& cond, int realMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (cond()) return true;
      jvm.advance(1);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  // Real time only: what the host has queued, without moving the clock.
  bool settle(const std::function<bool()>& cond, int realMs = 5000) { return jvm.waitFor(cond, realMs); }

  qtest::Jvm& jvm = qtest::Jvm::get();
  qtest::LoopbackServer server;
};

inline std::string pattern(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

// Text that deflates well (a few percent of its size).
inline std::string compressible(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; i++) s += "record " + std::to_string(i % 1000) + " of the map data\n";
  s.resize(n);
  return s;
}

}  // namespace httptest
