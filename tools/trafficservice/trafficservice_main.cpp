// trafficservice: the stand-in traffic service as a program. Prints
// "trafficservice: listening on 127.0.0.1:<port>" once it accepts requests,
// then one line per request answered, and serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/mapdata/mesh_record.h"
#include "tools/servicebase/service_life.h"
#include "tools/trafficservice/traffic_service.h"

namespace {

const char kUsage[] =
    "usage: trafficservice [--port N] --data DIR --config vmap.rs [--poll-interval S] [--gate N]\n"
    "                      [--advance-every N] [--status CODE] [--delay MS] [--chunk BYTES]\n"
    "                      [--chunk-delay MS] [--package FILE] [--package-index N] [--no-time-record]\n"
    "                      [--zero-time] [--poll-no-time] [--bad-gzip] [--omit C,R]... [--state N]\n"
    "  --data DIR         mapgen's service folder (DIR/<level>/<column>_<row>.mesh)\n"
    "  --config FILE      the map package whose item 20 gives the levels and scales\n"
    "  --poll-interval S  poll interval of poll answers (default 30)\n"
    "  --gate N           mesh gate of poll answers; non-zero sends the asked mesh too\n"
    "  --advance-every N  polls per traffic epoch (default 1: every poll finds newer data)\n"
    "  --status CODE      answer every request with this HTTP status\n"
    "  --delay MS         wait before answering\n"
    "  --chunk BYTES      write answers in pieces of BYTES, --chunk-delay MS apart\n"
    "  --package FILE     add a new traffic package ('n') record at record position --package-index N\n"
    "  --no-time-record   mesh answers without their data time record\n"
    "  --zero-time        mesh answers with data time 0\n"
    "  --poll-no-time     poll answers without their server time record\n"
    "  --bad-gzip         damage every mesh body\n"
    "  --omit C,R         leave that mesh out of every answer\n"
    "  --state N          every line in state N\n";

// Text that does not start with a number gives 0 and trailing characters are ignored, so "30s"
// reads as 30 and "abc" as 0. Callers get no sign of bad input.
long number(const char* s) { return s ? std::strtol(s, nullptr, 10) : 0; }

}  // namespace

// Collects service options and faults from the arguments, loads the map configuration, and only
// then builds and starts the service. Returns 2 for bad arguments or configuration and 1 when the
// port cannot be bound.
int main(int argc, char** argv) {
  servicebase::watchLifetime();
  trafficservice::ServiceOptions options;
  trafficservice::Faults faults;
  std::string config;
  int port = 0;
  // Switches without a value, and those with a number.
  const std::map<std::string, bool*> flags = {{"--no-time-record", &faults.noTimeRecord},
                                              {"--zero-time", &faults.zeroTime},
                                              {"--poll-no-time", &faults.pollNoTime},
                                              {"--bad-gzip", &faults.badGzip}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Null on the last argument. That is no error yet, because help and the plain switches need no
    // value.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Looked up before the value check, so a switch may come last and never swallows the argument
    // after it.
    if (auto f = flags.find(a); f != flags.end()) {
      *f->second = true;
      continue;
    }
    if (!v) {
      std::fprintf(stderr, "trafficservice: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    // Steps over the value, so the loop goes on with the next option name. In "--gate 1
    // --zero-time", the 1 is never taken for an option.
    ++i;
    if (a == "--port") {
      if (!servicebase::parsePort(v, &port)) {
        std::fprintf(stderr, "trafficservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--data") {
      options.dataDir = v;
    } else if (a == "--config") {
      config = v;
    } else if (a == "--poll-interval") {
      options.pollInterval = static_cast<uint16_t>(number(v));
    } else if (a == "--gate") {
      options.gate = static_cast<uint16_t>(number(v));
    } else if (a == "--advance-every") {
      options.advanceEvery = static_cast<uint32_t>(number(v));
    } else if (a == "--status") {
      faults.status = static_cast<int>(number(v));
    } else if (a == "--delay") {
      faults.delayMs = static_cast<int>(number(v));
    } else if (a == "--chunk") {
      faults.chunkBytes = static_cast<size_t>(number(v));
    } else if (a == "--chunk-delay") {
      faults.chunkDelayMs = static_cast<int>(number(v));
    } else if (a == "--package") {
      // An empty file is refused because the service takes empty package bytes to mean that no
      // package record is wanted.
      if (!mapdata::readFile(v, &faults.package) || faults.package.empty()) {
        std::fprintf(stderr, "trafficservice: cannot read package %s\n", v);
        return 2;
      }
    } else if (a == "--package-index") {
      faults.packageIndex = static_cast<size_t>(number(v));
    } else if (a == "--omit") {
      unsigned long c = 0, r = 0;
      // Both numbers must parse: "12,7" names column 12, row 7, while "12" alone ends the program.
      // The option can be repeated, and naming a mesh twice changes nothing because omit is a set.
      if (std::sscanf(v, "%lu,%lu", &c, &r) != 2) {
        std::fprintf(stderr, "trafficservice: --omit takes COLUMN,ROW\n");
        return 2;
      }
      faults.omit.insert(mapdata::meshId(static_cast<uint32_t>(c), static_cast<uint32_t>(r)));
    } else if (a == "--state") {
      // Any negative number keeps the hashed states; 0 is a real fixed state, not a way to switch
      // this off.
      faults.state = static_cast<int>(number(v));
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::string why;
  // The configuration is required, and is loaded after the loop so that the options can come in
  // any order. Without --config the reason in the brackets is empty. --data is not checked here:
  // without it the service still runs, but every mesh it sends is empty.
  if (config.empty() || !trafficservice::loadConfig(config, &options.config, &why)) {
    std::fprintf(stderr, "trafficservice: no map configuration (%s)\n%s", why.c_str(), kUsage);
    return 2;
  }
  // Built only now because the service takes the options by value; later changes to this variable
  // would not reach it.
  trafficservice::TrafficService service(options);
  // Faults and log are set before start(), so the very first request already meets them.
  service.setFaults(faults);
  service.setLog([](const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed after each line, because output to a pipe or file is otherwise held in a buffer and
    // a waiting reader would see it late.
    std::fflush(stdout);
  });
  if (!service.start(port)) {
    std::fprintf(stderr, "trafficservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  // Passes the port actually bound, which differs from the requested one when that was 0. The
  // lambda refers to the local service, so it must not be called after main returns.
  return servicebase::serveUntilEnd("trafficservice: ", service.port(), [&] { service.stop(); });
}
