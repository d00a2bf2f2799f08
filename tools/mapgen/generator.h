// Cuts OpenStreetMap features into vector meshes of every level of a map
// configuration and writes the fake service's data folder and the offline
// base-map block files.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapdata/map_config.h"
#include "tools/mapdata/vector_mesh.h"
#include "tools/mapgen/osm.h"
#include "tools/mapgen/styles.h"

namespace mapgen {

// Mercator decimetres of a geographic position, as the engine computes them:
// degrees to 1/3,600,000 degree units (floor), then the ellipsoidal Mercator.
struct Merc {
  double x = 0, y = 0;
};
Merc positionToMercator(double lonDeg, double latDeg);

struct Feature {
  Style style;
  std::vector<Merc> points;  // areas: ring without the closing repeat
  std::string name;
  uint32_t id = 0;           // OSM id, low 32 bits (joins pieces of a road)
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Every feature the style table keeps, in a stable order.
std::vector<Feature> extractFeatures(const OsmData& data);

// The place of one mesh-sized cell in the plane and the units inside it.
struct Cell {
  double west = 0, north = 0;    // dm
  double width = 0, height = 0;  // dm
  double unitsX = 0, unitsY = 0; // units across the cell
  double margin = 0;             // units kept beyond the east and south edges
};

// Cuts the features into one layer of a cell: polygons clipped to the cell,
// lines split where they leave it, points inside it. Returns false when
// nothing falls in the cell.
bool cutCell(const std::vector<const Feature*>& features, const Cell& cell, uint8_t zoomCount, uint8_t layerId,
             mapdata::MeshLayer* out);

struct LevelMeshes {
  uint8_t level = 0;
  uint8_t zoomCount = 2;
  std::map<uint64_t, mapdata::VectorMesh> meshes;  // non-empty meshes only
};

struct GenerateOptions {
  std::vector<uint8_t> levels;  // empty: every level of the configuration
  uint8_t layerId = 0;
};

// Wire-layout meshes of every chosen level.
bool generateMeshes(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                    const GenerateOptions& options, std::vector<LevelMeshes>* out, std::string* error);

// Zoom count used for a level: its scale count, 1 to 3, at least 2 when the
// mesh is wider than one byte of coordinates.
uint8_t zoomCountOf(const mapdata::MapConfigTable& config, const mapdata::LevelInfo& level);

// Writes "<dir>/<level>/<column>_<row>.mesh", one whole MeshRecord each.
bool writeServiceData(const std::string& dir, const std::vector<LevelMeshes>& levels, size_t* files,
                      std::string* error);

// Writes the block files of every chosen level under
// "<basemapRoot><version>/<level>/<folder>/<file>" (basemapRoot is the folder
// standing for "fs1:/quilmar/map/basemap", without the version).
// Levels whose base-map parameters hold a zero get no blocks and are listed
// in skippedLevels.
struct OfflineResult {
  size_t files = 0;
  std::vector<uint8_t> skippedLevels;
};
bool writeOfflineBlocks(const std::string& basemapRoot, uint16_t version, const std::vector<Feature>& features,
                        const mapdata::MapConfigTable& config, const GenerateOptions& options, OfflineResult* result,
                        std::string* error);

// Everything in one call, for the program and for tests that need a data
// folder: reads the OSM file, writes the service folder (when serviceDir is
// not empty) and the blocks (when basemapRoot is not empty). The summary
// lines, for printing, go to report when given.
struct GenerateRequest {
  std::string osmPath;
  std::string serviceDir;
  std::string basemapRoot;
  uint16_t version = 0;
  GenerateOptions options;
};
bool generateAll(const GenerateRequest& request, const mapdata::MapConfigTable& config,
                 std::vector<std::string>* report, std::string* error);

// Service data file name of a mesh, relative to the data folder.
std::string serviceMeshPath(uint8_t level, uint64_t meshId);

}  // namespace mapgen
