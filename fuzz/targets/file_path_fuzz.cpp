// filelib's path check (`ScriptPathRefused`) and the host's root mapping over
// one path (the input up to its first zero, at most 300 bytes). A path the
// check accepts is created, written and removed through the platform file API
// as a file and as a folder; a path with a root not ours goes to the host as
// well, which must refuse it too. Neither may
// leave anything beside the roots or in the working directory, where the host
// keeps its default roots.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/archive/archive_path.h"
#include "platform/ov_file.h"
#include "scriptlibs/file_lib.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> gAround;  // what lies beside the roots and in the working directory

// Other processes' crash reports in the shared working directory are not ours.
bool sForeignArtifact(const std::string& name) {
  for (const char* prefix : {"crash-", "leak-", "timeout-", "oom-", "slow-unit-", "hs_err_pid", "replay_pid"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

std::set<std::string> sAround() {
  std::set<std::string> names;
  std::error_code ec;
  for (const fs::path& dir : {fs::current_path(), fuzzhost::host().root(0).parent_path()})
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (!sForeignArtifact(e.path().filename().string())) names.insert(e.path().string());
  return names;
}

// The first segment holds ':' but is not one of our roots.
bool sForeignRoot(const std::string& p) {
  const size_t colon = p.find(':'), slash = p.find('/');
  if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) return false;
  return !(colon == 3 && p.compare(0, 2, "fs") == 0 && p[2] >= '0' && p[2] <= '4');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  gAround = sAround();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = std::min<size_t>(300, std::find(data, data + size, 0) - data);
  const std::string path(reinterpret_cast<const char*>(data), n);
  if (path.empty()) return 0;
  const bool refused = ScriptPathRefused(path.c_str(), "fuzz") != 0;
  const char* rest = path.c_str();
  if (!sForeignRoot(path) && path.find(':') == 3 && path.find('/') > 3) rest += 4;
  // The check's contract: a foreign root or a ".." after the root is refused.
  if (refused != (sForeignRoot(path) || archive::hasParentSegment(rest))) std::abort();

  // Only what this run made is removed again (never a root, never "fs0:.").
  if (!refused && !ov_fexist(path.c_str())) {
    if (ov_file* f = ov_fopen(path.c_str(), OV_FCREATE)) {
      ov_fwrite(f, "x", 1);
      ov_fclose(f);
      ov_fremove(path.c_str());
    }
    if (ov_fmkdir(path.c_str())) ov_frmdir(path.c_str());
  } else if (sForeignRoot(path)) {
    if (ov_file* f = ov_fopen(path.c_str(), OV_FCREATE)) {
      ov_fclose(f);
      std::abort();  // the host mapped a root that is not ours
    }
    if (ov_fmkdir(path.c_str())) std::abort();
  }
  if (sAround() != gAround) std::abort();
  return 0;
}
