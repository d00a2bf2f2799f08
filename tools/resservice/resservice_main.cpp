// resservice: the stand-in resource update service as a program. Serves the
// catalogue of a folder, prints "resservice: listening on 127.0.0.1:<port>"
// once it accepts requests and serves until interrupted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/resservice/res_service.h"
#include "tools/servicebase/service_life.h"

namespace {

const char kUsage[] =
    "usage: resservice --catalogue DIR [--port N] [--wrong-md5] [--cut BYTES] [--rsnumber N]\n"
    "                  [--first-category N] [--category-zero] [--unsafe-path PATH] [--zip-outside]\n"
    "                  [--status CODE]\n"
    "  --catalogue DIR       folder with catalogue.json and the files it names\n"
    "  --port N              port on 127.0.0.1 (default 0: any free port)\n"
    "  --wrong-md5           the first entry's MD5 differs in one hex digit\n"
    "  --cut BYTES           file bodies end after BYTES\n"
    "  --rsnumber N          the reply's rsnumber (default 3)\n"
    "  --first-category N    the first entry's categoryid\n"
    "  --category-zero       a category 0 entry comes first\n"
    "  --unsafe-path PATH    the first entry's path (\"../x\", \"/x\", \"lua/x\")\n"
    "  --zip-outside         zips carry an entry \"../outside.txt\"\n"
    "  --status CODE         answer the version request with this status\n";

}  // namespace

// Returns 2 for a bad command line and 1 when the catalogue can't be loaded or the port can't be
// opened; otherwise the result of serveUntilEnd.
int main(int argc, char** argv) {
  servicebase::watchLifetime();
  resservice::Faults faults;
  std::string folder;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument by advancing i, so it must be called exactly once per option that
    // takes a value. It ends the process with status 2 when the line stops short.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "resservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    // Acts as soon as it is reached, so --help works without --catalogue.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--catalogue") {
      folder = value();
    } else if (a == "--port") {
      if (!servicebase::parsePort(value(), &port)) {
        std::fprintf(stderr, "resservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--wrong-md5") {
      faults.wrongMd5 = true;
    } else if (a == "--cut") {
      faults.cutAfter = std::strtoul(value().c_str(), nullptr, 10);
    } else if (a == "--rsnumber") {
      // Kept as text and put into the reply as a JSON string, so values that aren't numbers can be
      // sent too.
      faults.rsnumber = value();
    } else if (a == "--first-category") {
      faults.firstCategory = value();
    } else if (a == "--category-zero") {
      faults.categoryZero = true;
    } else if (a == "--unsafe-path") {
      // Passed on exactly as typed; it only changes the path named in the reply, not which file is
      // served.
      faults.unsafePath = value();
    } else if (a == "--zip-outside") {
      faults.zipOutside = true;
    } else if (a == "--status") {
      // atoi gives 0 for text without a number, and 0 means the fault is off.
      faults.status = std::atoi(value().c_str());
    } else {
      std::fprintf(stderr, "resservice: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // Checked after the loop, so --catalogue may stand anywhere among the options.
  if (folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<resservice::Entry> catalogue;
  std::string error;
  // Only the JSON is read here; the files it names are opened when a request needs them.
  if (!resservice::loadCatalogue(folder, &catalogue, &error)) {
    std::fprintf(stderr, "resservice: %s\n", error.c_str());
    return 1;
  }
  resservice::ResService service(folder, catalogue);
  // Done before start(), so no request is answered with the default faults.
  service.setFaults(faults);
  if (!service.start(port)) {
    std::fprintf(stderr, "resservice: cannot listen on port %d\n", port);
    return 1;
  }
  // The port comes from the service, because a requested 0 has been replaced by a real one.
  // serveUntilEnd gets the call that stops the service.
  return servicebase::serveUntilEnd("resservice: ", service.port(), [&] { service.stop(); });
}
