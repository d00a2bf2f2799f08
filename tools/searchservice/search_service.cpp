#include "tools/searchservice/search_service.h"

#include <httplib.h>
#include <jansson.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <thread>

#include "tools/mapgen/osm.h"
#include "tools/searchservice/name_fold.h"
#include "tools/searchservice/town_index.h"
#include "tools/servicebase/http_service.h"

namespace searchservice {

namespace {

// Compass direction in which `to` lies seen from `from`.
std::string direction(const Plane& plane, Point from, Point to) {
  static const char* const kNames[] = {"east", "north-east", "north", "north-west",
                                       "west", "south-west", "south", "south-east"};
  const double x = plane.dx(from, to), y = plane.dy(from, to);
  if (x == 0 && y == 0) return "here";
  double a = std::atan2(y, x) * 180 / kPi;
  if (a < 0) a += 360;
  return kNames[static_cast<int>((a + 22.5) / 45) % 8];
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.1f", v);
  return buf;
}

std::string coordinate(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.6f", v);
  return buf;
}

// Polyline encoding (precision 1e-5), longitude then latitude for each point.
std::string encodePolyline(const std::vector<Point>& points) {
  std::string out;
  long long lastLon = 0, lastLat = 0;
  auto put = [&out](long long v) {
    unsigned long long u = v < 0 ? ~(static_cast<unsigned long long>(v) << 1) : static_cast<unsigned long long>(v) << 1;
    while (u >= 0x20) {
      out.push_back(static_cast<char>((0x20 | (u & 0x1f)) + 63));
      u >>= 5;
    }
    out.push_back(static_cast<char>(u + 63));
  };
  for (const Point& p : points) {
    const long long lon = std::llround(p.lon * 1e5), lat = std::llround(p.lat * 1e5);
    put(lon - lastLon);
    put(lat - lastLat);
    lastLon = lon;
    lastLat = lat;
  }
  return out;
}

// JSON building with the switch of number forms.
struct Writer {
  bool integers;
  json_t* text(const std::string& s) const { return json_stringn(s.data(), s.size()); }
  json_t* integer(long long v) const { return integers ? json_integer(v) : text(std::to_string(v)); }
};

void put(json_t* o, const char* key, json_t* v) { json_object_set_new(o, key, v); }

std::string dump(json_t* root, const Faults& f) {
  char* s = json_dumps(root, JSON_COMPACT);
  json_decref(root);
  std::string body = s ? s : "";
  free(s);
  if (f.zeroByte && !body.empty()) body.insert(body.size() / 2, 1, '\0');
  return body;
}

bool faultAnswer(const Faults& f, const Writer& w, std::string* body) {
  if (f.nonJson) {
    *body = "<html>search service busy</html>";
    return true;
  }
  if (f.status != 0) {
    json_t* root = json_object();
    put(root, "status", w.integer(f.status));
    put(root, "detail", w.integer(0));
    put(root, "address", w.text(""));
    *body = dump(root, f);
    return true;
  }
  return false;
}

bool readPoint(const Params& q, const char* latKey, const char* lngKey, Point* p) {
  auto lat = q.find(latKey), lng = q.find(lngKey);
  if (lat == q.end() || lng == q.end()) return false;
  char *e1 = nullptr, *e2 = nullptr;
  p->lat = std::strtod(lat->second.c_str(), &e1);
  p->lon = std::strtod(lng->second.c_str(), &e2);
  return *e1 == 0 && *e2 == 0 && std::isfinite(p->lat) && std::isfinite(p->lon);
}

json_t* adminObject(const Writer& w, const AdminNames& a, bool ofPoi) {
  json_t* o = json_object();
  if (!ofPoi) put(o, "country", w.text(a.country));
  put(o, ofPoi ? "proadcode" : "provcode", w.text(a.provcode));
  put(o, ofPoi ? "proadname" : "provname", w.text(a.provname));
  put(o, "citycode", w.text(a.citycode));
  put(o, "cityname", w.text(a.cityname));
  put(o, ofPoi ? "code" : "distcode", w.text(a.distcode));
  put(o, ofPoi ? "name" : "distname", w.text(a.distname));
  return o;
}

// One search hit: a place or a street (by its name, first way of that name).
struct Hit {
  const Place* place = nullptr;
  const Street* street = nullptr;
  double distance = 0;
  Point at() const { return place ? place->at : street->points[street->points.size() / 2]; }
};

// The town's index, or one made for this call when the town was made by hand.
const TownIndex& indexOf(const Town& town, std::unique_ptr<TownIndex>* made) {
  if (town.index) return *town.index;
  *made = std::make_unique<TownIndex>(town);
  return **made;
}

json_t* hitObject(const Town& town, const TownIndex& index, const Writer& w, const Hit& h, bool withDistance,
                  const Faults& f) {
  json_t* o = json_object();
  const std::string name = h.place ? h.place->name : h.street->name;
  double roadDistance = 0;
  const Street* road = h.place ? index.nearestStreet(town, h.place->at, &roadDistance) : h.street;
  put(o, "id", w.text(std::to_string(h.place ? h.place->id : h.street->id)));
  put(o, "name", w.text(name));
  put(o, "py", w.text(lower(name)));
  put(o, "address", w.text(town.admin.cityname + (road ? " " + road->name : std::string())));
  put(o, "postcode", w.text(town.admin.citycode));
  put(o, "distance", w.text(number(withDistance ? h.distance : 0)));
  put(o, "telphone", w.text(""));
  put(o, "rpst", w.integer(0));
  put(o, "flag", f.flag9 ? w.integer(9) : w.integer(h.place ? 0 : 6));
  put(o, "rem", w.text(""));
  put(o, "relpid", w.text(""));
  put(o, "tran", w.text(""));
  put(o, "datas", w.text(""));
  json_t* kind = json_object();
  put(kind, "code", w.text(h.place ? h.place->key + ":" + h.place->value : "highway"));
  put(kind, "name", w.text(h.place ? h.place->value : "street"));
  put(o, "kind", kind);
  json_t* geo = json_object();
  put(geo, "type", w.integer(h.place ? 0 : 1));
  put(geo, "value",
      w.text(h.place ? coordinate(h.place->at.lon) + " " + coordinate(h.place->at.lat)
                     : encodePolyline(h.street->points)));
  put(o, "geo", geo);
  put(o, "adminregion", adminObject(w, town.admin, true));
  return o;
}

// "RECT(lng lat,lng lat)" or "POINT(lng lat)": the numbers, false otherwise.
bool parseArea(const std::string& area, std::string* shape, std::vector<double>* numbers) {
  const size_t open = area.find('('), close = area.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  *shape = area.substr(0, open);
  std::string inner = area.substr(open + 1, close - open - 1);
  std::replace(inner.begin(), inner.end(), ',', ' ');
  const char* p = inner.c_str();
  while (*p) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) {
      if (*p != ' ') return false;
      ++p;
      continue;
    }
    if (!std::isfinite(v)) return false;
    numbers->push_back(v);
    p = end;
  }
  return (*shape == "RECT" && numbers->size() == 4) || (*shape == "POINT" && numbers->size() == 2);
}

