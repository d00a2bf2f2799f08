#include "tools/mapgen/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/offline_block.h"

namespace mapgen {

namespace fs = std::filesystem;
using mapdata::MeshLayer;
using mapdata::Pt;

Merc positionToMercator(double lonDeg, double latDeg) {
  // Positions are held in 1/3,600,000 degree first, as the engine holds them.
  auto toUnits = [](double deg) { return static_cast<int32_t>(std::floor(3.6e6 * deg)); };
  constexpr double kPi = 3.14159265358979323846;
  constexpr double c = 6399593.625803977, e2 = 0.006739496756587027, e = 0.08181919092890692,
                   halfE = 0.04090959546445346;
  const double a = c / std::sqrt(1 + e2);
  double lambda = (toUnits(lonDeg) / 3.6e6) * kPi / 180;
  double phi = kPi * (toUnits(latDeg) / 3.6e6) / 180;
  if (lambda < -kPi || lambda > kPi || phi < -kPi / 2 || phi > kPi / 2) return {};
  double x = a * lambda;
  double es = e * std::sin(phi);
  double y = a * std::log(std::tan(kPi / 4 + phi / 2) * std::pow((1 - es) / (1 + es), halfE));
  // At the poles y leaves every range: saturate to 32 bits.
  constexpr double kMax = 2147483647.0;
  return {std::trunc(x * 10), std::clamp(std::trunc(y * 10), -kMax, kMax)};
}

namespace {

// Code points of a UTF-8 text, cut to at most max of them.
std::string cutCodePoints(const std::string& s, size_t max) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80 && count++ == max) return s.substr(0, i);
  }
  return s;
}

size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (char ch : s) n += (static_cast<uint8_t>(ch) & 0xC0) != 0x80;
  return n;
}

std::string withoutChar(std::string s, char drop, char replacement) {
  for (char& ch : s)
    if (ch == drop) ch = replacement;
  if (replacement == 0) s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// Point labels hold two lines of 10 characters: "first@second". A long name
// is split at the space nearest its middle.
std::string pointLabel(const std::string& name) {
  std::string s = withoutChar(name, '@', ' ');
  if (codePoints(s) <= 10) return s;
  size_t best = std::string::npos;
  double mid = s.size() / 2.0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == ' ' && (best == std::string::npos || std::fabs(i - mid) < std::fabs(best - mid))) best = i;
  if (best == std::string::npos) return cutCodePoints(s, 10);
  return cutCodePoints(s.substr(0, best), 10) + "@" + cutCodePoints(s.substr(best + 1), 10);
}

std::string lineLabel(const std::string& name) {
  // A "*" would mark the name as starred and lose its first character.
  return cutCodePoints(withoutChar(name, '*', 0), 20);
}

void setBox(Feature* f) {
  f->minX = f->maxX = f->points[0].x;
  f->minY = f->maxY = f->points[0].y;
  for (const Merc& m : f->points) {
    f->minX = std::min(f->minX, m.x);
    f->maxX = std::max(f->maxX, m.x);
    f->minY = std::min(f->minY, m.y);
    f->maxY = std::max(f->maxY, m.y);
  }
}

bool project(const OsmData& d, const std::vector<int64_t>& refs, std::vector<Merc>* out) {
  out->clear();
  for (int64_t r : refs) {
    auto it = d.nodes.find(r);
    if (it == d.nodes.end()) continue;  // extracts may cut ways at their edge
    Merc m = positionToMercator(it->second.lon, it->second.lat);
    // Beyond about 85 degrees the plane ends: no mesh holds such points.
    if (std::fabs(m.y) > mapdata::kMercatorHalf) continue;
    out->push_back(m);
  }
  return !out->empty();
}

std::string nameOf(const Tags& t) {
  auto it = t.find("name");
  return it == t.end() ? std::string() : it->second;
}

void addPoint(std::vector<Feature>* out, const Style& s, Merc at, const std::string& name, int64_t id) {
  Feature f;
  f.style = s;
  f.points = {at};
  f.name = s.kind == FeatureKind::Place || s.kind == FeatureKind::Poi ? pointLabel(name) : name;
  f.id = static_cast<uint32_t>(id);
  setBox(&f);
  out->push_back(std::move(f));
}

