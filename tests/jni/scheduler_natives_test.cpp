// The scheduler and web-library natives, called from Java through the VM's
// binding of their exported names: the start-up as an app runs it, the
// listeners held and replaced, and the web-library calls on a dead table.
#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/jni/jni_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJni = "com/quorbel/sdk/scheduler4webnative/Scheduler4WebNativeJni";
constexpr const char* kWebLib = "com/quorbel/sdk/scheduler4webnative/OrvaxWebLib";
constexpr const char* kLog = "com/quorbel/sdk/scheduler4webnative/SchedulerEventLog";
constexpr const char* kFnSig = "(Lcom/quorbel/sdk/scheduler4webnative/Scheduler4WebNativeFn;)V";
constexpr const char* kSpeechSig = "(Lcom/quorbel/sdk/scheduler4webnative/PfnSpeechSpotCB;)V";

class SchedulerNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    env = jvm.env();
  }
  void TearDown() override {
    callVoid("Scheduler4WebNativeDestroy", "()V");
    for (jobject l : logs) env->DeleteGlobalRef(l);
  }

  jmethodID method(jclass c, const char* name, const char* sig) {
    jmethodID m = env->GetStaticMethodID(c, name, sig);
    jnitest::checkJava(env);
    EXPECT_NE(m, nullptr) << name;
    return m;
  }
  template <typename... A>
  void callVoid(const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(kJni);
    env->CallStaticVoidMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
  }
  template <typename... A>
  jint callInt(const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(kJni);
    jint r = env->CallStaticIntMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
    return r;
  }
  // A Java listener (SchedulerEventLog) held for the test's length.
  jobject newLog(const char* name) {
    jclass c = jvm.cls(kLog);
    jstring n = env->NewStringUTF(name);
    jobject local = env->NewObject(c, env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V"), n);
    jnitest::checkJava(env);
    env->DeleteLocalRef(n);
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    logs.push_back(global);
    return global;
  }
  std::vector<std::string> take(jobject log) {
    jclass c = jvm.cls(kLog);
    auto s = static_cast<jstring>(env->CallObjectMethod(log, env->GetMethodID(c, "take", "()Ljava/lang/String;")));
    jnitest::checkJava(env);
    std::string all = jvm.toString(s);
    env->DeleteLocalRef(s);
    std::vector<std::string> lines;
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      lines.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  void init(const std::vector<jbyte>& version, jint length) {
    jbyteArray a = env->NewByteArray(static_cast<jsize>(version.size()));
    env->SetByteArrayRegion(a, 0, static_cast<jsize>(version.size()), version.data());
    callVoid("Scheduler4WebNativeInit", "(I[BIII)V", jint{3}, a, length, jint{0}, jint{0});
    env->DeleteLocalRef(a);
  }
  template <typename... A>
  void callWebLib(const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(kWebLib);
    env->CallStaticVoidMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
  }
  void placeLuaPackage() {
    fs::copy_file(fs::path(QUORBEL_BINARY_DIR) / "app/packages/lua.zip", jvm.root(0) / "lua.zip",
                  fs::copy_options::overwrite_existing);
  }
  // GetCallBackQueueData through the given table id; "<null>" for null.
  std::string queueData(jint table, const char* id) {
    jclass c = jvm.cls(kWebLib);
    jstring s = id ? env->NewStringUTF(id) : nullptr;
    auto r = static_cast<jstring>(env->CallStaticObjectMethod(
        c, method(c, "GetCallBackQueueData", "(ILjava/lang/String;)Ljava/lang/String;"), table, s));
    jnitest::checkJava(env);
    if (s) env->DeleteLocalRef(s);
    std::string out = r ? jvm.toString(r) : "<null>";
    if (r) env->DeleteLocalRef(r);
    return out;
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  JNIEnv* env = nullptr;
  std::vector<jobject> logs;
};

TEST_F(SchedulerNatives, InitWithoutVersionBytesTakesNoDecision) {
  placeLuaPackage();
  ASSERT_NE(callInt("Scheduler4WebNativeCreate", "()I"), 0);
  jobject log = newLog("a");
  callVoid("SchedulerRegisterEventCB", kFnSig, log);
  init({}, 0);
  init({4, 7, 0, 0}, 0);
  init({4, 7, 0, 0}, -4);
  callVoid("Scheduler4WebNativeInit", "(I[BIII)V", jint{3}, static_cast<jbyteArray>(nullptr), jint{4}, jint{0},
           jint{0});
  EXPECT_TRUE(take(log).empty());
  EXPECT_TRUE(fs::exists(jvm.root(0) / "lua.zip"));
}

// A version shorter than the scheduler reads is padded, a length past the
// array's end stops at it: the start-up decision is taken on what Java gave.
TEST_F(SchedulerNatives, InitReadsNoMoreThanTheArrayHolds) {
  const struct {
    std::vector<jbyte> version;
    jint length;
  } cases[] = {{{4, 7}, 2}, {{4, 7, 0, 0}, 100}, {{4, 7, 0, 0, 9, 9}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    jvm.clearRoots();
    placeLuaPackage();
    ASSERT_NE(callInt("Scheduler4WebNativeCreate", "()I"), 0);
    jobject log = newLog("a");
    callVoid("SchedulerRegisterEventCB", kFnSig, log);
    init(c.version, c.length);
    EXPECT_EQ(take(log), (std::vector<std::string>{"a event 111 1 <null>"}));
    callVoid("Scheduler4WebNativeDestroy", "()V");
  }
}

TEST_F(SchedulerNatives, StartsUpFromJava) {
  placeLuaPackage();
  const jint scheduler = callInt("Scheduler4WebNativeCreate", "()I");
  ASSERT_NE(scheduler, 0);
  EXPECT_EQ(callInt("Scheduler4WebNativeCreate", "()I"), scheduler);
  jobject log = newLog("a");
  callVoid("SchedulerRegisterEventCB", kFnSig, log);
  init({4, 7, 0, 0}, 4);
  // The unpack request carries no text: Java sees null, not "".
  EXPECT_EQ(take(log), (std::vector<std::string>{"a event 111 1 <null>"}));

  EXPECT_EQ(callInt("SchedulerUnZipLuaFile", "(I)I", jint{1}), 0);
  EXPECT_TRUE(fs::exists(jvm.root(0) / "lua/start.lua"));
  callVoid("SchedulerUnZipLuaFinished", "()V");
  std::vector<std::string> lines = take(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("a event 112 1 ", 0), 0u) << lines[0];

  const jint state = callInt("SchedulerGetLuaState", "()I");
  const jint table = callInt("SchedulerGetWebLib", "()I");
  EXPECT_NE(state, 0);
  EXPECT_NE(table, 0);
  EXPECT_EQ(callInt("SchedulerGetLuaState", "()I"), state);
  EXPECT_EQ(callInt("SchedulerGetWebLib", "()I"), table);
  // Ids, not addresses: distinct small numbers.
  EXPECT_NE(state, table);
  EXPECT_NE(scheduler, table);
  // The live table answers (no queued data for a page that is not on top).
  EXPECT_EQ(queueData(table, "nopage"), "<null>");

  callVoid("Scheduler4WebNativeDestroy", "()V");
  // The table died with the scheduler: its id now does nothing.
  EXPECT_EQ(queueData(table, "nopage"), "<null>");
  callWebLib("CleanWebViewQueue", "(I)V", table);
}

TEST_F(SchedulerNatives, WebLibCallsOnTableZeroOrUnknownDoNothing) {
  ASSERT_NE(callInt("Scheduler4WebNativeCreate", "()I"), 0);
  const jint table = callInt("SchedulerGetWebLib", "()I");
  const jint state = callInt("SchedulerGetLuaState", "()I");
  jstring text = env->NewStringUTF("error('must not run')");
  for (jint bad : {jint{0}, jint{-1}, state, table + 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(queueData(bad, "page"), "<null>");
    EXPECT_EQ(queueData(bad, nullptr), "<null>");
    callWebLib("LuaDoString", "(ILjava/lang/String;)V", bad, text);
    callWebLib("SetMsgFunName", "(ILjava/lang/String;)V", bad, text);
    callWebLib("Web2NaviveEvent", "(IIILjava/lang/String;)V", bad, jint{1}, jint{2}, text);
    callWebLib("PushWebViewQueue", "(ILjava/lang/String;)V", bad, text);
    callWebLib("PopWebViewQueue", "(ILjava/lang/String;)V", bad, text);
    callWebLib("CleanWebViewQueue", "(I)V", bad);
  }
  env->DeleteLocalRef(text);
}

TEST_F(SchedulerNatives, SecondListenerReplacesTheFirstAndReleasesIt) {
  placeLuaPackage();
  ASSERT_NE(callInt("Scheduler4WebNativeCreate", "()I"), 0);
  jobject first = newLog("a");
  jobject second = newLog("b");
  callVoid("SchedulerRegisterEventCB", kFnSig, first);
  callVoid("SchedulerRegisterEventCB", kFnSig, second);
  init({4, 7, 0, 0}, 4);
  EXPECT_TRUE(take(first).empty());
  EXPECT_EQ(take(second), (std::vector<std::string>{"b event 111 1 <null>"}));

  // The library holds no reference to a replaced listener: once the app drops
  // it, the collector may take it.
  jclass weakCls = env->FindClass("java/lang/ref/WeakReference");
  jobject weak =
      env->NewObject(weakCls, env->GetMethodID(weakCls, "<init>", "(Ljava/lang/Object;)V"), logs.front());
  jnitest::checkJava(env);
  env->DeleteGlobalRef(logs.front());
  logs.erase(logs.begin());
  jmethodID get = env->GetMethodID(weakCls, "get", "()Ljava/lang/Object;");
  jclass sys = env->FindClass("java/lang/System");
  jmethodID gc = env->GetStaticMethodID(sys, "gc", "()V");
  bool released = false;
  for (int i = 0; i < 20 && !released; ++i) {
    env->CallStaticVoidMethod(sys, gc);
    jnitest::checkJava(env);
    jobject o = env->CallObjectMethod(weak, get);
    jnitest::checkJava(env);
    released = o == nullptr;
    if (o) env->DeleteLocalRef(o);
  }
  jnitest::checkJava(env);
  EXPECT_TRUE(released);
  env->DeleteLocalRef(weak);
  env->DeleteLocalRef(weakCls);
  env->DeleteLocalRef(sys);
}

TEST_F(SchedulerNatives, SpeechResultsReachTheLatestSpeechListener) {
  ASSERT_NE(callInt("Scheduler4WebNativeCreate", "()I"), 0);
  jobject first = newLog("a");
  jobject second = newLog("b");
  callVoid("SchedulerSetSpeechSpotCB", kSpeechSig, first);
  callVoid("SchedulerSetSpeechSpotCB", kSpeechSig, second);
  callVoid("SchedulerNative2WebMessage", "(ILjava/lang/String;)V", jint{507}, static_cast<jstring>(nullptr));
  callVoid("SchedulerSpeechFirstStep", "()V");
  EXPECT_TRUE(take(first).empty());
  std::vector<std::string> lines = take(second);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "b speech 1 <null>");
  EXPECT_EQ(lines[1].rfind("b speech 6 \"", 0), 0u) << lines[1];
  // A null listener: results go nowhere.
  callVoid("SchedulerSetSpeechSpotCB", kSpeechSig, static_cast<jobject>(nullptr));
  callVoid("SchedulerNative2WebMessage", "(ILjava/lang/String;)V", jint{508}, static_cast<jstring>(nullptr));
  EXPECT_TRUE(take(second).empty());
}

}  // namespace
