// Cuts OpenStreetMap features into vector meshes of every level of a map
// configuration and writes the fake service's data folder and the offline
// base-map block files.
#pragma once
#include <cstdint>
#include <functional>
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

// What the extraction left out or changed, for the closing report.
struct ExtractStats {
  size_t waysMissingNodes = 0;  // ways naming nodes the file lacks
  size_t missingKept = 0;       // of them: kept, cut where the nodes are missing
  size_t missingDropped = 0;    // of them: dropped (areas, or too little left)
  size_t antimeridianWays = 0;  // ways cut where they cross 180 degrees
  // Tagged ways and nodes the style table has no class for, by their main
  // tag ("railway=subway", "unnamed amenity=bench").
  std::map<std::string, size_t> ignoredWays, ignoredNodes;
};

// Every feature the style table keeps, in a stable order. A line whose middle
// nodes are missing is cut there into pieces; an area with a missing node is
// dropped (its ring is unknown). Ways crossing the antimeridian are cut at it.
std::vector<Feature> extractFeatures(const OsmData& data, ExtractStats* stats = nullptr);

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

// The part of the plane the output covers (dm): the box of the roads, lines
// and points, with a margin of half its size; the box of everything when
// there are only areas. Areas reaching beyond it are cut at it, so that a
// world-sized polygon does not fill every mesh of the world.
struct Region {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool holds(const Feature& f) const { return f.minX >= minX && f.maxX <= maxX && f.minY >= minY && f.maxY <= maxY; }
};
Region dataRegion(const std::vector<Feature>& features);

// The cells of a grid that a feature's geometry really touches (for areas,
// their boundary and their inside), limited to the region for areas it does
// not hold. pad (dm) widens every cell, for the offline units' margin.
std::vector<uint64_t> touchedCells(const Feature& f, const mapdata::MeshGrid& grid, const Region& region, double pad);

// Wire-layout meshes of one level.
LevelMeshes generateLevel(const std::vector<Feature>& features, const mapdata::MapConfigTable& config,
                          const mapdata::LevelInfo& level, const Region& region, uint8_t layerId);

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
// not empty), the blocks (when basemapRoot is not empty) and the data's
// centre and extent as JSON (when reportPath is not empty). The summary
// lines, for printing, go to report when given. A file that yields no
// feature is an error.
struct GenerateRequest {
  std::string osmPath;
  std::string serviceDir;
  std::string basemapRoot;
  std::string reportPath;
  std::string buildingRoot;  // offline building blocks (tools/mapgen/buildings.h) when not empty
  uint16_t buildingVersion = 20;
  uint16_t version = 0;
  GenerateOptions options;
  size_t blockSize = kXmlBlockSize;
  // The services' extracts (tools/mapgen/osm_extract.h) in this folder when
  // not empty, written while the town is held.
  std::string extractDir;
  // Called with the whole town once it is read, before it is let go: further
  // products of the same read. False (with the reason) fails the run.
  std::function<bool(const OsmData&, std::vector<std::string>* report, std::string* error)> withTown;
};
bool generateAll(const GenerateRequest& request, const mapdata::MapConfigTable& config,
                 std::vector<std::string>* report, std::string* error);

// The data's centre (the median longitude and latitude of its nodes: an
// extract's outliers pull a box's middle away from where the streets are)
// and its extent, in degrees.
struct DataExtent {
  double centreLon = 0, centreLat = 0;
  double west = 0, south = 0, east = 0, north = 0;
};
bool dataExtent(const OsmData& data, DataExtent* out);
// {"osm": path, "centre": [lon, lat], "extent": [west, south, east, north],
//  "nodes": n, "ways": n, "relations": n, "features": n}
struct DataCounts {
  size_t nodes = 0, ways = 0, relations = 0, features = 0;
};
bool writeExtentReport(const std::string& path, const std::string& osmPath, const DataExtent& extent,
                       const DataCounts& counts, std::string* error);

// Service data file name of a mesh, relative to the data folder.
std::string serviceMeshPath(uint8_t level, uint64_t meshId);

// The outer rings of a multipolygon, its outer ways joined end to end.
std::vector<std::vector<int64_t>> multipolygonOuterRings(const OsmData& data, const OsmRelation& relation);
// Writes a file whole, making its folders; false with the reason.
bool writeDataFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace mapgen
