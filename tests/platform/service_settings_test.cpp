// The one home of the service settings: defaults, refusals, restore.
#include <gtest/gtest.h>

#include <string>

#include "platform/ov_stdlib.h"
#include "platform/service_settings.h"
#include "tests/support/jvm_environment.h"

namespace {

std::string sGet(const char* key) {
  char buf[128];
  return ServiceSettingsGet(key, buf, sizeof buf) >= 0 ? std::string(buf) : std::string("<none>");
}

TEST(ServiceSettings, EntriesStartAtTheirDefaultsAndRestoreOnNull) {
  qtest::Jvm::get();
  EXPECT_EQ(sGet(SERVICE_SETTING_MAP_URL), "http://127.0.0.1:8080/map");
  ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_MAP_URL, "http://127.0.0.1:9/x"), 1);
  EXPECT_EQ(sGet(SERVICE_SETTING_MAP_URL), "http://127.0.0.1:9/x");
  // A value that is not a URL is refused and the old one kept.
  EXPECT_EQ(ServiceSettingsSet(SERVICE_SETTING_MAP_URL, "ftp://host"), 0);
  EXPECT_EQ(sGet(SERVICE_SETTING_MAP_URL), "http://127.0.0.1:9/x");
  ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr), 1);
  EXPECT_EQ(sGet(SERVICE_SETTING_MAP_URL), "http://127.0.0.1:8080/map");
}

TEST(ServiceSettings, SecretsHaveNoDefaultAndCopyOut) {
  qtest::Jvm::get();
  EXPECT_EQ(ServiceSettingsDup(SERVICE_SETTING_SYNC_PASSWORD), nullptr);
  ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, "38027"), 1);
  char* copy = ServiceSettingsDup(SERVICE_SETTING_SYNC_PASSWORD);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "38027");
  ov_free(copy);
  ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
}

TEST(ServiceSettings, UnknownKeysAndShortBuffersFail) {
  qtest::Jvm::get();
  char small[8];
  EXPECT_EQ(ServiceSettingsSet("no.such", "x"), 0);
  EXPECT_EQ(ServiceSettingsSet(nullptr, "x"), 0);
  EXPECT_EQ(ServiceSettingsGet("no.such", small, sizeof small), -1);
  EXPECT_EQ(ServiceSettingsGet(SERVICE_SETTING_MAP_URL, small, sizeof small), -1);
  EXPECT_EQ(ServiceSettingsGet(SERVICE_SETTING_MAP_URL, nullptr, 0), -1);
}

}  // namespace
