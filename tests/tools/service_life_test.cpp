// The life of the stand-in service programs: SIGTERM ends them promptly even
// while a request thread is busy, and a parent killed outright takes its
// services with it. Plus the socket option that keeps small answers prompt.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/navi/route_fixture.h"
#include "tests/tools/run_program.h"
#include "tools/mapservice/map_service.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSmallTown = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";
const std::string kRouteTown = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/route_town.osm";
const char kKey[] = "MDEyMzQ1Njc4OWFiY2RlZg==";

fs::path sDir(const std::string& name) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-roots/service_life" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string sRead(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The port of the "listening on 127.0.0.1:PORT" line in the file, 0 until it shows.
int sWaitForPort(const fs::path& out, int timeoutMs = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    const std::string text = sRead(out);
    const size_t at = text.find("listening on 127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
      return std::atoi(text.c_str() + at + 23);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// A connected socket that has sent the request; the caller closes it.
int sSend(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

// Gone: no such process, or a zombie nobody has reaped yet.
bool sGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  return close == std::string::npos || (close + 2 < text.size() && text[close + 2] == 'Z');
}

struct Busy {
  std::vector<std::string> args;  // after the program
  std::string request;            // one that waits on the service's delay
};

// SIGTERM while a request thread sits in a 20 s delay: the program ends at
// once with status 0 instead of finishing the answer first.
TEST(ServiceLife, SigtermStopsPromptlyWithARequestInFlight) {
  const fs::path dir = sDir("sigterm");
  std::ofstream(dir / "key") << kKey << "\n";
  std::ofstream(dir / "config.json") << "{\"a\":1}";
  const std::vector<Busy> cases = {
      {{QUORBEL_MAPSERVICE_EXE, "--port", "0", "--delay", "20000"},
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"},
      {{QUORBEL_SEARCHSERVICE_EXE, "--osm", kSmallTown, "--key-file", (dir / "key").string(), "--port", "0",
        "--delay", "20000"},
       "GET /rgc?x=1&key=a HTTP/1.1\r\nHost: x\r\n\r\n"},
      {{QUORBEL_SCRIPTSERVICE_EXE, "--config", (dir / "config.json").string(), "--port", "0", "--delay", "20000"},
       "GET /config HTTP/1.1\r\nHost: x\r\n\r\n"},
  };
  for (const Busy& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const fs::path out = dir / "out.txt";
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = tooltest::spawnProgram(c.args, fd);
    close(fd);
    ASSERT_GT(pid, 0);
    const int port = sWaitForPort(out);
    ASSERT_GT(port, 0) << sRead(out);
    const int client = sSend(port, c.request);
    ASSERT_GE(client, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the handler is in its delay
    const auto sent = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(tooltest::waitProgram(pid), 0) << sRead(out);
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1500));
    close(client);
  }
}

// SIGINT ends a service started in the background by a shell, which starts
// such jobs with SIGINT ignored.
TEST(ServiceLife, SigintEndsABackgroundService) {
  const fs::path dir = sDir("sigint");
  const fs::path out = dir / "out.txt";
  const std::string script =
      std::string(QUORBEL_MAPSERVICE_EXE) + " --port 0 >" + out.string() + " 2>&1 &\necho $!\nwait\n";
  int fromShell[2];
  ASSERT_EQ(pipe2(fromShell, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fromShell[1], 1);
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t shell = -1;
  ASSERT_EQ(posix_spawn(&shell, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fromShell[1]);
  FILE* in = fdopen(fromShell[0], "r");
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  std::fclose(in);
  const pid_t pid = static_cast<pid_t>(std::atol(line));
  ASSERT_GT(sWaitForPort(out), 0) << sRead(out);
  kill(pid, SIGINT);
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (!sGone(pid) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(sGone(pid));
  if (!sGone(pid)) kill(pid, SIGKILL);
  waitpid(shell, nullptr, 0);
}

// A bad port is refused rather than read as some other number.
TEST(ServiceLife, PortMustBeANumberInRange) {
  const fs::path dir = sDir("port");
  for (const char* port : {"65536", "-1", "80x", ""}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(tooltest::runProgram({QUORBEL_MAPSERVICE_EXE, "--port", port}, (dir / "out.txt").string()), 2);
  }
}

// The app stand-in: a shell that starts all nine services the way the sample
// app does (children with pipes and files), one of them busy on a request,
// and is then killed with SIGKILL. Within 2 s none of its services is left.
TEST(ServiceLife, ServicesEndWhenTheAppIsKilled) {
  const fs::path dir = sDir("app");
  std::ofstream(dir / "key") << kKey << "\n";
  std::ofstream(dir / "config.json") << "{\"a\":1}";
  {
    rspack::PackageWriter w;
    w.add(20, mapdata::writeMapConfig(routefix::nineLevels()), rspack::Storage::Gzip);
    ASSERT_TRUE(w.write(dir / "vmap.rs"));
  }
  fs::create_directories(dir / "catalogue");
  std::ofstream(dir / "catalogue/a.dat") << "abc";
  std::ofstream(dir / "catalogue/catalogue.json")
      << R"([{"categoryid":"1","file":"a.dat","path":"fs0:/res/a.dat","vs":"2"}])";
  struct Service {
    std::string name;
    std::string command;
  };
  const std::vector<Service> services = {
      {"map", std::string(QUORBEL_MAPSERVICE_EXE) + " --port 0"},
      {"search", std::string(QUORBEL_SEARCHSERVICE_EXE) + " --osm " + kSmallTown + " --key-file " +
                     (dir / "key").string() + " --port 0 --delay 20000"},
      {"script", std::string(QUORBEL_SCRIPTSERVICE_EXE) + " --config " + (dir / "config.json").string()},
      {"realscene", std::string(QUORBEL_REALSCENESERVICE_EXE) + " --osm " + kRouteTown},
      {"route", std::string(QUORBEL_ROUTESERVICE_EXE) + " --osm " + kRouteTown + " --config " +
                    (dir / "vmap.rs").string()},
      {"res", std::string(QUORBEL_RESSERVICE_EXE) + " --catalogue " + (dir / "catalogue").string()},
      {"traffic", std::string(QUORBEL_TRAFFICSERVICE_EXE) + " --data " + (dir / "catalogue").string() +
                      " --config " + (dir / "vmap.rs").string()},
      {"citymap", std::string(QUORBEL_CITYMAPSERVICE_EXE) + " --osm " + kRouteTown + " --config " +
                      (dir / "vmap.rs").string() + " --work " + (dir / "work").string()},
      // The sync server reads control lines from the app: its stdin stays open.
      {"sync", std::string(QUORBEL_SYNCSERVER_EXE) + " --port 0 --store " + (dir / "store").string() +
                   " --user u --password p <&3"},
  };
  std::string script = "exec 3<&0\n";
  for (const Service& s : services)
    script += s.command + " >" + (dir / (s.name + ".out")).string() + " 2>&1 &\necho $!\n";
  script += "wait\n";

  int toApp[2], fromApp[2];
  ASSERT_EQ(pipe2(toApp, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromApp, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toApp[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromApp[1], 1);
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t app = -1;
  ASSERT_EQ(posix_spawn(&app, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(toApp[0]);
  close(fromApp[1]);

  FILE* pids = fdopen(fromApp[0], "r");
  std::vector<pid_t> children;
  char line[64];
  while (children.size() < services.size() && std::fgets(line, sizeof line, pids))
    children.push_back(static_cast<pid_t>(std::atol(line)));
  ASSERT_EQ(children.size(), services.size());
  for (const Service& s : services) ASSERT_GT(sWaitForPort(dir / (s.name + ".out")), 0) << s.name;
  // Mid-run: the search service is busy on a request.
  const int client = sSend(sWaitForPort(dir / "search.out"), "GET /rgc?x=1&key=a HTTP/1.1\r\nHost: x\r\n\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  const auto end = Clock::now() + std::chrono::seconds(2);
  auto left = [&] {
    std::string names;
    for (size_t i = 0; i < children.size(); ++i)
      if (!sGone(children[i])) names += services[i].name + " ";
    return names;
  };
  while (!left().empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(left(), "") << "services left 2 s after the app was killed";
  for (pid_t p : children)
    if (!sGone(p)) kill(p, SIGKILL);
  close(client);
  std::fclose(pids);
  close(toApp[1]);
}

// Small answers on a kept-alive connection leave at once: each connection a
// service accepts has TCP_NODELAY set.
TEST(ServiceLife, AcceptedConnectionsSendWithoutDelay) {
  mapservice::MapService service(mapservice::ServiceOptions{});
  ASSERT_TRUE(service.start(0));
  const int client = sSend(service.port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
  ASSERT_GE(client, 0);
  char buf[256];
  ASSERT_GT(recv(client, buf, sizeof buf, 0), 0);  // answered: the connection is accepted
  sockaddr_in mine{};
  socklen_t len = sizeof mine;
  getsockname(client, reinterpret_cast<sockaddr*>(&mine), &len);
  // The service's end of this connection is the socket whose peer is our end.
  int accepted = 0, withNoDelay = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    socklen_t plen = sizeof peer;
    if (fd == client || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) continue;
    if (peer.sin_family != AF_INET || peer.sin_port != mine.sin_port) continue;
    ++accepted;
    int on = 0;
    socklen_t olen = sizeof on;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &olen) == 0 && on) ++withNoDelay;
  }
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(withNoDelay, 1);
  close(client);
  service.stop();
}

}  // namespace
