/*
 * Answers a version request with a JSON list built from a folder's catalogue, and serves the files
 * that list points to. Each handler first logs its request and takes a copy of the fault switches
 * under one mutex, then works from that copy alone. The version list and the downloads read a file
 * through the same helper, so the MD5 in the list fits the bytes sent unless a fault bends one of
 * them. Routes are registered in the constructor, before start() opens the port; the folder and
 * the catalogue are only read after that.
 */
#include "tools/resservice/res_service.h"

#include <httplib.h>
#include <jansson.h>
#include <openssl/evp.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tools/citymapservice/city_map_service.h"
#include "tools/servicebase/http_service.h"

namespace resservice {

namespace {

// Serves both as the POST route and as the value the "actionlocation" header must carry.
constexpr const char* kAction = "/PoiTheme/rsAction.htm";
constexpr const char* kForm = "application/x-www-form-urlencoded";
constexpr const char* kPrefix = "method=getRs&rs=";

// Replaces what out held. Returns false when the file can't be opened, and leaves out alone in
// that case; an empty file gives true and an empty string.
bool sReadWhole(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
  std::fclose(f);
  return true;
}

// Lowercase hex, high half of each byte first: the byte 0xAF becomes "af", and the 16 digest bytes
// give 32 characters. Empty when the digest fails.
std::string sMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// A missing key, a value that isn't a string and an object that is null all give "". A JSON number
// 1 is therefore not read as "1".
std::string sText(json_t* object, const char* key) {
  const char* s = json_string_value(json_object_get(object, key));
  return s ? s : "";
}

}  // namespace

bool loadCatalogue(const std::string& folder, std::vector<Entry>* out, std::string* error) {
  json_error_t e;
  json_t* root = json_load_file((folder + "/catalogue.json").c_str(), 0, &e);
  // json_is_array is false for null too, so this one test covers an unreadable file, broken JSON
  // and a root of another type; json_decref accepts null.
  if (!json_is_array(root)) {
    *error = folder + "/catalogue.json: " + e.text;
    json_decref(root);
    return false;
  }
  size_t i = 0;
  json_t* item = nullptr;
  json_array_foreach(root, i, item) {
    // The two flags default in opposite ways: iszip holds only for "1", while isdownload holds for
    // everything but "0", including a missing key.
    Entry entry{sText(item, "categoryid"), sText(item, "file"),         sText(item, "path"),
                sText(item, "vs"),         sText(item, "iszip") == "1", sText(item, "isdownload") != "0"};
    out->push_back(entry);
  }
  json_decref(root);
  return true;
}

// The three categories must come in the order 1, 4, 5, each with a string "vs", which may be
// empty. On false, versions can already hold the leading ones: a wrong third item leaves "1" and
// "4" set.
bool parseVersionRequest(const std::string& body, std::map<std::string, std::string>* versions) {
  if (body.compare(0, std::strlen(kPrefix), kPrefix) != 0) return false;
  json_t* rs = json_loads(body.c_str() + std::strlen(kPrefix), 0, nullptr);
  bool ok = json_is_array(rs) && json_array_size(rs) == 3;
  const char* wanted[] = {"1", "4", "5"};
  for (size_t i = 0; ok && i < 3; ++i) {
    json_t* item = json_array_get(rs, i);
    json_t* vs = json_object_get(item, "vs");
    ok = sText(item, "categoryid") == wanted[i] && json_is_string(vs);
    if (ok) (*versions)[wanted[i]] = json_string_value(vs);
  }
  json_decref(rs);
  return ok;
}

// Handlers run on the server's threads. The mutex guards faults and requests, which setFaults()
// and requests() touch from outside.
struct ResService::Impl {
  servicebase::HttpService http;
  httplib::Server& server = http.server();
  std::string folder;
  std::vector<Entry> catalogue;
  mutable std::mutex mutex;
  Faults faults;
  std::vector<Request> requests;
  int port = 0;

  // Logs the request and returns the faults by value, so a setFaults() halfway through an answer
  // can't mix two settings in it.
  Faults record(const httplib::Request& q) {
    return servicebase::snapshot(mutex, faults, [&] {
      requests.push_back(
          {q.method, q.path, q.get_header_value("Content-Type"), q.get_header_value("actionlocation"), q.body});
    });
  }

  // The bytes served for a file: the file, or for zips with the fault its variant with an escaping entry.
  bool fileBytes(const Entry& e, const Faults& f, std::string* out) {
    // The catalogue file has to be readable even when the fault then replaces its bytes with the
    // variant's.
    if (!sReadWhole(folder + "/" + e.file, out)) return false;
    if (!e.zip || !f.zipOutside) return true;
    // The variant is written anew on each call, next to the original and under a prefixed name, so
    // the original stays as it was.
    const std::string zipPath = folder + "/.outside-" + e.file;
    std::string error;
    if (!citymapservice::writeZip({{"../outside.txt", "escaped"}, {"res/inside.txt", "inside"}}, zipPath, &error))
      return false;
    return sReadWhole(zipPath, out);
  }

