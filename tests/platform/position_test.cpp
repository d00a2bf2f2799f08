#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "platform/handle_table.h"
#include "platform/platform_natives.h"
#include "platform/position/ov_position.h"
#include "platform/position/position_host.h"
#include "tests/support/jvm_environment.h"

namespace {
constexpr const char* kFeed = "com/quorbel/sdk/host/PositionFeed";

struct Got {
  std::vector<std::vector<double>> values;
  std::vector<std::thread::id> threads;
};

void sGpsA(void* user, ov_gpsfix* fix) {
  auto* g = static_cast<Got*>(user);
  g->values.push_back({fix->value[0], fix->value[1], fix->value[2], fix->value[3]});
  g->threads.push_back(std::this_thread::get_id());
}
void sGpsB(void* user, ov_gpsfix* fix) { sGpsA(user, fix); }

void sLocation(void* user, ov_llocationfix* fix) {
  auto* g = static_cast<Got*>(user);
  g->values.push_back({fix->value[0], fix->value[1], fix->value[2]});
  g->threads.push_back(std::this_thread::get_id());
}

// Runs fn on a Java thread of its own, as the device's listeners report.
void sOnOtherThread(const std::function<void()>& fn) {
  std::thread t([&] {
    JNIEnv* env = nullptr;
    qtest::Jvm::get().vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    fn();
    qtest::Jvm::get().vm()->DetachCurrentThread();
  });
  t.join();
}

void sStopInside(void* user, ov_gpsfix* fix) {
  sGpsA(user, fix);
  ov_gpsstop();
}

bool sFeedGps(double a, double b, double c, double d) {
  return qtest::Jvm::get().callStaticInt(kFeed, "gps", "(DDDD)Z", a, b, c, d) != 0;
}
bool sFeedLocation(double a, double b, double c) {
  return qtest::Jvm::get().callStaticInt(kFeed, "location", "(DDD)Z", a, b, c) != 0;
}

struct Reading {
  int32_t kind, index;
  uint32_t reading;
  int32_t user;
};
std::vector<Reading>* sReadings = nullptr;
void sSensor(int32_t kind, int32_t index, uint32_t reading, int32_t user) {
  if (sReadings) sReadings->push_back({kind, index, reading, user});
}
void sOtherSensor(int32_t, int32_t, uint32_t, int32_t) {}

class Position : public ::testing::Test {
 protected:
  void SetUp() override { qtest::Jvm::get().pump(); }
  void TearDown() override {
    ov_gpsstop();
    qtest::Jvm::get().pump();
    sReadings = nullptr;
  }
};
}  // namespace

TEST_F(Position, GpsFixReachesLastCallbackOnMainQueue) {
  auto& jvm = qtest::Jvm::get();
  Got first, second;
  ov_gpsstart(&sGpsA, &first);
  ov_gpsstart(&sGpsB, &second);
  EXPECT_EQ(ov_gpsisbusy() & 0xFF, 1);
  ASSERT_TRUE(sFeedGps(116.391, 39.907, -12.5, 1e300));
  EXPECT_TRUE(second.values.empty()) << "fixes arrive through the main queue, not inside the feed";
  jvm.pump();
  EXPECT_TRUE(first.values.empty());
  ASSERT_EQ(second.values.size(), 1u);
  EXPECT_EQ(second.values[0], (std::vector<double>{116.391, 39.907, -12.5, 1e300}));
}

TEST_F(Position, FixesAndLocationsFromAnotherThreadArriveOnThePumpingThread) {
  auto& jvm = qtest::Jvm::get();
  Got fixes, locations;
  ov_gpsstart(&sGpsA, &fixes);
  ov_llocation* loc = ov_llocationcreate();
  ov_llocationregist(loc, &sLocation, &locations);
  ov_llocationstart(loc);
  sOnOtherThread([] {
    EXPECT_TRUE(sFeedGps(1, 2, 3, 4));
    EXPECT_TRUE(sFeedLocation(5, 6, 7));
  });
  EXPECT_TRUE(fixes.values.empty());
  EXPECT_TRUE(locations.values.empty());
  jvm.pump();
  ASSERT_EQ(fixes.threads.size(), 1u);
  ASSERT_EQ(locations.threads.size(), 1u);
  EXPECT_EQ(fixes.threads[0], std::this_thread::get_id());
  EXPECT_EQ(locations.threads[0], std::this_thread::get_id());
  EXPECT_EQ(locations.values[0], (std::vector<double>{5, 6, 7}));
  ov_llocationdestory(loc);
}