void addWayFeature(std::vector<Feature>* out, const Style& s, std::vector<Merc> pts, const Tags& tags, int64_t id) {
  bool area = s.kind == FeatureKind::Area;
  if (area && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  if (pts.size() < (area ? 3u : 2u)) return;
  Feature f;
  f.style = s;
  f.points = std::move(pts);
  f.name = area ? std::string() : lineLabel(nameOf(tags));
  f.id = static_cast<uint32_t>(id);
  setBox(&f);
  out->push_back(std::move(f));
  // A named area with a POI meaning also gets its POI at the ring's centre.
  if (area) {
    Style poi = classifyPoint(tags);
    if (poi.kind == FeatureKind::Poi) {
      Merc c;
      for (const Merc& m : out->back().points) c.x += m.x, c.y += m.y;
      size_t n = out->back().points.size();
      addPoint(out, poi, {std::round(c.x / n), std::round(c.y / n)}, nameOf(tags), id);
    }
  }
}

// Joins the outer ways of a multipolygon into rings, end to end.
std::vector<std::vector<int64_t>> outerRings(const OsmData& d, const OsmRelation& r) {
  std::vector<std::vector<int64_t>> open, rings;
  for (int64_t w : r.outerWays) {
    auto it = d.ways.find(w);
    if (it != d.ways.end() && it->second.nodes.size() >= 2) open.push_back(it->second.nodes);
  }
  while (!open.empty()) {
    std::vector<int64_t> ring = std::move(open.back());
    open.pop_back();
    for (bool grew = true; grew && ring.front() != ring.back();) {
      grew = false;
      for (size_t i = 0; i < open.size(); ++i) {
        std::vector<int64_t>& w = open[i];
        if (w.front() == ring.back()) {
          ring.insert(ring.end(), w.begin() + 1, w.end());
        } else if (w.back() == ring.back()) {
          ring.insert(ring.end(), w.rbegin() + 1, w.rend());
        } else {
          continue;
        }
        open.erase(open.begin() + static_cast<long>(i));
        grew = true;
        break;
      }
    }
    if (ring.size() >= 4 && ring.front() == ring.back()) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace

std::vector<Feature> extractFeatures(const OsmData& d) {
  std::vector<Feature> out;
  std::vector<Merc> pts;
  for (const auto& [id, w] : d.ways) {
    bool closed = w.nodes.size() >= 4 && w.nodes.front() == w.nodes.back();
    Style s = classifyWay(w.tags, closed);
    if (s.kind == FeatureKind::None || !project(d, w.nodes, &pts)) continue;
    addWayFeature(&out, s, pts, w.tags, id);
  }
  for (const auto& [id, r] : d.relations) {
    auto type = r.tags.find("type");
    if (type == r.tags.end() || type->second != "multipolygon") continue;
    Style s = classifyWay(r.tags, true);
    if (s.kind != FeatureKind::Area) continue;
    for (const auto& ring : outerRings(d, r))
      if (project(d, ring, &pts)) addWayFeature(&out, s, pts, r.tags, id);
  }
  for (int64_t id : d.nodeOrder) {
    const OsmNode& n = d.nodes.at(id);
    Style s = classifyPoint(n.tags);
    Merc m = positionToMercator(n.lon, n.lat);
    if (s.kind == FeatureKind::None || std::fabs(m.y) > mapdata::kMercatorHalf) continue;
    addPoint(&out, s, m, nameOf(n.tags), id);
  }
  return out;
}

namespace {

struct FP {
  double x, y;
};

// Sutherland-Hodgman against one edge: keep where inside(p) holds.
template <class Inside, class Cross>
std::vector<FP> clipEdge(const std::vector<FP>& in, Inside inside, Cross cross) {
  std::vector<FP> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const FP& a = in[i];
    const FP& b = in[(i + 1) % in.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

std::vector<FP> clipPolygon(std::vector<FP> p, double xMax, double yMax) {
  auto atX = [](double x) {
    return [x](const FP& a, const FP& b) { return FP{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto atY = [](double y) {
    return [y](const FP& a, const FP& b) { return FP{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  p = clipEdge(p, [](const FP& q) { return q.x >= 0; }, atX(0));
  p = clipEdge(p, [&](const FP& q) { return q.x <= xMax; }, atX(xMax));
  p = clipEdge(p, [](const FP& q) { return q.y >= 0; }, atY(0));
  p = clipEdge(p, [&](const FP& q) { return q.y <= yMax; }, atY(yMax));
  return p;
}

// Liang-Barsky: the part of segment a-b inside [0,xMax]x[0,yMax] as t0..t1.
bool clipSegment(FP a, FP b, double xMax, double yMax, double* t0, double* t1) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x, xMax - a.x, a.y, yMax - a.y};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > *t1) return false;
      *t0 = std::max(*t0, t);
    } else {
      if (t < *t0) return false;
      *t1 = std::min(*t1, t);
    }
  }
  return true;
}

Pt toPt(FP p) { return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))}; }

// Rounded points without consecutive repeats.
std::vector<Pt> rounded(const std::vector<FP>& in) {
  std::vector<Pt> out;
  for (const FP& p : in) {
    Pt q = toPt(p);
    if (out.empty() || !(out.back() == q)) out.push_back(q);
  }
  return out;
}

std::vector<std::vector<Pt>> clipLine(const std::vector<FP>& in, double xMax, double yMax) {
  std::vector<std::vector<Pt>> pieces;
  std::vector<FP> cur;
  auto close = [&] {
    std::vector<Pt> r = rounded(cur);
    if (r.size() >= 2) pieces.push_back(std::move(r));
    cur.clear();
  };
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    FP a = in[i], b = in[i + 1];
    double t0, t1;
    if (!clipSegment(a, b, xMax, yMax, &t0, &t1)) {
      close();
      continue;
    }
    FP s{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0}, e{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
    if (t0 > 0) close();
    if (cur.empty()) cur.push_back(s);
    cur.push_back(e);
    if (t1 < 1) close();
  }
  close();
  return pieces;
}

std::vector<uint8_t> zoomBytes(uint8_t z) { return std::vector<uint8_t>(z, 1); }

}  // namespace

bool cutCell(const std::vector<const Feature*>& features, const Cell& cell, uint8_t zoomCount, uint8_t layerId,
             MeshLayer* out) {
  *out = MeshLayer{};
  out->id = layerId;
  double sx = cell.unitsX / cell.width, sy = cell.unitsY / cell.height;
  double xMax = cell.unitsX + cell.margin, yMax = cell.unitsY + cell.margin;
  std::vector<FP> pts;
  for (const Feature* f : features) {
    pts.clear();
    for (const Merc& m : f->points) pts.push_back({(m.x - cell.west) * sx, (cell.north - m.y) * sy});
    const Style& s = f->style;
    switch (s.kind) {
      case FeatureKind::Area: {
        std::vector<Pt> ring = rounded(clipPolygon(pts, xMax, yMax));
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() >= 3) out->polygons.push_back({s.key, s.polygonClass, std::move(ring)});
        break;
      }
      case FeatureKind::Road:
        for (auto& piece : clipLine(pts, xMax, yMax))
          out->roads.push_back({s.key, s.roadClass, 0, f->id, f->name, std::move(piece)});
        break;
      case FeatureKind::Line:
        for (auto& piece : clipLine(pts, xMax, yMax))
          out->lines.push_back({s.key, s.lineKind, s.styleId, f->id, f->name, std::move(piece)});
        break;
      case FeatureKind::Poi:
      case FeatureKind::Place: {
        // A point belongs to the one cell whose half-open box holds it.
        if (pts[0].x < 0 || pts[0].y < 0 || pts[0].x >= cell.unitsX || pts[0].y >= cell.unitsY) break;
        Pt at = toPt(pts[0]);
        at.x = std::min(at.x, static_cast<int>(std::ceil(cell.unitsX)) - 1);
        at.y = std::min(at.y, static_cast<int>(std::ceil(cell.unitsY)) - 1);
        if (s.kind == FeatureKind::Poi)
          out->pois.push_back({s.key, s.pointStyle, s.poiCode, 1, f->name, zoomBytes(zoomCount), at});
        else
          out->labels.push_back({s.key, s.placeClass, 0, 1, f->name, zoomBytes(zoomCount), at});
        break;
      }
      case FeatureKind::None: break;
    }
  }
  // Roads and polygons in ascending key, as the engine sorts them anyway.
  auto byKey = [](const auto& a, const auto& b) { return a.key < b.key; };
  std::stable_sort(out->polygons.begin(), out->polygons.end(), byKey);
  std::stable_sort(out->roads.begin(), out->roads.end(), byKey);
  std::stable_sort(out->lines.begin(), out->lines.end(), byKey);
  return !out->empty();
}

uint8_t zoomCountOf(const mapdata::MapConfigTable& config, const mapdata::LevelInfo& level) {
  int z = std::clamp(config.scaleCount(level.number), 1, 3);
  double units = std::max(level.meshPixelWidth, level.meshPixelHeight) * config.finestPixelZoom(level.number) / 100.0;
  if (units > 255) z = std::max(z, 2);
  return static_cast<uint8_t>(z);
}

namespace {

bool keptAt(const Feature& f, double dmPerUnit) {
  return f.style.maxDmPerUnit == 0 || dmPerUnit <= f.style.maxDmPerUnit;
}

// Features by the cell (of the given grid) their box touches.
std::map<uint64_t, std::vector<const Feature*>> bucket(const std::vector<Feature>& features, double dmPerUnit,
                                                       const mapdata::MeshGrid& grid) {
  std::map<uint64_t, std::vector<const Feature*>> cells;
  for (const Feature& f : features) {
    if (!keptAt(f, dmPerUnit)) continue;
    uint32_t c0 = grid.column(static_cast<int64_t>(std::floor(f.minX)));
    uint32_t c1 = grid.column(static_cast<int64_t>(std::ceil(f.maxX)));
    uint32_t r0 = grid.row(static_cast<int64_t>(std::ceil(f.maxY)));
    uint32_t r1 = grid.row(static_cast<int64_t>(std::floor(f.minY)));
    for (uint32_t c = c0; c <= c1; ++c)
      for (uint32_t r = r0; r <= r1; ++r) cells[mapdata::meshId(c, r)].push_back(&f);
  }
  return cells;
}

std::vector<const mapdata::LevelInfo*> chosenLevels(const mapdata::MapConfigTable& config,
                                                    const GenerateOptions& options, std::string* error) {
  std::vector<const mapdata::LevelInfo*> out;
  for (const mapdata::LevelInfo& l : config.levels)
    if (options.levels.empty() ||
        std::find(options.levels.begin(), options.levels.end(), l.number) != options.levels.end())
      out.push_back(&l);
  if (out.empty() && error) *error = "no level of the configuration chosen";
  return out;
}

bool writeBytes(const fs::path& path, const std::string& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f.flush()) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool generateMeshes(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                    const GenerateOptions& options, std::vector<LevelMeshes>* out, std::string* error) {
  out->clear();
  auto levels = chosenLevels(config, options, error);
  if (levels.empty()) return false;
  for (const mapdata::LevelInfo* l : levels) {
    LevelMeshes lm;
    lm.level = l->number;
    lm.zoomCount = zoomCountOf(config, *l);
    double pz = config.finestPixelZoom(l->number) / 100.0;
    mapdata::MeshGrid grid{l->meshWidth, l->meshHeight};
    Cell cell;
    cell.width = l->meshWidth;
    cell.height = l->meshHeight;
    cell.unitsX = l->meshPixelWidth * pz;
    cell.unitsY = l->meshPixelHeight * pz;
    for (auto& [id, list] : bucket(features, cell.width / cell.unitsX, grid)) {
      cell.west = static_cast<double>(grid.west(mapdata::meshColumn(id)));
      cell.north = static_cast<double>(grid.north(mapdata::meshRow(id)));
      mapdata::VectorMesh mesh;
      mesh.zoomCount = lm.zoomCount;
      mesh.layers.emplace_back();
      if (cutCell(list, cell, lm.zoomCount, options.layerId, &mesh.layers[0])) lm.meshes[id] = std::move(mesh);
    }
    out->push_back(std::move(lm));
  }
  return true;
}

std::string serviceMeshPath(uint8_t level, uint64_t id) {
  return std::to_string(level) + "/" + std::to_string(mapdata::meshColumn(id)) + "_" +
         std::to_string(mapdata::meshRow(id)) + ".mesh";
}

bool writeServiceData(const std::string& dir, const std::vector<LevelMeshes>& levels, size_t* files,
                      std::string* error) {
  *files = 0;
  for (const LevelMeshes& lm : levels) {
    for (const auto& [id, mesh] : lm.meshes) {
      std::string body;
      if (!mapdata::encodeVectorBody(mesh, mapdata::Layout::Wire, &body, error)) return false;
      if (!writeBytes(fs::path(dir) / serviceMeshPath(lm.level, id),
                      mapdata::meshRecord(mapdata::kKindVectorMesh, lm.level, id, body), error))
        return false;
      ++*files;
    }
  }
  return true;
}

bool writeOfflineBlocks(const std::string& basemapRoot, uint16_t version, const std::vector<Feature>& features,
                        const mapdata::MapConfigTable& config, const GenerateOptions& options, OfflineResult* result,
                        std::string* error) {
  *result = OfflineResult{};
  auto levels = chosenLevels(config, options, error);
  if (levels.empty()) return false;
  for (const mapdata::LevelInfo* l : levels) {
    if (!l->hasBlockParams()) {
      result->skippedLevels.push_back(l->number);
      continue;
    }
    const mapdata::BlockParams& p = l->params;
    uint8_t z = zoomCountOf(config, *l);
    double pz = config.finestPixelZoom(l->number) / 100.0;
    // A unit spans P4 x P5 meshes of 255 x zoom units each; the reader's cut
    // rectangles reach one unit beyond, so the unit keeps that margin.
    mapdata::MeshGrid unitGrid{l->meshWidth * p[4], l->meshHeight * p[5]};
    Cell cell;
    cell.width = unitGrid.meshWidth;
    cell.height = unitGrid.meshHeight;
    cell.unitsX = 255.0 * pz * p[4];
    cell.unitsY = 255.0 * pz * p[5];
    cell.margin = std::ceil(pz);
    double dmPerUnit = l->meshWidth / (l->meshPixelWidth * pz);
    std::map<std::string, mapdata::BlockFile> blocks;
    for (auto& [unit, list] : bucket(features, dmPerUnit, unitGrid)) {
      mapdata::UnitPos pos = mapdata::unitPos(p, mapdata::meshColumn(unit), mapdata::meshRow(unit));
      mapdata::BlockFile& block = blocks[mapdata::blockFilePath(version, l->number, pos)];
      block.params = p;
      block.version = version;
      cell.west = static_cast<double>(unitGrid.west(pos.ux));
      cell.north = static_cast<double>(unitGrid.north(pos.uy));
      mapdata::VectorMesh mesh;
      mesh.zoomCount = z;
      mesh.layers.emplace_back();
      std::string body;
      if (cutCell(list, cell, z, options.layerId, &mesh.layers[0]) &&
          !mapdata::encodeVectorBody(mesh, mapdata::Layout::Block, &body, error))
        return false;
      block.records[pos.entry] = body.empty() ? std::string()
                                              : mapdata::meshRecord(mapdata::kKindVectorMesh, l->number, unit, body);
    }
    for (const auto& [path, block] : blocks) {
      if (!writeBytes(fs::path(basemapRoot + path), block.bytes(), error)) return false;
      ++result->files;
    }
  }
  return true;
}

bool generateAll(const GenerateRequest& r, const mapdata::MapConfigTable& config, std::vector<std::string>* report,
                 std::string* error) {
  auto say = [report](std::string line) {
    if (report) report->push_back(std::move(line));
  };
  OsmData data;
  if (!loadOsmFile(r.osmPath, &data, error)) {
    if (error) *error = r.osmPath + ": " + *error;
    return false;
  }
  std::vector<Feature> features = extractFeatures(data);
  say(std::to_string(features.size()) + " features from " + r.osmPath);
  if (!data.nodes.empty()) {
    double w = 180, e = -180, s = 90, n = -90;
    for (const auto& [id, node] : data.nodes) {
      w = std::min(w, node.lon), e = std::max(e, node.lon);
      s = std::min(s, node.lat), n = std::max(n, node.lat);
    }
    char line[160];
    std::snprintf(line, sizeof line, "nodes span longitude %.6f to %.6f, latitude %.6f to %.6f", w, e, s, n);
    say(line);
  }
  if (!r.serviceDir.empty()) {
    std::vector<LevelMeshes> levels;
    size_t files = 0;
    if (!generateMeshes(features, config, r.options, &levels, error) ||
        !writeServiceData(r.serviceDir, levels, &files, error))
      return false;
    for (const LevelMeshes& l : levels)
      say("level " + std::to_string(l.level) + ": " + std::to_string(l.meshes.size()) + " meshes");
    say(std::to_string(files) + " mesh records in " + r.serviceDir);
  }
  if (!r.basemapRoot.empty()) {
    OfflineResult result;
    if (!writeOfflineBlocks(r.basemapRoot, r.version, features, config, r.options, &result, error)) return false;
    for (uint8_t level : result.skippedLevels)
      say("level " + std::to_string(level) + " has a zero base-map parameter: no offline blocks for it");
    say(std::to_string(result.files) + " block files under " + r.basemapRoot + std::to_string(r.version));
  }
  return true;
}

}  // namespace mapgen
