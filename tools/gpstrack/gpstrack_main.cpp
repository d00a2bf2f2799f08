// gpstrack: writes a GPS track file (.re) along a planned route of an OSM
// file, and its ground truth as CSV beside it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/gpstrack/gps_track.h"

namespace {

const char kUsage[] =
    "usage: gpstrack --osm FILE (--from SX,SY --to EX,EY | --auto) --out TRACK.re [options]\n"
    "  positions in 1/3,600,000 degree (longitude,latitude)\n"
    "  --csv FILE         ground truth (default: TRACK.re with .csv)\n"
    "  --speed PROFILE    km/h, or along:kmh,... from each distance on (default 30)\n"
    "  --interval MS      sampling interval (default 1000)\n"
    "  --seed N           noise seed (default 1); --noise M: position noise, metres\n"
    "  --stop ALONG,SEC   stand still there (repeatable); --gap ALONG,SEC: no fixes\n"
    "  --detour N         leave the route at its N-th junction (0 = first) along a side street\n";

// Needs two numbers with a comma between them. If it fails, main's option chain falls through to
// the bad option message.
bool pair(const char* v, double* a, double* b) { return std::sscanf(v, "%lf,%lf", a, b) == 2; }

}  // namespace

// Exits with 2 for a bad command line, 1 when loading, planning or writing fails, and 0 on success
// or for help.
int main(int argc, char** argv) {
  gpstrack::Options o;
  std::string osm, out, csv, error;
  bool autoTrip = false, haveFrom = false, haveTo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Handled ahead of the value check because it takes no value and may be the last argument.
    if (a == "--auto") {
      autoTrip = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "gpstrack: %s needs a value\n", a.c_str());
      return 2;
    }
    const char* v = argv[++i];
    double x = 0, y = 0;
    if (a == "--osm") {
      osm = v;
    } else if (a == "--out") {
      out = v;
    } else if (a == "--csv") {
      csv = v;
    } else if ((a == "--from" || a == "--to") && pair(v, &x, &y)) {
      (a == "--from" ? o.start : o.end) = roadgraph::Pos{static_cast<int32_t>(x), static_cast<int32_t>(y)};
      (a == "--from" ? haveFrom : haveTo) = true;
    } else if (a == "--speed") {
      // Replaces the default profile of 30 km/h rather than adding to it.
      if (!gpstrack::parseSpeedProfile(v, &o.speed)) {
        std::fprintf(stderr, "gpstrack: bad speed profile %s\n", v);
        return 2;
      }
    } else if (a == "--interval") {
      // Text that is not a number gives 0, which the check after the loop refuses.
      o.intervalMs = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    } else if (a == "--seed") {
      o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    } else if (a == "--noise") {
      o.noiseMetres = std::strtod(v, nullptr);
    } else if ((a == "--stop" || a == "--gap") && pair(v, &x, &y)) {
      (a == "--stop" ? o.stops : o.gaps).push_back(gpstrack::Pause{x, y});
    } else if (a == "--detour") {
      // Sets only the junction; the distance along the side street stays at the default of 150 m.
      // A negative number means no detour.
      o.detourJunction = std::atoi(v);
    } else {
      std::fprintf(stderr, "gpstrack: bad option %s %s\n%s", a.c_str(), v, kUsage);
      return 2;
    }
  }
  // A zero interval must not get through: the clock and the vehicle would never advance. Both ends
  // of the trip are required unless it is picked automatically.
  if (osm.empty() || out.empty() || (!autoTrip && (!haveFrom || !haveTo)) || o.intervalMs == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  roadgraph::Graph g;
  if (!roadgraph::loadGraph(osm, &g, &error)) {
    std::fprintf(stderr, "gpstrack: %s\n", error.c_str());
    return 1;
  }
  // Needs the loaded graph, so it cannot run while the options are read. The chosen ends go into
  // the options, where generation and the closing message read them.
  if (autoTrip && !roadgraph::pickTrip(g, &o.start, &o.end)) {
    std::fprintf(stderr, "gpstrack: no trip of one to two kilometres with turns in the data\n");
    return 1;
  }
  gpstrack::Track t;
  if (!gpstrack::generate(g, o, &t, &error)) {
    std::fprintf(stderr, "gpstrack: %s\n", error.c_str());
    return 1;
  }
  // Swaps a trailing .re for .csv and otherwise appends it: drive.re and drive both give
  // drive.csv. The length test runs first, so the subtraction cannot wrap on a short name, and a
  // file named just .re becomes .re.csv.
  if (csv.empty())
    csv = (out.size() > 3 && out.compare(out.size() - 3, 3, ".re") == 0 ? out.substr(0, out.size() - 3) : out) + ".csv";
  // The track is opened in binary mode so that no platform translates bytes that look like line
  // ends.
  std::ofstream re(out, std::ios::binary), truth(csv);
  re << gpstrack::encodeTrack(t);
  truth << gpstrack::truthCsv(t);
  // A stream that could not be opened also tests false here, so one check covers opening and
  // writing for both files.
  if (!re || !truth) {
    std::fprintf(stderr, "gpstrack: cannot write %s or %s\n", out.c_str(), csv.c_str());
    return 1;
  }
  std::printf("gpstrack: %zu fixes, route %.0f m, trip %d,%d -> %d,%d\n", t.fixes.size(), t.planned.length, o.start.lon,
              o.start.lat, o.end.lon, o.end.lat);
  return 0;
}
