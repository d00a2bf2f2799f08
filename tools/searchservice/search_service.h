// A stand-in search service on 127.0.0.1: GET /rgc (reverse geocode) and
// GET /search (keyword search in a rectangle, a city or around a point),
// answered from the named streets and POIs of an OSM file. Every query must
// end with "&key=" and the URL-safe Base64 HMAC-SHA1 of what precedes it,
// made with the service's copy of the shared key; others get 403.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace searchservice {

class TownIndex;

struct AdminNames {
  std::string country = "Freeland";
  std::string provcode = "450000";
  std::string provname = "Westmark";
  std::string citycode = "450100";
  std::string cityname = "Testville";
  std::string distcode = "450102";
  std::string distname = "Old Town";
};

struct Point {
  double lon = 0, lat = 0;
};

struct Street {
  long long id = 0;
  std::string name;
  std::vector<Point> points;
};

struct Place {
  long long id = 0;
  std::string name;
  std::string key, value;  // "amenity" / "cafe", "shop" / ..., "leisure" / ...
  Point at;
};

struct Town {
  AdminNames admin;
  std::vector<Street> streets;  // named highway ways
  std::vector<Place> places;    // named amenity, shop and leisure nodes and ways (ways by their centre)
  // Grids over the streets, places and crossings (see indexTown); a town
  // without one is indexed for each answer.
  std::shared_ptr<const TownIndex> index;
};

// Builds the town's index; again after its streets or places change.
void indexTown(Town* town);

// Reads the town from an OSM file (mapgen's reader), with its index. The
// administrative names come from the file where it has them (boundary
// relations, place nodes, addr:* tags), else the defaults; a JSON object at
// adminPath (when not empty) with members of AdminNames overrides both.
// False with a reason.
bool loadTown(const std::string& osmPath, const std::string& adminPath, Town* town, std::string* error);

using Params = std::map<std::string, std::string>;

// "a=1&b=%41+c": keys and values percent-decoded, "+" as a space.
Params parseQuery(const std::string& query);

struct Faults {
  bool integers = false;  // status, detail, time, total, rpst, flag and geo type as JSON integers
  bool nonJson = false;   // answer text that is not JSON
  int status = 0;         // this status and nothing else
  int manyPois = 0;       // repeat results to this many POIs (150: beyond the client's 100)
  bool flag9 = false;     // every POI with "flag":"9"
  bool zeroByte = false;  // a zero byte in the middle of the body
  int delayMs = 0;        // wait before answering
  int time = 1;           // the search answer's "time"
};

// Applies "name=value" switches (integers, non-json, status, many-pois, flag9,
// zero-byte, delay, time; reset=1 for the defaults); false on an unknown name.
bool applySwitches(const Params& form, Faults* faults, std::string* error);

// Answer bodies (faults other than delay applied).
std::string reverseGeocode(const Town& town, const Params& query, const Faults& faults);
std::string search(const Town& town, const Params& query, const Faults& faults);

// The signature the client appends: URL-safe Base64 (with "=") of the
// HMAC-SHA1 of the query text, keyed with the decoded Base64 key; "" for a
// key that is not Base64.
std::string signature(const std::string& query, const std::string& base64Key);
// Whether a raw query ends in "&key=<signature of what precedes it>".
bool signatureValid(const std::string& rawQuery, const std::string& base64Key);

class SearchService {
 public:
  SearchService(Town town, std::string base64Key);
  ~SearchService();
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;

  // Binds 127.0.0.1 at the port (0: any free port); false when it cannot.
  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setFaults(const Faults& f);
  Faults faults() const;
  // Raw targets of the requests received ("/rgc?..."), oldest first.
  std::vector<std::string> requests() const;
  // Called with one line per request.
  void onRequest(std::function<void(const std::string&)> log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace searchservice