int intParam(const Params& q, const char* key, int fallback) {
  auto it = q.find(key);
  if (it == q.end()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(it->second.c_str(), &end, 10);
  return *end == 0 ? static_cast<int>(std::clamp(v, -1000000L, 1000000L)) : fallback;
}

std::string base64(const unsigned char* data, int n) {
  std::string out(4 * ((n + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, n);
  return out;
}

// The administrative names the file gives. Each name is taken from the first
// kind of source that has one (boundary relations by admin_level, place
// nodes, addr:* tags; for the city the place nodes come first, since an
// extract's city boundary level differs from country to country). Among
// several, the one the addresses name most often wins, then the first.
AdminNames adminFromFile(const mapgen::OsmData& data, AdminNames names) {
  struct Rule {
    std::vector<int> levels;
    std::vector<std::string_view> places;
    std::vector<std::string_view> addr;
    bool placesFirst;
    std::string* field;
  };
  const Rule rules[] = {
      {{2}, {"country"}, {"addr:country"}, false, &names.country},
      {{4, 3}, {"state", "province", "region"}, {"addr:province", "addr:state"}, false, &names.provname},
      {{8, 7, 6, 5}, {"city", "town", "village"}, {"addr:city"}, true, &names.cityname},
      {{9, 10, 11}, {"suburb", "borough", "quarter", "neighbourhood"}, {"addr:suburb", "addr:district"}, false,
       &names.distname},
  };
  for (const Rule& rule : rules) {
    std::map<std::string, int> votes;
    std::vector<std::string> addressed;  // in order of first use
    auto vote = [&](const mapgen::Tags& t) {
      for (std::string_view key : rule.addr) {
        const std::string v(t.get(key));
        if (v.empty()) continue;
        if (votes[v]++ == 0) addressed.push_back(v);
      }
    };
    for (const auto& [id, tags] : data.nodeTags) vote(tags);
    for (const auto& [id, way] : data.ways) vote(way.tags);
    auto best = [&](const std::vector<std::string>& names) {
      std::string pick;
      int most = -1;
      for (const std::string& n : names) {
        auto it = votes.find(n);
        const int v = it == votes.end() ? 0 : it->second;
        if (v > most) {
          most = v;
          pick = n;
        }
      }
      return pick;
    };
    auto fromBoundaries = [&] {
      for (int level : rule.levels) {
        std::vector<std::string> found;
        for (const auto& [id, r] : data.relations)
          if (r.tags.get("boundary") == "administrative" && r.tags.get("admin_level") == std::to_string(level) &&
              !r.tags.get("name").empty())
            found.emplace_back(r.tags.get("name"));
        if (!found.empty()) return best(found);
      }
      return std::string();
    };
    auto fromPlaces = [&] {
      for (std::string_view place : rule.places) {
        std::vector<std::string> found;
        for (const auto& [id, tags] : data.nodeTags)
          if (tags.get("place") == place && !tags.get("name").empty()) found.emplace_back(tags.get("name"));
        if (!found.empty()) return best(found);
      }
      return std::string();
    };
    std::string name = rule.placesFirst ? fromPlaces() : fromBoundaries();
    if (name.empty()) name = rule.placesFirst ? fromBoundaries() : fromPlaces();
    if (name.empty()) name = best(addressed);
    if (!name.empty()) *rule.field = name;
  }
  return names;
}

}  // namespace

void indexTown(Town* town) { town->index = std::make_shared<const TownIndex>(*town); }

bool loadTown(const std::string& osmPath, const std::string& adminPath, Town* town, std::string* error) {
  mapgen::OsmData data;
  if (!mapgen::loadOsmFile(osmPath, &data, error)) return false;
  *town = Town{};
  auto pos = [&data](int64_t id, Point* p) {
    const mapgen::NodePosition* n = data.nodes.find(id);
    if (n) *p = {n->lon, n->lat};
    return n != nullptr;
  };
  auto placeKey = [](const mapgen::Tags& t, std::string* key) {
    for (const char* k : {"amenity", "shop", "leisure"})
      if (t.has(k)) {
        *key = k;
        return true;
      }
    return false;
  };
  for (const auto& [id, tags] : data.nodeTags) {
    std::string key;
    Place p;
    if (tags.get("name").empty() || !placeKey(tags, &key) || !pos(id, &p.at)) continue;
    p.id = id;
    p.name = std::string(tags.get("name"));
    p.key = key;
    p.value = std::string(tags.get(key));
    town->places.push_back(p);
  }
  for (const auto& [id, way] : data.ways) {
    if (way.tags.get("name").empty()) continue;
    std::vector<Point> points;
    for (int64_t n : way.nodes) {
      Point p;
      if (pos(n, &p)) points.push_back(p);
    }
    if (points.empty()) continue;
    std::string key;
    if (way.tags.has("highway") && points.size() >= 2) {
      town->streets.push_back({id, std::string(way.tags.get("name")), points});
    } else if (placeKey(way.tags, &key)) {
      Place p;
      p.id = id;
      p.name = std::string(way.tags.get("name"));
      p.key = key;
      p.value = std::string(way.tags.get(key));
      // A closed way repeats its first node: leave it out of the centre.
      size_t n = points.size() > 1 && way.nodes.front() == way.nodes.back() ? points.size() - 1 : points.size();
      for (size_t i = 0; i < n; ++i) {
        p.at.lon += points[i].lon / n;
        p.at.lat += points[i].lat / n;
      }
      town->places.push_back(p);
    }
  }
  town->admin = adminFromFile(data, town->admin);
  indexTown(town);
  if (adminPath.empty()) return true;
  json_error_t jerr;
  json_t* root = json_load_file(adminPath.c_str(), 0, &jerr);
  if (!json_is_object(root)) {
    *error = adminPath + ": " + jerr.text;
    json_decref(root);
    return false;
  }
  AdminNames& a = town->admin;
  std::pair<const char*, std::string*> fields[] = {
      {"country", &a.country},   {"provcode", &a.provcode}, {"provname", &a.provname}, {"citycode", &a.citycode},
      {"cityname", &a.cityname}, {"distcode", &a.distcode}, {"distname", &a.distname}};
  for (auto& [key, field] : fields)
    if (const char* v = json_string_value(json_object_get(root, key))) *field = v;
  json_decref(root);
  return true;
}

Params parseQuery(const std::string& query) {
  Params out;
  auto decode = [](const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        r += ' ';
      } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        r += s[i];
      }
    }
    return r;
  };
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}

