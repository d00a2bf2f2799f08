// realsceneservice: the stand-in junction-picture service as a program. Reads
// the town's junctions, prints "realsceneservice: listening on
// 127.0.0.1:<port>" once it accepts requests and serves until interrupted.
// With --packages DIR it writes the local package of every junction there
// ("DIR/<junction id>") and exits.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/realsceneservice/real_scene_service.h"
#include "tools/servicebase/service_life.h"

namespace {

const char kUsage[] =
    "usage: realsceneservice --osm FILE [--port N] [--packages DIR] [--not-found] [--cut BYTES]\n"
    "                        [--ignore-range] [--oversized-lookup]\n"
    "  --osm FILE          the town (an OSM file, the iD graph JSON or mapgen's roads.extract)\n"
    "  --port N            port on 127.0.0.1 (default 0: any free port)\n"
    "  --packages DIR      write every junction's local package into DIR and exit\n"
    "  --not-found         answer pictures and packages with 404\n"
    "  --cut BYTES         hang up after BYTES of each body\n"
    "  --ignore-range      answer ranged requests with 200 and everything\n"
    "  --oversized-lookup  answer the lookup with more than 2 KB\n";

}  // namespace

// Exit status is 2 for a bad command line and 1 when loading, writing a package or binding fails;
// the package run and --help return 0, and a served run returns what serveUntilEnd gives.
int main(int argc, char** argv) {
  servicebase::watchLifetime();
  std::string osm, packages;
  realsceneservice::Faults faults;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop's own ++i then steps
    // past it. With "--port 8080" at i = 1 it returns argv[2] and leaves i at 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "realsceneservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--osm") {
      osm = value();
    } else if (a == "--port") {
      if (!servicebase::parsePort(value(), &port)) {
        std::fprintf(stderr, "realsceneservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--packages") {
      packages = value();
    } else if (a == "--not-found") {
      faults.notFound = true;
    } else if (a == "--cut") {
      // A count of 0 leaves the cut switched off.
      faults.cutAfter = std::strtoul(value().c_str(), nullptr, 10);
    } else if (a == "--ignore-range") {
      faults.ignoreRange = true;
    } else if (a == "--oversized-lookup") {
      faults.oversizedLookup = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (osm.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  std::vector<realsceneservice::Junction> junctions;
  if (!realsceneservice::junctionsOfOsm(osm, &junctions, &error)) {
    std::fprintf(stderr, "realsceneservice: %s\n", error.c_str());
    return 1;
  }
  // This branch returns before a service exists, so the port and the fault switches have no effect
  // on written packages.
  if (!packages.empty()) {
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing, so control goes on to the
    // writes, whose results decide the exit status.
    std::filesystem::create_directories(packages, ec);
    for (const auto& j : junctions) {
      // The first failing junction ends the run; packages written before it stay in the folder.
      if (!realsceneservice::writeLocalPackage(j, packages + "/" + std::to_string(j.id), &error)) {
        std::fprintf(stderr, "realsceneservice: %s\n", error.c_str());
        return 1;
      }
    }
    std::printf("realsceneservice: %zu packages in %s\n", junctions.size(), packages.c_str());
    return 0;
  }
  // The list is moved into the service, which is why the count printed below comes from
  // service.junctions() and not from the local vector.
  realsceneservice::RealSceneService service(std::move(junctions));
  // Set ahead of start(), so even the first request meets the chosen faults.
  service.setFaults(faults);
  if (!service.start(port)) {
    std::fprintf(stderr, "realsceneservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("realsceneservice: %zu junctions\n", service.junctions().size());
  // service.port() is passed because port may still be 0, the request for any free port. The
  // lambda holds service by reference, which main keeps alive until this call returns.
  return servicebase::serveUntilEnd("realsceneservice: ", service.port(), [&] { service.stop(); });
}
