// Helpers of the script host tests: the page's scripts, the sample app's
// scripts and packages, and a scheduler fixture over fresh roots.
#pragma once
#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripthost/orvaxclib.h"
#include "scripthost/scheduler.h"
#include "tests/support/jvm_environment.h"

namespace sht {

namespace fs = std::filesystem;
namespace ox = orvaxclib;

inline fs::path appScripts() { return fs::path(QUORBEL_SOURCE_DIR) / "host/app/scripts"; }
inline fs::path appPackages() { return fs::path(QUORBEL_BINARY_DIR) / "app/packages"; }

// The JavaScript texts the web view was given since the last call.
inline std::vector<std::string> takePageScripts() {
  qtest::Jvm& jvm = qtest::Jvm::get();
  JNIEnv* env = jvm.env();
  jclass cls = jvm.cls("com/quorbel/sdk/appglobalinfo/AppGlobalInfo");
  jmethodID take = env->GetStaticMethodID(cls, "takeScripts", "()Ljava/util/List;");
  jobject list = env->CallStaticObjectMethod(cls, take);
  EXPECT_FALSE(env->ExceptionCheck());
  jclass listCls = env->FindClass("java/util/List");
  jmethodID size = env->GetMethodID(listCls, "size", "()I");
  jmethodID get = env->GetMethodID(listCls, "get", "(I)Ljava/lang/Object;");
  std::vector<std::string> out;
  EXPECT_FALSE(env->ExceptionCheck());
  const jint n = env->CallIntMethod(list, size);
  EXPECT_FALSE(env->ExceptionCheck());
  for (jint i = 0; i < n; ++i) {
    auto s = static_cast<jstring>(env->CallObjectMethod(list, get, i));
    EXPECT_FALSE(env->ExceptionCheck());
    out.push_back(jvm.toString(s));
    env->DeleteLocalRef(s);
  }
  env->DeleteLocalRef(list);
  env->DeleteLocalRef(listCls);
  return out;
}

// Copies the sample app's script files into the application folder.
inline void installScripts() {
  const fs::path dest = qtest::Jvm::get().root(0) / "lua";
  fs::create_directories(dest);
  fs::copy(appScripts() / "lua", dest, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

inline void placePackage(const char* name) {
  fs::copy_file(appPackages() / name, qtest::Jvm::get().root(0) / name, fs::copy_options::overwrite_existing);
}

inline bool exists0(const std::string& rel) { return fs::exists(qtest::Jvm::get().root(0) / rel); }

// Runs text in the engine state and returns what it left on top as text
// ("nil" for nil, "<error> message" for a failure); the stack is restored.
inline std::string eval(ox::lua_State* L, const std::string& text) {
  const int top = ox::lua_gettop(L);
  std::string out;
  if (ox::luaL_loadstring(L, text.c_str()) || ox::lua_pcall(L, 0, 1, 0)) {
    out = std::string("<error> ") + (ox::lua_tolstring(L, -1, nullptr) ? ox::lua_tolstring(L, -1, nullptr) : "?");
  } else if (ox::lua_type(L, -1) == ox::TNIL) {
    out = "nil";
  } else if (ox::lua_type(L, -1) == ox::TBOOLEAN) {
    out = ox::lua_toboolean(L, -1) ? "true" : "false";
  } else {
    const char* s = ox::lua_tolstring(L, -1, nullptr);
    out = s ? s : std::string("<") + ox::lua_typename(L, ox::lua_type(L, -1)) + ">";
  }
  ox::lua_settop(L, top);
  return out;
}

struct Event {
  unsigned code;
  int argument;
  std::string text;
  bool hasText;
};

// Everything the application hears from the scheduler.
struct AppRecorder {
  std::vector<Event> events;
  std::vector<Event> speech;
  static void onEvent(void* user, unsigned int code, int argument, void* text) {
    auto* r = static_cast<AppRecorder*>(user);
    r->events.push_back({code, argument, text ? static_cast<const char*>(text) : "", text != nullptr});
  }
  static void onSpeech(void* user, unsigned int code, void* text) {
    auto* r = static_cast<AppRecorder*>(user);
    r->speech.push_back({code, 0, text ? static_cast<const char*>(text) : "", text != nullptr});
  }
  std::vector<unsigned> codes() const {
    std::vector<unsigned> c;
    for (const Event& e : events) c.push_back(e.code);
    return c;
  }
};

// A scheduler over emptied roots with the recorder registered.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    takePageScripts();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    SchedulerRegisterEventCB(AppRecorder::onEvent, &app);
    SchedulerSetSpeechSpotCB(AppRecorder::onSpeech, &app);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }
  ox::lua_State* L() { return ox::SchedulerGetLuaState(); }
  AppRecorder app;
};

}  // namespace sht
