/*
 * Turns the OSM tags of a way or a point into a Style: what kind of feature it is, its class, its
 * drawing key and the scale limit it carries. Ways are tried as roads, then as lines, then as
 * areas; points must have a name and are tried as places, then against a table of points of
 * interest. The rules are ordered and the first match wins, so moving a test can change the class
 * of a feature with several tags. A default Style is returned when no rule matches. Nothing is
 * kept between calls.
 */
#include "tools/mapgen/styles.h"

#include <initializer_list>
#include <string_view>

namespace mapgen {

namespace {

std::string_view get(const Tags& t, const char* k) { return t.get(k); }

// Whole values are compared, case included. None of the lists used here holds an empty string, so
// an empty value matches nothing.
bool in(std::string_view v, std::initializer_list<std::string_view> set) {
  for (std::string_view s : set)
    if (v == s) return true;
  return false;
}

// Drawing priority of each polygon class: water and paved areas over land
// use, buildings over everything.
constexpr uint16_t kAreaKey[9] = {10, 11, 12, 15, 16, 20, 22, 14, 30};

// cls indexes kAreaKey directly and must be from 0 to 8; areaClass's -1 has to be caught before
// the call.
Style area(uint8_t cls, double maxDmPerUnit = 0) {
  Style s;
  s.kind = FeatureKind::Area;
  s.polygonClass = cls;
  s.key = kAreaKey[cls];
  s.maxDmPerUnit = maxDmPerUnit;
  return s;
}

// A link takes its road's key less 5 (drawn just below it) and its road's
// levels; its own class gives it the narrower link width.
Style road(uint8_t cls) {
  static constexpr double kMax[kRoadPath + 1] = {0, 0, 0, 0, 600, 150, 60, 30};
  // Maps a link to its road by offset, which needs the link classes numbered after all the main
  // ones and in the same order.
  uint8_t main = cls >= kRoadMotorwayLink ? static_cast<uint8_t>(cls - kRoadMotorwayLink + kRoadMotorway) : cls;
  Style s;
  s.kind = FeatureKind::Road;
  s.roadClass = cls;
  // A path gets key 10, and each step to a lower class number adds 10. A link's 5 less puts it
  // between its own road and the next class down: a road at 50 has its link at 45.
  s.key = static_cast<uint16_t>((kRoadPath + 1 - main) * 10 - (main == cls ? 0 : 5));
  s.maxDmPerUnit = kMax[main];
  return s;
}

int areaClass(const Tags& t) {
  std::string_view landuse = get(t, "landuse"), natural = get(t, "natural"), leisure = get(t, "leisure"),
                   amenity = get(t, "amenity");
  // Tested first, so a school building is drawn as a building and not as campus ground. The value
  // "no" denies a building and lets the later tests decide.
  if (!get(t, "building").empty() && get(t, "building") != "no") return kAreaBuilding;
  if (natural == "water" || get(t, "waterway") == "riverbank" || in(landuse, {"reservoir", "basin"}) ||
      leisure == "swimming_pool" || !get(t, "water").empty())
    return kAreaWater;
  // A highway with area=yes is a paved surface here, such as a pedestrian square, and shares the
  // parking class.
  if (amenity == "parking" || (get(t, "area") == "yes" && !get(t, "highway").empty()) || get(t, "place") == "square")
    return kAreaParking;
  if (in(amenity, {"school", "college", "university", "hospital", "kindergarten"})) return kAreaCampus;
  if (in(natural, {"wood", "scrub", "wetland", "heath"}) || landuse == "forest") return kAreaWood;
  if (in(leisure, {"park", "garden", "pitch", "playground", "recreation_ground", "golf_course", "track", "nature_reserve"}) ||
      in(landuse, {"recreation_ground", "village_green", "cemetery", "grass"}))
    return kAreaPark;
  if (in(landuse, {"farmland", "meadow", "orchard", "vineyard", "farmyard", "allotments"}) ||
      in(natural, {"grassland"}))
    return kAreaFarmland;
  if (in(landuse, {"industrial", "railway", "construction", "brownfield", "quarry"})) return kAreaIndustrial;
  // The broad land uses come last, so a more telling tag on the same outline, such as
  // leisure=park, decides first.
  if (in(landuse, {"residential", "commercial", "retail"})) return kAreaUrban;
  return -1;
}

// 0 means no drawn class, as for highway=proposed; classifyWay relies on no real class being 0.
int roadClass(std::string_view h) {
  if (in(h, {"motorway", "trunk"})) return kRoadMotorway;
  if (in(h, {"motorway_link", "trunk_link"})) return kRoadMotorwayLink;
  if (h == "primary") return kRoadPrimary;
  if (h == "primary_link") return kRoadPrimaryLink;
  if (h == "secondary") return kRoadSecondary;
  if (h == "secondary_link") return kRoadSecondaryLink;
  if (h == "tertiary") return kRoadTertiary;
  if (h == "tertiary_link") return kRoadTertiaryLink;
  if (in(h, {"residential", "unclassified", "living_street", "road"})) return kRoadLocal;
  if (in(h, {"service", "track"})) return kRoadService;
  if (in(h, {"footway", "path", "cycleway", "pedestrian", "steps", "bridleway"})) return kRoadPath;
  return 0;
}

// A row with a null value takes whatever its key holds, so it must stand after the key's specific
// rows: amenity=bank gets 7, 6, while amenity=bench falls through to 8, 1.
struct PoiType {
  const char* key;
  const char* value;  // nullptr: any value
  uint16_t category, subtype;
};

// First match wins; see README for the table.
constexpr PoiType kPoiTypes[] = {
    {"amenity", "restaurant", 1, 1},   {"amenity", "cafe", 1, 2},        {"amenity", "fast_food", 1, 3},
    {"amenity", "bar", 1, 4},          {"amenity", "pub", 1, 4},         {"amenity", "ice_cream", 1, 5},
    {"shop", "supermarket", 2, 2},     {"shop", nullptr, 2, 1},          {"amenity", "school", 3, 1},
    {"amenity", "college", 3, 2},      {"amenity", "university", 3, 2}, {"amenity", "library", 3, 3},
    {"amenity", "kindergarten", 3, 4}, {"amenity", "hospital", 4, 1},    {"amenity", "clinic", 4, 2},
    {"amenity", "doctors", 4, 2},      {"amenity", "pharmacy", 4, 3},    {"amenity", "dentist", 4, 4},
    {"amenity", "fuel", 5, 1},         {"amenity", "parking", 5, 2},     {"highway", "bus_stop", 5, 3},
    {"railway", "station", 5, 4},      {"tourism", "hotel", 6, 1},       {"tourism", "motel", 6, 1},
    {"tourism", "museum", 6, 2},       {"tourism", nullptr, 6, 3},       {"leisure", nullptr, 6, 4},
    {"amenity", "townhall", 7, 1},     {"amenity", "police", 7, 2},      {"amenity", "fire_station", 7, 3},
    {"amenity", "post_office", 7, 4},  {"amenity", "place_of_worship", 7, 5}, {"amenity", "bank", 7, 6},
    {"amenity", nullptr, 8, 1},        {"office", nullptr, 8, 2},        {"craft", nullptr, 8, 3},
};

}  // namespace

Style classifyWay(const Tags& t, bool closed) {
  std::string_view highway = get(t, "highway");
  bool areaTag = get(t, "area") == "yes";
  // It takes both a closed outline and area=yes to leave the road branch. A roundabout is closed
  // but stays a road.
  if (!highway.empty() && !(closed && areaTag)) {
    int c = roadClass(highway);
    if (c) return road(static_cast<uint8_t>(c));
    // An unknown highway value ends here; other tags on the way are not looked at.
    return {};
  }
  std::string_view waterway = get(t, "waterway");
  // A stream that loops back to its start is still a line, not a filled area; other closed ways go
  // on to the area rules.
  if (!closed || in(waterway, {"river", "stream", "canal", "ditch", "drain"})) {
    Style s;
    s.kind = FeatureKind::Line;
    if (in(waterway, {"river", "canal"})) {
      s.styleId = 0;
      s.key = 20;
    } else if (in(waterway, {"stream", "ditch", "drain"})) {
      s.styleId = 1;
      s.key = 10;
      s.maxDmPerUnit = 60;
    } else if (get(t, "railway") == "rail") {
      // Rails share styleId 0 with rivers, so lineKind is needed to tell them apart.
      s.lineKind = 1;
      s.styleId = 0;
      s.key = 30;
    } else {
      return {};
    }
    return s;
  }
  int c = areaClass(t);
  if (c < 0) return {};
  // Buildings and small grounds only where a unit is a few metres.
  return area(static_cast<uint8_t>(c), c == kAreaBuilding ? 30 : 0);
}

Style classifyPoint(const Tags& t) {
  if (get(t, "name").empty()) return {};
  std::string_view place = get(t, "place");
  // A place tag wins over points of interest, even with a value not listed below, which gets class
  // 3.
  if (!place.empty()) {
    Style s;
    s.kind = FeatureKind::Place;
    s.placeClass = in(place, {"city", "town"}) ? 1 : in(place, {"village", "suburb"}) ? 2 : 3;
    // Larger places get the higher key: 30 for class 1, 20 for class 2 and 10 for class 3.
    s.key = static_cast<uint16_t>(40 - 10 * s.placeClass);
    s.maxDmPerUnit = s.placeClass == 1 ? 0 : 150;
    return s;
  }
  for (const PoiType& p : kPoiTypes) {
    // A null value asks just for the key; otherwise the value must match as well.
    if (!t.has(p.key) || (p.value && t.get(p.key) != p.value)) continue;
    Style s;
    s.kind = FeatureKind::Poi;
    // Category in the high 16 bits, subtype in the low: a pharmacy, 4 and 3, becomes 0x00040003.
    s.poiCode = uint32_t(p.category) << 16 | p.subtype;
    // Categories start at 1 and styles at 0. The key falls as the category rises, from 99 for
    // category 1 to 92 for category 8.
    s.pointStyle = static_cast<uint8_t>(p.category - 1);
    s.key = static_cast<uint16_t>(100 - p.category);
    s.maxDmPerUnit = 30;
    return s;
  }
  return {};
}

}  // namespace mapgen
