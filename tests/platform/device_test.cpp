#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/device/mobile_id_testing.h"
#include "platform/device/ov_device.h"
#include "tests/support/jvm_environment.h"

namespace {
constexpr const char* kTapi = "com/quorbel/sdk/api/Tapi";

struct JText {
  JNIEnv* env;
  jstring s;
  explicit JText(const char* text) : env(qtest::Jvm::get().env()), s(text ? env->NewStringUTF(text) : nullptr) {}
  ~JText() {
    if (s) env->DeleteLocalRef(s);
  }
};

int sCalls(const char* name) {
  JText n(name);
  return qtest::Jvm::get().callStaticInt(kTapi, "calls", "(Ljava/lang/String;)I", n.s);
}

void sSetMobileId(const char* id) {
  JText t(id);
  qtest::Jvm::get().callStaticVoid(kTapi, "setMobileId", "(Ljava/lang/String;)V", t.s);
}

void sSetWifi(const char* name, const char* mac, const char* ip, int16_t signal) {
  JText a(name), b(mac), c(ip);
  qtest::Jvm::get().callStaticVoid(kTapi, "setWifi", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;S)V",
                                   a.s, b.s, c.s, static_cast<jshort>(signal));
}

std::filesystem::path sIdFile() { return qtest::Jvm::get().root(0) / "config/api/mobileid"; }

class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().callStaticVoid(kTapi, "reset", "()V");
    std::filesystem::remove(sIdFile());
    ovdevice_testing::ResetMobileIdCache();
    tapi = ov_tapicreate();
    ASSERT_NE(tapi, nullptr);
  }
  void TearDown() override { ov_tapidestroy(tapi); }
  ov_tapi* tapi = nullptr;
};

TEST_F(Device, MobileIdCreatedOnceAndKeptInItsFile) {
  sSetMobileId("860000000000042");
  const char* id = ov_tapigetmobileid(tapi);
  EXPECT_STREQ(id, "860000000000042");
  EXPECT_EQ(qtest::readFile(sIdFile()), "860000000000042");  // no terminator in the file
  EXPECT_EQ(sCalls("sys_tapigetmobileid"), 1);
  // Later calls, from any handle, return the same buffer without host or file access.
  std::filesystem::remove(sIdFile());
  sSetMobileId("999");
  ov_tapi* other = ov_tapicreate();
  EXPECT_EQ(ov_tapigetmobileid(other), id);
  EXPECT_EQ(ov_tapigetmobileid(tapi), id);
  EXPECT_STREQ(id, "860000000000042");
  EXPECT_EQ(sCalls("sys_tapigetmobileid"), 1);
  EXPECT_FALSE(std::filesystem::exists(sIdFile()));
  // A null handle still reads the process-wide id.
  EXPECT_EQ(ov_tapigetmobileid(nullptr), id);
  ov_tapidestroy(other);
}

TEST_F(Device, MobileIdFileWinsOverTheHost) {
  qtest::writeFile(sIdFile(), "FROMFILE77");
  sSetMobileId("860000000000042");
  EXPECT_STREQ(ov_tapigetmobileid(tapi), "FROMFILE77");
  EXPECT_EQ(sCalls("sys_tapigetmobileid"), 0);
  EXPECT_EQ(qtest::readFile(sIdFile()), "FROMFILE77");
}

TEST_F(Device, EmptyMobileIdFileCountsAsAbsent) {
  qtest::writeFile(sIdFile(), "");
  EXPECT_STREQ(ov_tapigetmobileid(tapi), "861234050000001");
  EXPECT_EQ(sCalls("sys_tapigetmobileid"), 1);
  EXPECT_EQ(qtest::readFile(sIdFile()), "861234050000001");
}

