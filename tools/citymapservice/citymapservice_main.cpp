// citymapservice: the stand-in city-map download service as a program. Builds
// the demo town's package, prints "citymapservice: listening on
// 127.0.0.1:<port>" once it accepts requests and serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/citymapservice/city_map_service.h"
#include "tools/servicebase/service_life.h"

namespace {

// Goes to stdout with exit code 0 for --help, and to stderr with exit code 2 for a wrong command
// line.
const char kUsage[] =
    "usage: citymapservice (--osm FILE --config VMAP_RS | --blocks DIR --report FILE) --work DIR\n"
    "                      [--port N] [--code N] [--date N]\n"
    "                      [--text TEXT] [--cut BYTES] [--ignore-range] [--redirect N|loop]\n"
    "                      [--status CODE] [--delay MS] [--damaged-zip] [--outside-entry]\n"
    "  --osm FILE        the town (an OSM file or the iD graph JSON)\n"
    "  --config VMAP_RS  a built map package (item 20: the levels)\n"
    "  --blocks DIR      instead: the town's blocks as mapgen --offline ROOT --version 1280\n"
    "                    wrote them (DIR is ROOT1280)\n"
    "  --report FILE     with --blocks: mapgen's --report of the same run (the extent)\n"
    "  --work DIR        scratch folder for the generated package\n"
    "  --port N          port on 127.0.0.1 (default 0: any free port)\n"
    "  --code N          administrative code of the district (default 420105)\n"
    "  --date N          data date of the district (default 20240601)\n"
    "  --text TEXT       owner text of the district\n"
    "  --cut BYTES       hang up after BYTES of each body\n"
    "  --ignore-range    answer ranged requests with 200 and the whole package\n"
    "  --redirect N      answer the first N requests with 302; loop: every one\n"
    "  --status CODE     answer every request with this status\n"
    "  --delay MS        wait before answering\n"
    "  --damaged-zip     send packages whose zip directory is destroyed\n"
    "  --outside-entry   send packages with an entry outside the map folders\n";

}  // namespace

// Runs in a fixed order: read the options, find the district's rectangle, build both packages,
// then bind the port. Exit code 2 means a wrong command line and 1 a step that failed.
int main(int argc, char** argv) {
  servicebase::watchLifetime();
  citymapservice::PackageSource source;
  citymapservice::Faults faults;
  int port = 0;
  std::string text, report;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it as an option. A missing value ends the program at once.
    auto value = [&]() -> std::string {
      if (!v) {
        std::fprintf(stderr, "citymapservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      ++i;
      return v;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--osm") {
      source.osmPath = value();
    } else if (a == "--blocks") {
      source.blocksDir = value();
    } else if (a == "--report") {
      report = value();
    } else if (a == "--config") {
      source.configPath = value();
    } else if (a == "--work") {
      source.workDir = value();
    } else if (a == "--port") {
      if (!servicebase::parsePort(value(), &port)) {
        std::fprintf(stderr, "citymapservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--code") {
      source.district.code = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--date") {
      source.district.date = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--text") {
      source.district.text = value();
    } else if (a == "--cut") {
      faults.cutAfter = std::strtoul(value().c_str(), nullptr, 10);
    } else if (a == "--ignore-range") {
      faults.ignoreRange = true;
    } else if (a == "--redirect") {
      std::string n = value();
      // "loop" needs its own test because atoi() would turn it into 0, which means no redirects.
      // The service treats a negative count as endless.
      faults.redirects = n == "loop" ? -1 : std::atoi(n.c_str());
    } else if (a == "--status") {
      faults.status = std::atoi(value().c_str());
    } else if (a == "--delay") {
      faults.delayMs = std::atoi(value().c_str());
    } else if (a == "--damaged-zip") {
      faults.damagedZip = true;
    } else if (a == "--outside-entry") {
      faults.outsideEntry = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Blocks and report belong together, since the blocks alone do not tell the extent. With --osm
  // present this form is not taken.
  const bool prebuilt = !source.blocksDir.empty() && !report.empty() && source.osmPath.empty();
  // Rejects mixed forms: --osm with --config and --blocks, for example, ends here. Options with
  // empty values count as not given. The work folder is needed in both forms, because the zip is
  // written there.
  if ((!prebuilt && (source.osmPath.empty() || source.configPath.empty() || !source.blocksDir.empty() ||
                     !report.empty())) ||
      source.workDir.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  // Fills in the rectangle alone, so code, date and text from the options survive. It must come
  // before the build, which writes the rectangle into the owner file.
  if (prebuilt ? !citymapservice::districtOfReport(report, &source.district, &error)
               : !citymapservice::districtOfOsm(source.osmPath, &source.district, &error)) {
    std::fprintf(stderr, "citymapservice: %s\n", error.c_str());
    return 1;
  }
  citymapservice::Package package;
  // Both variants are built up front, so the service can answer from memory and the outside entry
  // fault just picks the other zip. The calls share one work folder, and the second clears it
  // after the first has returned its bytes. Without ready blocks the generator runs twice.
  if (!citymapservice::buildPackage(source, false, &package.zip, &error) ||
      !citymapservice::buildPackage(source, true, &package.withOutsideEntry, &error)) {
    std::fprintf(stderr, "citymapservice: %s\n", error.c_str());
    return 1;
  }
  // The catalogue holds this one district; another code in a request gets 404.
  citymapservice::CityMapService service({{source.district.code, package}});
  // Set before the port opens, so that the first request already meets the faults.
  service.setFaults(faults);
  if (!service.start(port)) {
    // Names the port that was asked for, as there is no bound one to report.
    std::fprintf(stderr, "citymapservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  // Comes out before the service announces its port, so a caller that waits for the port must read
  // past this line.
  std::printf("citymapservice: district %u, package %zu bytes\n", source.district.code, package.zip.size());
  // Passes the port actually bound, which matters with --port 0. The callback stops the service
  // while it still exists, as it is a local of main.
  return servicebase::serveUntilEnd("citymapservice: ", service.port(), [&] { service.stop(); });
}
