#include "platform/jni_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/handle_table.h"
#include "platform/http/sys_http.h"
#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

TEST(JniBridge, JstringTocharAndTowchar) {
  JNIEnv* env = qtest::Jvm::get().env();
  EXPECT_EQ(jstringTochar(env, nullptr), nullptr);
  EXPECT_EQ(jstringTowchar(env, nullptr), nullptr);

  jstring empty = env->NewStringUTF("");
  char* e = jstringTochar(env, empty);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e, "");
  ov_free(e);

  const jchar units[] = {'A', 0x00E9, 0x4E2D, 0xD83D, 0xDE00};
  jstring s = env->NewString(units, 5);
  char* utf = jstringTochar(env, s);
  // Modified UTF-8: the surrogate pair is two 3-byte sequences.
  EXPECT_EQ(std::string(utf), "A\xC3\xA9\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80");
  ov_free(utf);
  ov_wchar* w = jstringTowchar(env, s);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(jni_wcslen(w), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w[i], units[i]);
  EXPECT_EQ(w[5], 0);
  ov_free(w);
  env->DeleteLocalRef(s);
  env->DeleteLocalRef(empty);
}

TEST(JniBridge, WcsncpyPadsWithZeros) {
  const ov_wchar src[] = {'a', 'b', 0};
  ov_wchar dst[6] = {9, 9, 9, 9, 9, 9};
  jni_wcsncpy(dst, src, 5);
  const ov_wchar want[6] = {'a', 'b', 0, 0, 0, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], want[i]) << i;
  ov_wchar cut[2] = {9, 9};
  jni_wcsncpy(cut, src, 1);
  EXPECT_EQ(cut[0], 'a');
  EXPECT_EQ(cut[1], 9);
  EXPECT_EQ(jni_wcslen(src), 2);
}

TEST(JniBridge, InvalidUtf8IsSanitisedBeforeReachingJava) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xFFx", "bad\xEF\xBF\xBDx"},
      {"cut\xE4\xB8", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},  // 4-byte form becomes a surrogate pair
      {"\xC0\xAF", "\xEF\xBF\xBD"},                      // overlong slash
  };
  JNIEnv* env = qtest::Jvm::get().env();
  for (const auto& c : cases) {
    char* clean = jnib::sanitiseModifiedUtf8(c.in);
    EXPECT_EQ(std::string(clean), c.out) << c.in;
    ov_free(clean);
    jstring s = jnib::newString(env, c.in);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    char* back = jstringTochar(env, s);
    EXPECT_EQ(std::string(back), c.out);
    ov_free(back);
    env->DeleteLocalRef(s);
  }
  EXPECT_EQ(jnib::newString(env, nullptr), nullptr);
}

TEST(JniBridge, NullTextReachesJavaAsNull) {
  // A missing path is a null string on the Java side: nothing exists under it.
  EXPECT_EQ(ov_fexist(nullptr), 0);
  ov_dbgprintf("%s", "before");
  sys_dbgprintf(nullptr);
  auto lines = qtest::Jvm::get().debugLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "(null)");
}

