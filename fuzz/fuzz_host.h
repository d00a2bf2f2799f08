// What the fuzz targets share: the one JVM host of the process (started once,
// with the test harness's launcher, for parsers that read through the
// platform file API) and real files behind the virtual roots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/jvm_environment.h"

namespace fuzzhost {

// Starts the host (JVM, library loaded) on the first call.
inline qtest::Jvm& host() { return qtest::Jvm::get(); }

// The real file behind a virtual path "fsN:/rest".
inline std::filesystem::path realPath(std::string_view virtualPath) {
  const int root = virtualPath[2] - '0';
  return host().root(root) / std::string(virtualPath.substr(5));
}

// Writes bytes to the real file behind a virtual path (parents made).
inline void putFile(std::string_view virtualPath, const void* data, size_t size) {
  const std::filesystem::path p = realPath(virtualPath);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void removeTree(std::string_view virtualPath) {
  std::error_code ec;
  std::filesystem::remove_all(realPath(virtualPath), ec);
}

// The sample app's map package as the build made it.
inline std::string appPackage(const char* rel) {
  std::ifstream in(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / rel, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits the input into a few leading control bytes and the rest.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t take() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  uint32_t take32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(take()) << (8 * i);
    return v;
  }
};

}  // namespace fuzzhost
