// The sample app, headless: starts the Java host as Android would, loads the
// library and plays a short session over what the engine offers today,
// printing what happened.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/launcher/jvm_launcher.h"
#include "platform/ov_api.h"

namespace {
JNIEnv* gEnv = nullptr;

// Runs main-looper events until done() holds or timeoutMs passes.
template <class Done>
bool sLoopUntil(Done done, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    qhost::pumpMainLooper(gEnv, 10);
  }
  return true;
}

struct Ticker {
  ov_tmr* tmr;
  int ticks;
  uint32_t start;
};

void sTick(void* user) {
  auto* t = static_cast<Ticker*>(user);
  t->ticks++;
  printf("  timer tick %d at +%u ms\n", t->ticks, ov_clock() - t->start);
  if (t->ticks < 3) ov_tmrstart(t->tmr, 100, sTick, t);
}

struct Job {
  ov_Mutex* lock;
  uint64_t sum;
  std::atomic<bool> notified{false};
};

void sWork(void* user) {
  auto* j = static_cast<Job*>(user);
  uint64_t s = 0;
  for (uint64_t i = 1; i <= 1000000; ++i) s += i;
  ov_MutexLock(j->lock);
  j->sum = s;
  ov_MutexUnlock(j->lock);
}

void sWorkDone(void* user) {
  auto* j = static_cast<Job*>(user);
  printf("  worker notify on the main thread: sum 1..1000000 = %llu\n", static_cast<unsigned long long>(j->sum));
  j->notified = true;
}

int sScenario() {
  _DateTime now{};
  ov_time(&now);
  printf("UTC %04d-%02u-%02u %02u:%02u:%02u (%d s since 1970)\n", now.year, now.month, now.day, now.hour,
         now.minute, now.second, ov_mktime(&now));

  printf("files:\n");
  ov_fmkdir("fs1:/demo");
  ov_file* f = ov_fopen("fs1:/demo/hello.txt", OV_FCREATE);
  if (!f) return 1;
  const char text[] = "hello from the engine";
  ov_fwrite(f, text, static_cast<int32_t>(strlen(text)));
  ov_fclose(f);
  f = ov_fopen("fs1:/demo/hello.txt", OV_FAPPEND);
  ov_fwrite(f, ", twice", 7);
  ov_fclose(f);
  char buf[64] = {};
  f = ov_fopen("fs1:/demo/hello.txt", OV_FREAD);
  int32_t n = ov_fread(f, buf, sizeof buf - 1);
  ov_fclose(f);
  printf("  fs1:/demo/hello.txt holds %d bytes: \"%.*s\"\n", n, n, buf);
  ov_fenum* e = ov_fenumstart("fs1:/demo", 0);
  while (const char* name = ov_fenumnext(e)) {
    std::string path = std::string("fs1:/demo/") + name;
    printf("  fs1:/demo lists %s (%d bytes)\n", name, ov_fgetsize(path.c_str()));
  }
  ov_fenumend(e);
  printf("  free space on fs0: %u MB\n", ov_fgetfreespace("fs0:/"));

  printf("timer:\n");
  Ticker t{ov_tmrcreate(), 0, ov_clock()};
  ov_tmrstart(t.tmr, 100, sTick, &t);
  if (!sLoopUntil([&] { return t.ticks == 3; }, 5000)) return 1;
  ov_tmrdestroy(t.tmr);

  printf("worker thread:\n");
  Job job{ov_MutexCreate(), 0};
  ov_Thread* th = ov_ThreadCreate(sWork, sWorkDone, &job);
  ov_ThreadStart(th);
  if (!sLoopUntil([&] { return job.notified.load(); }, 10000)) return 1;
  ov_ThreadDestory(th);
  ov_MutexDestory(job.lock);
  ov_dbgprintf("demo finished");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = argc > 1 ? argv[1] : "demo-out";
  std::filesystem::create_directories(out);
  out = std::filesystem::absolute(out);
  qhost::LaunchOptions o;
  o.classPath = QUORBEL_HOST_JAR;
  o.rootsBase = out / "roots";
  JavaVM* vm = qhost::launchJvm(o, &gEnv);
  if (!vm) return 1;
  if (!qhost::loadLibrary(gEnv, QUORBEL_LIBRARY)) return 1;
  printf("library loaded: %s\n", QUORBEL_LIBRARY);
  printf("virtual roots under %s\n", o.rootsBase.c_str());
  int rc = sScenario();
  printf(rc == 0 ? "demo: done\n" : "demo: FAILED\n");
  return rc;
}
