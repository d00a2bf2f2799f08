/*
 * Writes traffic lines and items as typed groups, reads such bodies back, and builds the records
 * that carry traffic data. Each group encoder collects its elements in a scratch string first,
 * because the group head in front of them holds their byte length. The decoder reads the same
 * fields in the same order, so a change to one side's field order needs the same change on the
 * other. Encoders stop at the first value that does not fit, while the decoder lets its Reader
 * remember a failure and reports it once at the end.
 */
#include "tools/mapdata/traffic_mesh.h"

#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"

namespace mapdata {

namespace {

constexpr uint8_t kLines = 6;
constexpr uint8_t kItems = 10;

bool fits16(int v) { return v >= -32768 && v <= 32767; }

// The length prefix is one byte, hence the limit of 255. The check comes before any write, so a
// refused name adds nothing to out.
bool putName(std::string* out, const std::string& name, std::string* error) {
  if (name.size() > 255) {
    if (error) *error = "name of " + std::to_string(name.size()) + " bytes";
    return false;
  }
  putU8(out, static_cast<uint32_t>(name.size()));
  *out += name;
  return true;
}

// The head takes 1 + 2 + 4 = 7 bytes, and length counts only the bytes after it.
void putHead(std::string* out, uint8_t type, size_t count, size_t length) {
  putU8(out, type);
  putU16(out, static_cast<uint32_t>(count));
  putU32(out, static_cast<uint32_t>(length));
}

std::string readName(Reader& r) { return r.bytes(r.u8()); }

}  // namespace

bool encodeTrafficLines(const std::vector<TrafficLine>& lines, std::string* out, std::string* error) {
  if (lines.size() > 0xFFFF) {
    if (error) *error = "more than 65535 lines";
    return false;
  }
  std::string elements;
  for (const TrafficLine& l : lines) {
    if (l.points.size() > 0xFFFF) {
      if (error) *error = "more than 65535 points in a line";
      return false;
    }
    putU8(&elements, l.state);
    putU16(&elements, l.priority);
    putU8(&elements, l.attribute8);
    putU32(&elements, l.attribute32);
    putU16(&elements, static_cast<uint32_t>(l.points.size()));
    for (const Pt& p : l.points) {
      if (!fits16(p.x) || !fits16(p.y)) {
        if (error) *error = "coordinate outside 16 bits";
        return false;
      }
      // The mask keeps the low 16 bits of the two's complement value: -2 is stored as 0xFFFE, and
      // the int16_t cast in the decoder makes it -2 again.
      putU16(&elements, static_cast<uint32_t>(p.x) & 0xFFFF);
      putU16(&elements, static_cast<uint32_t>(p.y) & 0xFFFF);
    }
    if (!putName(&elements, l.name, error)) return false;
  }
  // Nothing reaches out before this point, so a failed call leaves it as it was. A line with 2
  // points and the name "A1" counts 10 + 8 + 1 + 2 = 21 bytes.
  putHead(out, kLines, lines.size(), elements.size());
  *out += elements;
  return true;
}

bool encodeTrafficItems(const std::vector<TrafficItem>& items, std::string* out, std::string* error) {
  if (items.size() > 0xFFFF) {
    if (error) *error = "more than 65535 items";
    return false;
  }
  std::string elements;
  for (const TrafficItem& it : items) {
    if (!fits16(it.pos.x) || !fits16(it.pos.y)) {
      if (error) *error = "coordinate outside 16 bits";
      return false;
    }
    putU16(&elements, it.word0);
    putU8(&elements, it.byte2);
    putU8(&elements, it.byte3);
    putU8(&elements, it.byte4);
    putU16(&elements, static_cast<uint32_t>(it.pos.x) & 0xFFFF);
    putU16(&elements, static_cast<uint32_t>(it.pos.y) & 0xFFFF);
    if (!putName(&elements, it.name, error)) return false;
  }
  putHead(out, kItems, items.size(), elements.size());
  *out += elements;
  return true;
}

// The type must not be 6 or 10: the decoder reads those by count, which is 0 here, and would take
// data for the next group head.
std::string trafficRawGroup(uint8_t type, std::string_view data) {
  std::string out;
  putHead(&out, type, 0, data.size());
  out += data;
  return out;
}

// An empty mesh gives an empty body and true. When the items fail, out still holds the lines
// group, so use it only after true.
bool encodeTrafficBody(const TrafficMesh& mesh, std::string* out, std::string* error) {
  out->clear();
  if (!mesh.lines.empty() && !encodeTrafficLines(mesh.lines, out, error)) return false;
  return mesh.items.empty() || encodeTrafficItems(mesh.items, out, error);
}

bool decodeTrafficBody(std::string_view body, TrafficMesh* out, std::string* error) {
  *out = TrafficMesh{};
  Reader r(body);
  while (r.ok() && r.left() > 0) {
    // Declarators are initialised from left to right, so these reads follow the byte order.
    const uint32_t type = r.u8(), count = r.u16(), length = r.u32();
    if (type == kLines) {
      // Known groups are read by count alone. The ok() test ends the loop once the body runs out,
      // whatever the count claims.
      for (uint32_t i = 0; i < count && r.ok(); ++i) {
        TrafficLine l;
        l.state = static_cast<uint8_t>(r.u8());
        l.priority = static_cast<uint16_t>(r.u16());
        l.attribute8 = static_cast<uint8_t>(r.u8());
        l.attribute32 = r.u32();
        const uint32_t n = r.u16();
        for (uint32_t k = 0; k < n && r.ok(); ++k) {
          const int x = static_cast<int16_t>(r.u16());
          l.points.push_back(Pt{x, static_cast<int16_t>(r.u16())});
        }
        l.name = readName(r);
        out->lines.push_back(std::move(l));
      }
    } else if (type == kItems) {
      for (uint32_t i = 0; i < count && r.ok(); ++i) {
        TrafficItem it;
        it.word0 = static_cast<uint16_t>(r.u16());
        it.byte2 = static_cast<uint8_t>(r.u8());
        it.byte3 = static_cast<uint8_t>(r.u8());
        it.byte4 = static_cast<uint8_t>(r.u8());
        it.pos.x = static_cast<int16_t>(r.u16());
        it.pos.y = static_cast<int16_t>(r.u16());
        it.name = readName(r);
        out->items.push_back(std::move(it));
      }
    } else {
      r.skip(length);
    }
  }
  if (!r.ok() && error) *error = "traffic body runs past its end";
  // After false, out keeps what was read so far, possibly with a half-filled last element.
  return r.ok();
}

std::string trafficMeshRecord(uint8_t scaleId, uint64_t meshId, std::string_view inflatedBody) {
  return meshRecord(kKindTrafficMesh, scaleId, meshId, inflatedBody);
}

std::string trafficTimeRecord(uint32_t dataTime) {
  std::string out;
  putU8(&out, kKindTrafficTime);
  putU8(&out, 0);
  putU32(&out, dataTime);
  putU64(&out, 0);
  return out;
}

// Shares its first two bytes with trafficTimeRecord, but the fields after the u32 time differ: 1 +
// 1 + 4 + 2 + 4 + 2 + 2 = 16 bytes against 14.
std::string trafficPollRecord(uint32_t serverTime, uint16_t interval, uint16_t gate) {
  std::string out;
  putU8(&out, kKindTrafficTime);
  putU8(&out, 0);
  putU32(&out, serverTime);
  putU16(&out, interval);
  putU32(&out, 0);
  putU16(&out, gate);
  putU16(&out, 0);
  return out;
}

std::string trafficPackageRecord(std::string_view package) {
  return rawRecord(RecordHead{kKindTrafficPackage, 0, 0, static_cast<uint32_t>(package.size())}, package);
}

}  // namespace mapdata
