// What mapgen makes for the 3D buildings: one building mesh record per vector
// mesh of the level that scale ids 14 and 15 draw, from the OSM footprints
// (building ways and the outer rings of building multipolygons), for the
// service folder and for the offline building blocks.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapdata/map_config.h"
#include "tools/mapgen/generator.h"
#include "tools/mapgen/osm.h"

namespace mapgen {

struct BuildingShape {
  std::vector<Merc> ring;  // without the closing repeat
  uint16_t height = 0;     // decimetres
  double groundArea = 0;   // square metres
  int64_t id = 0;          // OSM way or relation id
};

// Height in decimetres: "height" in metres (a bare number or "m"; "ft" for
// feet), else "building:levels" x 3 m, else 1 level for sheds, garages,
// roofs, huts and kiosks and 2 for any other building.
uint16_t buildingHeight(const Tags& tags);

// Every footprint of the data; rings with a missing node are left out.
std::vector<BuildingShape> extractBuildings(const OsmData& data);

// Footprints of 40 square metres and more go to detail level 0 (scale id 14);
// level 1 (scale id 15) adds the rest.
constexpr double kLevelZeroArea = 40.0;

// The level whose vector meshes carry the buildings (that of scale ids 14
// and 15); null when the configuration has no such scales or they lie on two
// levels.
const mapdata::LevelInfo* buildingLevelOf(const mapdata::MapConfigTable& config);

// Inflated building bodies of the level's vector meshes that hold a
// footprint, by mesh id. A footprint is cut at its mesh's edges (the cut
// edges get no walls); local units run 0 to 1020 across a mesh.
std::map<uint64_t, std::string> buildingBodies(const std::vector<BuildingShape>& shapes,
                                               const mapdata::LevelInfo& level);

// "buildings/<level>/<column>_<row>.mesh" below the service folder.
std::string serviceBuildingPath(uint8_t level, uint64_t meshId);

struct BuildingResult {
  uint8_t level = 0;
  size_t meshes = 0;             // building records (service) or offline records (blocks)
  size_t files = 0;              // block files
  size_t leftOut = 0;            // meshes whose place in their offline record lies past the 16 entries
  bool noOfflineParams = false;  // the level holds a zero parameter: no blocks
};

// One whole record per mesh with buildings under the service folder.
bool writeBuildingService(const std::string& serviceDir, const std::vector<BuildingShape>& shapes,
                          const mapdata::MapConfigTable& config, BuildingResult* result, std::string* error);
// The offline building blocks at "<root><version>/<level>/<block id>/<sub id>"
// (root stands for "fs1:/quilmar/map/building"): block files of P2 x P3
// index entries, each entry one record of an offline mesh (P4 x P5 vector
// meshes) whose inflated body starts with 16 entries {u32 offset, u32 length}
// of its vector meshes' building records.
bool writeBuildingBlocks(const std::string& root, uint16_t version, const std::vector<BuildingShape>& shapes,
                         const mapdata::MapConfigTable& config, BuildingResult* result, std::string* error);

// What generateAll writes of the buildings: the service records (with the
// service folder) and the blocks (with the building root), with report lines.
bool writeRequestedBuildings(const GenerateRequest& request, const mapdata::MapConfigTable& config,
                             const std::vector<BuildingShape>& shapes, std::vector<std::string>* report,
                             std::string* error);

}  // namespace mapgen
