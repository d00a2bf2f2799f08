/*
 * Builds the text of a square town in one string: Writer appends node and way elements and numbers
 * each kind from 1, while gridTownXml decides what stands where. Everything is laid out in metres
 * from the centre and turned into degrees by gridTownPosition, so a caller can compute the place
 * of any feature with the same function. Nodes are written before the ways that name them, because
 * a way needs the ids that node() returns.
 */
#include "tools/mapgen/town_writer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace mapgen {

void gridTownPosition(const GridTown& t, double east, double north, double* lon, double* lat) {
  constexpr double kMetresPerDegree = 111320;
  *lat = t.centreLat + north / kMetresPerDegree;
  *lon = t.centreLon + east / (kMetresPerDegree * std::cos(t.centreLat * 3.14159265358979323846 / 180));
}

namespace {

class Writer {
 public:
  explicit Writer(const GridTown& t) : t_(t) { out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"gridtown\">\n"; }

  // A node at metres east and north of the centre, in the form the OSM API writes.
  long long node(double east, double north, const char* tags = "") {
    double lon, lat;
    gridTownPosition(t_, east, north, &lon, &lat);
    char line[256];
    std::snprintf(line, sizeof line,
                  "  <node id=\"%lld\" visible=\"true\" version=\"1\" changeset=\"1\" timestamp=\"2024-01-01T00:00:00Z\" "
                  "user=\"gridtown\" uid=\"1\" lat=\"%.7f\" lon=\"%.7f\"%s\n",
                  ++nodeId_, lat, lon, *tags ? ">" : "/>");
    out_ += line;
    // Tags are appended outside the fixed buffer, so their length is not bound by it. A node
    // without tags has already closed itself with "/>".
    if (*tags) out_ += std::string(tags) + "  </node>\n";
    return nodeId_;
  }

  void way(const std::vector<long long>& nodes, const std::string& tags) {
    out_ += "  <way id=\"" + std::to_string(++wayId_) +
            "\" visible=\"true\" version=\"1\" changeset=\"1\" timestamp=\"2024-01-01T00:00:00Z\" user=\"gridtown\" "
            "uid=\"1\">\n";
    for (long long n : nodes) out_ += "    <nd ref=\"" + std::to_string(n) + "\"/>\n";
    out_ += tags + "  </way>\n";
  }

  // A closed rectangle from (e0, n0) to (e1, n1).
  void box(double e0, double n0, double e1, double n1, const std::string& tags) {
    // The corners run south-west, south-east, north-east, north-west. Naming the first again at
    // the end closes the ring, which makes the way an area candidate.
    long long a = node(e0, n0), b = node(e1, n0), c = node(e1, n1), d = node(e0, n1);
    way({a, b, c, d, a}, tags);
  }

  std::string finish() { return out_ + "</osm>\n"; }

 private:
  // Held by reference, so the town must outlive the writer.
  const GridTown& t_;
  std::string out_;
  long long nodeId_ = 0, wayId_ = 0;
};

// Key and value go in unescaped, so they must not hold quotes, ampersands or angle brackets.
std::string tag(const std::string& k, const std::string& v) { return "    <tag k=\"" + k + "\" v=\"" + v + "\"/>\n"; }

}  // namespace

std::string gridTownXml(const GridTown& t) {
  Writer w(t);
  const int n = t.blocks;
  // With 4 blocks of 100 m, half is 200 and the five crossings of a street lie at -200, -100, 0,
  // 100 and 200.
  const double b = t.blockMetres, half = n * b / 2;
  // Street crossings, shared by the streets of both directions.
  std::vector<std::vector<long long>> at(n + 1, std::vector<long long>(n + 1));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) at[i][j] = w.node(i * b - half, j * b - half);
  for (int j = 0; j <= n; ++j) {
    std::vector<long long> street;
    for (int i = 0; i <= n; ++i) street.push_back(at[i][j]);
    bool main = j == n / 2;
    w.way(street, tag("highway", main ? "primary" : "residential") +
                      tag("name", main ? "Main Street" : "Row " + std::to_string(j + 1)));
  }
  // These streets reuse the node ids of the rows, so the two directions really join at each
  // crossing.
  for (int i = 0; i <= n; ++i) {
    std::vector<long long> street;
    for (int j = 0; j <= n; ++j) street.push_back(at[i][j]);
    bool main = i == n / 2;
    w.way(street, tag("highway", main ? "secondary" : "residential") +
                      tag("name", main ? "High Street" : "Lane " + std::to_string(i + 1)));
  }
  const double inset = b * 0.12;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double e0 = i * b - half + inset, n0 = j * b - half + inset, e1 = e0 + b - 2 * inset, n1 = n0 + b - 2 * inset;
      // Block n / 2 starts at the centre and block n / 2 - 1 ends there: for 4 blocks the lake is
      // block (2, 2) and the park block (1, 1).
      if (i == n / 2 && j == n / 2) {
        w.box(e0, n0, e1, n1, tag("natural", "water") + tag("name", "Grid Lake"));
        continue;
      }
      if (i == n / 2 - 1 && j == n / 2 - 1) {
        w.box(e0, n0, e1, n1, tag("leisure", "park") + tag("name", "Grid Park"));
        continue;
      }
      // For 100 m blocks the inset leaves 76 m, mid is 38 and gap 4, so each building is 30 m
      // square with 8 m between neighbours.
      double mid = (b - 2 * inset) / 2, gap = b * 0.04;
      for (int q = 0; q < 4; ++q) {
        double qe = e0 + (q % 2) * mid, qn = n0 + (q / 2) * mid;
        w.box(qe + gap, qn + gap, qe + mid - gap, qn + mid - gap, tag("building", "yes"));
      }
      // The block's middle lies in the gap between the buildings. Numbers follow the block, so
      // those of the lake and park are left out: 11 and 6 in a town of 4 blocks.
      w.node((e0 + e1) / 2, (n0 + n1) / 2,
             (tag("amenity", "cafe") + tag("name", "Cafe " + std::to_string(i * n + j + 1))).c_str());
    }
  }
  return w.finish();
}

}  // namespace mapgen
