// Readable palette source into the palette item's bytes (item 31 of the map
// resource package). Header-only so that tests can compile the sample app's
// palette with nothing else. The format is described in tools/palette/README.md.
#pragma once
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace palette {

namespace detail {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// number counts physical lines from 1, with blank and comment lines included, so messages match
// what an editor shows. words[0] is the index in tables written in order, but a plain argument for
// scales, background, color and poitype.
struct Line {
  int number = 0;
  std::string keyword;
  std::vector<std::string> words;          // positional words after the keyword
  std::map<std::string, std::string> keys; // key=value words
};

// Holds the tables of one compile. run() splits the whole text, hands the lines to take() in
// source order, and finish() then checks the totals and writes the bytes. Names of colours and
// marks are resolved while a line is taken, so a color line must stand before the lines that use
// it, and a roadmark before its roads. The tables are not cleared anywhere, so one object serves
// one run.
class Compiler {
 public:
  // *out is assigned at the very end of finish(), so a failed run leaves the caller's string as it
  // was.
  bool run(std::string_view text, std::string* out, std::string* error) {
    std::vector<Line> lines;
    if (!split(text, &lines)) return fail(error);
    for (const Line& l : lines) {
      line_ = l.number;
      if (!take(l)) return fail(error);
    }
    if (!finish(out)) return fail(error);
    return true;
  }

 private:
  // Byte for "none" in icon and font fields, which is why byteOrNone() takes numbers up to 254.
  // Colour and mark references use 0 for none instead, because entry 0 of those tables is an empty
  // one.
  static constexpr uint8_t kNone = 255;

  struct Background {
    Rgb color;
    int low = 0, high = 0;
  };
  // The defaults draw nothing: no icon, no font, background reference 0. finish() relies on that
  // for the hidden entries of the road point table.
  struct PointStyle {
    uint8_t id = 0, icon = kNone, font = kNone;
    Rgb text;
    uint8_t bg = 0;
  };
  struct RoadPoint {
    PointStyle style;
    // Both ends are inclusive, so the default 1 to 0 contains no scale.
    int first = 1, last = 0;  // scale numbers shown
  };
  struct Road {
    Rgb inner, casing;
    uint8_t mark = 0;
    // widths[k] belongs to scale number k + 1; {0, 0} stands for a scale where the road is not
    // drawn.
    std::vector<std::pair<uint8_t, uint8_t>> widths;  // per scale number: inner, outer
  };

  // Cuts comments, drops lines without a keyword and sorts the other words into positional and
  // key=value ones. Positional words keep their order; a repeated key keeps its last value.
  bool split(std::string_view text, std::vector<Line>* out) {
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
      ++number;
      line_ = number;
      // "#" starts a comment unless it is a colour value (#rrggbb after a
      // blank or "=").
      for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1)) {
        // In "color water #a0c0ff # lakes" the first "#" follows a blank, has six hex digits and
        // ends at a blank, so the search moves on. The second fails the test and the line is cut
        // there.
        bool afterBlank = hash > 0 && (raw[hash - 1] == ' ' || raw[hash - 1] == '\t' || raw[hash - 1] == '=');
        bool colourValue = afterBlank && hash + 7 <= raw.size() && isHex(raw.substr(hash + 1, 6)) &&
                           (hash + 7 == raw.size() || raw[hash + 7] == ' ' || raw[hash + 7] == '\t');
        if (!colourValue) {
          raw.resize(hash);
          break;
        }
      }
      std::istringstream words(raw);
      Line l;
      l.number = number;
      std::string w;
      if (!(words >> l.keyword)) continue;
      while (words >> w) {
        size_t eq = w.find('=');
        // Words of a poitype line may contain "=" as part of the name, so they are not split into
        // keys.
        if (eq != std::string::npos && l.keyword != "poitype") {
          l.keys[w.substr(0, eq)] = w.substr(eq + 1);
        } else {
          l.words.push_back(w);
        }
      }
      out->push_back(std::move(l));
    }
    return true;
  }

  static bool isHex(const std::string& s) {
    for (char c : s) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return !s.empty();
  }

  // Base 0 makes std::stol take decimal, 0x hex and leading-zero octal: 0x1F is 31 and 010 is 8.
  // Comparing used with the length turns down trailing text such as 12px. std::stol throws when
  // there are no digits and on overflow; both end in the catch.
  bool number(const std::string& s, long min, long max, long* v) {
    try {
      size_t used = 0;
      long n = std::stol(s, &used, 0);
      if (used != s.size() || n < min || n > max) return bad("number out of range: " + s);
      *v = n;
      return true;
    } catch (...) {
      return bad("not a number: " + s);
    }
  }
  bool byteOrNone(const std::string& s, uint8_t* v) {
    if (s == "none") {
      *v = kNone;
      return true;
    }
    long n;
    if (!number(s, 0, 254, &n)) return false;
    *v = static_cast<uint8_t>(n);
    return true;
  }
  bool colour(const std::string& s, Rgb* c) {
    if (s.size() != 7 || s[0] != '#' || !isHex(s.substr(1))) return bad("not a colour #rrggbb: " + s);
    unsigned long v = std::stoul(s.substr(1), nullptr, 16);
    // Each cast keeps the low byte of the shifted value: #1a2b3c gives r = 0x1a, g = 0x2b, b =
    // 0x3c.
    c->r = static_cast<uint8_t>(v >> 16);
    c->g = static_cast<uint8_t>(v >> 8);
    c->b = static_cast<uint8_t>(v);
    return true;
  }
  // A null fallback makes the key required. A key with nothing after "=" counts as present, so it
  // yields an empty string and not the fallback.
  bool key(const Line& l, const char* name, std::string* v, const char* fallback = nullptr) {
    auto it = l.keys.find(name);
    if (it != l.keys.end()) {
      *v = it->second;
      return true;
    }
    if (fallback) {
      *v = fallback;
      return true;
    }
    return bad(std::string("missing ") + name + "=");
  }
  // The next index of a table written in order: the line's first word must be it.
  bool sequence(const Line& l, size_t next) {
    // The position in the table is the real index; comparing the written one with it catches a
    // missing or repeated line.
    long n;
    if (l.words.empty() || !number(l.words[0], 0, 65535, &n)) return bad("missing index");
    if (static_cast<size_t>(n) != next) return bad("index " + l.words[0] + " out of order, expected " + std::to_string(next));
    return true;
  }
  // Index 0 is the empty entry that finish() writes ahead of the named colours, so named ones
  // begin at 1.
  bool colourRef(const std::string& s, uint8_t* index) {
    if (s == "none") {
      *index = 0;
      return true;
    }
    auto it = colourNames_.find(s);
    if (it == colourNames_.end()) return bad("unknown colour name: " + s);
    *index = it->second;
    return true;
  }
  bool markRef(const std::string& s, uint8_t* index) {
    if (s == "none") {
      *index = 0;
      return true;
    }
    auto it = markNames_.find(s);
    if (it == markNames_.end()) return bad("unknown road mark: " + s);
    *index = it->second;
    return true;
  }
  // All four keys are optional. The chain stops at the first failure, so the later values may be
  // left at their defaults when this returns false.
  bool pointStyle(const Line& l, PointStyle* s) {
    std::string icon, font, text, bg;
    return key(l, "icon", &icon, "none") && key(l, "font", &font, "none") && key(l, "text", &text, "#000000") &&
           key(l, "bg", &bg, "none") && byteOrNone(icon, &s->icon) && byteOrNone(font, &s->font) &&
           colour(text, &s->text) && colourRef(bg, &s->bg);
  }

  // Adds one entry to the table its keyword names. Where a helper has already called bad(), the
  // broader message given here is dropped, because bad() keeps the first reason.
  bool take(const Line& l) {
    const std::string& k = l.keyword;
    if (k == "scales") {
      long n;
      if (l.words.size() != 1 || !number(l.words[0], 1, 255, &n)) return bad("scales needs one number");
      scales_ = static_cast<int>(n);
      return true;
    }
    if (k == "background") {
      Background b;
      long lo, hi;
      if (backgrounds_.size() == 3) return bad("at most three backgrounds");
      if (l.words.size() != 3 || !colour(l.words[0], &b.color) || !number(l.words[1], 0, 255, &lo) ||
          !number(l.words[2], 0, 255, &hi))
        return bad("background #rrggbb low high");
      // finish() writes no range for the third background, so a range given here would be lost.
      if (backgrounds_.size() == 2 && (lo != 0 || hi != 0)) return bad("the third background's range is 0 0");
      b.low = static_cast<int>(lo);
      b.high = static_cast<int>(hi);
      backgrounds_.push_back(b);
      return true;
    }
    if (k == "color") {
      Rgb c;
      if (l.words.size() != 2 || !colour(l.words[1], &c)) return bad("color name #rrggbb");
      // With the empty entry 0 in front, 254 colours give a count of 255, the largest that fits
      // the one-byte count field.
      if (colours_.size() == 254) return bad("too many colours");
      colours_.push_back(c);
      // Read after push_back, so the first colour gets 1. Defining a name again adds an entry and
      // redirects later lines to it, while earlier lines keep the index they resolved.
      colourNames_[l.words[0]] = static_cast<uint8_t>(colours_.size());  // entry 0 is "none"
      return true;
    }
    if (k == "point") {
      PointStyle s;
      if (!sequence(l, points_.size()) || !pointStyle(l, &s)) return false;
      s.id = static_cast<uint8_t>(points_.size());
      if (points_.size() == 255) return bad("too many point styles");
      points_.push_back(s);
      return true;
    }
    if (k == "roadpoint") {
      RoadPoint p;
      std::string range;
      // Classes count from 1 because index 0 of the expanded table is reserved. The style's id
      // stays 0 here; finish() gives each class and scale its own.
      if (!sequence(l, roadPoints_.size() + 1) || !pointStyle(l, &p.style) || !key(l, "scales", &range)) return false;
      if (!scaleRange(range, &p.first, &p.last)) return false;
      roadPoints_.push_back(p);
      return true;
    }
    if (k == "roadmark") {
      if (!sequence(l, marks_.size() + 1) || l.words.size() < 2) return bad("roadmark index name ...");
      std::string font, name, c2, routeBg, routeFont, route;
      std::vector<uint8_t> e(13);
      Rgb cn, cc2, cr;
      uint8_t nf, rb, rf;
      if (!key(l, "font", &font) || !key(l, "color", &name) || !key(l, "color2", &c2, "#ffffff") ||
          !key(l, "routebg", &routeBg, "none") || !key(l, "routefont", &routeFont, "none") ||
          !key(l, "route", &route, "#000000") || !byteOrNone(font, &nf) || !colour(name, &cn) || !colour(c2, &cc2) ||
          !colourRef(routeBg, &rb) || !byteOrNone(routeFont, &rf) || !colour(route, &cr))
        return false;
      // Fixed layout of 13 bytes: index, font, color, color2, route background, route font, route
      // colour. Entry 0 in finish() must keep the same length and order.
      e = {static_cast<uint8_t>(marks_.size() + 1), nf, cn.r, cn.g, cn.b, cc2.r, cc2.g, cc2.b, rb, rf, cr.r, cr.g, cr.b};
      marks_.push_back(e);
      markNames_[l.words[1]] = static_cast<uint8_t>(marks_.size());
      return true;
    }
    if (k == "polygon") {
      Rgb c;
      // The class name has to be present but is not stored; index and colour are what reach the
      // output.
      if (!sequence(l, polygons_.size()) || l.words.size() != 3 || !colour(l.words[2], &c))
        return bad("polygon class name #rrggbb");
      polygons_.push_back(c);
      return true;
    }
    if (k == "road") {
      Road r;
      std::string inner, casing, mark, widths;
      if (!sequence(l, roads_.size() + 1) || !key(l, "inner", &inner) || !key(l, "casing", &casing) ||
          !key(l, "mark", &mark, "none") || !key(l, "widths", &widths) || !colour(inner, &r.inner) ||
          !colour(casing, &r.casing) || !markRef(mark, &r.mark) || !widthList(widths, &r.widths))
        return false;
      // Stored once per class; finish() expands it to one entry per scale.
      roads_.push_back(r);
      return true;
    }
    if (k == "polyline") {
      Rgb c;
      std::string width, flag;
      long w, f;
      if (!sequence(l, polylines_.size()) || l.words.size() != 3 || !colour(l.words[2], &c) ||
          !key(l, "width", &width) || !key(l, "flag", &flag, "0") || !number(width, 0, 255, &w) ||
          !number(flag, 0, 255, &f))
        return bad("polyline id name #rrggbb width=n [flag=n]");
      // Six bytes, copied to the output as they stand. The index cast loses nothing in a written
      // palette, since finish() refuses more than 255 entries.
      polylines_.push_back({static_cast<uint8_t>(polylines_.size()), c.r, c.g, c.b, static_cast<uint8_t>(w),
                            static_cast<uint8_t>(f)});
      return true;
    }
    if (k == "railway") {
      Rgb a, b;
      std::string first, second, mark, value;
      uint8_t m;
      long v;
      if (!sequence(l, railways_.size()) || !key(l, "first", &first) || !key(l, "second", &second) ||
          !key(l, "mark", &mark, "none") || !key(l, "value", &value, "0") || !colour(first, &a) ||
          !colour(second, &b) || !markRef(mark, &m) || !number(value, 0, 255, &v))
        return false;
      // Nine bytes, with value ahead of the mark index.
      railways_.push_back({static_cast<uint8_t>(railways_.size()), a.r, a.g, a.b, b.r, b.g, b.b,
                           static_cast<uint8_t>(v), m});
      return true;
    }
    if (k == "poitype") {
      // poitype <high16|high24|all> <value> <last> <name ...>
      static const std::map<std::string, uint8_t> kMatch = {{"high16", 0}, {"high24", 1}, {"all", 2}};
      long value, last;
      // The last number is required even for an entry without a name, although it is written just
      // after a name.
      if (l.words.size() < 3 || !kMatch.count(l.words[0]) || !number(l.words[1], 0, 0xFFFFFFFFL, &value) ||
          !number(l.words[2], 0, 255, &last))
        return bad("poitype high16|high24|all value last name...");
      std::string name;
      // Words are joined with one blank, so a run of blanks in the source shrinks to one.
      for (size_t i = 3; i < l.words.size(); ++i) name += (i > 3 ? " " : "") + l.words[i];
      if (name.size() > 255) return bad("POI type name longer than 255 bytes");
      std::string e;
      e.push_back(static_cast<char>(kMatch.at(l.words[0])));
      putU32(&e, static_cast<uint32_t>(value));
      e.push_back(static_cast<char>(name.size()));
      e += name;
      // The entry's length depends on the name: "Gas station" gives 1 + 4 + 1 + 11 + 1 = 18 bytes,
      // no name gives 6.
      if (!name.empty()) e.push_back(static_cast<char>(last));
      poiTypes_.push_back(e);
      return true;
    }
    return bad("unknown keyword " + k);
  }

  // The dash is required, so a single scale is written as 4-4.
  bool scaleRange(const std::string& s, int* first, int* last) {
    size_t dash = s.find('-');
    long a, b;
    if (dash == std::string::npos || !number(s.substr(0, dash), 1, 255, &a) || !number(s.substr(dash + 1), 1, 255, &b))
      return bad("scale range a-b: " + s);
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
    return true;
  }
  // Comma-separated "inner/outer" per scale number from 1, "-" for not drawn.
  bool widthList(const std::string& s, std::vector<std::pair<uint8_t, uint8_t>>* out) {
    std::istringstream in(s);
    std::string w;
    // With 3 scales, "-,2/4,3/6" becomes {0, 0}, {2, 4}, {3, 6}.
    while (std::getline(in, w, ',')) {
      if (w == "-") {
        out->push_back({0, 0});
        continue;
      }
      size_t slash = w.find('/');
      long i, o;
      if (slash == std::string::npos || !number(w.substr(0, slash), 0, 255, &i) ||
          !number(w.substr(slash + 1), 0, 255, &o) || o < i)
        return bad("width inner/outer with outer >= inner: " + w);
      out->push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(o)});
    }
    if (scales_ == 0) return bad("scales must come before the roads");
    // finish() indexes the widths by scale with no bounds check, so the length has to match here.
    if (out->size() != static_cast<size_t>(scales_)) return bad("a road needs one width per scale");
    return true;
  }

  static void putU16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  // Little-endian on every host: low half first, and within each half the low byte first.
  static void putU32(std::string* out, uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
  }
  static void putRgb(std::string* out, const Rgb& c) {
    out->push_back(static_cast<char>(c.r));
    out->push_back(static_cast<char>(c.g));
    out->push_back(static_cast<char>(c.b));
  }
  static void putPoint(std::string* out, const PointStyle& s) {
    *out += {static_cast<char>(s.id), static_cast<char>(s.icon), static_cast<char>(s.font)};
    putRgb(out, s.text);
    out->push_back(static_cast<char>(s.bg));
  }

  // Road tables are indexed by scale number + scales x (class - 1); index 0
  // and scales a class is not shown at get a style that draws nothing.
  bool finish(std::string* out) {
    line_ = 0;
    if (backgrounds_.size() != 3) return bad("three backgrounds are needed");
    // One entry per class and scale plus the reserved entry 0. An empty table has no entry 0
    // either and writes a count of 0.
    size_t roadPointCount = roadPoints_.empty() ? 0 : roadPoints_.size() * scales_ + 1;
    size_t roadCount = roads_.empty() ? 0 : roads_.size() * scales_ + 1;
    if (roadPointCount > 255) return bad("too many road point classes for the scale count");
    // 13 classes at 16 scales give 209 entries and pass; 14 classes at 15 scales give 211 and
    // fail.
    if (roadCount > 210) return bad("road classes x scales must stay below 210");
    if (marks_.size() + 1 > 255 || polygons_.size() > 255 || polylines_.size() > 255 || railways_.size() > 255 ||
        poiTypes_.size() > 65535)
      return bad("a table is too long");

    std::string o;
    for (size_t i = 0; i < 3; ++i) {
      putRgb(&o, backgrounds_[i].color);
      if (i < 2) {
        o.push_back(static_cast<char>(backgrounds_[i].low));
        o.push_back(static_cast<char>(backgrounds_[i].high));
      }
    }
    o.push_back(static_cast<char>(colours_.size() + 1));
    o += std::string(4, '\0');  // entry 0: no colour
    for (const Rgb& c : colours_) o.push_back('\0'), putRgb(&o, c);

    o.push_back(static_cast<char>(points_.size()));
    for (const PointStyle& s : points_) putPoint(&o, s);

    o.push_back(static_cast<char>(roadPointCount));
    for (size_t i = 0; i < roadPointCount; ++i) {
      PointStyle hidden;
      hidden.id = static_cast<uint8_t>(i);
      if (i == 0) {
        putPoint(&o, hidden);
        continue;
      }
      // With 3 scales, i = 5 gives class slot (5 - 1) / 3 = 1, the second class, and scale (5 - 1)
      // % 3 + 1 = 2.
      const RoadPoint& p = roadPoints_[(i - 1) / scales_];
      int scale = static_cast<int>((i - 1) % scales_) + 1;
      // A hidden scale still takes up an entry; leaving it out would shift the index of everything
      // after it.
      PointStyle s = scale >= p.first && scale <= p.last ? p.style : hidden;
      s.id = static_cast<uint8_t>(i);
      putPoint(&o, s);
    }

    o.push_back(static_cast<char>(marks_.size() + 1));
    o += std::string(13, '\0');  // entry 0: the index of "no name"
    // Twelve from the end is offset 1 of this 13-byte entry, its font. Zero there would mean font
    // 0, so "none" has to be set explicitly.
    o[o.size() - 12] = static_cast<char>(kNone);
    for (const auto& m : marks_) o.append(m.begin(), m.end());

    o.push_back(static_cast<char>(polygons_.size()));
    for (size_t i = 0; i < polygons_.size(); ++i) o.push_back(static_cast<char>(i)), putRgb(&o, polygons_[i]);

    putU16(&o, static_cast<uint32_t>(roadCount));
    for (size_t i = 0; i < roadCount; ++i) {
      putU16(&o, static_cast<uint32_t>(i));
      if (i == 0) {
        // Nine zero bytes after the two-byte index match the 11 bytes of a normal entry.
        o += std::string(9, '\0');
        continue;
      }
      const Road& r = roads_[(i - 1) / scales_];
      auto [inner, outer] = r.widths[(i - 1) % scales_];
      o.push_back(static_cast<char>(inner));
      putRgb(&o, r.inner);
      o.push_back(static_cast<char>(outer));
      putRgb(&o, r.casing);
      // A class that is not drawn at this scale loses its mark too, though its colours are still
      // written.
      o.push_back(static_cast<char>(outer > 0 ? r.mark : 0));
    }

    o.push_back(static_cast<char>(polylines_.size()));
    for (const auto& p : polylines_) o.append(p.begin(), p.end());
    o.push_back(static_cast<char>(railways_.size()));
    for (const auto& r : railways_) o.append(r.begin(), r.end());

    putU16(&o, static_cast<uint32_t>(poiTypes_.size()));
    // Both 16-bit fields carry the same count; the 65535 limit above keeps it from wrapping.
    putU16(&o, static_cast<uint32_t>(poiTypes_.size()));
    for (const std::string& t : poiTypes_) o += t;
    *out = std::move(o);
    return true;
  }

  // The first reason wins, and it is the most specific one, since helpers report before their
  // callers do. The constant false lets a check report and return in one statement.
  bool bad(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool fail(std::string* error) {
    if (error) *error = (line_ > 0 ? "line " + std::to_string(line_) + ": " : std::string()) + error_;
    return false;
  }

  // Source line being handled, for fail(); 0 when no single line is to blame.
  int line_ = 0;
  // Stays 0 until a scales line is taken.
  int scales_ = 0;
  std::string error_;
  std::vector<Background> backgrounds_;
  std::vector<Rgb> colours_;
  // Maps a name to its index in the written table, where the first colour is 1.
  std::map<std::string, uint8_t> colourNames_;
  std::vector<PointStyle> points_;
  std::vector<RoadPoint> roadPoints_;
  std::vector<std::vector<uint8_t>> marks_;
  std::map<std::string, uint8_t> markNames_;
  std::vector<Rgb> polygons_;
  std::vector<Road> roads_;
  std::vector<std::vector<uint8_t>> polylines_;
  std::vector<std::vector<uint8_t>> railways_;
  std::vector<std::string> poiTypes_;
};

}  // namespace detail

// Compiles palette source text into the item bytes; false with a reason
// naming the line on any error.
inline bool compilePalette(std::string_view text, std::string* out, std::string* error) {
  // A fresh Compiler for each call, so nothing carries over from an earlier palette.
  detail::Compiler c;
  return c.run(text, out, error);
}

}  // namespace palette