bool applySwitches(const Params& form, Faults* f, std::string* error) {
  for (const auto& [name, value] : form) {
    const int v = std::atoi(value.c_str());
    if (name == "reset") {
      if (v) *f = Faults{};
    } else if (name == "integers") {
      f->integers = v != 0;
    } else if (name == "non-json") {
      f->nonJson = v != 0;
    } else if (name == "status") {
      f->status = v;
    } else if (name == "many-pois") {
      f->manyPois = std::clamp(v, 0, 100000);
    } else if (name == "flag9") {
      f->flag9 = v != 0;
    } else if (name == "zero-byte") {
      f->zeroByte = v != 0;
    } else if (name == "delay") {
      f->delayMs = std::clamp(v, 0, 60000);
    } else if (name == "time") {
      f->time = v;
    } else {
      *error = "unknown switch " + name;
      return false;
    }
  }
  return true;
}

std::string reverseGeocode(const Town& town, const Params& q, const Faults& f) {
  const Writer w{f.integers};
  std::string body;
  if (faultAnswer(f, w, &body)) return body;
  Point p;
  json_t* root = json_object();
  if (!readPoint(q, "lat", "lng", &p)) {
    put(root, "status", w.integer(1));
    put(root, "detail", w.integer(0));
    return dump(root, f);
  }
  const Plane plane(p.lat);
  put(root, "status", w.integer(0));
  put(root, "detail", w.integer(1));
  std::unique_ptr<TownIndex> made;
  const TownIndex& index = indexOf(town, &made);
  double roadDistance = 0;
  const Street* road = index.nearestStreet(town, p, &roadDistance);
  const Place* nearest = index.nearestPlace(town, p, false);
  const Place* landmark = index.nearestPlace(town, p, true);
  if (!landmark) landmark = nearest;
  const Crossing* cross = index.nearestCrossing(p);

  const AdminNames& a = town.admin;
  std::string address = a.provname + " " + a.cityname + " " + a.distname + (road ? " " + road->name : "");
  put(root, "address", w.text(address));
  put(root, "longdescription",
      w.text(landmark ? address + ", " + number(plane.distance(p, landmark->at)) + " m " +
                            direction(plane, landmark->at, p) + " of " + landmark->name
                      : address));
  put(root, "shortdescription", w.text(landmark ? "near " + landmark->name : a.distname));
  put(root, "adminregion", adminObject(w, a, false));
  if (road) {
    json_t* o = json_object();
    put(o, "name", w.text(road->name));
    put(o, "distance", w.text(number(roadDistance)));
    put(root, "road", o);
  }
  if (landmark) {
    json_t* o = json_object();
    put(o, "name", w.text(landmark->name));
    put(o, "direction", w.text(direction(plane, landmark->at, p)));
    put(o, "distance", w.text(number(plane.distance(p, landmark->at))));
    json_t* pt = json_object();
    put(pt, "lat", w.text(coordinate(landmark->at.lat)));
    put(pt, "lon", w.text(coordinate(landmark->at.lon)));
    put(o, "point", pt);
    put(root, "land", o);
  }
  if (cross) {
    json_t* o = json_object();
    put(o, "name1", w.text(cross->name1));
    put(o, "name2", w.text(cross->name2));
    put(o, "direction", w.text(direction(plane, cross->at, p)));
    put(o, "distance", w.text(number(plane.distance(p, cross->at))));
    put(root, "ac", o);
  }
  if (nearest) {
    json_t* o = json_object();
    put(o, "name", w.text(nearest->name));
    put(o, "direction", w.text(direction(plane, nearest->at, p)));
    put(o, "distance", w.text(number(plane.distance(p, nearest->at))));
    put(root, "poi", o);
  }
  return dump(root, f);
}

