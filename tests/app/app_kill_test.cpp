// The sample app killed outright in the middle of its run leaves none of the
// services it started behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_run.h"

// Starts the sample app through a shell, waits until its output shows the search service, and
// lists the app's direct child services from /proc. It then kills the app with SIGKILL and polls
// the listed pids for two seconds until each is gone or a zombie. The list has to be taken while
// the app lives, because its orphans get another parent.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string sRead(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Child {
  pid_t pid;
  std::string name;
};

// The stand-in services among the processes whose parent is pid.
std::vector<Child> sServicesOf(pid_t parent) {
  std::vector<Child> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = sRead(entry.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    // A process that ended since the directory was listed reads as an empty stat and is skipped
    // here.
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    // The name may itself hold parentheses, so fields count from the last one: in "812 (java) S
    // 640 ..." the state is at close + 2 and the parent, 640, at close + 4.
    const pid_t ppid = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
    if (ppid != parent) continue;
    // An unreadable link gives an empty name, which matches no service, instead of throwing.
    std::error_code ec;
    const std::string exe = fs::read_symlink(entry.path() / "exe", ec).filename().string();
    const bool service =
        exe == "syncserver" || (exe.size() > 7 && exe.compare(exe.size() - 7, 7, "service") == 0);
    if (service) out.push_back({static_cast<pid_t>(std::stol(name)), exe});
  }
  return out;
}

// A zombie counts as gone: it runs no more but keeps its pid until its new parent reaps it.
bool sGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  const std::string stat = sRead("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

TEST(SampleAppLife, KilledAppLeavesNoService) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "killed";
  // Clears an earlier run's output.txt, whose port line could end the wait below too soon.
  fs::remove_all(out);
  fs::create_directories(out);
  const std::string command =
      // env takes the sanitizer build's LD_PRELOAD word; exec keeps the app's pid.
      "exec env " + apptest::sampleApp((fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string(),
                                   "--steps 1 " + apptest::quote((out / "run").string())) +
      " >" + apptest::quote((out / "output.txt").string()) + " 2>&1";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t app = -1;
  ASSERT_EQ(posix_spawn(&app, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  // Mid-run: by the search demo the map, traffic and route services are up
  // (the search service itself may already be done).
  std::vector<Child> services;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < until && sRead(out / "output.txt").find("search service on port") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  services = sServicesOf(app);
  ASSERT_GE(services.size(), 2u) << sRead(out / "output.txt");

  kill(app, SIGKILL);
  // Reaps the app; the services aren't this process's children, so they can only be polled.
  waitpid(app, nullptr, 0);
  const auto end = Clock::now() + std::chrono::seconds(2);
  auto left = [&] {
    std::string names;
    for (const Child& c : services)
      if (!sGone(c.pid)) names += c.name + " ";
    return names;
  };
  while (!left().empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(left(), "") << "services left 2 s after the app was killed";
  // Survivors are killed so that a failed run leaves none behind.
  for (const Child& c : services)
    if (!sGone(c.pid)) kill(c.pid, SIGKILL);
}

}  // namespace
