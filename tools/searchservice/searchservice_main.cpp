// searchservice: the stand-in search service as a program. Prints
// "listening on 127.0.0.1:<port>" once it accepts requests, then one line per
// request, and serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/searchservice/search_service.h"
#include "tools/servicebase/service_life.h"

namespace {

// Turns the command line into a town, a signing key and a set of faults, gives them to one
// SearchService and then blocks until the process is told to end. The cheap inputs are checked
// first, so the OSM file is read only once the options, key and switches are accepted. Bad
// arguments, switches or key end with status 2, a town that does not load or a port that cannot be
// bound with 1.
const char kUsage[] =
    "usage: searchservice --osm FILE --key-file FILE [--admin FILE] [--port N] [switches]\n"
    "  --osm FILE       an OSM file, iD graph JSON or mapgen's names.extract with the town's\n"
    "                   streets and POIs\n"
    "  --key-file FILE  the shared signing key (24 Base64 characters) on its first line\n"
    "  --admin FILE     JSON object with country, provcode, provname, citycode, cityname,\n"
    "                   distcode and distname (default: the file's names where it has\n"
    "                   them, else a made-up province and city)\n"
    "  --port N         port on 127.0.0.1 (default 0: any free port)\n"
    "switches (also POST /control with name=value, reset=1 for the defaults):\n"
    "  --integers 1     integer members as JSON integers instead of strings\n"
    "  --non-json 1     answer text that is not JSON\n"
    "  --status N       answer only this status\n"
    "  --many-pois N    repeat the hits to N POIs\n"
    "  --flag9 1        every POI with flag 9\n"
    "  --zero-byte 1    a zero byte in the middle of each body\n"
    "  --delay MS       wait before answering\n";

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything that makes a thread: it blocks SIGINT and SIGTERM here, and later
  // threads inherit that mask. While the town is still loading, such a signal ends the process at
  // once.
  servicebase::watchLifetime();
  std::string osm, keyFile, admin, error;
  int port = 0;
  searchservice::Params switches;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "searchservice: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    const std::string v = argv[++i];
    // Names not matched below lose their dashes and wait for applySwitches, which rejects unknown
    // ones: "--delay 50" becomes switches["delay"] = "50".
    if (a == "--osm")
      osm = v;
    else if (a == "--key-file")
      keyFile = v;
    else if (a == "--admin")
      admin = v;
    else if (a == "--port") {
      if (!servicebase::parsePort(v, &port)) {
        std::fprintf(stderr, "searchservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else
      switches[a.substr(2)] = v;
  }
  if (osm.empty() || keyFile.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string key;
  std::ifstream in(keyFile);
  if (!in || !std::getline(in, key) || key.empty()) {
    std::fprintf(stderr, "searchservice: no key in %s\n", keyFile.c_str());
    return 2;
  }
  searchservice::Faults faults;
  if (!searchservice::applySwitches(switches, &faults, &error)) {
    std::fprintf(stderr, "searchservice: %s\n", error.c_str());
    return 2;
  }
  searchservice::Town town;
  if (!searchservice::loadTown(osm, admin, &town, &error)) {
    std::fprintf(stderr, "searchservice: %s\n", error.c_str());
    return 1;
  }
  // The counts are read here because the next statement moves the town away.
  std::printf("searchservice: %zu streets, %zu POIs\n", town.streets.size(), town.places.size());
  searchservice::SearchService service(std::move(town), key);
  // Set before start, so that the first request already meets these faults.
  service.setFaults(faults);
  service.onRequest([](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  if (!service.start(port)) {
    std::fprintf(stderr, "searchservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  // With --port 0 only the service knows the real port, hence service.port() and not the local
  // variable.
  return servicebase::serveUntilEnd("", service.port(), [&] { service.stop(); });
}
