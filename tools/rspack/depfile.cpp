#include "tools/rspack/depfile.h"

#include <fstream>

namespace rspack {
namespace {

std::string sDepEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

bool writeDepfile(const std::filesystem::path& depfile, const std::string& output,
                  const std::vector<std::filesystem::path>& inputs) {
  std::ofstream d(depfile, std::ios::trunc);
  d << sDepEscape(output) << ":";
  for (const auto& p : inputs) d << " " << sDepEscape(std::filesystem::absolute(p).string());
  d << "\n";
  return static_cast<bool>(d.flush());
}

}  // namespace rspack
