/*
 * Turns tagged building outlines into footprints cut to the vector meshes, and writes them as
 * single service files or packed offline block files. extractBuildings produces rings in Mercator
 * coordinates, and buildingBodies cuts each ring against every mesh its bounding box touches. Both
 * writers start from those bodies and from the level chosen by buildingLevelOf; without such a
 * level they write nothing and still succeed. writeRequestedBuildings runs the writers the request
 * asks for and reports their counts.
 */
#include "tools/mapgen/buildings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tools/mapdata/building_mesh.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/offline_block.h"

namespace mapgen {

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 1020.0;  // local units across a vector mesh
// Entries in the index of an offline record. At 8 bytes each the index takes 128 bytes, whether
// the entries are used or not.
constexpr uint32_t kOfflineEntries = 16;
constexpr double kPi = 3.14159265358979323846;

bool isBuilding(const Tags& t) {
  std::string_view b = t.get("building");
  return !b.empty() && b != "no";
}

// The result is in decimetres and saturates: 70000 becomes 65535. The long literals match the type
// lround returns, as std::clamp needs one type.
uint16_t clampDm(double dm) { return static_cast<uint16_t>(std::clamp(std::lround(dm), 0L, 65535L)); }

// Leading decimal number of a tag value; false when there is none.
bool leadingNumber(std::string_view v, double* out, std::string_view* rest) {
  // strtod needs a terminating zero, which a string_view does not promise. The copy has the same
  // offsets, so the end position is valid in v too: "12 m" gives 12 and the rest "m".
  std::string s(v);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // strtod also accepts "inf" and "nan"; isfinite keeps them out of the heights.
  if (end == s.c_str() || !std::isfinite(d) || d < 0) return false;
  *out = d;
  *rest = v.substr(static_cast<size_t>(end - s.c_str()));
  while (!rest->empty() && rest->front() == ' ') rest->remove_prefix(1);
  return true;
}

// Adds one shape, or returns false and leaves out untouched when a node is missing, a point
// reaches the Mercator limit or fewer than three points remain. The stored ring is open: its last
// point does not repeat the first.
bool addShape(const OsmData& d, const std::vector<int64_t>& refs, const Tags& tags, int64_t id,
              std::vector<BuildingShape>* out) {
  BuildingShape s;
  s.id = id;
  s.height = buildingHeight(tags);
  double lat = 0;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i + 1 == refs.size() && refs[i] == refs.front()) break;  // the closing repeat
    const NodePosition* at = d.nodes.find(refs[i]);
    if (!at) return false;
    Merc m = positionToMercator(at->lon, at->lat);
    if (std::fabs(m.y) >= mapdata::kMercatorHalf) return false;
    // Equal neighbours would make edges of length zero.
    if (!s.ring.empty() && s.ring.back().x == m.x && s.ring.back().y == m.y) continue;
    s.ring.push_back(m);
    // The last kept node's latitude stands for the whole building in the area correction below.
    lat = at->lat;
  }
  if (s.ring.size() < 3) return false;
  // Shoelace sum: twice the signed area, with the sign depending on the ring's direction, hence
  // the fabs below.
  double twice = 0;
  for (size_t i = 0; i < s.ring.size(); ++i) {
    const Merc& a = s.ring[i];
    const Merc& b = s.ring[(i + 1) % s.ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  // Mercator decimetres stretch by 1 / cos(latitude) both ways.
  const double c = std::cos(lat * kPi / 180);
  // Halves the sum, turns square decimetres into square metres and removes the stretch. At
  // latitude 60 c is 0.5, so a sum of 40000 gives 200 x 0.25 = 50.
  s.groundArea = std::fabs(twice) / 2 / 100 * c * c;
  out->push_back(std::move(s));
  return true;
}

// A ring point in local units with the mesh edges it lies on (bits 0 west,
// 1 east, 2 north, 3 south) where the cut made it.
struct CutPoint {
  double x, y;
  unsigned edges;
};

// Sutherland-Hodgman against one edge of the mesh square.
std::vector<CutPoint> clipEdge(const std::vector<CutPoint>& in, int edge) {
  // A point exactly on the edge counts as inside, so it is kept as it is.
  auto inside = [edge](const CutPoint& p) {
    switch (edge) {
      case 0:
        return p.x >= 0;
      case 1:
        return p.x <= kUnits;
      case 2:
        return p.y >= 0;
      default:
        return p.y <= kUnits;
    }
  };
  // Called only for one end inside and one outside, so the two differ in the divided coordinate
  // and the division is never by zero.
  auto cross = [edge](const CutPoint& a, const CutPoint& b) {
    const double at = edge == 0 || edge == 2 ? 0 : kUnits;
    CutPoint p{};
    if (edge < 2) {
      double t = (at - a.x) / (b.x - a.x);
      p = {at, a.y + t * (b.y - a.y), 0};
    } else {
      double t = (at - a.y) / (b.y - a.y);
      p = {a.x + t * (b.x - a.x), at, 0};
    }
    // The new point lies on this edge, and on an earlier one only if both ends did. Two points on
    // the west edge (bit value 1) cut at the north edge give 1 | 4 = 5, a corner of the mesh.
    p.edges = (a.edges & b.edges) | (1u << edge);
    return p;
  };
  std::vector<CutPoint> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const CutPoint& a = in[i];
    const CutPoint& b = in[(i + 1) % in.size()];
    const bool ia = inside(a), ib = inside(b);
    // Pushing a before the crossing keeps the ring order. A triangle with one corner outside
    // becomes four points: two kept, two crossings.
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

// The footprint inside one mesh, rounded to whole units: ring and cut edges.
bool footprintInMesh(const BuildingShape& s, double west, double north, double width, double height,
                     mapdata::Footprint* out) {
  std::vector<CutPoint> ring;
  ring.reserve(s.ring.size());
  // Local x grows eastwards and y southwards from the north-west corner. In a mesh 2040 wide, a
  // point 510 east of the west edge gets x = 255.
  for (const Merc& m : s.ring) ring.push_back({(m.x - west) / width * kUnits, (north - m.y) / height * kUnits, 0});
  // The edge numbers are also the bit numbers in CutPoint::edges. Each pass cuts what the one
  // before left, and a ring wholly outside ends up empty.
  for (int edge = 0; edge < 4 && !ring.empty(); ++edge) ring = clipEdge(ring, edge);
  out->ring.clear();
  out->cutEdge.clear();
  std::vector<unsigned> edges;
  for (const CutPoint& p : ring) {
    mapdata::LocalPoint q{std::round(p.x), std::round(p.y)};
    if (!out->ring.empty() && out->ring.back().x == q.x && out->ring.back().y == q.y) {
      // Rounding can merge neighbours. The merged point keeps only the marks both had, so a cut
      // point merged with an ordinary corner loses its mark.
      edges.back() &= p.edges;
      continue;
    }
    out->ring.push_back(q);
    edges.push_back(p.edges);
  }
  // The loop above compares only with the point before, so the last and first points are merged
  // here in the same way.
  while (out->ring.size() > 1 && out->ring.front().x == out->ring.back().x &&
         out->ring.front().y == out->ring.back().y) {
    edges.front() &= edges.back();
    out->ring.pop_back();
    edges.pop_back();
  }
  if (out->ring.size() < 3) return false;
  double twice = 0;
  for (size_t i = 0; i < out->ring.size(); ++i) {
    const mapdata::LocalPoint& a = out->ring[i];
    const mapdata::LocalPoint& b = out->ring[(i + 1) % out->ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  // The coordinates are whole numbers of at most 1020, so the sum is exact and the comparison with
  // 0 is reliable. It drops rings that rounding has flattened.
  if (twice == 0) return false;
  // An edge runs along the cut when both its ends lie on the same mesh edge.
  for (size_t i = 0; i < out->ring.size(); ++i) out->cutEdge.push_back((edges[i] & edges[(i + 1) % edges.size()]) != 0);
  out->height = s.height;
  // Uses the area of the whole building, not of the piece, so all pieces of one building get the
  // same level.
  out->level = s.groundArea >= kLevelZeroArea ? 0 : 1;
  return true;
}

}  // namespace

// Height in decimetres from the first usable source: the height tag, the level count, then the
// building type.
uint16_t buildingHeight(const Tags& tags) {
  double v = 0;
  std::string_view unit;
  // "30 ft" gives 91.44, rounded to 91, and "12.5 m" gives 125. A number with another unit is
  // ignored and the next source is tried.
  if (leadingNumber(tags.get("height"), &v, &unit)) {
    if (unit == "ft" || unit == "'") return clampDm(v * 0.3048 * 10);
    if (unit.empty() || unit == "m") return clampDm(v * 10);
  }
  // Counts 3 m per level, so 4 levels give 120. A value such as "2-3" leaves the rest "-3" and is
  // not used.
  if (leadingNumber(tags.get("building:levels"), &v, &unit) && unit.empty()) return clampDm(v * 30);
  const std::string_view type = tags.get("building");
  for (const char* small : {"shed", "garage", "roof", "hut", "kiosk"})
    if (type == small) return 30;
  return 60;
}

std::vector<BuildingShape> extractBuildings(const OsmData& d) {
  std::vector<BuildingShape> out;
  for (const auto& [id, w] : d.ways) {
    // A triangle takes four references, as the first node is repeated at the end.
    bool closed = w.nodes.size() >= 4 && w.nodes.front() == w.nodes.back();
    if (closed && isBuilding(w.tags)) addShape(d, w.nodes, w.tags, id, &out);
  }
  for (const auto& [id, r] : d.relations) {
    if (r.tags.get("type") != "multipolygon" || !isBuilding(r.tags)) continue;
    // Each ring becomes a shape of its own with the relation's id and tags, so several shapes can
    // share an id. Rings that addShape refuses are left out.
    for (const auto& ring : multipolygonOuterRings(d, r)) addShape(d, ring, r.tags, id, &out);
  }
  return out;
}

const mapdata::LevelInfo* buildingLevelOf(const mapdata::MapConfigTable& config) {
  const mapdata::ScaleInfo *a = nullptr, *b = nullptr;
  for (const mapdata::ScaleInfo& s : config.scales) {
    if (s.code == 15) a = &s;  // scale codes are the scale id + 1
    if (s.code == 16) b = &s;
  }
  // Both scales must exist and share one level, since a single set of building meshes serves them.
  // Callers take null as nothing to draw.
  if (!a || !b || a->level != b->level) return nullptr;
  return config.level(a->level);
}

std::map<uint64_t, std::string> buildingBodies(const std::vector<BuildingShape>& shapes,
                                               const mapdata::LevelInfo& level) {
  std::map<uint64_t, std::vector<mapdata::Footprint>> byMesh;
  const mapdata::MeshGrid grid{level.meshWidth, level.meshHeight};
  // The mesh size is a divisor in footprintInMesh.
  if (grid.meshWidth == 0 || grid.meshHeight == 0) return {};
  for (const BuildingShape& s : shapes) {
    // Needs a ring that is not empty; addShape lets through only those with three points or more.
    double minX = s.ring[0].x, maxX = minX, minY = s.ring[0].y, maxY = minY;
    for (const Merc& m : s.ring) {
      minX = std::min(minX, m.x), maxX = std::max(maxX, m.x);
      minY = std::min(minY, m.y), maxY = std::max(maxY, m.y);
    }
    for (uint32_t c = grid.column(static_cast<int64_t>(std::floor(minX)));
         c <= grid.column(static_cast<int64_t>(std::floor(maxX))); ++c) {
      // Rows count from north to south, so the loop starts at the largest y.
      for (uint32_t r = grid.row(static_cast<int64_t>(std::ceil(maxY)));
           r <= grid.row(static_cast<int64_t>(std::ceil(minY))); ++r) {
        mapdata::Footprint f;
        // The bounding box can touch meshes the outline does not reach. Those return false and get
        // no entry, so no empty body is made for them.
        if (footprintInMesh(s, static_cast<double>(grid.west(c)), static_cast<double>(grid.north(r)), grid.meshWidth,
                            grid.meshHeight, &f))
          byMesh[mapdata::meshId(c, r)].push_back(std::move(f));
      }
    }
  }
  std::map<uint64_t, std::string> out;
  for (const auto& [id, footprints] : byMesh) out[id] = mapdata::buildingBody(footprints);
  return out;
}

std::string serviceBuildingPath(uint8_t level, uint64_t id) { return "buildings/" + serviceMeshPath(level, id); }

bool writeBuildingService(const std::string& dir, const std::vector<BuildingShape>& shapes,
                          const mapdata::MapConfigTable& config, BuildingResult* result, std::string* error) {
  *result = BuildingResult{};
  const mapdata::LevelInfo* level = buildingLevelOf(config);
  if (!level) return true;  // no street scales: nothing to draw buildings on
  result->level = level->number;
  for (const auto& [id, body] : buildingBodies(shapes, *level)) {
    // The first failed write ends the run; files written before it stay on disk.
    if (!writeDataFile((fs::path(dir) / serviceBuildingPath(level->number, id)).string(),
                       mapdata::meshRecord(mapdata::kKindVectorMesh, level->number, id, body), error))
      return false;
    ++result->meshes;
  }
  return true;
}

bool writeBuildingBlocks(const std::string& root, uint16_t version, const std::vector<BuildingShape>& shapes,
                         const mapdata::MapConfigTable& config, BuildingResult* result, std::string* error) {
  *result = BuildingResult{};
  const mapdata::LevelInfo* level = buildingLevelOf(config);
  if (!level) return true;
  result->level = level->number;
  // The parameters are divisors below, so a level without them is reported through the flag, not
  // as an error.
  if (!level->hasBlockParams()) {
    result->noOfflineParams = true;
    return true;
  }
  const mapdata::BlockParams& p = level->params;
  // Offline mesh -> its vector meshes' records by place (y mod yr) x xr + (x mod xr).
  std::map<uint64_t, std::map<uint32_t, std::string>> units;
  for (const auto& [id, body] : buildingBodies(shapes, *level)) {
    const uint32_t x = mapdata::meshColumn(id), y = mapdata::meshRow(id);
    // With p[4] = p[5] = 4, mesh (9, 6) goes to place 2 x 4 + 1 = 9 of offline mesh (2, 1).
    const uint32_t place = (y % p[5]) * p[4] + (x % p[4]);
    // The index has only 16 places. With p[4] = 4 and p[5] = 5, row remainder 4 starts at place
    // 16, so such meshes are counted and left out.
    if (place >= kOfflineEntries) {
      ++result->leftOut;
      continue;
    }
    units[mapdata::meshId(x / p[4], y / p[5])][place] =
        mapdata::meshRecord(mapdata::kKindVectorMesh, level->number, id, body);
  }
  std::map<std::string, mapdata::BlockFile> blocks;
  for (const auto& [unit, records] : units) {
    std::string index, data;
    for (uint32_t e = 0; e < kOfflineEntries; ++e) {
      auto it = records.find(e);
      const bool has = it != records.end();
      // Offsets count from the start of the index, so the first record lies at 128, and after 200
      // bytes the next lies at 328. The offset must be taken before the record is appended; a
      // missing place gets 0 and 0.
      mapdata::putU32(&index, has ? 8 * kOfflineEntries + static_cast<uint32_t>(data.size()) : 0);
      mapdata::putU32(&index, has ? static_cast<uint32_t>(it->second.size()) : 0);
      if (has) data += it->second;
    }
    const mapdata::UnitPos pos = mapdata::unitPos(p, mapdata::meshColumn(unit), mapdata::meshRow(unit));
    // Units with the same path share one block, so each file is written once, after all its units
    // are collected.
    mapdata::BlockFile& block = blocks[mapdata::blockFilePath(version, level->number, pos)];
    block.params = p;
    block.version = version;
    block.records[pos.entry] = mapdata::meshRecord(mapdata::kKindVectorMesh, level->number, unit, index + data);
    // Counts offline records here, each holding up to 16 vector meshes, whereas
    // writeBuildingService counts the vector meshes.
    ++result->meshes;
  }
  for (const auto& [path, block] : blocks) {
    // Root and path are joined as plain text, so root must bring its own trailing separator.
    if (!writeDataFile(root + path, block.bytes(), error)) return false;
    ++result->files;
  }
  return true;
}

bool writeRequestedBuildings(const GenerateRequest& r, const mapdata::MapConfigTable& config,
                             const std::vector<BuildingShape>& shapes, std::vector<std::string>* report,
                             std::string* error) {
  // The report is optional; without one the lines are dropped.
  auto say = [report](std::string line) {
    if (report) report->push_back(std::move(line));
  };
  // One result serves both writers, because each resets it before use.
  BuildingResult result;
  if (!r.serviceDir.empty()) {
    if (!writeBuildingService(r.serviceDir, shapes, config, &result, error)) return false;
    if (result.level == 0)
      say("no level holds scale ids 14 and 15: no building meshes");
    else
      say(std::to_string(shapes.size()) + " building footprints: " + std::to_string(result.meshes) +
          " building meshes of level " + std::to_string(result.level));
  }
  if (!r.buildingRoot.empty()) {
    if (!writeBuildingBlocks(r.buildingRoot, r.buildingVersion, shapes, config, &result, error)) return false;
    if (result.noOfflineParams)
      say("level " + std::to_string(result.level) + " has a zero building parameter: no offline buildings");
    // leftOut does not make the call fail; this line is where the caller learns of it.
    if (result.leftOut)
      say(std::to_string(result.leftOut) + " building meshes lie past the 16 places of their offline record: left out");
    say(std::to_string(result.files) + " building block files under " + r.buildingRoot +
        std::to_string(r.buildingVersion));
  }
  return true;
}

}  // namespace mapgen