std::string search(const Town& town, const Params& q, const Faults& f) {
  const Writer w{f.integers};
  std::string body;
  if (faultAnswer(f, w, &body)) return body;
  json_t* root = json_object();
  auto kw = q.find("keyword");
  const std::string keyword = foldName(kw == q.end() ? "" : kw->second);
  std::unique_ptr<TownIndex> made;
  const TownIndex& index = indexOf(town, &made);
  std::string shape;
  std::vector<double> n;
  auto area = q.find("area");
  auto city = q.find("city");
  const bool byArea = area != q.end() && parseArea(area->second, &shape, &n);
  if (!byArea && city == q.end()) {
    put(root, "status", w.integer(2));
    return dump(root, f);
  }
  const bool nearby = byArea && shape == "POINT";
  const Point centre = nearby ? Point{n[0], n[1]} : Point{};
  const int radius = intParam(q, "radius", 1000);
  const Plane plane(nearby ? centre.lat : 0);
  const bool inCity = !byArea && (foldName(city->second) == foldName(town.admin.cityname) ||
                                  city->second == town.admin.citycode);
  auto inArea = [&](Point p, double* distance) {
    *distance = 0;
    if (!byArea) return inCity;
    if (nearby) {
      *distance = plane.distance(centre, p);
      return *distance <= radius;
    }
    return p.lon >= std::min(n[0], n[2]) && p.lon <= std::max(n[0], n[2]) && p.lat >= std::min(n[1], n[3]) &&
           p.lat <= std::max(n[1], n[3]);
  };
  std::vector<Hit> hits;
  std::vector<std::string> seen;
  for (size_t i = 0; i < town.streets.size(); ++i) {
    const Street& s = town.streets[i];
    if (index.streetName(i).find(keyword) == std::string::npos) continue;
    if (std::find(seen.begin(), seen.end(), s.name) != seen.end()) continue;
    Hit h{nullptr, &s, 0};
    bool inside = false;
    if (nearby) {
      // A street is as near as its nearest piece.
      h.distance = plane.distance(centre, s.points[0]);
      for (size_t i = 1; i < s.points.size(); ++i)
        h.distance = std::min(h.distance, plane.toSegment(centre, s.points[i - 1], s.points[i]));
      inside = h.distance <= radius;
    } else {
      double d;
      for (const Point& p : s.points) inside = inside || inArea(p, &d);
    }
    if (!inside) continue;
    seen.push_back(s.name);
    hits.push_back(h);
  }
  for (size_t i = 0; i < town.places.size(); ++i) {
    const Place& p = town.places[i];
    Hit h{&p, nullptr, 0};
    if (index.placeName(i).find(keyword) != std::string::npos && inArea(p.at, &h.distance)) hits.push_back(h);
  }
  if (nearby)
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
  size_t total = hits.size();
  const int pagecap = std::clamp(intParam(q, "pagecap", 10), 1, 100);
  const int page = std::max(0, intParam(q, "start", 0));
  std::vector<Hit> shown;
  if (f.manyPois > 0 && !hits.empty()) {
    for (int i = 0; i < f.manyPois; ++i) shown.push_back(hits[i % hits.size()]);
    total = shown.size();
  } else {
    for (size_t i = static_cast<size_t>(page) * pagecap; i < hits.size() && shown.size() < size_t(pagecap); ++i)
      shown.push_back(hits[i]);
  }
  put(root, "status", w.integer(0));
  put(root, "time", w.integer(f.time));
  put(root, "total", w.integer(static_cast<long long>(total)));
  json_t* array = json_array();
  for (const Hit& h : shown) json_array_append_new(array, hitObject(town, index, w, h, nearby, f));
  json_t* pois = json_object();
  put(pois, "poi", array);
  put(root, "pois", pois);
  return dump(root, f);
}

