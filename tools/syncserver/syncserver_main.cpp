// syncserver: the stand-in SyncML server as a program. Prints
// "listening on 127.0.0.1:<port>" once it accepts connections, then answers
// one line on stdout for every control line read from stdin, until stdin
// ends, "quit", SIGINT or SIGTERM, or the end of the program that started it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/servicebase/service_life.h"
#include "tools/syncserver/sync_server.h"

namespace {
const char kUsage[] =
    "usage: syncserver --port N --store FILE --user U --password P\n"
    "  --port N       port on 127.0.0.1 (0: any free port)\n"
    "  --store FILE   the store, kept across runs\n"
    "  --user U       the account's user name (also the session id)\n"
    "  --password P   the account's password\n"
    "control lines: add JSON | replace GUID JSON | delete GUID | clock T |\n"
    "               fault NAME [ARGS] | dump | sessions | quit\n";
}  // namespace

int main(int argc, char** argv) {
  servicebase::watchLifetime();
  syncserver::Options options;
  long port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!v) {
      std::fprintf(stderr, "syncserver: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    ++i;
    if (a == "--port") {
      int p = 0;
      if (!servicebase::parsePort(v, &p)) {
        std::fprintf(stderr, "syncserver: --port takes 0 to 65535\n");
        return 2;
      }
      port = p;
    } else if (a == "--store") {
      options.storePath = v;
    } else if (a == "--user") {
      options.user = v;
    } else if (a == "--password") {
      options.password = v;
    } else {
      std::fprintf(stderr, "syncserver: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (options.user.empty() || options.password.empty() || port < 0 || port > 65535) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  syncserver::Server server(options);
  if (!server.start(static_cast<uint16_t>(port))) {
    std::fprintf(stderr, "syncserver: cannot listen on port %ld\n", port);
    return 1;
  }
  servicebase::serving();
  std::printf("listening on 127.0.0.1:%u\n", server.port());
  std::fflush(stdout);
  // Control lines until stdin ends, "quit", a signal or the parent's end.
  std::string line;
  while (servicebase::readLine(&line)) {
    if (line == "quit") {
      std::puts("bye");
      break;
    }
    std::puts(server.command(line).c_str());
    std::fflush(stdout);
  }
  std::fflush(stdout);
  servicebase::stopWithin([&] { server.stop(); });
  return 0;
}
