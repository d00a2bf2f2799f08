// gpslib, platgpslib, tapilib, timelib and timerlib against the host's feeds.
#include <ctime>

#include "tests/scriptlibs/lua_fixture.h"

namespace {

constexpr const char* kFeed = "com/quorbel/sdk/host/PositionFeed";
constexpr const char* kTapi = "com/quorbel/sdk/api/Tapi";

class DeviceLibs : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    qtest::Jvm::get().callStaticVoid(kTapi, "reset", "()V");
    ASSERT_EQ(runFile("device.lua"), "");
  }
  void TearDown() override {
    slt::LuaFixture::TearDown();
    qtest::Jvm::get().callStaticVoid(kTapi, "reset", "()V");
    qtest::Jvm::get().useVirtualClock(false);
  }
  bool fix(double a, double b, double c, double d) {
    const bool taken = qtest::Jvm::get().callStaticInt(kFeed, "gps", "(DDDD)Z", a, b, c, d) != 0;
    qtest::Jvm::get().pump();
    return taken;
  }
};

TEST_F(DeviceLibs, TheLastStartedGpsHandleReceivesAndEitherStopStopsTheReceiver) {
  ASSERT_EQ(call("gps_two_handles"), "");
  ASSERT_TRUE(fix(116.5, 39.25, 12.0, 90.0));
  EXPECT_EQ(eval("#fixes"), "1");
  EXPECT_EQ(call("check_fix", {"1", "second", "116.5", "39.25", "12", "90"}), "");
  ASSERT_EQ(call("gps_stop_first"), "");
  fix(1, 2, 3, 4);
  EXPECT_EQ(eval("#fixes"), "1") << "stopping the first stopped the receiver";
}

TEST_F(DeviceLibs, NetworkLocation) {
  ASSERT_EQ(call("location_start"), "");
  ASSERT_TRUE(qtest::Jvm::get().callStaticInt(kFeed, "location", "(DDD)Z", 1.5, 2.5, 30.0));
  qtest::Jvm::get().pump();
  EXPECT_EQ(call("check_location", {"1.5", "2.5", "30"}), "");
}

TEST_F(DeviceLibs, TapiWithoutRecords) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.callStaticVoid(kTapi, "clearBaseStations", "()V");
  jvm.callStaticVoid(kTapi, "clearWifi", "()V");
  EXPECT_EQ(call("tapi_without_records"), "");
}

TEST_F(DeviceLibs, TapiRecords) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.callStaticVoid(kTapi, "clearBaseStations", "()V");
  jvm.callStaticVoid(kTapi, "addBaseStation", "(IIIISIDD)V", -2, 20361, 460, 1, static_cast<jshort>(-71), 3, 39.5,
                     116.25);
  jvm.callStaticVoid(kTapi, "setWifi", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;S)V",
                     jvm.env()->NewStringUTF("home"), jvm.env()->NewStringUTF("aa:bb"),
                     jvm.env()->NewStringUTF("10.0.0.2"), static_cast<jshort>(-40));
  jvm.callStaticVoid(kTapi, "setDevice", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                     jvm.env()->NewStringUTF("Maker"), jvm.env()->NewStringUTF("Model"), jvm.env()->NewStringUTF("14"));
  jvm.callStaticVoid(kTapi, "setNetType", "(I)V", 13);
  EXPECT_EQ(call("tapi_records"), "");
}

TEST_F(DeviceLibs, MktimeOfTimeIsTheCurrentSecond) {
  const long before = static_cast<long>(std::time(nullptr));
  const std::string seconds = eval("time_roundtrip()");
  const long after = static_cast<long>(std::time(nullptr));
  ASSERT_EQ(seconds.find("<error>"), std::string::npos) << seconds;
  const long got = std::stol(seconds);
  EXPECT_GE(got, before);
  EXPECT_LE(got, after);
}

TEST_F(DeviceLibs, TimersOnTheVirtualClock) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.useVirtualClock(true);
  ASSERT_EQ(call("timer_start"), "");
  jvm.advance(99);
  EXPECT_EQ(eval("ticks"), "0");
  jvm.advance(1);
  EXPECT_EQ(eval("ticks"), "1");
  EXPECT_EQ(eval("tick_context"), "tick");
  jvm.advance(1000);
  EXPECT_EQ(eval("ticks"), "3") << "re-armed twice from its own callback, the cancelled one never";
  EXPECT_EQ(eval("timerlib.isbusy(tm)"), "false");
}

}  // namespace
