/*
 * Translates between MapRequest and the request body. The type decides the entry size and the
 * trailer, so encodeRequest and decodeRequest must agree on both for each type.
 */
#include "tools/mapdata/map_request.h"

#include "tools/mapdata/bytes.h"

namespace mapdata {

namespace {
// These types have 12-byte entries; decodeRequest's switch must name the same ones.
bool hasTimes(uint8_t type) { return type == kRequestTrafficPoll || type == kRequestTrafficMeshes; }
}  // namespace

std::string encodeRequest(const MapRequest& r) {
  std::string out;
  std::string_view id = r.deviceId;
  // The length is written in one byte, so a longer id would no longer match it.
  if (id.size() > 255) id = id.substr(0, 255);
  putU8(&out, static_cast<uint32_t>(id.size()));
  out += id;
  putU16(&out, r.protocolA);
  putU16(&out, r.protocolB);
  putU8(&out, r.type);
  putU8(&out, r.level);
  if (r.type == kRequestTimeStamps) {
    putU32(&out, 1);
    putU64(&out, 0);
    putU8(&out, 2);
    return out;
  }
  putU32(&out, static_cast<uint32_t>(r.meshIds.size()));
  for (size_t i = 0; i < r.meshIds.size(); ++i) {
    putU64(&out, r.meshIds[i]);
    // A missing time is written as 0, which keeps the entry at its full size.
    if (hasTimes(r.type)) putU32(&out, i < r.times.size() ? r.times[i] : 0);
  }
  return out;
}

bool decodeRequest(std::string_view body, MapRequest* out, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  *out = MapRequest{};
  Reader in(body);
  uint32_t n = in.u8();
  out->deviceId = in.bytes(n);
  out->protocolA = static_cast<uint16_t>(in.u16());
  out->protocolB = static_cast<uint16_t>(in.u16());
  out->type = static_cast<uint8_t>(in.u8());
  out->level = static_cast<uint8_t>(in.u8());
  uint32_t count = in.u32();
  // Checked before the switch, because a short head yields zeros that would look like real values.
  if (!in.ok()) return fail("request shorter than its head");
  size_t entry;
  switch (out->type) {
    case kRequestVectorMeshes:
    case kRequestBuildings: entry = 8; break;
    case kRequestTimeStamps:
    case kRequestTrafficPoll:
      if (count != 1) return fail("request type takes exactly one entry");
      entry = out->type == kRequestTimeStamps ? 8 : 12;
      break;
    case kRequestTrafficMeshes: entry = 12; break;
    default: return fail("unknown request type");
  }
  size_t trailer = out->type == kRequestTimeStamps ? 1 : 0;
  // The size must match exactly, so two traffic entries need 24 bytes. Checking in 64 bits before
  // the loop keeps a huge count from wrapping or growing the lists, and the reads below cannot run
  // short.
  if (in.left() != uint64_t(count) * entry + trailer) return fail("request size does not match its entry count");
  for (uint32_t i = 0; i < count; ++i) {
    out->meshIds.push_back(in.u64());
    if (entry == 12) out->times.push_back(in.u32());
  }
  if (trailer && in.u8() != 2) return fail("time-stamp request without its trailer byte 2");
  return true;
}

}  // namespace mapdata
