// A stand-in offline city-map download service on 127.0.0.1. POST
// "/map_download" with the content type "application/octest-stream" and a
// download request body (u8 n, n bytes device id, u16 variant, u8 1, u32 1,
// u32 100, u8 1, u32 3, u32 code) is answered with the code's package, a zip
// of offline base-map blocks and area files below "quilmar/map/basemap1280/";
// anything else gets 400, an unknown code 404. A "Range: bytes=S-[E]" header
// is answered with 206 and that part. Fault switches bend the answers.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace citymapservice {

// One district of the catalogue: its administrative code (province x 10000 +
// city x 100 + district), names, rectangle in 1/3,600,000 degree (first
// corner north-west, second south-east), data date and owner text.
struct District {
  uint32_t code = 420105;
  std::string province = "Vellmoor Province";
  std::string city = "Tamberly";
  std::string name = "Riverside";
  int32_t lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
  uint32_t date = 20240601;
  std::string text;  // empty: "<name>, <city>, <province>"
};

// The district that covers an OSM file's data (its extent).
bool districtOfOsm(const std::string& osmPath, District* out, std::string* error);
// The same from the extent of mapgen's report (--report), so that the town
// need not be read again.
bool districtOfReport(const std::string& reportPath, District* out, std::string* error);

// The ".own" file of one district: u8 text length, the text, u8 1, province
// block {u8 province, u8 1, city block {u8 city, u8 1, 20-byte district}}.
std::string ownerFile(const District& district);

// A download request body as the library sends it.
std::string requestBody(const std::string& deviceId, uint16_t variant, uint32_t code);
// Decodes one; false when it is not n + 21 bytes or its constants differ.
bool parseRequest(const std::string& body, std::string* deviceId, uint16_t* variant, uint32_t* code);

// Zip entries (stored name, bytes) written in order with minizip.
bool writeZip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& path,
              std::string* error);

struct PackageSource {
  std::string osmPath;     // the town
  std::string configPath;  // a built map package (item 20: the levels)
  std::string workDir;     // scratch folder for the generated blocks and the zip
  // When not empty: the blocks mapgen already wrote with --offline ROOT
  // --version 1280 (this is ROOT1280); the town and the package are not read.
  std::string blocksDir;
  District district;
};
// The package zip: mapgen's offline blocks of the town (variant 1280) under
// "quilmar/map/basemap1280/", "config/<code>.json", "map.cfg" and
// "<code>.own" there. With outsideEntry, also "quilmar/outside/stray.txt".
bool buildPackage(const PackageSource& source, bool outsideEntry, std::string* zip, std::string* error);

struct Faults {
  size_t cutAfter = 0;        // close the connection after this many body bytes (0: off)
  bool ignoreRange = false;   // answer a ranged request with 200 and the whole package
  int redirects = 0;          // answer this many requests with 302 first (-1: every one, a loop)
  int status = 0;             // answer with this status and no package (0: off)
  int delayMs = 0;            // wait before answering
  bool damagedZip = false;    // send the package with its zip directory destroyed
  bool outsideEntry = false;  // send the package variant with an entry outside the map folders
};

struct Package {
  std::string zip;
  std::string withOutsideEntry;
};

struct Request {
  std::string method;
  std::string path;
  std::string contentType;
  std::string range;  // the Range header, empty when none
  uint32_t code = 0;  // decoded from the body, 0 when it did not decode
};

class CityMapService {
 public:
  explicit CityMapService(std::map<uint32_t, Package> catalogue);
  ~CityMapService();
  CityMapService(const CityMapService&) = delete;
  CityMapService& operator=(const CityMapService&) = delete;

  // Binds 127.0.0.1 at the port (0: any free port); false when it cannot.
  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setFaults(const Faults& faults);
  std::vector<Request> requests() const;
  size_t requestCount() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace citymapservice
