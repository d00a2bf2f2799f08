// Timers over the host's Timerr objects, background threads over MThread
// objects, and POSIX mutexes.
#include <android/log.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/ov_thread.h"

struct ov_tmr_s {
  jobject hostRef;
  ov_tmrcallback callback;
  void* user;
  uint32_t id;
};

namespace {
// What a join waits on: the runs the host accepted whose procedure has not yet
// returned. Shared by the handle and a running procedure, so a destroy while
// the procedure runs frees it only when both let go.
struct ThreadRun {
  std::mutex lock;
  std::condition_variable done;
  int pending = 0;
  std::atomic<int> refs{1};
};

void sRelease(ThreadRun* run) {
  if (run && run->refs.fetch_sub(1) == 1) delete run;
}

// Lookup and copy of a handle's fields against its destroy on another thread.
std::mutex& sThreadsLock() {
  static std::mutex* m = new std::mutex();  // never destroyed: workers may run during exit
  return *m;
}

// The run whose procedure this thread is executing, if any.
thread_local ThreadRun* tCurrentRun = nullptr;
}  // namespace

struct ov_Thread_s {
  jobject hostRef;
  ov_threadproc proc;
  ov_threadproc notify;
  void* user;
  uint32_t id;
  ThreadRun* run;
};

struct ov_Mutex_s {
  pthread_mutex_t mutex;
};

namespace {
constexpr const char* kTimerClass = "com/quorbel/sdk/api/Timerr";
constexpr const char* kThreadClass = "com/quorbel/sdk/api/MThread";
constexpr const char* kLogTag = "jni--";
// Lock and unlock sit on the workers' hot path: their log lines are a trace,
// off by default.
int sTrace = 0;

}  // namespace

extern "C" {

ov_tmr* sys_tmrcreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* t = static_cast<ov_tmr*>(ov_malloc(sizeof(ov_tmr)));
  if (!t) return nullptr;
  t->callback = nullptr;
  t->user = nullptr;
  if (!jnib::newHostObject(env, kTimerClass, t, HANDLE_TIMER, &t->hostRef, &t->id, [env](jobject o, jint id) {
        return jnib::callVoid(env, o, "sys_tmrcreate", "(I)V", id);
      })) {
    ov_free(t);
    return nullptr;
  }
  return t;
}

void sys_tmrstart(ov_tmr* tmr, int32_t ms, ov_tmrcallback callback, void* user) {
  if (!tmr) return;
  tmr->callback = callback;
  tmr->user = user;
  JNIEnv* env = jnib::env();
  if (!env || !tmr->hostRef) return;
  jnib::callVoid(env, tmr->hostRef, "sys_tmrstart", "(I)V", static_cast<jint>(ms));
}

int sys_tmrisbusy(ov_tmr* tmr) {
  if (!tmr || !tmr->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, tmr->hostRef, "sys_tmrisbusy", "()Z");
  if (!m) return 0;
  jboolean r = env->CallBooleanMethod(tmr->hostRef, m);
  if (jnib::failed(env)) return 0;
  return r ? 1 : 0;
}

void sys_tmrcancel(ov_tmr* tmr) {
  if (!tmr || !tmr->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  jnib::callVoid(env, tmr->hostRef, "sys_tmrcancel", "()V");
}

void sys_tmrdestroy(ov_tmr* tmr) {
  if (!tmr) return;
  HandleTableRemove(tmr->id);  // a queued expiry now finds nothing
  JNIEnv* env = jnib::env();
  if (env && tmr->hostRef) {
    jnib::callVoid(env, tmr->hostRef, "sys_tmrdestroy", "()V");
    env->DeleteGlobalRef(tmr->hostRef);
  }
  ov_free(tmr);
}

void sys_timerEvent(uint32_t id) {
  auto* t = static_cast<ov_tmr*>(HandleTableGet(id, HANDLE_TIMER));
  if (!t || !t->callback) return;
  t->callback(t->user);
}

ov_Thread* sys_ThreadCreate(ov_threadproc proc, ov_threadproc notify, void* user) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* t = static_cast<ov_Thread*>(ov_malloc(sizeof(ov_Thread)));
  if (!t) return nullptr;
  t->proc = proc;
  t->notify = notify;
  t->user = user;
  t->run = new (std::nothrow) ThreadRun();
  if (!t->run || !jnib::newHostObject(env, kThreadClass, t, HANDLE_THREAD, &t->hostRef, &t->id,
                                      [env, notify](jobject o, jint id) {
                                        return jnib::callVoid(env, o, "sys_ThreadCreate", "(II)V", id,
                                                              static_cast<jint>(notify ? 1 : 0));
                                      })) {
    if (t->run) sRelease(t->run);
    ov_free(t);
    return nullptr;
  }
  return t;
}