std::string signature(const std::string& query, const std::string& base64Key) {
  if (base64Key.empty() || base64Key.size() % 4 != 0) return "";
  unsigned char decoded[256];
  if (base64Key.size() > 4 * (sizeof(decoded) / 3)) return "";
  int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(base64Key.data()),
                          static_cast<int>(base64Key.size()));
  if (n < 0) return "";
  n -= static_cast<int>(std::count(base64Key.end() - 2, base64Key.end(), '='));
  // The client keys with the decoded bytes up to the first zero, at most 20.
  int keyLength = 0;
  while (keyLength < n && keyLength < 20 && decoded[keyLength]) ++keyLength;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  HMAC(EVP_sha1(), decoded, keyLength, reinterpret_cast<const unsigned char*>(query.data()), query.size(), digest,
       &digestLength);
  std::string s = base64(digest, static_cast<int>(digestLength));
  std::replace(s.begin(), s.end(), '+', '-');
  std::replace(s.begin(), s.end(), '/', '_');
  return s;
}

bool signatureValid(const std::string& rawQuery, const std::string& base64Key) {
  const size_t at = rawQuery.rfind("&key=");
  if (at == std::string::npos) return false;
  const std::string expected = signature(rawQuery.substr(0, at), base64Key);
  return !expected.empty() && rawQuery.substr(at + 5) == expected;
}

