// The city-map natives called from Java: handles, the adapter's events, the
// owner text once, and a whole download of the test town through the natives.
#include "jni/citymap_natives.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/http/ov_http.h"
#include "platform/service_settings.h"
#include "tests/jni/jni_support.h"
#include "tests/services/data/citymap/citymap_fixture.h"

namespace {

// Drives the city-map natives as Java would, through static JNI calls on a handle that the fixture
// creates and destroys around each test. The Java adapter gathers native events as lines of event
// number, city code and value. takeEvents() drains them, so a test that needs the history must
// append what it gets. The base fixture is set up before the handle is made and taken down after
// it is destroyed.
constexpr const char* kJni = "com/quorbel/sdk/citymap/BaseCityMapJni";
constexpr const char* kAdapter = "com/quorbel/sdk/citymap/CityMapNotifyFnAdapter";

std::vector<std::string> takeEvents() {
  std::string all = qtest::Jvm::get().callStaticString(kAdapter, "take", "()Ljava/lang/String;");
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty text gives no lines at all. A line break at the end of the text gives one extra empty
  // line, and the download test skips such entries.
  while (!all.empty() && start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class CityMapNativesTest : public cmtest::ServiceTest {
 protected:
  void SetUp() override {
    cmtest::ServiceTest::SetUp();
    takeEvents();
    handle = callInt("CityMapCreate", "()I");
    ASSERT_NE(handle, 0);
  }
  void TearDown() override {
    callVoid("CityMapDestory", "(I)V", handle);
    cmtest::ServiceTest::TearDown();
  }
  // The arguments pass through untyped varargs, so their number and types must agree with sig;
  // "(IIZ)I" needs two ints and a boolean.
  jint callInt(const char* name, const char* sig, ...) {
    JNIEnv* env = jvm.env();
    jclass k = jvm.cls(kJni);
    jmethodID m = env->GetStaticMethodID(k, name, sig);
    va_list ap;
    va_start(ap, sig);
    jint r = env->CallStaticIntMethodV(k, m, ap);
    va_end(ap);
    jnitest::checkJava(env);
    return r;
  }
  void callVoid(const char* name, const char* sig, ...) {
    JNIEnv* env = jvm.env();
    jclass k = jvm.cls(kJni);
    jmethodID m = env->GetStaticMethodID(k, name, sig);
    va_list ap;
    va_start(ap, sig);
    env->CallStaticVoidMethodV(k, m, ap);
    va_end(ap);
    jnitest::checkJava(env);
  }
  std::string newRsStr() {
    JNIEnv* env = jvm.env();
    jclass k = jvm.cls(kJni);
    jmethodID m = env->GetStaticMethodID(k, "CityMapGetNewRsStr", "(I)Ljava/lang/String;");
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(k, m, handle));
    jnitest::checkJava(env);
    // Keeps a null String distinguishable from an empty one.
    if (!s) return "<null>";
    std::string r = jvm.toString(s);
    env->DeleteLocalRef(s);
    return r;
  }
  jint handle = 0;
};

TEST_F(CityMapNativesTest, ProgressReachesTheAdapter) {
  CityMapNotifyFnty(nullptr, 3, 110000, 37);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"3 110000 37"});
}

TEST_F(CityMapNativesTest, UnknownHandlesDoNothing) {
  EXPECT_EQ(callInt("CityMapEnumByCode", "(IIIZ)I", 12345, cmtest::kTown, 3, JNI_TRUE), 0);
  EXPECT_EQ(callInt("CityMapCheckMapRsByCode", "(IIZ)I", 12345, cmtest::kTown, JNI_TRUE), 0);
  // The void natives have no result to compare; their check is the checkJava call inside callVoid.
  callVoid("CityMapDestory", "(I)V", 12345);
  callVoid("CityMapDownload_Notify", "(I)V", 12345);
}

TEST_F(CityMapNativesTest, DownloadsTheTownThroughTheNatives) {
  callVoid("CityMapDownload_Notify", "(I)V", handle);
  EXPECT_EQ(callInt("CityMapCheckMapRsByCode", "(IIZ)I", handle, cmtest::kTown, JNI_TRUE), 0);
  ASSERT_EQ(callInt("CityMapEnumByCode", "(IIIZ)I", handle, cmtest::kTown, 0, JNI_TRUE), 1);
  std::vector<std::string> events;
  ASSERT_TRUE(drive([&] {
    for (auto& e : takeEvents())
      if (!e.empty()) events.push_back(e);
    // rfind at position 0 tests the prefix; the space keeps event 4 apart from a number such as
    // 40.
    return !events.empty() && events.back().rfind("4 ", 0) == 0;
  }));
  pass(1600);
  // The unpack runs on a worker: wait for its last event, however busy the machine.
  ASSERT_TRUE(drive([&] {
    for (auto& e : takeEvents())
      if (!e.empty()) events.push_back(e);
    // Event 5 also ends the wait, so a run that finishes with it fails at the checks below and
    // does not wait for a 7.
    return events.back().rfind("7 ", 0) == 0 || events.back().rfind("5 ", 0) == 0;
  }));
  const std::string code = std::to_string(cmtest::kTown);
  // Guards the unsigned index arithmetic: with fewer than 3 events, size() - 3 would wrap around.
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(events.front(), "0 " + code + " 0");
  EXPECT_EQ(events[events.size() - 3], "6 " + code + " 0");
  EXPECT_EQ(events[events.size() - 2], "9 " + code + " 20240601");
  EXPECT_EQ(events.back(), "7 " + code + " 0");
  EXPECT_EQ(callInt("CityMapCheckMapRsByCode", "(IIZ)I", handle, cmtest::kTown, JNI_TRUE), 1);
  // The first read takes the text, so the second gives null.
  EXPECT_EQ(newRsStr(), "Riverside, Tamberly");
  EXPECT_EQ(newRsStr(), "<null>");
}

TEST_F(CityMapNativesTest, AllCityGivesTheLowByteAsABoolean) {
  JNIEnv* env = jvm.env();
  jclass k = jvm.cls(kJni);
  jmethodID m = env->GetStaticMethodID(k, "CityMapAllCity", "(II)Z");
  EXPECT_EQ(env->CallStaticBooleanMethod(k, m, handle, 2), JNI_TRUE);
  EXPECT_EQ(env->CallStaticBooleanMethod(k, m, handle, 3), JNI_FALSE);
  jnitest::checkJava(env);
  EXPECT_EQ(callInt("CityMapGetNewVersion", "()I"), 0);
}

}  // namespace
