#include "tools/mapgen/labels_extra.h"

#include <algorithm>
#include <cstdlib>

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

// ---- Label texts ----
// The record holds 10 UTF-16 units per point label line and 20 per line name.
constexpr size_t kPointLineUnits = 10, kLineNameUnits = 20;
const std::string kEllipsis = "\u2026";  // one unit

// One code point of a UTF-8 text: where it starts, its value and its UTF-16 units.
struct CodePoint {
  size_t at;
  uint32_t value;
  size_t units;
};

std::vector<CodePoint> codePointsOf(const std::string& s) {
  std::vector<CodePoint> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    const size_t n = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 1;
    uint32_t v = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    size_t k = 1;
    for (; k < n && i + k < s.size() && (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80; ++k)
      v = v << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back({i, v, v >= 0x10000 ? 2u : 1u});
    i += k;
  }
  return out;
}

// Scripts written without spaces: a line may break between any two of their characters.
bool breaksAnywhere(uint32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// A text's code points and the places (indices into them) where a line may
// end: after a space (which stays with the line), and beside a character of
// a script without spaces. "№" keeps its number.
struct Breakable {
  std::string text;
  std::vector<CodePoint> cps;
  std::vector<size_t> units;  // units before each code point, and the total last

  explicit Breakable(std::string t) : text(std::move(t)), cps(codePointsOf(text)) {
    units.push_back(0);
    for (const CodePoint& c : cps) units.push_back(units.back() + c.units);
  }
  size_t total() const { return units.back(); }
  size_t byteAt(size_t i) const { return i < cps.size() ? cps[i].at : text.size(); }
  std::string piece(size_t from, size_t to) const { return text.substr(byteAt(from), byteAt(to) - byteAt(from)); }
  bool breakBefore(size_t i) const {
    if (i == 0 || i >= cps.size()) return false;
    const uint32_t before = cps[i - 1].value, after = cps[i].value;
    if (before == ' ') return after != ' ' && !(i >= 2 && cps[i - 2].value == 0x2116);
    return breaksAnywhere(before) || breaksAnywhere(after);
  }
};

// The text from code point `from` in at most max units; when it does not fit,
// cut where a line may end (its trailing spaces dropped) and ended with "…".
std::string fitted(const Breakable& b, size_t from, size_t max) {
  if (b.total() - b.units[from] <= max) return b.piece(from, b.cps.size());
  size_t cut = from;
  for (size_t i = from + 1; i < b.cps.size(); ++i) {
    size_t end = i;
    while (end > from && b.cps[end - 1].value == ' ') --end;
    if (b.breakBefore(i) && end > from && b.units[end] - b.units[from] + 1 <= max) cut = end;
  }
  if (cut == from)  // one word longer than the line: cut inside it
    while (cut < b.cps.size() && b.units[cut + 1] - b.units[from] + 1 <= max) ++cut;
  return b.piece(from, cut) + kEllipsis;
}

}  // namespace

std::string pointLabel(const std::string& name) {
  std::string s = name;
  std::replace(s.begin(), s.end(), '@', ' ');
  const Breakable b(s);
  if (b.total() <= kPointLineUnits) return s;
  // Where both lines fit, the break that balances them best; else the longest first line.
  size_t best = 0, longest = 0;
  long bestGap = 0;
  for (size_t i = 1; i < b.cps.size() && b.units[i] <= kPointLineUnits; ++i) {
    if (!b.breakBefore(i)) continue;
    longest = i;
    const size_t second = b.total() - b.units[i];
    if (second > kPointLineUnits) continue;
    const long first = long(b.units[i]) - (b.cps[i - 1].value == ' ' ? 1 : 0);  // as seen, without the space
    const long gap = std::labs(first - long(second));
    if (!best || gap < bestGap) best = i, bestGap = gap;
  }
  const size_t at = best ? best : longest;
  if (!at) return fitted(b, 0, kPointLineUnits);
  return b.piece(0, at) + "@" + fitted(b, at, kPointLineUnits);
}

std::string lineLabel(const std::string& name) {
  // A "*" would mark the name as starred and lose its first character.
  std::string s = name;
  s.erase(std::remove(s.begin(), s.end(), '*'), s.end());
  return fitted(Breakable(s), 0, kLineNameUnits);
}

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
