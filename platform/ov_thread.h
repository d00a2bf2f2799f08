// One-shot timers, background threads with a completion notify, and mutexes.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_tmr_s ov_tmr;
typedef struct ov_Thread_s ov_Thread;
typedef struct ov_Mutex_s ov_Mutex;

typedef void (*ov_tmrcallback)(void* user);
typedef void (*ov_threadproc)(void* user);

ov_tmr* ov_tmrcreate(void);
void ov_tmrstart(ov_tmr* tmr, int32_t ms, ov_tmrcallback callback, void* user);
int ov_tmrisbusy(ov_tmr* tmr);
void ov_tmrcancel(ov_tmr* tmr);
void ov_tmrdestroy(ov_tmr* tmr);

ov_Thread* ov_ThreadCreate(ov_threadproc proc, ov_threadproc notify, void* user);
int ov_ThreadStart(ov_Thread* thread);
int ov_ThreadIsExecuting(ov_Thread* thread);
// Waits until every run started so far has returned from its procedure (the
// completion notify may still be queued). Returns at once inside the
// procedure itself. The caller must not hold a lock the procedure takes.
void ov_ThreadJoin(ov_Thread* thread);
void ov_ThreadDestory(ov_Thread* thread);

ov_Mutex* ov_MutexCreate(void);
void ov_MutexLock(ov_Mutex* m);
void ov_MutexUnlock(ov_Mutex* m);
void ov_MutexDestory(ov_Mutex* m);

ov_tmr* sys_tmrcreate(void);
void sys_tmrstart(ov_tmr* tmr, int32_t ms, ov_tmrcallback callback, void* user);
int sys_tmrisbusy(ov_tmr* tmr);
void sys_tmrcancel(ov_tmr* tmr);
void sys_tmrdestroy(ov_tmr* tmr);
ov_Thread* sys_ThreadCreate(ov_threadproc proc, ov_threadproc notify, void* user);
int sys_ThreadStart(ov_Thread* thread);
int sys_ThreadIsExecuting(ov_Thread* thread);
void sys_ThreadJoin(ov_Thread* thread);
void sys_ThreadDestory(ov_Thread* thread);
ov_Mutex* sys_MutexCreate(void);
void sys_MutexLock(ov_Mutex* m);
void sys_MutexUnlock(ov_Mutex* m);
void sys_MutexDestory(ov_Mutex* m);

// Turns the log lines of mutex lock and unlock on or off (off by default).
void sys_setmutextrace(int on);

// Event functions reached by the host's registered natives (argument: the handle id).
void sys_timerEvent(uint32_t id);
void sys_ThreadProcFuncEvent(uint32_t id);
void sys_ThreadNotifyFuncEvent(uint32_t id);

#ifdef __cplusplus
}

// Holds a mutex for one scope; a null mutex is no lock. unlock() lets go early.
class ov_ScopedLock {
 public:
  explicit ov_ScopedLock(ov_Mutex* m) : m_(m) {
    if (m_) ov_MutexLock(m_);
  }
  ~ov_ScopedLock() { unlock(); }
  void unlock() {
    if (m_) ov_MutexUnlock(m_);
    m_ = nullptr;
  }
  ov_ScopedLock(const ov_ScopedLock&) = delete;
  ov_ScopedLock& operator=(const ov_ScopedLock&) = delete;

 private:
  ov_Mutex* m_;
};
#endif
