// Writes the seeds of the targets that are driven by event sequences or by
// paths rather than by one stored format: the buffered request's event
// orders (in the op form of targets/http_resume_fuzz.cpp) and the paths the
// sample app's scripts and the platform use, with their kin.
//
//   fuzz_event_seeds <source dir> <corpus dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path gCorpus;
std::map<std::string, int> gCounts;

void sSeed(const std::string& target, const std::string& bytes) {
  const fs::path dir = gCorpus / target;
  fs::create_directories(dir);
  const int n = gCounts[target]++;
  std::ofstream(dir / ("seed-" + std::to_string(n)), std::ios::binary) << bytes;
}

std::string sRead(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The op form of the buffered request target: op % 6 is the event, op / 6 its
// argument; every client event takes one reaction byte.
struct Events {
  std::string b;
  Events& started(int react = 0) { return op(0).put(react); }
  Events& status(int statusIndex, int32_t length, int react = 0) {
    op(1 + 6 * statusIndex);
    if (length == -1) return put(0).put(react);
    put(3);
    for (int i = 0; i < 4; ++i) put((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
    return put(react);
  }
  Events& body(int count, int reactEach = 0, int events = 1) {
    op(2);
    const int v = count - 1;
    put(v & 0xFF).put(v >> 8);
    for (int i = 0; i < events; ++i) put(reactEach);
    return *this;
  }
  Events& complete(int react = 0) { return op(3).put(react); }
  Events& failed(int value, int code, int react = 0) { return op(4).put(value).put(code - 600).put(react); }
  Events& cancel() { return op(5 + 6); }
  Events& op(int o) { return put(o); }
  Events& put(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
};

constexpr int kConsumeAll = 1, kCapacity4096 = 4, kCancel = 5, kAgain = 6, kDestroy = 207;

void sHttpResume() {
  // A known length in three pieces, kept whole.
  sSeed("http_resume", Events().started().status(0, 3000).body(1000).body(1000).body(1000).complete().b);
  // No length announced, the buffer grows; and a client that takes every piece.
  sSeed("http_resume", Events().started().status(0, -1).body(3000).body(3000).complete().b);
  Events grow;
  grow.started().status(0, -1);
  for (int i = 0; i < 65; ++i) grow.body(64, kConsumeAll);
  sSeed("http_resume", grow.complete().b);
  // A ring of 4096 bytes that the client empties in every event 2.
  Events ring;
  ring.started(kCapacity4096).status(0, 20000);
  for (int i = 0; i < 5; ++i) ring.body(4000, kConsumeAll);
  sSeed("http_resume", ring.complete().b);
  // Statuses that are errors, an empty body, an overrun, the layer's failure.
  sSeed("http_resume", Events().started().status(5, 10).body(10).complete().b);
  sSeed("http_resume", Events().started().status(4, 0).complete().b);
  sSeed("http_resume", Events().started().status(0, 0).complete().b);
  sSeed("http_resume", Events().started().status(0, 64).body(100).complete().b);
  sSeed("http_resume", Events().started().started().started().failed(1, 602).b);
  // The client ends the request from inside its events, then asks again.
  sSeed("http_resume", Events().started().status(0, 5000).body(1000, kCancel).body(1000).b);
  sSeed("http_resume", Events().started().status(0, 5000, kAgain).started().status(0, 100).body(100).complete().b);
  sSeed("http_resume", Events().started().status(0, -1).body(5000, kDestroy).started().status(0, 10).body(10).complete().b);
  sSeed("http_resume", Events().started().status(0, 1000).cancel().started().status(0, 10).body(10).complete().b);
}

// Paths as the scripts and the platform write them, and their kin with
// other roots.
void sFilePath(const fs::path& source) {
  std::set<std::string> paths = {"fs0:/res/map/vmap.rs", "fs1:/gpsrecord.re", "fs2:/", "fs4:/a/b.txt", "lua/start.lua",
                                 "/config/api", "config//x", "fs1:x:y", "fs1:/a/../b", "fs1:..", "fs3:/x/..x",
                                 "fs7:x", "fs\xd9\xa3:../name", "fs10:x", "c:/x", "fs:x", "FS1:x", "a/b:c"};
  // Quoted texts of the sample app's scripts that look like paths.
  const std::regex quoted("\"((fs[0-9]:)?/?[A-Za-z0-9_./-]+\\.[a-z]{2,4})\"");
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(source / "host/app/scripts", ec)) {
    if (!e.is_regular_file()) continue;
    const std::string text = sRead(e.path());
    for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end && paths.size() < 60; ++m)
      paths.insert((*m)[1].str());
  }
  for (const std::string& p : paths) sSeed("file_path", p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fuzz_event_seeds <source> <corpus>\n");
    return 2;
  }
  gCorpus = argv[2];
  sHttpResume();
  sFilePath(argv[1]);
  for (const auto& [target, n] : gCounts) printf("%s: %d seeds\n", target.c_str(), n);
  return 0;
}
