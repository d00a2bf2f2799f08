/*
 * Converts the map configuration between its byte form and MapConfigTable, and fetches items and
 * files for the tools. parseMapConfig and writeMapConfig go through the same fields in the same
 * order, so a change to one needs the matching change in the other. Reading relies on the Reader's
 * lasting failure flag, which is checked once after the last field. The lookups and the mesh grid
 * arithmetic work on the loaded values.
 */
#include "tools/mapdata/map_config.h"

#include <fstream>
#include <sstream>

#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"

namespace mapdata {

// Returns the first match as a pointer into levels, valid only while that vector is unchanged, or
// null when no level has the number.
const LevelInfo* MapConfigTable::level(uint8_t number) const {
  for (const LevelInfo& l : levels)
    if (l.number == number) return &l;
  return nullptr;
}

// Takes the level's last scale in table order, then looks up the zoom by that scale's code: code 5
// reads scales[4], whatever its level. A code past the table falls back to the zoom of the scale
// found.
uint16_t MapConfigTable::finestPixelZoom(uint8_t lv) const {
  const ScaleInfo* last = nullptr;
  for (const ScaleInfo& s : scales)
    if (s.level == lv) last = &s;
  if (!last) return 100;
  // The scale record at index (last code - 1); codes are the scale id + 1.
  size_t index = last->code >= 1 ? size_t(last->code - 1) : 0;
  return index < scales.size() ? scales[index].pixelZoom : last->pixelZoom;
}

bool LevelInfo::hasBlockParams() const {
  for (uint8_t p : params)
    if (p == 0) return false;
  return true;
}

int MapConfigTable::scaleCount(uint8_t lv) const {
  int n = 0;
  for (const ScaleInfo& s : scales) n += s.level == lv;
  return n;
}

namespace {

// The cast to a signed type comes before the division, so western and southern coordinates stay
// negative: the stored -2003750830 becomes -200375083.
void readBorder(Reader& in, MapBorderInfo* b) {
  b->xMin = static_cast<int32_t>(in.u32()) / 10;
  b->yMin = static_cast<int32_t>(in.u32()) / 10;
  b->xMax = static_cast<int32_t>(in.u32()) / 10;
  b->yMax = static_cast<int32_t>(in.u32()) / 10;
  b->firstLevel = static_cast<uint8_t>(in.u8());
  b->lastLevel = static_cast<uint8_t>(in.u8());
}

// The product must fit 32 signed bits, so coordinates may not pass 214748364 either way; the
// default borders do fit.
void writeBorder(std::string* out, const MapBorderInfo& b) {
  for (int32_t v : {b.xMin, b.yMin, b.xMax, b.yMax}) putU32(out, static_cast<uint32_t>(v * 10));
  putU8(out, b.firstLevel);
  putU8(out, b.lastLevel);
}

}  // namespace

// On failure the table keeps what was read up to then, so callers must go by the result. Bytes
// after the last layer are ignored.
bool parseMapConfig(std::string_view item, MapConfigTable* out, std::string* error) {
  *out = MapConfigTable{};
  Reader in(item);
  readBorder(in, &out->borderA);
  readBorder(in, &out->borderB);
  out->valueP = static_cast<int32_t>(in.u32()) / 10;
  out->valueQ = static_cast<int32_t>(in.u32()) / 10;
  uint32_t levels = in.u8();
  for (uint32_t i = 0; i < levels && in.ok(); ++i) {
    LevelInfo l;
    l.number = static_cast<uint8_t>(in.u8());
    l.valueV = in.u32() / 10;
    l.meshPixelWidth = static_cast<uint16_t>(in.u16());
    l.meshWidth = in.u32() / 10;
    l.meshPixelHeight = static_cast<uint16_t>(in.u16());
    l.meshHeight = in.u32() / 10;
    out->levels.push_back(l);
  }
  uint32_t scales = in.u8();
  for (uint32_t i = 0; i < scales && in.ok(); ++i) {
    ScaleInfo s;
    s.code = static_cast<uint8_t>(in.u8());
    s.value = in.u32();
    s.value8 = static_cast<uint8_t>(in.u8());
    s.pixelZoom = static_cast<uint16_t>(in.u16());
    s.factor = static_cast<uint16_t>(in.u16());
    s.resolution = in.u32() / 10;
    s.level = static_cast<uint8_t>(in.u8());
    out->scales.push_back(s);
  }
  // A file byte of 0 wraps to 255 here, and the writer's + 1 wraps it back to 0.
  out->naviA = static_cast<uint8_t>(in.u8() - 1);
  out->naviB = static_cast<uint8_t>(in.u8() - 1);
  // The block parameters are stored after the scales, six bytes per level in the order of the
  // level list, so the levels must already be read.
  for (LevelInfo& l : out->levels)
    for (uint8_t& p : l.params) p = static_cast<uint8_t>(in.u8());
  out->defaultScale = static_cast<uint8_t>(in.u8());
  out->trafficFirst = static_cast<uint8_t>(in.u8() - 1);
  out->trafficLast = static_cast<uint8_t>(in.u8() - 1);
  out->walkA = static_cast<uint8_t>(in.u8());
  out->walkB = static_cast<uint8_t>(in.u8());
  uint32_t layers = in.u8();
  for (uint32_t i = 0; i < layers && in.ok(); ++i) {
    LayerInfo l;
    l.id = static_cast<uint8_t>(in.u8());
    l.name = in.bytes(in.u8());
    // The flag byte is present only for a named layer; reading it for an empty name would shift
    // all later fields.
    if (!l.name.empty()) l.flag = static_cast<uint8_t>(in.u8());
    out->layers.push_back(l);
  }
  if (!in.ok()) {
    if (error) *error = "map configuration shorter than its counts announce";
    return false;
  }
  // MeshGrid divides by the mesh sizes. A stored width below 10 is also caught, since loading
  // divides it by 10 and gives 0.
  for (const LevelInfo& l : out->levels) {
    if (l.meshWidth == 0 || l.meshHeight == 0 || l.meshPixelWidth == 0 || l.meshPixelHeight == 0) {
      if (error) *error = "level " + std::to_string(l.number) + " has a zero mesh size";
      return false;
    }
  }
  return true;
}

// The last decimal digit dropped on loading is not restored: a stored width of 1234 loads as 123
// and is written as 1230. Counts and name lengths take one byte, so lists and names must stay
// within 255.
std::string writeMapConfig(const MapConfigTable& t) {
  std::string out;
  writeBorder(&out, t.borderA);
  writeBorder(&out, t.borderB);
  putU32(&out, static_cast<uint32_t>(t.valueP * 10));
  putU32(&out, static_cast<uint32_t>(t.valueQ * 10));
  putU8(&out, static_cast<uint32_t>(t.levels.size()));
  for (const LevelInfo& l : t.levels) {
    putU8(&out, l.number);
    putU32(&out, l.valueV * 10);
    putU16(&out, l.meshPixelWidth);
    putU32(&out, l.meshWidth * 10);
    putU16(&out, l.meshPixelHeight);
    putU32(&out, l.meshHeight * 10);
  }
  putU8(&out, static_cast<uint32_t>(t.scales.size()));
  for (const ScaleInfo& s : t.scales) {
    putU8(&out, s.code);
    putU32(&out, s.value);
    putU8(&out, s.value8);
    putU16(&out, s.pixelZoom);
    putU16(&out, s.factor);
    putU32(&out, s.resolution * 10);
    putU8(&out, s.level);
  }
  putU8(&out, t.naviA + 1u);
  putU8(&out, t.naviB + 1u);
  for (const LevelInfo& l : t.levels)
    for (uint8_t p : l.params) putU8(&out, p);
  putU8(&out, t.defaultScale);
  putU8(&out, t.trafficFirst + 1u);
  putU8(&out, t.trafficLast + 1u);
  putU8(&out, t.walkA);
  putU8(&out, t.walkB);
  putU8(&out, static_cast<uint32_t>(t.layers.size()));
  for (const LayerInfo& l : t.layers) {
    putU8(&out, l.id);
    putU8(&out, static_cast<uint32_t>(l.name.size()));
    out += l.name;
    if (!l.name.empty()) putU8(&out, l.flag);
  }
  return out;
}

// The directory after the item count holds pairs of id and offset, with offsets counted from the
// start of the package. At its offset an item has its stored size, its unpacked size and then its
// bytes. The first entry with the id decides the result.
bool readPackageItem(std::string_view pkg, int32_t id, std::string* out, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Reader in(pkg);
  if (in.bytes(4) != "ovrs") return fail("not a resource package");
  uint32_t n = in.u32();
  for (uint32_t i = 0; i < n && in.ok(); ++i) {
    auto itemId = static_cast<int32_t>(in.u32());
    uint32_t offset = in.u32();
    // A cut-off entry reads as zeros, which must not pass for a match with id 0.
    if (!in.ok() || itemId != id) continue;
    Reader item(pkg);
    item.skip(offset);
    uint32_t stored = item.u32();
    uint32_t unpacked = item.u32();
    std::string bytes = item.bytes(stored);
    if (!item.ok()) return fail("item " + std::to_string(id) + " runs past the package");
    // An unpacked size of 0 marks an item stored without compression.
    if (unpacked == 0) {
      *out = std::move(bytes);
      return true;
    }
    if (!gunzip(bytes, out) || out->size() != unpacked) return fail("item " + std::to_string(id) + " does not unpack");
    return true;
  }
  return fail(in.ok() ? "no item " + std::to_string(id) : "package directory truncated");
}

bool readFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  // An empty file counts as read: inserting nothing sets a failure on the string stream, not on f.
  return !f.bad();
}

// Columns count east from the west border and rows south from the north border. With a width of
// 1000, x = -200372583 lies 2500 from the border, in column 2. The sizes must not be 0.
uint32_t MeshGrid::column(int64_t x) const { return static_cast<uint32_t>((x + kMercatorHalf) / meshWidth); }
uint32_t MeshGrid::row(int64_t y) const { return static_cast<uint32_t>((kMercatorHalf - y) / meshHeight); }

}  // namespace mapdata