TEST_F(Position, GpsStopDropsQueuedAndLaterFixes) {
  auto& jvm = qtest::Jvm::get();
  Got got;
  ov_gpsstart(&sGpsA, &got);
  ASSERT_TRUE(sFeedGps(1, 2, 3, 4));
  ov_gpsstop();
  EXPECT_EQ(ov_gpsisbusy() & 0xFF, 0);
  EXPECT_EQ(gps, nullptr);
  EXPECT_FALSE(sFeedGps(5, 6, 7, 8));
  jvm.pump();
  // A host that reports anyway reaches nobody.
  Java_com_quorbel_sdk_api_Gps_sys_1gpsChange(jvm.env(), nullptr, 1, 2, 3, 4);
  EXPECT_TRUE(got.values.empty());
  ov_gpsstop();  // stopping twice is harmless
}

TEST_F(Position, GpsCallbackMayStopGps) {
  auto& jvm = qtest::Jvm::get();
  Got got;
  ov_gpsstart(&sStopInside, &got);
  ASSERT_TRUE(sFeedGps(1, 2, 3, 4));
  jvm.pump();
  EXPECT_EQ(got.values.size(), 1u);
  EXPECT_EQ(gps, nullptr);
}

TEST_F(Position, LocationReachesCallbackOnlyAfterRegist) {
  auto& jvm = qtest::Jvm::get();
  Got got;
  ov_llocation* loc = ov_llocationcreate();
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(sys_llocation, loc);
  EXPECT_EQ(ov_llocationisbusy(loc) & 0xFF, 0);
  EXPECT_FALSE(sFeedLocation(1, 2, 3)) << "nothing is reported before start";
  ov_llocationstart(loc);
  EXPECT_EQ(ov_llocationisbusy(loc) & 0xFF, 1);
  ASSERT_TRUE(sFeedLocation(1, 2, 3));
  jvm.pump();
  EXPECT_TRUE(got.values.empty()) << "no callback registered yet";

  EXPECT_EQ(ov_llocationregist(loc, &sLocation, &got), loc);
  ASSERT_TRUE(sFeedLocation(31.2304, 121.4737, 25.0));
  EXPECT_TRUE(got.values.empty());
  jvm.pump();
  ASSERT_EQ(got.values.size(), 1u);
  EXPECT_EQ(got.values[0], (std::vector<double>{31.2304, 121.4737, 25.0}));

  ov_llocationstop(loc);
  EXPECT_EQ(ov_llocationisbusy(loc) & 0xFF, 0);
  EXPECT_FALSE(sFeedLocation(4, 5, 6));
  ov_llocationdestory(loc);
  EXPECT_EQ(sys_llocation, nullptr);
  Java_com_quorbel_sdk_api_LLocation_sys_1llocationNotify(jvm.env(), nullptr, 7, 8, 9);
  jvm.pump();
  EXPECT_EQ(got.values.size(), 1u);
}

TEST_F(Position, DestroyingAnOlderLocationKeepsTheCurrentOne) {
  auto& jvm = qtest::Jvm::get();
  Got got;
  ov_llocation* old = ov_llocationcreate();
  ov_llocation* cur = ov_llocationcreate();
  ASSERT_NE(old, nullptr);
  ASSERT_NE(cur, nullptr);
  // Registration goes to the current handle whichever handle is named.
  EXPECT_EQ(ov_llocationregist(old, &sLocation, &got), cur);
  ov_llocationdestory(old);
  EXPECT_EQ(sys_llocation, cur);
  ov_llocationstart(cur);
  ASSERT_TRUE(sFeedLocation(1, 2, 3));
  jvm.pump();
  EXPECT_EQ(got.values.size(), 1u);
  ov_llocationdestory(cur);
  EXPECT_EQ(sys_llocation, nullptr);
}

TEST_F(Position, LocationNullHandleDoesNothing) {
  Got got;
  EXPECT_EQ(ov_llocationregist(nullptr, &sLocation, &got), nullptr);
  ov_llocationstart(nullptr);
  ov_llocationstop(nullptr);
  EXPECT_EQ(ov_llocationisbusy(nullptr), 0);
  ov_llocationdestory(nullptr);
}