int sys_ThreadStart(ov_Thread* thread) {
  if (!thread || !thread->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  ThreadRun* run = thread->run;
  // Counted before the host starts it: the procedure may return before the call does.
  {
    std::lock_guard<std::mutex> g(run->lock);
    run->pending++;
  }
  int started = jnib::callInt(env, thread->hostRef, "sys_ThreadStart", "()I", 0);
  if (!started) {
    std::lock_guard<std::mutex> g(run->lock);
    run->pending--;
    run->done.notify_all();
  }
  return started;
}

int sys_ThreadIsExecuting(ov_Thread* thread) {
  if (!thread || !thread->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  return jnib::callInt(env, thread->hostRef, "sys_ThreadIsExecuting", "()I", 0);
}

void sys_ThreadJoin(ov_Thread* thread) {
  if (!thread || !thread->run) return;
  ThreadRun* run = thread->run;
  // A procedure cannot wait for its own end.
  if (tCurrentRun == run) return;
  {
    std::unique_lock<std::mutex> g(run->lock);
    run->done.wait(g, [run] { return run->pending <= 0; });
  }
  // The host clears its flag right after the procedure returned; wait for
  // that too, so that the next start is not refused as a second run.
  while (sys_ThreadIsExecuting(thread)) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void sys_ThreadDestory(ov_Thread* thread) {
  if (!thread) return;
  // Forget the id first: a notify still queued for this thread is then dropped.
  {
    std::lock_guard<std::mutex> g(sThreadsLock());
    HandleTableRemove(thread->id);
  }
  JNIEnv* env = jnib::env();
  if (env && thread->hostRef) {
    jnib::callVoid(env, thread->hostRef, "sys_ThreadDestory", "()V");
    env->DeleteGlobalRef(thread->hostRef);
  }
  thread->hostRef = nullptr;
  thread->proc = nullptr;
  thread->notify = nullptr;
  thread->user = nullptr;
  sRelease(thread->run);
  thread->run = nullptr;
  ov_free(thread);
}

void sys_ThreadProcFuncEvent(uint32_t id) {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_ThreadProcFuncEvent ");
  // Copy before running: the owner may destroy the handle while the procedure
  // runs.
  ov_threadproc proc = nullptr;
  void* user = nullptr;
  ThreadRun* run = nullptr;
  {
    std::lock_guard<std::mutex> g(sThreadsLock());
    auto* t = static_cast<ov_Thread*>(HandleTableGet(id, HANDLE_THREAD));
    if (!t) return;
    proc = t->proc;
    user = t->user;
    run = t->run;
    run->refs.fetch_add(1);
  }
  ThreadRun* outer = tCurrentRun;
  tCurrentRun = run;
  if (proc) proc(user);
  tCurrentRun = outer;
  {
    std::lock_guard<std::mutex> g(run->lock);
    run->pending--;
    run->done.notify_all();
  }
  sRelease(run);
}

void sys_ThreadNotifyFuncEvent(uint32_t id) {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_ThreadNotifyFuncEvent ");
  auto* t = static_cast<ov_Thread*>(HandleTableGet(id, HANDLE_THREAD));
  if (!t || !t->notify) return;
  t->notify(t->user);
}

ov_Mutex* sys_MutexCreate(void) {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_MutexCreate ");
  auto* m = static_cast<ov_Mutex*>(ov_malloc(sizeof(ov_Mutex)));
  if (!m) return nullptr;
  pthread_mutex_init(&m->mutex, nullptr);
  return m;
}

void sys_setmutextrace(int on) { sTrace = on; }

void sys_MutexLock(ov_Mutex* m) {
  if (sTrace) __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_MutexLock ");
  if (m) pthread_mutex_lock(&m->mutex);
}

void sys_MutexUnlock(ov_Mutex* m) {
  if (sTrace) __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_MutexUnlock ");
  if (m) pthread_mutex_unlock(&m->mutex);
}

void sys_MutexDestory(ov_Mutex* m) {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "sys_MutexDestory ");
  if (!m) return;
  pthread_mutex_destroy(&m->mutex);
  ov_free(m);
}

ov_tmr* ov_tmrcreate(void) { return sys_tmrcreate(); }
void ov_tmrstart(ov_tmr* tmr, int32_t ms, ov_tmrcallback callback, void* user) {
  sys_tmrstart(tmr, ms, callback, user);
}
int ov_tmrisbusy(ov_tmr* tmr) { return sys_tmrisbusy(tmr); }
void ov_tmrcancel(ov_tmr* tmr) {
  if (ov_tmrisbusy(tmr) & 0xFF) sys_tmrcancel(tmr);
}
void ov_tmrdestroy(ov_tmr* tmr) { sys_tmrdestroy(tmr); }
ov_Thread* ov_ThreadCreate(ov_threadproc proc, ov_threadproc notify, void* user) {
  return sys_ThreadCreate(proc, notify, user);
}
int ov_ThreadStart(ov_Thread* thread) { return sys_ThreadStart(thread); }
int ov_ThreadIsExecuting(ov_Thread* thread) { return sys_ThreadIsExecuting(thread); }
void ov_ThreadJoin(ov_Thread* thread) { sys_ThreadJoin(thread); }
void ov_ThreadDestory(ov_Thread* thread) { sys_ThreadDestory(thread); }
ov_Mutex* ov_MutexCreate(void) { return sys_MutexCreate(); }
void ov_MutexLock(ov_Mutex* m) { sys_MutexLock(m); }
void ov_MutexUnlock(ov_Mutex* m) { sys_MutexUnlock(m); }
void ov_MutexDestory(ov_Mutex* m) { sys_MutexDestory(m); }

}  // extern "C"
