// What mapgen adds for the map's labels: route numbers from a road's "ref"
// and the per-zoom bytes that say where (and whether) a point's text shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapgen/generator.h"

namespace mapgen {

// Road id of a road's route number: the road's own id with the top bit
// flipped, so the number and the name are placed as two roads.
uint32_t routeNumberId(uint32_t roadId);
// The route number line of a named-or-not road with a "ref" ("M 60"; the
// first of several refs "M 60;US 131"): the road's geometry, name "*" + ref
// (the star marks a block name), its own road id. False when there is none.
bool routeNumberFeature(const Feature& road, const Tags& tags, Feature* out);
// Per-zoom bytes (0 hidden, 1 right, 4 below) of a POI or place: shop and
// "other" text is hidden at a level's coarsest scale, places show below the
// point, every other text to the right.
std::vector<uint8_t> labelZoomBytes(const Style& style, uint8_t zoomCount);

// The text of a POI or place: "line1@line2", each at most 10 UTF-16 units,
// broken where a line may end (after a space, which stays at the end of line
// 1, or between characters of a script without spaces); a name that cannot fit
// two lines ends with "…" in its last unit. "@" in the name becomes a space.
std::string pointLabel(const std::string& name);
// The name of a road or line: at most 20 UTF-16 units, cut the same way, and
// without "*" (which would mark a block name).
std::string lineLabel(const std::string& name);

}  // namespace mapgen
