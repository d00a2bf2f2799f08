// The sample app's script steps over the small test town, run twice in one
// output folder: the configuration script's four reports, the fix a GpsCtrl
// listener hears, the town centre's description and the value the Lua
// natives read back; the second run finds what the first stored.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string sShellQuoted(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// The app's output (stdout and stderr) and its exit status.
int sRunApp(const fs::path& out, std::string* output) {
  const std::string command =
      std::string(QUORBEL_SAMPLE_PRELOAD) + sShellQuoted(QUORBEL_JAVA) + " -Djava.awt.headless=true -cp " +
      sShellQuoted(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) + " -Dquorbel.sample.osm=" +
      sShellQuoted((fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string()) +
      " com.quorbel.sample.SampleApp --steps 1 " + sShellQuoted(out.string()) + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buffer{};
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), p)) > 0;) output->append(buffer.data(), n);
  return pclose(p);
}

// The part of the output between "scripts:" and the favourites step.
std::string sScriptLines(const std::string& output) {
  const size_t from = output.find("scripts:\n");
  const size_t to = output.find("favourites:\n", from == std::string::npos ? 0 : from);
  if (from == std::string::npos || to == std::string::npos) return "";
  return output.substr(from, to - from);
}

std::string sReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

constexpr const char* kGreeting = "Hello from the configuration service";

}  // namespace

TEST(SampleAppScripts, ReportsFixDescriptionAndStoredValueAcrossTwoRuns) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "scripts";
  fs::remove_all(out);
  std::string first;
  ASSERT_EQ(sRunApp(out, &first), 0) << first;
  const std::string lines = sScriptLines(first);
  ASSERT_FALSE(lines.empty()) << first;

  // The four reports, in order, after the scheduler's start.
  const std::regex saved(
      "  scheduler event 402 \\(1\\): saved fs1:/config/app\\.json \\(\\d+ bytes\\), md5 ([0-9a-f]{32})\n");
  std::smatch digest;
  ASSERT_TRUE(std::regex_search(lines, digest, saved)) << lines;
  const size_t started = lines.find("scripts started (112");
  const size_t fetched = lines.find("  scheduler event 401 (200): configuration 'sample app' fetched (");
  const size_t stored = lines.find(std::string("  scheduler event 403 (1): stored '") + kGreeting +
                                   " (start 1)', start count 1; stored before: nothing\n");
  const size_t device = lines.find("  scheduler event 404 (0): device id ");
  ASSERT_NE(fetched, std::string::npos) << lines;
  ASSERT_NE(stored, std::string::npos) << lines;
  ASSERT_NE(device, std::string::npos) << lines;
  EXPECT_LT(started, fetched);
  EXPECT_LT(fetched, static_cast<size_t>(digest.position(0)));
  EXPECT_LT(static_cast<size_t>(digest.position(0)), stored);
  EXPECT_LT(stored, device);
  EXPECT_NE(lines[device + std::string("  scheduler event 404 (0): device id ").size()], '\n') << lines;
  // The digest is kept beside the saved configuration, which is the service's JSON.
  const fs::path config = out / "roots" / "fs1" / "config" / "app.json";
  EXPECT_EQ(sReadFile(config.string() + ".md5"), digest[1].str());
  EXPECT_NE(sReadFile(config).find(std::string("\"greeting\": \"") + kGreeting + "\""), std::string::npos);

  // The injected fix reaches the listener with the receiver's four values;
  // the location script keeps it in memory and in its file.
  EXPECT_TRUE(
      std::regex_search(lines, std::regex("  GpsAdapter received: gps [0-9.]+ [0-9.]+ 12\\.5 90\\.0 0\\.0 0\\.0\n")))
      << lines;
  EXPECT_TRUE(std::regex_search(
      lines, std::regex("  last position in memory: \\[[0-9.]+, [0-9.]+, 12\\.5, 90\\.0, 0\\.0, 0\\.0\\]")))
      << lines;
  EXPECT_TRUE(std::regex_search(lines, std::regex("  last position in the file: \\[[0-9.]+, [0-9.]+, 12\\.5, 90\\.0")))
      << lines;
  // The description names the configuration's nearest place.
  EXPECT_TRUE(std::regex_search(
      lines, std::regex("  PoiCtrl: description \"town centre\" \\d+ \\d+ \"the town centre, 0 m\"\n")))
      << lines;
  EXPECT_NE(
      lines.find(std::string("  Lua value: '") + kGreeting + " (start 1)' at start 1; stored before: 'nothing'\n"),
      std::string::npos)
      << lines;
  EXPECT_EQ(first.find("scripts: FAILED"), std::string::npos) << first;

  // The second run in the same folder reads what the first stored.
  std::string second;
  ASSERT_EQ(sRunApp(out, &second), 0) << second;
  const std::string again = sScriptLines(second);
  const std::string before = std::string("stored before: '") + kGreeting + " (start 1)'";
  EXPECT_NE(again.find(std::string("  scheduler event 403 (2): stored '") + kGreeting + " (start 2)', start count 2; " +
                       before + "\n"),
            std::string::npos)
      << again;
  EXPECT_NE(again.find(std::string("  Lua value: '") + kGreeting + " (start 2)' at start 2; " + before + "\n"),
            std::string::npos)
      << again;
  EXPECT_EQ(second.find("scripts: FAILED"), std::string::npos) << second;
}
