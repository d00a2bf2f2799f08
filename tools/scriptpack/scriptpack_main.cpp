// Build-time writer of the sample app's script and web-resource packages:
//   scriptpack zip <out.zip> <folder> <stored prefix> [<folder> <prefix>]...
//   scriptpack lz  <out.lz>  <folder> <stored prefix> [<folder> <prefix>]...
//   scriptpack version <out> <byte0> <byte1> <number>
// Files are stored under "<prefix><path below folder>", sorted by path, so
// the packages are the same from build to build.
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/archive/quicklz/quicklz.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string stored;  // ends with '/' for a folder
  fs::path source;
};

std::vector<Entry> collect(int argc, char** argv, int first) {
  std::vector<Entry> entries;
  for (int i = first; i + 1 < argc; i += 2) {
    const fs::path folder = argv[i];
    const std::string prefix = argv[i + 1];
    if (!prefix.empty()) entries.push_back({prefix, {}});
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string rel = fs::relative(e.path(), folder).generic_string();
      if (e.is_directory())
        entries.push_back({prefix + rel + "/", {}});
      else if (e.is_regular_file())
        entries.push_back({prefix + rel, e.path()});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.stored < b.stored; });
  return entries;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

bool writeFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int writeZip(const char* out, const std::vector<Entry>& entries) {
  zipFile zf = zipOpen(out, APPEND_STATUS_CREATE);
  if (!zf) return 1;
  bool ok = true;
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    // A fixed date keeps the package identical between builds.
    info.tmz_date = {0, 0, 0, 1, 0, 2020};
    const std::string data = e.source.empty() ? std::string() : readAll(e.source);
    ok = ok && zipOpenNewFileInZip(zf, e.stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && (data.empty() || zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK);
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  ok = zipClose(zf, nullptr) == ZIP_OK && ok;
  return ok ? 0 : 1;
}

int writeLz(const char* out, const std::vector<Entry>& entries) {
  constexpr uint32_t kPiece = 2048;
  auto* state = new qlz::CompressState();
  std::vector<uint8_t> block(kPiece + qlz::kMaxOverhead);
  std::string archive;
  for (const Entry& e : entries) {
    const std::string data = e.source.empty() ? std::string() : readAll(e.source);
    std::string blocks;
    for (size_t at = 0; at < data.size(); at += kPiece) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kPiece, data.size() - at));
      const uint32_t c = qlz::compress(data.data() + at, n, block.data(), static_cast<uint32_t>(block.size()), state);
      if (c == 0) {
        delete state;
        return 1;
      }
      blocks.append(reinterpret_cast<const char*>(block.data()), c);
    }
    put32(archive, static_cast<uint32_t>(data.size()));
    put32(archive, static_cast<uint32_t>(blocks.size()));
    put32(archive, static_cast<uint32_t>(e.stored.size()));
    archive += e.stored;
    archive += blocks;
  }
  delete state;
  return writeFile(out, archive) ? 0 : 1;
}

int writeVersion(const char* out, int b0, int b1, int number) {
  std::string v;
  v.push_back(static_cast<char>(b0));
  v.push_back(static_cast<char>(b1));
  v.push_back(static_cast<char>(number & 0xFF));
  v.push_back(static_cast<char>((number >> 8) & 0xFF));
  v.append(4, '\0');
  return writeFile(out, v) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "version") == 0)
    return writeVersion(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (argc >= 5 && argc % 2 == 1 && (std::strcmp(argv[1], "zip") == 0 || std::strcmp(argv[1], "lz") == 0)) {
    const std::vector<Entry> entries = collect(argc, argv, 3);
    const int r = argv[1][0] == 'z' ? writeZip(argv[2], entries) : writeLz(argv[2], entries);
    if (r) std::fprintf(stderr, "scriptpack: cannot write %s\n", argv[2]);
    return r;
  }
  std::fprintf(stderr, "usage: scriptpack zip|lz <out> <folder> <prefix>... | version <out> <b0> <b1> <n>\n");
  return 2;
}

// The block codec copies through the platform layer, which this build tool
// does not link: the C library stands in.
extern "C" void* ov_memcpy(void* dst, const void* src, int32_t n) { return std::memcpy(dst, src, static_cast<size_t>(n)); }