  void version(const httplib::Request& q, httplib::Response& s) {
    const Faults f = record(q);
    std::map<std::string, std::string> versions;
    // The request is logged before this check, so refused ones show up in requests() as well.
    if (q.get_header_value("Content-Type") != kForm || q.get_header_value("actionlocation") != kAction ||
        !parseVersionRequest(q.body, &versions)) {
      s.status = 400;
      s.set_content("not a version request", "text/plain");
      return;
    }
    // Comes after the format check: a malformed request gets 400 whatever status the fault asks
    // for.
    if (f.status) {
      s.status = f.status;
      return;
    }
    json_t* rs = json_array();
    if (f.categoryZero)
      json_array_append_new(
          rs, json_pack("{s:s,s:s,s:s,s:s,s:s,s:s,s:s}", "categoryid", "0", "isdownload", "1", "iszip", "0", "path",
                        "fs0:/res/zero.dat", "url", ("http://127.0.0.1:" + std::to_string(port) + "/elsewhere").c_str(),
                        "vs", "1", "md5", "00000000000000000000000000000000"));
    for (size_t i = 0; i < catalogue.size(); ++i) {
      const Entry& e = catalogue[i];
      std::string bytes;
      fileBytes(e, f, &bytes);
      std::string md5 = sMd5(bytes);
      // '0' becomes '1' and any other digit becomes '0', so the last digit always differs: "...3f"
      // turns into "...30".
      if (i == 0 && f.wrongMd5 && !md5.empty()) md5.back() = md5.back() == '0' ? '1' : '0';
      // First means the first of the catalogue. With categoryZero on, that entry is second in the
      // reply, and it still takes the other faults.
      const bool first = i == 0;
      const std::string category = first && !f.firstCategory.empty() ? f.firstCategory : e.categoryid;
      const std::string path = first && !f.unsafePath.empty() ? f.unsafePath : e.path;
      const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/res/" + e.file;
      json_array_append_new(rs, json_pack("{s:s,s:s,s:s,s:s,s:s,s:s,s:s}", "categoryid", category.c_str(), "isdownload",
                                          e.download ? "1" : "0", "iszip", e.zip ? "1" : "0", "path", path.c_str(),
                                          "url", url.c_str(), "vs", e.vs.c_str(), "md5", md5.c_str()));
    }
    // "o" hands the reference to rs over to root, so releasing root below frees the whole tree.
    json_t* root = json_pack("{s:b,s:{s:s,s:o}}", "success", 1, "data", "rsnumber", f.rsnumber.c_str(), "rs", rs);
    char* text = json_dumps(root, JSON_COMPACT);
    s.set_content(text ? text : "", "application/json");
    std::free(text);
    json_decref(root);
  }

  void file(const httplib::Request& q, httplib::Response& s) {
    const Faults f = record(q);
    // The route's pattern admits no slash, and the name must also equal a catalogue entry's file,
    // so other files in the folder get 404.
    const std::string name = q.matches[1].str();
    const Entry* entry = nullptr;
    for (const Entry& e : catalogue)
      if (e.file == name) entry = &e;
    // Shared ownership, because the provider below runs after this method has returned.
    auto bytes = std::make_shared<std::string>();
    if (!entry || !fileBytes(*entry, f, bytes.get())) {
      s.status = 404;
      return;
    }
    const size_t cut = f.cutAfter;
    // The full size is announced even when a cut is set, so the client sees a broken transfer and
    // not a short file. With a cut of 20000 on 50000 bytes, the calls write 16384 and 3616 bytes,
    // and the one at offset 20000 hangs up.
    s.set_content_provider(bytes->size(), "application/octet-stream",
                           [bytes, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                             if (cut > 0 && offset >= cut) return false;  // hang up mid-body
                             size_t n = std::min<size_t>(length, 16384);
                             if (cut > 0) n = std::min(n, cut - offset);
                             return sink.write(bytes->data() + offset, n);
                           });
  }
};

ResService::ResService(std::string folder, std::vector<Entry> catalogue) {
  impl_ = std::make_unique<Impl>();
  impl_->folder = std::move(folder);
  impl_->catalogue = std::move(catalogue);
  // One request per connection: stopping never waits for an idle client.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.Post(kAction, [this](const httplib::Request& q, httplib::Response& s) { impl_->version(q, s); });
  impl_->server.Get(R"(/res/([A-Za-z0-9._-]+))",
                    [this](const httplib::Request& q, httplib::Response& s) { impl_->file(q, s); });
  // The catch-alls are registered last because httplib takes the first matching handler; placed
  // earlier they would swallow the two real routes.
  auto refuse = [this](const httplib::Request& q, httplib::Response& s) {
    impl_->record(q);
    s.status = 400;
    s.set_content("unknown request", "text/plain");
  };
  impl_->server.Post(".*", refuse);
  impl_->server.Get(".*", refuse);
}

// The handlers use impl_, so the server has to stop before the members are destroyed.
ResService::~ResService() { stop(); }

bool ResService::start(int port) {
  if (!impl_->http.start(port)) return false;
  // Read back from the server, since the argument may be 0. The copy in impl_ is what the handlers
  // build file URLs from.
  port_ = impl_->http.port();
  impl_->port = port_;
  return true;
}

void ResService::stop() {
  impl_->http.stop();
}

std::string ResService::url() const { return "http://127.0.0.1:" + std::to_string(port_) + kAction; }

// Replaces the whole set; a request already recorded finishes with its old copy.
void ResService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
}

std::vector<Request> ResService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace resservice