TEST(JniBridge, MissingClassOrMethodFailsCleanly) {
  JNIEnv* env = qtest::Jvm::get().env();
  EXPECT_EQ(jnib::findClass(env, "com/quorbel/sdk/api/NoSuchClass"), nullptr);
  EXPECT_FALSE(env->ExceptionCheck());
  jclass file = jnib::findClass(env, "com/quorbel/sdk/api/FileClass");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(jnib::staticMethod(env, file, "noSuchMethod", "()V"), nullptr);
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST(JniBridge, ByteCopiesAreClampedToTheArray) {
  JNIEnv* env = qtest::Jvm::get().env();
  jbyteArray a = jnib::newBytes(env, "abc", 3);
  char out[8] = {};
  EXPECT_EQ(jnib::copyBytes(env, a, out, 8), 3);
  EXPECT_STREQ(out, "abc");
  EXPECT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(a);
}

TEST(JniBridge, CallsFromANativeThreadAttachIt) {
  std::string got;
  std::thread t([&] {
    ov_dbgprintf("from thread %d", 7);
    got = "done";
  });
  t.join();
  EXPECT_EQ(got, "done");
  EXPECT_EQ(qtest::Jvm::get().debugLines().back(), "from thread 7");
}

// A native thread the platform attached for its Java calls is detached when it
// ends: no Java thread outlives it.
TEST(JniBridge, NativeThreadIsDetachedWhenItEnds) {
  jobject javaThread = nullptr;
  bool attached = false;
  std::thread worker([&] {
    ov_dbgprintf("from a native worker");
    attached = jnib::attachedHere();
    JNIEnv* env = jnib::env();
    jclass t = env->FindClass("java/lang/Thread");
    jmethodID current = env->GetStaticMethodID(t, "currentThread", "()Ljava/lang/Thread;");
    jobject self = env->CallStaticObjectMethod(t, current);
    javaThread = env->NewGlobalRef(self);
    env->DeleteLocalRef(self);
    env->DeleteLocalRef(t);
  });
  worker.join();
  EXPECT_TRUE(attached);
  ASSERT_NE(javaThread, nullptr);
  JNIEnv* env = qtest::Jvm::get().env();
  jclass t = env->FindClass("java/lang/Thread");
  env->CallVoidMethod(javaThread, env->GetMethodID(t, "join", "(J)V"), static_cast<jlong>(2000));
  EXPECT_FALSE(env->CallBooleanMethod(javaThread, env->GetMethodID(t, "isAlive", "()Z")));
  EXPECT_FALSE(env->ExceptionCheck());
  env->DeleteGlobalRef(javaThread);
  env->DeleteLocalRef(t);
  EXPECT_FALSE(jnib::attachedHere()) << "the main thread was attached by the VM itself";
}

TEST(JniBridge, LongDebugTextArrivesWhole) {
  std::string big(20000, 'x');
  ov_dbgprintf("%s|end", big.c_str());
  EXPECT_EQ(qtest::Jvm::get().debugLines().back(), big + "|end");
}

TEST(HandleTable, StaleAndForeignIdsFindNothing) {
  int a = 0, b = 0;
  uint32_t ia = HandleTableAdd(&a, HANDLE_TIMER);
  uint32_t ib = HandleTableAdd(&b, HANDLE_THREAD);
  EXPECT_NE(ia, 0u);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(HandleTableGet(ia, HANDLE_TIMER), &a);
  EXPECT_EQ(HandleTableGet(ia, HANDLE_ANY), &a);
  EXPECT_EQ(HandleTableGet(ia, HANDLE_THREAD), nullptr);
  HandleTableRemove(ia);
  EXPECT_EQ(HandleTableGet(ia, HANDLE_TIMER), nullptr);
  uint32_t ic = HandleTableAdd(&a, HANDLE_TIMER);
  EXPECT_NE(ic, ia);  // ids are not reused
  EXPECT_EQ(HandleTableAdd(nullptr, HANDLE_TIMER), 0u);
  EXPECT_EQ(HandleTableGet(0, HANDLE_ANY), nullptr);
  HandleTableRemove(ib);
  HandleTableRemove(ic);
}

// The host may deliver an event for a handle that is already gone: a destroyed
// timer's expiry arriving with its stale id runs nothing.
TEST(HandleTable, EventNativeWithUnknownIdIsDropped) {
  struct Fired {
    static void count(void* user) { ++*static_cast<int*>(user); }
  };
  int fired = 0;
  // Ids are handed out in turn: the timer takes the one after the probe's.
  int probe = 0;
  const uint32_t before = HandleTableAdd(&probe, HANDLE_TIMER);
  ov_tmr* t = ov_tmrcreate();
  ASSERT_NE(t, nullptr);
  HandleTableRemove(before);
  const uint32_t id = before + 1;
  ASSERT_EQ(HandleTableGet(id, HANDLE_TIMER), t);

  ov_tmrstart(t, 600000, Fired::count, &fired);
  sys_timerEvent(id);  // the live id reaches the callback
  EXPECT_EQ(fired, 1);
  ov_tmrdestroy(t);
  sys_timerEvent(id);  // the same expiry, now stale
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(HandleTableGet(id, HANDLE_TIMER), nullptr);

  // Ids never handed out, of every event family.
  sys_timerEvent(0xFFFFFF00u);
  sys_ThreadProcFuncEvent(0xFFFFFF01u);
  sys_ThreadNotifyFuncEvent(0xFFFFFF02u);
  EXPECT_EQ(fired, 1);
}

TEST(DebugRand, SeededRandomIsRepeatable) {
  ov_srand(42);
  int a = ov_rand(), b = ov_rand();
  ov_srand(42);
  EXPECT_EQ(ov_rand(), a);
  EXPECT_EQ(ov_rand(), b);
  EXPECT_GE(a, 0);
}

namespace {
// Arms the host's create fault for one class for the life of the object.
class CreateFault {
 public:
  explicit CreateFault(const char* simpleName) {
    JNIEnv* env = qtest::Jvm::get().env();
    jstring name = env->NewStringUTF(simpleName);
    qtest::Jvm::get().callStaticVoid(kClass, "set", "(Ljava/lang/String;)V", name);
    env->DeleteLocalRef(name);
  }
  ~CreateFault() { qtest::Jvm::get().callStaticVoid(kClass, "clear", "()V"); }
  CreateFault(const CreateFault&) = delete;
  CreateFault& operator=(const CreateFault&) = delete;

 private:
  static constexpr const char* kClass = "com/quorbel/sdk/host/CreateFault";
};

void sNoThreadProc(void*) {}
}  // namespace

TEST(JniBridge, FailedHostCreateFreesWhatWasMadeAndFails) {
  struct Case {
    const char* hostClass;
    // Makes one object and destroys it again; false when the create failed.
    bool (*roundTrip)();
  };
  const Case cases[] = {
      {"Timerr", [] { ov_tmr* t = ov_tmrcreate(); return t ? (ov_tmrdestroy(t), true) : false; }},
      {"MThread",
       [] {
         ov_Thread* t = ov_ThreadCreate(sNoThreadProc, nullptr, nullptr);
         return t ? (ov_ThreadDestory(t), true) : false;
       }},
      {"MediaPlay",
       [] {
         ov_mediaplayer* m = ov_mediaplayercreate();
         return m ? (ov_mediaplayerdestory(m), true) : false;
       }},
      {"Http", [] { sys_http* h = sys_httpcreate(); return h ? (sys_httpdestroy(h), true) : false; }},
      {"TSocket", [] { ov_skt* s = ov_sktopen(0, nullptr, nullptr); return s ? (ov_sktclose(s), true) : false; }},
      {"LLocation",
       [] {
         ov_llocation* l = ov_llocationcreate();
         return l ? (ov_llocationdestory(l), true) : false;
       }},
      {"Tapi", [] { ov_tapi* t = ov_tapicreate(); return t ? (ov_tapidestroy(t), true) : false; }},
      {"Font", [] { ov_ft* f = ov_ftcreate(); return f ? (ov_ftdestroy(f), true) : false; }},
      {"EnumFile", [] { ov_fenum* e = ov_fenumstart("fs0:/", 0); return e ? (ov_fenumend(e), true) : false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostClass);
    const uint32_t handles = HandleTableCount();
    {
      CreateFault fault(c.hostClass);
      EXPECT_FALSE(c.roundTrip());
      EXPECT_EQ(HandleTableCount(), handles) << "the failed create left its handle id";
    }
    EXPECT_TRUE(c.roundTrip()) << "a create after the fault works again";
    EXPECT_EQ(HandleTableCount(), handles);
  }
}
