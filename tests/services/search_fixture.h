// What the search tests share: the stand-in search service over the small
// test town with a test key of their own, the client's settings pointed at it,
// and a recorder of what reaches a query's callback.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/ov_http.h"
#include "platform/service_settings.h"
#include "services/search/search_client.h"
#include "tests/support/jvm_environment.h"
#include "tools/searchservice/search_service.h"

namespace searchtest {

// 24 Base64 characters ("search-test-key-01"), and another key.
constexpr const char kTestKey[] = "c2VhcmNoLXRlc3Qta2V5LTAx";
constexpr const char kOtherKey[] = "b3RoZXItdGVzdC1rZXktMDI=";

inline void setKey(const char* key) {
  const char* names[] = {SERVICE_SETTING_SEARCH_KEY1, SERVICE_SETTING_SEARCH_KEY2, SERVICE_SETTING_SEARCH_KEY3,
                         SERVICE_SETTING_SEARCH_KEY4, SERVICE_SETTING_SEARCH_KEY5, SERVICE_SETTING_SEARCH_KEY6};
  for (int i = 0; i < 6; ++i) {
    const std::string piece = key ? std::string(key).substr(4 * i, 4) : std::string();
    ServiceSettingsSet(names[i], key ? piece.c_str() : nullptr);
  }
}

inline searchservice::Town smallTown() {
  searchservice::Town town;
  std::string error;
  EXPECT_TRUE(
      searchservice::loadTown(std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm", "", &town, &error))
      << error;
  return town;
}

// The signed part of a request target: from behind "?" up to "&key=".
inline std::string unsignedQuery(const std::string& target) {
  const size_t q = target.find('?'), k = target.rfind("&key=");
  return q == std::string::npos || k == std::string::npos ? target : target.substr(q + 1, k - q - 1);
}

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    // Network time-outs and the session pool's dispatcher run on the virtual clock.
    jvm.useVirtualClock(true);
    // A fresh session pool: earlier tests may have left its host groups in use.
    netManagerRelease();
    jvm.pump();
    ASSERT_TRUE(service.start(0));
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port());
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_SEARCH_URL, url.c_str()), 1);
    setKey(kTestKey);
  }
  void TearDown() override {
    service.stop();
    netManagerRelease();
    jvm.pump();
    jvm.useVirtualClock(false);
    setKey(nullptr);
    ServiceSettingsSet(SERVICE_SETTING_SEARCH_URL, nullptr);
  }
  // Pumps the host's main queue (where network events arrive), moving virtual
  // time on by 1 ms per real ms, until cond holds.
  bool drive(const std::function<bool()>& cond, int ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (cond()) return true;
      jvm.advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  // Waits until n requests reached the service and the client is done with them.
  void settle(size_t requests, const std::function<bool()>& done) {
    EXPECT_TRUE(drive([&] { return service.requests().size() >= requests && done(); }));
    // Anything late would show up here.
    drive([] { return false; }, 100);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  searchservice::SearchService service{smallTown(), kTestKey};
};

}  // namespace searchtest
