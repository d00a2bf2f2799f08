// mapservice: the stand-in map data service as a program. Prints
// "mapservice: listening on 127.0.0.1:<port>" once it accepts requests and
// serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapservice/map_service.h"
#include "tools/servicebase/service_life.h"

namespace {

// Goes to standard output with exit status 0 for --help, and to standard error with status 2 for
// an unknown option.
const char kUsage[] =
    "usage: mapservice [--port N] [--data DIR] [--no-empty] [--stamp N]\n"
    "                  [--omit COLUMN,ROW]... [--omit-all] [--status CODE] [--delay MS]\n"
    "                  [--chunk BYTES] [--chunk-delay MS] [--package FILE] [--package-index N]\n"
    "                  [--damage] [--neighbour-ids]\n"
    "  --port N          port on 127.0.0.1 (default 0: any free port)\n"
    "  --data DIR        mesh records at DIR/<level>/<column>_<row>.mesh, building\n"
    "                    mesh records at DIR/buildings/<level>/<column>_<row>.mesh\n"
    "  --no-empty        leave meshes without a file out instead of answering them empty\n"
    "  --stamp N         vector data time stamp of time-stamp answers (default 1)\n"
    "  --omit C,R        leave that mesh out of every answer; --omit-all: every mesh\n"
    "  --status CODE     answer every request with this HTTP status\n"
    "  --delay MS        wait before answering\n"
    "  --chunk BYTES     write answers in pieces of BYTES, --chunk-delay MS apart\n"
    "  --package FILE    add a replacement package (\"d\") record with the file's bytes,\n"
    "                    at record position --package-index N (default 0)\n"
    "  --damage          flip body bytes of every mesh record, its head left whole\n"
    "  --neighbour-ids   label every mesh record with a neighbour's id not asked for\n";

// Text that does not start with a number gives 0, and anything after the digits is ignored: "12x"
// is 12. Options read this way therefore never fail on a bad value.
long number(const char* s) { return s ? std::strtol(s, nullptr, 10) : 0; }

}  // namespace

// Turns the arguments into options and faults, then runs one service until it is ended. Exit
// status 2 means bad arguments and 1 a port that could not be bound.
int main(int argc, char** argv) {
  servicebase::watchLifetime();
  mapservice::ServiceOptions options;
  options.logBuildingRequests = true;
  mapservice::Faults faults;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Only a look ahead: an option without a value leaves the next argument to be read as an
    // option of its own.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Ends the program when no value follows, so v is not null after the call. It then steps over
    // the value, whatever that looks like: "--data --omit-all" names a folder "--omit-all".
    auto takes = [&] {
      if (!v) {
        std::fprintf(stderr, "mapservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      ++i;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port") {
      takes();
      if (!servicebase::parsePort(v, &port)) {
        std::fprintf(stderr, "mapservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--data") {
      takes();
      options.dataDir = v;
    } else if (a == "--no-empty") {
      options.emptyForMissing = false;
    } else if (a == "--stamp") {
      takes();
      // Only the first of the eight stamps can be set here; the others keep their defaults.
      options.stamps[0] = static_cast<uint32_t>(number(v));
    } else if (a == "--omit") {
      takes();
      unsigned long c = 0, r = 0;
      // Both numbers are required, so "5" is refused. Repeated options add to the set, and naming
      // a mesh twice changes nothing.
      if (std::sscanf(v, "%lu,%lu", &c, &r) != 2) {
        std::fprintf(stderr, "mapservice: --omit takes COLUMN,ROW\n");
        return 2;
      }
      faults.omitMeshes.insert(mapdata::meshId(static_cast<uint32_t>(c), static_cast<uint32_t>(r)));
    } else if (a == "--omit-all") {
      faults.omitAll = true;
    } else if (a == "--status") {
      takes();
      // A status of 0, which is also what unreadable text gives, leaves the fault off.
      faults.status = static_cast<int>(number(v));
    } else if (a == "--delay") {
      takes();
      faults.delayMs = static_cast<int>(number(v));
    } else if (a == "--chunk") {
      takes();
      faults.chunkBytes = static_cast<size_t>(number(v));
    } else if (a == "--chunk-delay") {
      takes();
      faults.chunkDelayMs = static_cast<int>(number(v));
    } else if (a == "--package") {
      takes();
      // Read once at the start, so a bad path shows before the service runs. An empty file is
      // refused because an empty package means that no record is added.
      if (!mapdata::readFile(v, &faults.package) || faults.package.empty()) {
        std::fprintf(stderr, "mapservice: cannot read package %s\n", v);
        return 2;
      }
    } else if (a == "--damage") {
      faults.damageBodies = true;
    } else if (a == "--neighbour-ids") {
      faults.neighbourIds = true;
    } else if (a == "--package-index") {
      takes();
      faults.packageIndex = static_cast<size_t>(number(v));
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  mapservice::MapService service(options);
  // Set before start, so that even the first request meets the faults.
  service.setFaults(faults);
  if (!service.start(port)) {
    std::fprintf(stderr, "mapservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  // Passes the port really bound, since the one asked for may be 0.
  return servicebase::serveUntilEnd("mapservice: ", service.port(), [&] { service.stop(); });
}
