#include "tools/mapgen/labels_extra.h"

namespace mapgen {
namespace {

constexpr uint8_t kHidden = 0, kRight = 1, kBelow = 4;
// Point styles (category - 1) whose text waits for a nearer scale.
constexpr uint8_t kShopStyle = 1, kOtherStyle = 7;
// A block name holds 20 characters with its star.
constexpr size_t kRouteUnits = 19;

std::string sFirstRef(const std::string& ref) {
  std::string s = ref.substr(0, ref.find(';'));
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Stars inside would be read as a second block mark.
  std::string out;
  size_t units = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool lead = (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80;
    if (lead && units++ == kRouteUnits) break;
    if (s[i] != '*') out.push_back(s[i]);
  }
  return out;
}

}  // namespace

uint32_t routeNumberId(uint32_t roadId) { return roadId ^ 0x80000000u; }

bool routeNumberFeature(const Feature& road, const Tags& tags, Feature* out) {
  if (road.style.kind != FeatureKind::Road || !tags.has("ref")) return false;
  const std::string ref = sFirstRef(std::string(tags.get("ref")));
  if (ref.empty()) return false;
  *out = road;
  out->name = "*" + ref;
  out->id = routeNumberId(road.id);
  return true;
}

std::vector<uint8_t> labelZoomBytes(const Style& style, uint8_t zoomCount) {
  const uint8_t side = style.kind == FeatureKind::Place ? kBelow : kRight;
  std::vector<uint8_t> bytes(zoomCount, side);
  const bool waits =
      style.kind == FeatureKind::Poi && (style.pointStyle == kShopStyle || style.pointStyle == kOtherStyle);
  if (waits && zoomCount > 1) bytes[0] = kHidden;
  return bytes;
}

}  // namespace mapgen