struct SearchService::Impl {
  Town town;
  std::string key;
  servicebase::HttpService http;
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  Faults faults;
  std::vector<std::string> requests;
  std::function<void(const std::string&)> log;

  void answer(const httplib::Request& req, httplib::Response& res, bool reverse) {
    const Faults f = servicebase::snapshot(mutex, faults, [&] { requests.push_back(req.target); });
    http.pause(f.delayMs);
    const size_t mark = req.target.find('?');
    const std::string raw = mark == std::string::npos ? "" : req.target.substr(mark + 1);
    std::string line = "GET " + req.path;
    if (!signatureValid(raw, key)) {
      res.status = 403;
      res.set_content("bad signature", "text/plain");
      line += " -> 403 (bad signature)";
    } else {
      const Params q = parseQuery(raw);
      const std::string body = reverse ? reverseGeocode(town, q, f) : search(town, q, f);
      res.status = 200;
      res.set_content(body, "application/json");
      line += " -> 200, " + std::to_string(body.size()) + " bytes";
    }
    std::function<void(const std::string&)> out;
    {
      std::lock_guard<std::mutex> lock(mutex);
      out = log;
    }
    if (out) out(line);
  }
};

SearchService::SearchService(Town town, std::string base64Key) {
  impl_ = std::make_unique<Impl>();
  impl_->town = std::move(town);
  if (!impl_->town.index) indexTown(&impl_->town);
  impl_->key = std::move(base64Key);
  // One request per connection: a stop never waits for an idle client.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.Get("/rgc", [this](const httplib::Request& q, httplib::Response& s) { impl_->answer(q, s, true); });
  impl_->server.Get("/search", [this](const httplib::Request& q, httplib::Response& s) { impl_->answer(q, s, false); });
  impl_->server.Post("/control", [this](const httplib::Request& q, httplib::Response& s) {
    Faults f = faults();
    std::string error;
    if (!applySwitches(parseQuery(q.body), &f, &error)) {
      s.status = 400;
      s.set_content(error, "text/plain");
      return;
    }
    setFaults(f);
    s.set_content("ok", "text/plain");
  });
}

SearchService::~SearchService() { stop(); }

bool SearchService::start(int port) {
  if (!impl_->http.start(port)) return false;
  port_ = impl_->http.port();
  return true;
}

void SearchService::stop() {
  impl_->http.stop();
}

void SearchService::setFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = f;
}

Faults SearchService::faults() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->faults;
}

std::vector<std::string> SearchService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

void SearchService::onRequest(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log = std::move(log);
}

}  // namespace searchservice
