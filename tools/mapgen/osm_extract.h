// Extracts: the part of a town one service serves, written by mapgen while it
// holds the whole town, so that the services never read the large file
// themselves. An extract is a binary file that loadOsmFile reads like any
// OpenStreetMap file (its first bytes tell it), keeping positions exactly.
#pragma once
#include <cstdio>
#include <string>

#include "tools/mapgen/osm.h"

namespace mapgen {

enum class ExtractPart {
  // The highway ways and the nodes they use: the road graph of the route,
  // junction-picture and GPS-track tools.
  Roads,
  // The named ways and nodes with the nodes they use, every element with an
  // address tag and the administrative boundaries: what the search service
  // answers from.
  Names,
};

// The file names mapgen gives the extracts in its extract folder.
inline const char* extractFileName(ExtractPart part) {
  return part == ExtractPart::Roads ? "roads.extract" : "names.extract";
}

// Writes that part of data to path; false with the reason.
bool writeOsmExtract(const std::string& path, const OsmData& data, ExtractPart part, std::string* error);

// True when the file's first bytes are an extract's.
bool isOsmExtract(std::FILE* f);
// Reads an extract, keeping what keep asks for; false with the reason on a
// cut or damaged file, a duplicate id or a position off the globe.
bool readOsmExtract(const std::string& path, const OsmKeep& keep, OsmData* out, std::string* error);

}  // namespace mapgen