TEST_F(Device, MobileIdWithoutHostAnswerStaysEmpty) {
  sSetMobileId(nullptr);
  EXPECT_STREQ(ov_tapigetmobileid(tapi), "");
  EXPECT_FALSE(std::filesystem::exists(sIdFile()));
  // Asked again once the host knows one (the handle keeps no empty answer).
  sSetMobileId("42");
  ov_tapi* fresh = ov_tapicreate();
  EXPECT_STREQ(ov_tapigetmobileid(fresh), "42");
  ov_tapidestroy(fresh);
}

TEST_F(Device, MobileIdHoldsAtMost127Characters) {
  std::string longId(200, 'x');
  sSetMobileId(longId.c_str());
  EXPECT_EQ(std::string(ov_tapigetmobileid(tapi)), std::string(127, 'x'));
  EXPECT_EQ(qtest::readFile(sIdFile()), std::string(127, 'x'));
  // A file longer than that is read up to the buffer's size.
  ovdevice_testing::ResetMobileIdCache();
  qtest::writeFile(sIdFile(), std::string(130, 'y'));
  EXPECT_EQ(std::string(ov_tapigetmobileid(tapi)), std::string(127, 'y'));
}

TEST_F(Device, UnwritableIdFileStillGivesTheHostId) {
  std::filesystem::create_directories(sIdFile());  // a folder where the file should be
  EXPECT_STREQ(ov_tapigetmobileid(tapi), "861234050000001");
  EXPECT_TRUE(std::filesystem::is_directory(sIdFile()));
  std::filesystem::remove(sIdFile());
}

TEST_F(Device, NullHandleWithoutIdIsEmptyAndAsksNobody) {
  qtest::writeFile(sIdFile(), "FROMFILE77");
  EXPECT_STREQ(ov_tapigetmobileid(nullptr), "");
  EXPECT_EQ(sCalls("sys_tapigetmobileid"), 0);
}

TEST_F(Device, ImsiIsAskedOnce) {
  EXPECT_STREQ(ov_tapigetimsi(tapi), "460001234567890");
  EXPECT_STREQ(ov_tapigetimsi(tapi), "460001234567890");
  EXPECT_EQ(sCalls("sys_tapigetimsi"), 1);
}

TEST_F(Device, BaseStationsReadFieldByField) {
  auto& jvm = qtest::Jvm::get();
  jvm.callStaticVoid(kTapi, "clearBaseStations", "()V");
  EXPECT_EQ(ov_tapigetbscount(tapi), 0);
  EXPECT_EQ(ov_tapigetbsbyindex(tapi, 0), nullptr);
  const char* sig = "(IIIISIDD)V";
  jvm.callStaticVoid(kTapi, "addBaseStation", sig, 4301, 20361, 460, 1, static_cast<jshort>(-71), 3, 39.9087,
                     116.3975);
  jvm.callStaticVoid(kTapi, "addBaseStation", sig, -2, 0x7FFFFFFF, 310, 260, static_cast<jshort>(-32768), 0x1FE,
                     -33.5, -70.25);
  ASSERT_EQ(ov_tapigetbscount(tapi), 2);
  ov_tapibsinfo* a = ov_tapigetbsbyindex(tapi, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->lac, 4301);
  EXPECT_EQ(a->cellId, 20361);
  EXPECT_EQ(a->mcc, 460);
  EXPECT_EQ(a->mnc, 1);
  EXPECT_EQ(a->signalStrength, -71);
  EXPECT_EQ(a->type, 3);
  EXPECT_DOUBLE_EQ(a->lat, 39.9087);
  EXPECT_DOUBLE_EQ(a->lon, 116.3975);
  // One record per handle, refilled by the next answer.
  ov_tapibsinfo* b = ov_tapigetbsbyindex(tapi, 1);
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->lac, -2);
  EXPECT_EQ(b->cellId, 0x7FFFFFFF);
  EXPECT_EQ(b->mcc, 310);
  EXPECT_EQ(b->mnc, 260);
  EXPECT_EQ(b->signalStrength, -32768);
  EXPECT_EQ(b->type, 0xFE);  // the low 8 bits of the host's int
  EXPECT_DOUBLE_EQ(b->lat, -33.5);
  EXPECT_DOUBLE_EQ(b->lon, -70.25);
  EXPECT_EQ(ov_tapigetbsbyindex(tapi, 2), nullptr);
  EXPECT_EQ(ov_tapigetbsbyindex(tapi, -1), nullptr);
  EXPECT_EQ(ov_tapigetbsbyindex(nullptr, 0), nullptr);
}

