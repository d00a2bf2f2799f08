/*
 * Footprints become one shared vertex list plus index records for roofs and walls, which are then
 * written out low byte first. buildingGroup goes through the footprints once per level, so level 0
 * vertices come before those of level 1, and it gathers indices in a separate list per range and
 * level. isConvex picks the roof form, triangulate supplies the pieces of a concave roof, and
 * wallKind picks the range of a wall. The lists are joined only at the end, in the same order as
 * their counts, and buildingBodyOf serialises the result.
 */
#include "tools/mapdata/building_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mapdata {

namespace {

void put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Twice the signed area of triangle o, a, b: positive when the turn is clockwise on screen, as y
// grows south, and 0 when the points lie on one line.
double cross(const LocalPoint& o, const LocalPoint& a, const LocalPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double signedArea(const std::vector<LocalPoint>& r) {
  double s = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const LocalPoint& a = r[i];
    const LocalPoint& b = r[(i + 1) % r.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

// Mixed signs put p outside, whichever way the triangle winds. A point on an edge counts as
// inside, so it also blocks an ear.
bool inside(const LocalPoint& p, const LocalPoint& a, const LocalPoint& b, const LocalPoint& c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Ear clipping of a simple ring: triangles as ring positions.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<LocalPoint>& ring) {
  std::vector<std::array<size_t, 3>> out;
  std::vector<size_t> left(ring.size());
  for (size_t i = 0; i < left.size(); ++i) left[i] = i;
  // Multiplying by this makes a convex corner positive for both ring directions.
  const double orient = signedArea(ring) >= 0 ? 1 : -1;
  size_t guard = 0;
  while (left.size() > 3 && guard++ < ring.size() * ring.size()) {
    bool cut = false;
    for (size_t i = 0; i < left.size(); ++i) {
      size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
      if (cross(ring[a], ring[b], ring[c]) * orient <= 0) continue;
      bool empty = true;
      for (size_t k : left)
        if (k != a && k != b && k != c && inside(ring[k], ring[a], ring[b], ring[c])) empty = false;
      if (!empty) continue;
      out.push_back({a, b, c});
      left.erase(left.begin() + static_cast<long>(i));
      cut = true;
      break;
    }
    // No corner could be cut, so the triangles found so far are returned without the rest of the
    // ring.
    if (!cut) break;
  }
  if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
  return out;
}

uint16_t unit(double v) { return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

}  // namespace

// Compares the direction of each turn with the earlier ones; points on a straight edge turn by 0
// and are skipped.
bool isConvex(const std::vector<LocalPoint>& ring) {
  if (ring.size() < 3) return false;
  int sign = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    double c = cross(ring[i], ring[(i + 1) % ring.size()], ring[(i + 2) % ring.size()]);
    if (c == 0) continue;
    int s = c > 0 ? 1 : -1;
    if (sign && s != sign) return false;
    sign = s;
  }
  return true;
}

int wallKind(const std::vector<LocalPoint>& ring, size_t edge) {
  const LocalPoint& a = ring[edge];
  const LocalPoint& b = ring[(edge + 1) % ring.size()];
  // Outward normal of the edge; y grows south.
  double nx = b.y - a.y, ny = -(b.x - a.x);
  // The normal above points outward only for a ring of positive area. In the ring (0,0), (10,0),
  // (10,10), (0,10) edge 1 has normal (10, 0) and gives kind 1, while edge 0 has (0, -10) and
  // gives 2.
  if (signedArea(ring) < 0) {
    nx = -nx;
    ny = -ny;
  }
  return nx + ny > 0 ? 1 : 2;
}

BuildingGroup buildingGroup(const std::vector<Footprint>& footprints) {
  BuildingGroup g;
  g.vertexAdds.assign(2, 0);
  g.rangeCounts.assign(3, std::vector<uint16_t>(2, 0));
  std::vector<uint16_t> parts[3][2];  // range, level
  for (uint8_t level = 0; level < 2; ++level) {
    for (const Footprint& f : footprints) {
      if (f.level != level || f.ring.size() < 3) continue;
      const uint32_t base = static_cast<uint32_t>(g.vertices.size() / 3);
      // V and N are u16: a footprint that could pass either ends the mesh.
      size_t indices = 0;
      for (const auto& range : parts)
        for (const auto& part : range) indices += part.size();
      // Ten indices per ring point is an upper bound: a concave ring of n points needs at most 5(n
      // - 2) for the roof and 5n for the walls, a convex one n + 2 and 5n.
      if (base + f.ring.size() > 65535 || indices + 10 * f.ring.size() > 65535) break;
      for (const LocalPoint& p : f.ring) {
        g.vertices.push_back(unit(p.x));
        g.vertices.push_back(unit(p.y));
        g.vertices.push_back(f.height);
      }
      g.vertexAdds[level] = static_cast<uint16_t>(g.vertexAdds[level] + f.ring.size());
      std::vector<uint16_t>& roofs = parts[0][level];
      const size_t n = f.ring.size();
      if (isConvex(f.ring)) {
        // Four points at base 8 give 8, 8, 9, 10, 11, 11.
        roofs.push_back(static_cast<uint16_t>(base));
        for (size_t i = 0; i < n; ++i) roofs.push_back(static_cast<uint16_t>(base + i));
        roofs.push_back(static_cast<uint16_t>(base + n - 1));
      } else {
        for (const auto& t : triangulate(f.ring)) {
          std::array<size_t, 3> s = t;
          // An ear cut at the start of the ring comes as {5, 0, 1}; sorting makes it {0, 1, 5},
          // which is only a rotation, so the winding stays.
          std::sort(s.begin(), s.end());
          roofs.insert(roofs.end(), {static_cast<uint16_t>(base + s[0]), static_cast<uint16_t>(base + s[0]),
                                     static_cast<uint16_t>(base + s[1]), static_cast<uint16_t>(base + s[2]),
                                     static_cast<uint16_t>(base + s[2])});
        }
      }
      for (size_t e = 0; e < n; ++e) {
        // A cutEdge shorter than the ring leaves the remaining edges with walls.
        if (e < f.cutEdge.size() && f.cutEdge[e]) continue;
        auto a = static_cast<uint16_t>(base + e), b = static_cast<uint16_t>(base + (e + 1) % n);
        parts[wallKind(f.ring, e)][level].insert(parts[wallKind(f.ring, e)][level].end(), {a, b, b, a, a});
      }
    }
  }
  // Indices carry no range marks: a reader finds each run by adding up rangeCounts, so both must
  // be filled in this order.
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 2; ++l) {
      g.rangeCounts[k][l] = static_cast<uint16_t>(parts[k][l].size());
      g.indices.insert(g.indices.end(), parts[k][l].begin(), parts[k][l].end());
    }
  return g;
}

std::string buildingBodyOf(const std::vector<BuildingGroup>& groups, const std::vector<uint32_t>& otherGroups) {
  std::string out;
  out.push_back(static_cast<char>(groups.size() + otherGroups.size()));
  for (uint32_t length : otherGroups) {
    out.push_back('1');
    put16(&out, 0);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    out.append(length, '\0');
  }
  for (const BuildingGroup& g : groups) {
    out.push_back('2');
    // Seven zero bytes after the type byte put the next u16 at offset 8 of the group.
    out.append(7, '\0');
    put16(&out, 1);  // a group with buildings
    out.push_back(static_cast<char>(g.vertexAdds.size()));
    for (uint16_t v : g.vertexAdds) put16(&out, v);
    out.push_back(static_cast<char>(g.rangeCounts.size()));
    for (const auto& range : g.rangeCounts)
      for (uint16_t c : range) put16(&out, c);
    put16(&out, static_cast<uint32_t>(g.vertices.size() / 3));
    for (uint16_t v : g.vertices) put16(&out, v);
    put16(&out, static_cast<uint32_t>(g.indices.size()));
    for (uint16_t i : g.indices) put16(&out, i);
  }
  return out;
}

std::string buildingBody(const std::vector<Footprint>& footprints) {
  return buildingBodyOf({buildingGroup(footprints)});
}

}  // namespace mapdata
