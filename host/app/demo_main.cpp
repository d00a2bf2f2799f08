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
#include "scripthost/lua_config.h"
#include "scripthost/scheduler.h"

namespace {
// Filled in by launchJvm in main, so sLoopUntil can only be used after the JVM has started.
JNIEnv* gEnv = nullptr;

// Runs main-looper events until done() holds or timeoutMs passes.
template <class Done>
bool sLoopUntil(Done done, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // timeout of 0. The deadline is only looked at between pumps, so a wait can run past it by the
  // length of one pump.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    qhost::pumpMainLooper(gEnv, 10);
  }
  return true;
}

// Lives on sScenario's stack and reaches sTick as the user pointer, so it must outlast the last
// tick.
struct Ticker {
  ov_tmr* tmr;
  int ticks;
  uint32_t start;
};

void sTick(void* user) {
  auto* t = static_cast<Ticker*>(user);
  t->ticks++;
  printf("  timer tick %d at +%u ms\n", t->ticks, ov_clock() - t->start);
  // Each tick arms the next one: ticks 1 and 2 restart the timer and tick 3 does not. The count
  // therefore rests at 3, which the equality test in sScenario's wait relies on.
  if (t->ticks < 3) ov_tmrstart(t->tmr, 100, sTick, t);
}

// Shared by the worker, which stores sum under lock, and the main thread, which waits for
// notified.
struct Job {
  ov_Mutex* lock;
  uint64_t sum;
  std::atomic<bool> notified{false};
};

void sWork(void* user) {
  auto* j = static_cast<Job*>(user);
  uint64_t s = 0;
  // The total is 1000000 * 1000001 / 2 = 500000500000, too large for 32 bits. It is built in a
  // local so that the lock is held only for the store.
  for (uint64_t i = 1; i <= 1000000; ++i) s += i;
  ov_MutexLock(j->lock);
  j->sum = s;
  ov_MutexUnlock(j->lock);
}

void sWorkDone(void* user) {
  auto* j = static_cast<Job*>(user);
  printf("  worker notify on the main thread: sum 1..1000000 = %llu\n", static_cast<unsigned long long>(j->sum));
  // Set last, because it ends the wait in sScenario, which then destroys the thread and the mutex.
  j->notified = true;
}

// What the app ships beside the library: its packages go to the fs0 root, its
// resource packages under fs0:/res, as the Android app's installer leaves them.
void sInstallApp(const std::filesystem::path& fs0) {
  namespace fs = std::filesystem;
  const fs::path app = QUORBEL_APP_DIR;
  fs::create_directories(fs0);
  for (const char* name : {"lua.zip", "version", "webres-man.zip"}) {
    // With an error_code a package that cannot be copied does not throw, and the loop goes on to
    // the next name.
    std::error_code ec;
    fs::copy_file(app / "packages" / name, fs0 / name, fs::copy_options::overwrite_existing, ec);
  }
  std::error_code ec;
  fs::copy(app / "res", fs0 / "res", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

struct Startup {
  std::atomic<bool> luaReady{false};
  int luaState = 0;
};

void sSchedulerEvent(void* user, unsigned int code, int argument, void* /*text*/) {
  auto* s = static_cast<Startup*>(user);
  printf("  scheduler event %u (%d)\n", code, argument);
  if (code == 111) {
    // The scripts' package is new or changed: unpack it, then let the scheduler run them.
    SchedulerUnZipLuaFile(1);
    SchedulerUnZipLuaFinished();
  } else if (code == 112) {
    // Stored before luaReady, since that flag ends the wait and sScriptStartup then reads
    // luaState.
    s->luaState = argument;
    s->luaReady = true;
  }
}

int sScriptStartup() {
  printf("scripts:\n");
  Startup st;
  Scheduler4WebNativeCreate();
  // Registered before the init call so that events raised from there on find the callback. It
  // keeps a pointer to the local st, so both return paths destroy the scheduler first.
  SchedulerRegisterEventCB(sSchedulerEvent, &st);
  uint8_t version[4] = {4, 7, 0, 0};
  Scheduler4WebNativeInit(3, version, 0, 0);
  if (!sLoopUntil([&] { return st.luaReady.load(); }, 10000)) {
    printf("  the scheduler never reported its scripts ready\n");
    Scheduler4WebNativeDestroy();
    return 1;
  }
  printf("  lua/start.lua ran (%s)\n", st.luaState == 1 ? "first start of this version" : "scripts unchanged");
  printf("  frameworkcfg.mapscale = %d\n", UniversalTool_LuaCfgGetNumber_s("frameworkcfg", "mapscale"));
  char* count = luaConfig_GetString_s("frameworkcfg", "startcount");
  printf("  frameworkcfg.startcount = %s\n", count ? count : "(none)");
  // The string belongs to the caller and goes back through ov_free.
  if (count) ov_free(count);
  Scheduler4WebNativeDestroy();
  return 0;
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
  // The 7 leaves out the terminator; after the 21 bytes written first, the file holds 28.
  ov_fwrite(f, ", twice", 7);
  ov_fclose(f);
  char buf[64] = {};
  f = ov_fopen("fs1:/demo/hello.txt", OV_FREAD);
  int32_t n = ov_fread(f, buf, sizeof buf - 1);
  ov_fclose(f);
  printf("  fs1:/demo/hello.txt holds %d bytes: \"%.*s\"\n", n, n, buf);
  ov_fenum* e = ov_fenumstart("fs1:/demo", 0);
  while (const char* name = ov_fenumnext(e)) {
    // The enumeration gives bare names, so the directory is put back in front for the size lookup.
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
  if (sScriptStartup() != 0) return 1;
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
  // Done before the library loads, so the script packages are already in fs0 when the scheduler
  // starts.
  sInstallApp(o.rootsBase / "fs0");
  JavaVM* vm = qhost::launchJvm(o, &gEnv);
  if (!vm) return 1;
  if (!qhost::loadLibrary(gEnv, QUORBEL_LIBRARY)) return 1;
  printf("library loaded: %s\n", QUORBEL_LIBRARY);
  printf("virtual roots under %s\n", o.rootsBase.c_str());
  int rc = sScenario();
  printf(rc == 0 ? "demo: done\n" : "demo: FAILED\n");
  return rc;
}
