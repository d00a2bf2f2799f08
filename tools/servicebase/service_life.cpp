#include "tools/servicebase/service_life.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace servicebase {

namespace {

std::mutex gMutex;
std::condition_variable gEnd;
std::atomic<bool> gEnded{false};
std::atomic<bool> gServing{false};
pid_t gParent = 0;

void sEnd() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gEnded = true;
  }
  gEnd.notify_all();
}

// Takes the blocked signals one at a time and looks at the parent between
// them: a parent that is gone leaves this process to another (init or a
// subreaper), so getppid() changes. The parent-death signal is not used: it
// follows the thread that started the child, and a Java app starts its
// services from threads that end long before the app does.
void sWatch(sigset_t set) {
  for (;;) {
    timespec tick{0, 100 * 1000 * 1000};
    const int sig = sigtimedwait(&set, nullptr, &tick);
    if (sig < 0 && getppid() == gParent) continue;
    if (!gServing) {
      std::fflush(stdout);
      _exit(sig > 0 ? 128 + sig : 0);
    }
    sEnd();
    return;
  }
}

}  // namespace

void watchLifetime() {
  static std::once_flag once;
  std::call_once(once, [] {
    gParent = getppid();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Threads made after this inherit the mask, so only the watcher takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(sWatch, set).detach();
  });
}

void serving() { gServing = true; }

bool ended() { return gEnded.load(); }

void waitForEnd() {
  std::unique_lock<std::mutex> lock(gMutex);
  gEnd.wait(lock, [] { return gEnded.load(); });
}

void stopWithin(const std::function<void()>& stop, int budgetMs) {
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!done.wait_for(lock, std::chrono::milliseconds(budgetMs), [&] { return finished; })) {
      std::fflush(stdout);
      _exit(0);
    }
  });
  stop();
  {
    std::lock_guard<std::mutex> lock(m);
    finished = true;
  }
  done.notify_all();
  watchdog.join();
}

int serveUntilEnd(const std::string& prefix, int port, const std::function<void()>& stop) {
  serving();
  std::printf("%slistening on 127.0.0.1:%d\n", prefix.c_str(), port);
  std::fflush(stdout);
  waitForEnd();
  stopWithin(stop);
  std::fflush(stdout);
  return 0;
}

bool parsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 65535) return false;
  *port = static_cast<int>(v);
  return true;
}

bool readLine(std::string* line) {
  line->clear();
  for (;;) {
    if (ended()) return false;
    pollfd p{0, POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) continue;
    char c;
    const ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    line->push_back(c);
  }
}

}  // namespace servicebase
