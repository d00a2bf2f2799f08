// Building mesh bodies (type 64) for tools and tests: footprints of one vector
// mesh in local units (0-1020 across the mesh) with heights in decimetres,
// written as the inflated body the engine's parser reads: one building group
// with two levels (0: drawn at scale id 14, 1: added at 15) and three ranges
// (roofs, walls facing south or east, other walls).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mapdata {

struct LocalPoint {
  double x = 0, y = 0;
};

struct Footprint {
  std::vector<LocalPoint> ring;  // without the closing repeat
  std::vector<bool> cutEdge;     // edge i (ring[i] to ring[i+1]) made by the mesh cut: no wall; empty: none
  uint16_t height = 0;           // decimetres
  uint8_t level = 0;             // 0 or 1
};

// Roofs: a convex ring is one polygon whose vertex numbers run consecutively
// in ring order ({v0, v0, v1, ..., vn-1, vn-1}); a concave one is cut into
// triangles ({a, a, b, c, c} each). Walls: one 5-entry record {a, b, b, a, a}
// per edge (entries 0 and 2 its ends).
std::string buildingBody(const std::vector<Footprint>& footprints);
// The group as raw parts, for tests that damage them: u8 L, L x u16, u8 K,
// K x L x u16, u16 V, V x 3 u16, u16 N, N x u16.
struct BuildingGroup {
  std::vector<uint16_t> vertexAdds;                // per level
  std::vector<std::vector<uint16_t>> rangeCounts;  // [range][level]
  std::vector<uint16_t> vertices;                  // x, y, height
  std::vector<uint16_t> indices;
};
BuildingGroup buildingGroup(const std::vector<Footprint>& footprints);
// Body bytes of groups: building groups as type '2' (with a non-zero u16 at
// offset 8), preceded by other groups of the given lengths.
std::string buildingBodyOf(const std::vector<BuildingGroup>& groups, const std::vector<uint32_t>& otherGroups = {});
// The wall kind of edge a-b of a ring: 1 facing south or east, else 2.
int wallKind(const std::vector<LocalPoint>& ring, size_t edge);
bool isConvex(const std::vector<LocalPoint>& ring);

}  // namespace mapdata