TEST_F(Device, WifiReadFieldByField) {
  ov_tapiwifiinfo* w = ov_tapigetconnwifiinfo(tapi);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->name, "quorbel-lab");
  EXPECT_STREQ(w->mac, "02:00:00:00:00:01");
  EXPECT_STREQ(w->ip, "192.168.1.20");
  EXPECT_EQ(w->signalStrength, -48);
  // Texts are replaced; a null Java field gives a null text; non-ASCII names survive.
  sSetWifi("caf\xc3\xa9 \xe5\x8c\x97\xe4\xba\xac", nullptr, "10.0.0.7", -90);
  ov_tapiwifiinfo* again = ov_tapigetconnwifiinfo(tapi);
  EXPECT_EQ(again, w);
  EXPECT_STREQ(w->name, "caf\xc3\xa9 \xe5\x8c\x97\xe4\xba\xac");
  EXPECT_EQ(w->mac, nullptr);
  EXPECT_STREQ(w->ip, "10.0.0.7");
  EXPECT_EQ(w->signalStrength, -90);
  qtest::Jvm::get().callStaticVoid(kTapi, "clearWifi", "()V");
  EXPECT_EQ(ov_tapigetconnwifiinfo(tapi), nullptr);
  EXPECT_EQ(ov_tapigetconnwifiinfo(nullptr), nullptr);
}

TEST_F(Device, DeviceInfoNetTypeAndDensity) {
  auto& jvm = qtest::Jvm::get();
  JText maker("Acme"), os("12");
  jvm.callStaticVoid(kTapi, "setDevice", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", maker.s,
                     nullptr, os.s);
  jvm.callStaticVoid(kTapi, "setNetType", "(I)V", 13);
  jvm.callStaticVoid(kTapi, "setDensity", "(F)V", 2.75);
  ov_tapideviceinfo* d = ov_tapigetdeviceinfo(tapi);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->manufacturer, "Acme");
  EXPECT_EQ(d->model, nullptr);
  EXPECT_STREQ(d->osVersion, "12");
  EXPECT_EQ(ov_tapigetdeviceinfo(tapi), d);
  EXPECT_EQ(sCalls("sys_tapigetmanufacturername"), 1);
  EXPECT_EQ(ov_tapigetnettype(tapi), 13);
  EXPECT_FLOAT_EQ(ov_tapigetdensity(tapi), 2.75f);
}

TEST_F(Device, NullHandleQueriesReturnNothing) {
  EXPECT_EQ(ov_tapigetimsi(nullptr), nullptr);
  EXPECT_EQ(ov_tapigetnettype(nullptr), 0);
  EXPECT_EQ(ov_tapigetbscount(nullptr), 0);
  EXPECT_EQ(ov_tapigetdeviceinfo(nullptr), nullptr);
  EXPECT_EQ(ov_tapigetdensity(nullptr), 0.0f);
  ov_tapidestroy(nullptr);
  EXPECT_EQ(sCalls("sys_tapigetimsi") + sCalls("sys_tapigetnettype") + sCalls("sys_tapidestroy"), 0);
}

TEST_F(Device, DestroyReachesTheHost) {
  ov_tapigetimsi(tapi);
  ov_tapigetconnwifiinfo(tapi);
  ov_tapigetbsbyindex(tapi, 0);
  ov_tapigetdeviceinfo(tapi);
  ov_tapidestroy(tapi);
  tapi = nullptr;
  EXPECT_EQ(sCalls("sys_tapicreate"), 1);
  EXPECT_EQ(sCalls("sys_tapidestroy"), 1);
}

}  // namespace