TEST_F(Position, SensorReadingsReachTheirCallbackTruncated) {
  auto& jvm = qtest::Jvm::get();
  std::vector<Reading> got;
  sReadings = &got;
  int32_t cb = ov_sensorcallbackid(&sSensor);
  ASSERT_NE(cb, 0);
  EXPECT_EQ(ov_sensorcallbackid(&sSensor), cb);
  EXPECT_NE(ov_sensorcallbackid(&sOtherSensor), cb);
  EXPECT_EQ(ov_sensorcallbackid(nullptr), 0);

  int32_t id = ov_sensorstart(3, cb, 77);
  ASSERT_GE(id, 1);
  ASSERT_LE(id, INT16_MAX);
  jobject object = sensorobject;
  EXPECT_NE(object, nullptr);

  struct Case {
    float in;
    uint32_t out;
  } cases[] = {
      {12.7f, 12u},
      {-3.7f, static_cast<uint32_t>(-3)},  // negative readings keep their sign bits
      {0.99f, 0u},
      {-0.5f, 0u},
      {-2147483648.0f, 0x80000000u},
      {std::numeric_limits<float>::quiet_NaN(), 0u},
      {1e30f, 0xFFFFFFFFu},  // saturates at the largest 64-bit value first
      {-1e30f, 0u},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(jvm.callStaticInt(kFeed, "sensor", "(IIF)Z", id, 2, static_cast<double>(c.in)), 1);
  }
  EXPECT_TRUE(got.empty());
  jvm.pump();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, 3);
    EXPECT_EQ(got[i].index, 2);
    EXPECT_EQ(got[i].reading, cases[i].out) << "reading " << cases[i].in;
    EXPECT_EQ(got[i].user, 77);
  }

  // A second sensor shares the one host object.
  int32_t id2 = ov_sensorstart(4, cb, 5);
  EXPECT_NE(id2, id);
  EXPECT_EQ(sensorobject, object);
  ov_sensorstop(static_cast<int16_t>(id));
  ov_sensorstop(static_cast<int16_t>(id2));
  EXPECT_EQ(jvm.callStaticInt(kFeed, "sensor", "(IIF)Z", id, 0, 1.0), 0);
  ov_sensorstop(-1);
}

TEST_F(Position, SensorEventsWithUnknownCallbackNumbersAreDropped) {
  auto& jvm = qtest::Jvm::get();
  std::vector<Reading> got;
  sReadings = &got;
  int32_t cb = ov_sensorcallbackid(&sSensor);
  ASSERT_GE(ov_sensorstart(1, cb, 9), 1);  // makes the host object
  int dummy = 0;
  uint32_t otherFamily = HandleTableAdd(&dummy, HANDLE_SOCKET);
  const int32_t bad[] = {0, -1, 0x7FFFFFF0, static_cast<int32_t>(otherFamily)};
  for (int32_t b : bad) {
    ASSERT_EQ(jvm.callStaticInt(kFeed, "sensorRaw", "(IIIFI)Z", 1, b, 0, 1.0, 9), 1);
  }
  ASSERT_EQ(jvm.callStaticInt(kFeed, "sensorRaw", "(IIIFI)Z", 1, cb, 0, 5.5, 9), 1);
  jvm.pump();
  HandleTableRemove(otherFamily);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].reading, 5u);
}

TEST_F(Position, SensorObjectIsReleasedAtUnloadAndMadeAgainOnStart) {
  auto& jvm = qtest::Jvm::get();
  std::vector<Reading> got;
  sReadings = &got;
  int32_t cb = ov_sensorcallbackid(&sSensor);
  ASSERT_GE(ov_sensorstart(1, cb, 1), 1);
  ASSERT_NE(sensorobject, nullptr);
  sys_sensorrelease(jvm.env());
  EXPECT_EQ(sensorobject, nullptr);
  sys_sensorrelease(jvm.env());  // twice is harmless
  ov_sensorstop(1);              // no sensor object: nothing to stop
  int32_t id = ov_sensorstart(6, cb, 42);
  ASSERT_GE(id, 1);
  EXPECT_NE(sensorobject, nullptr);
  ASSERT_EQ(jvm.callStaticInt(kFeed, "sensor", "(IIF)Z", id, 1, -7.25), 1);
  jvm.pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 6);
  EXPECT_EQ(got[0].reading, static_cast<uint32_t>(-7));
  EXPECT_EQ(got[0].user, 42);
  ov_sensorstop(static_cast<int16_t>(id));
}
