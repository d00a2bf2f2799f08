// A stand-in resource update service on 127.0.0.1. POST "/PoiTheme/rsAction.htm"
// with the content type "application/x-www-form-urlencoded", the header
// "actionlocation: /PoiTheme/rsAction.htm" and the body "method=getRs&rs=" and
// a JSON array naming categories 1, 4 and 5 is answered with the version list
// built from the catalogue: {"success":true,"data":{"rsnumber":"3","rs":[...]}}
// whose entries carry the MD5 of each file and a URL of "GET /res/<file>",
// which serves the file. Anything else gets 400. Fault switches bend the answers.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace resservice {

// One category of the catalogue: a file of the catalogue folder and where the app keeps it.
struct Entry {
  std::string categoryid;
  std::string file;  // name inside the catalogue folder
  std::string path;  // the app's path, e.g. "fs0:/res/poi/poi.dat"
  std::string vs;
  bool zip = false;
  bool download = true;
};

// The catalogue folder's "catalogue.json": [{"categoryid":"1","file":..,"path":..,"vs":..,"iszip":"0"}, ...].
bool loadCatalogue(const std::string& folder, std::vector<Entry>* out, std::string* error);

struct Faults {
  bool wrongMd5 = false;       // the first entry's MD5 differs in its last hex digit
  size_t cutAfter = 0;         // file bodies end after this many bytes (0: off)
  std::string rsnumber = "3";  // the reply's "rsnumber"
  std::string firstCategory;   // replaces the first entry's "categoryid" (empty: off)
  bool categoryZero = false;   // an entry of category 0 comes first
  std::string unsafePath;      // replaces the first entry's "path" (e.g. "../x", "/x", "lua/x")
  bool zipOutside = false;     // zips are served with an extra entry "../outside.txt"
  int status = 0;              // answer the version POST with this status (0: off)
};

struct Request {
  std::string method;
  std::string path;
  std::string contentType;
  std::string actionLocation;
  std::string body;
};

// The JSON array of the version request's body after "method=getRs&rs=", as versions by category.
bool parseVersionRequest(const std::string& body, std::map<std::string, std::string>* versions);

class ResService {
 public:
  ResService(std::string folder, std::vector<Entry> catalogue);
  ~ResService();
  ResService(const ResService&) = delete;
  ResService& operator=(const ResService&) = delete;

  bool start(int port = 0);
  void stop();
  int port() const { return port_; }
  // The URL of the version request.
  std::string url() const;

  void setFaults(const Faults& faults);
  std::vector<Request> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace resservice
