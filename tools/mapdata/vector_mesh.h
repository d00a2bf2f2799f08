// Vector mesh bodies (the inflated body of a vector MeshRecord): zoom count Z,
// layers, and in each layer typed groups of elements. Two layouts:
// - Wire (service and disk cache): coordinates are one unsigned byte when Z is
//   0 or 1, two bytes otherwise; a per-zoom point set holds at most 8 points.
// - Block (offline base-map files): coordinates are always two bytes.
// Two-byte coordinates are signed 16-bit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapdata {

enum class Layout { Wire, Block };

struct Pt {
  int x = 0;
  int y = 0;
  bool operator==(const Pt&) const = default;
};

// Type 0: POI point.
struct PoiPoint {
  uint16_t orderKey = 0;     // u16 attribute
  uint8_t pointStyle = 0;    // index into the palette's point styles
  uint32_t code = 0;         // POI type code
  uint8_t minLevel = 1;      // u8 attribute: smallest scale number that shows it
  std::string name;          // UTF-8, "first@second" for two lines
  std::vector<uint8_t> zoomBytes;  // Z bytes: 0 hidden, 1-4 preferred text side
  Pt pos;
  bool operator==(const PoiPoint&) const = default;
};

// Type 1: labelled point.
struct LabelPoint {
  uint16_t orderKey = 0;
  uint8_t styleClass = 1;    // 1-based
  uint32_t code = 0;         // u32 attribute
  uint8_t topLevel = 1;
  std::string name;
  std::vector<uint8_t> zoomBytes;
  Pt pos;
  bool operator==(const LabelPoint&) const = default;
};

// Type 2: polygon.
struct Polygon {
  uint16_t key = 0;          // drawing priority
  uint8_t styleClass = 0;    // 0..8
  std::vector<Pt> points;
  bool operator==(const Polygon&) const = default;
};

// Type 4: road line.
struct RoadLine {
  uint16_t key = 0;          // drawing priority
  uint8_t roadClass = 1;     // 1-based
  uint8_t attribute = 0;
  uint32_t roadId = 0;       // same for every piece of one road
  std::string name;
  std::vector<Pt> points;
  bool operator==(const RoadLine&) const = default;
};

// Type 5: named line (waterways, railways).
struct NamedLine {
  uint16_t key = 0;
  uint8_t lineKind = 0;      // 1 railway, 3 dashed, 6, 7, other: plain
  uint8_t styleId = 0;       // polyline or railway style index
  uint32_t lineId = 0;
  std::string name;
  std::vector<Pt> points;
  bool operator==(const NamedLine&) const = default;
};

// Type 7: per-zoom point set; one entry per zoom level.
struct ZoomEntry {
  uint8_t attribute = 0;
  std::vector<Pt> points;
  std::vector<uint8_t> pointBytes;  // one per point
  bool operator==(const ZoomEntry&) const = default;
};
struct ZoomPointSet {
  uint16_t key = 0;
  uint8_t value = 0;
  std::string name;
  std::vector<ZoomEntry> zooms;  // Z entries
  bool operator==(const ZoomPointSet&) const = default;
};

// A group of a type the parser skips by length (3, 6, above 7).
struct RawGroup {
  uint8_t type = 3;
  std::string data;
  bool operator==(const RawGroup&) const = default;
};

struct MeshLayer {
  uint8_t id = 0;
  std::vector<PoiPoint> pois;
  std::vector<LabelPoint> labels;
  std::vector<Polygon> polygons;
  std::vector<RoadLine> roads;
  std::vector<NamedLine> lines;
  std::vector<ZoomPointSet> zoomSets;
  std::vector<RawGroup> raw;
  bool empty() const;
  bool operator==(const MeshLayer&) const = default;
};

struct VectorMesh {
  uint8_t zoomCount = 2;
  std::vector<MeshLayer> layers;
  bool empty() const;
  bool operator==(const VectorMesh&) const = default;
};

// Coordinate width of a layout at a zoom count.
int coordinateWidth(Layout layout, uint8_t zoomCount);

// Writes the inflated body. Groups are written in the order 0, 1, 2, 4, 5, 7,
// then the raw groups; empty groups are left out. Bytes 1-4 of a parsed
// group's head carry the byte length of its elements. False with a reason
// when something does not fit the layout (coordinate range, counts above
// 65535, names above 255 bytes, per-zoom counts other than Z, more than 8
// points in a wire-layout zoom entry, a named line without points).
bool encodeVectorBody(const VectorMesh& mesh, Layout layout, std::string* out, std::string* error);
// Reads an inflated body with every read bounded; false on any overrun or on
// bytes left after the last layer.
bool decodeVectorBody(std::string_view body, Layout layout, VectorMesh* out, std::string* error);

// The longest prefix of a UTF-8 text of at most max bytes that ends on a
// character boundary.
std::string cutUtf8(std::string_view text, size_t max);

}  // namespace mapdata
