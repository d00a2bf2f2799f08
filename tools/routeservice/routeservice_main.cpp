// routeservice: the stand-in route service as a program. Prints
// "listening on 127.0.0.1:<port>" once it accepts requests, then one line per
// request, and serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/routeservice/route_service.h"
#include "tools/servicebase/service_life.h"

namespace {

const char kUsage[] =
    "usage: routeservice --osm FILE --config vmap.rs [--port N] [--auto] [switches]\n"
    "  --osm FILE          an OSM file, iD graph JSON or mapgen's roads.extract with the roads\n"
    "  --config FILE       built map resource package (item 20: the mesh levels)\n"
    "  --port N            port on 127.0.0.1 (default 0: any free port)\n"
    "  --auto              print a trip of one to two kilometres: \"trip SX SY EX EY\"\n"
    "switches (also POST /control with name=value, reset=1 for the defaults):\n"
    "  --status N          closing status record value (default 1700)\n"
    "  --http-status N     answer with this HTTP status and no body\n"
    "  --delay MS          wait before answering\n"
    "  --cut N             send only the first N bytes of each answer\n"
    "  --chunk N           write answers in pieces of N bytes, --chunk-delay MS apart\n"
    "  --damage TYPE       break the payload of the first record of TYPE\n"
    "  --omit TYPE         leave records of TYPE out\n"
    "  --surplus-meshes N  send N route-mesh records beyond the announced count\n"
    "  --traffic STATE     state of every link in traffic records (4: a jam on each)\n"
    "  --detour 1          offer a detour (records 20 and 15 of kind 10)\n"
    "  --sounds N          send N sound files with navigation answers\n"
    "  --voice-version V   voice table version (a table goes to other versions)\n";

}  // namespace

int main(int argc, char** argv) {
  servicebase::watchLifetime();
  std::string osm, config, error;
  int port = 0;
  bool autoTrip = false;
  routeservice::Form switches;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--auto") {
      autoTrip = true;
      continue;
    }
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "routeservice: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--osm")
      osm = v;
    else if (a == "--config")
      config = v;
    else if (a == "--port") {
      if (!servicebase::parsePort(v, &port)) {
        std::fprintf(stderr, "routeservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else
      switches[a.substr(2)] = v;
  }
  if (osm.empty() || config.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  routeservice::Switches s;
  if (!routeservice::applySwitches(switches, &s, &error)) {
    std::fprintf(stderr, "routeservice: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<routeservice::Planner> planner = routeservice::loadPlanner(osm, config, &error);
  if (!planner) {
    std::fprintf(stderr, "routeservice: %s\n", error.c_str());
    return 1;
  }
  std::printf("routeservice: %zu nodes, %zu road edges\n", planner->graph().nodes.size(),
              planner->graph().edges.size());
  if (autoTrip) {
    roadgraph::Pos a, b;
    if (!roadgraph::pickTrip(planner->graph(), &a, &b)) {
      std::fprintf(stderr, "routeservice: no trip of one to two kilometres with turns in the data\n");
      return 1;
    }
    std::printf("trip %d %d %d %d\n", a.lon, a.lat, b.lon, b.lat);
  }
  routeservice::RouteService service(*planner);
  service.setSwitches(s);
  service.onRequest([](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  if (!service.start(port)) {
    std::fprintf(stderr, "routeservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  return servicebase::serveUntilEnd("", service.port(), [&] { service.stop(); });
}
