// The sample app's online services over the small test town: the reverse
// geocode and the search printed with their results, and the city-map
// download with its events, the check before and after and the owner text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string sQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

int sRun(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) output->append(buffer.data(), n);
  return pclose(p);
}

}  // namespace

TEST(SampleAppServices, SearchResultsAndCityMapEventsArePrinted) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "services";
  fs::remove_all(out);
  const std::string command =
      std::string(QUORBEL_SAMPLE_PRELOAD) + sQuote(QUORBEL_JAVA) + " -Djava.awt.headless=true -cp " +
      sQuote(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) +
      " -Dquorbel.sample.osm=" + sQuote((fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string()) +
      " com.quorbel.sample.SampleApp --steps 1 " + sQuote(out.string());
  std::string output;
  ASSERT_EQ(sRun(command, &output), 0) << output;

  // The town centre lies on Oak Lane by its crossing with Main Street; the
  // search for the road finds the street itself.
  const size_t search = output.find("search:\n");
  ASSERT_NE(search, std::string::npos) << output;
  EXPECT_NE(output.find("key set", search), std::string::npos) << output;
  EXPECT_NE(output.find("    road: Oak Lane", search), std::string::npos) << output;
  EXPECT_NE(output.find("    crossing: Main Street / Oak Lane", search), std::string::npos) << output;
  const size_t found = output.find("  search for 'Oak Lane' in Testville: status 0", search);
  ASSERT_NE(found, std::string::npos) << output;
  EXPECT_NE(output.find("    1. Oak Lane (street) at ", found), std::string::npos) << output;
  EXPECT_EQ(output.find("search: FAILED"), std::string::npos) << output;

  // The city map: not there before, every download event in order, installed after.
  const size_t city = output.find("city map:\n");
  ASSERT_NE(city, std::string::npos) << output;
  EXPECT_NE(output.find("  check before: 0", city), std::string::npos) << output;
  std::vector<int> events;
  const std::regex event("  event (\\d+) \\(420105, -?\\d+\\)");
  const std::string tail = output.substr(city);
  for (std::sregex_iterator it(tail.begin(), tail.end(), event), end; it != end; ++it)
    events.push_back(std::stoi((*it)[1]));
  ASSERT_FALSE(events.empty()) << output;
  EXPECT_EQ(events.front(), 0);
  EXPECT_EQ(events.back(), 7);
  for (int e : {1, 3, 4, 6, 9}) EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
  EXPECT_EQ(std::find(events.begin(), events.end(), 5), events.end()) << output;
  EXPECT_NE(output.find("  check after: 1", city), std::string::npos) << output;
  EXPECT_NE(output.find("  owner text: Riverside, Tamberly, Vellmoor Province", city), std::string::npos) << output;
  EXPECT_NE(output.find("sample app: done"), std::string::npos) << output;
}
