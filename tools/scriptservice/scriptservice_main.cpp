// scriptservice: the stand-in web service of the sample scripts as a program.
// Prints "listening on 127.0.0.1:<port>" once it accepts requests and serves
// until interrupted.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/scriptservice/script_service.h"
#include "tools/servicebase/service_life.h"

namespace {

const char kUsage[] =
    "usage: scriptservice --config FILE [--port N] [--status CODE] [--delay MS]\n"
    "                     [--chunked] [--gzip] [--cut BYTES] [--piece BYTES] [--piece-delay MS]\n"
    "  --config FILE     JSON answered by GET /config\n"
    "  --port N          port on 127.0.0.1 (default 0: any free port)\n"
    "  --status CODE     answer with this HTTP status\n"
    "  --delay MS        wait before answering\n"
    "  --chunked         chunked transfer coding instead of Content-Length\n"
    "  --gzip            gzip the body (Content-Encoding: gzip)\n"
    "  --cut BYTES       close the connection after BYTES of the announced body\n"
    "  --piece BYTES     write the body in pieces of BYTES, --piece-delay MS apart\n";

long number(const char* s) { return s ? std::strtol(s, nullptr, 10) : 0; }

bool readWhole(const char* path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  servicebase::watchLifetime();
  scriptservice::Faults faults;
  std::string config;
  bool haveConfig = false;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto takes = [&] {
      if (!v) {
        std::fprintf(stderr, "scriptservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      ++i;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--config") {
      takes();
      if (!readWhole(v, &config)) {
        std::fprintf(stderr, "scriptservice: cannot read %s\n", v);
        return 2;
      }
      haveConfig = true;
    } else if (a == "--port") {
      takes();
      if (!servicebase::parsePort(v, &port)) {
        std::fprintf(stderr, "scriptservice: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (a == "--status") {
      takes();
      faults.status = static_cast<int>(number(v));
    } else if (a == "--delay") {
      takes();
      faults.delayMs = static_cast<int>(number(v));
    } else if (a == "--chunked") {
      faults.chunked = true;
    } else if (a == "--gzip") {
      faults.gzip = true;
    } else if (a == "--cut") {
      takes();
      faults.cutAfter = number(v);
    } else if (a == "--piece") {
      takes();
      faults.pieceBytes = static_cast<size_t>(number(v));
    } else if (a == "--piece-delay") {
      takes();
      faults.pieceDelayMs = static_cast<int>(number(v));
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!haveConfig) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  scriptservice::ScriptService service(config);
  service.setFaults(faults);
  if (!service.start(port)) {
    std::fprintf(stderr, "scriptservice: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  return servicebase::serveUntilEnd("", service.port(), [&] { service.stop(); });
}
