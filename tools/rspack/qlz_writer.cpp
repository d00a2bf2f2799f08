#include "tools/rspack/qlz_writer.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/archive/quicklz/quicklz.h"

namespace rspack {
namespace {

constexpr size_t kPiece = 2048;

void sPutU32(std::string* out, uint64_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool sWalk(const std::filesystem::path& dir, const std::string& stored, std::string* out,
           std::vector<std::filesystem::path>* inputs, std::string* error) {
  std::vector<std::filesystem::path> files, folders;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.is_directory()) {
      folders.push_back(e.path());
    } else if (e.is_regular_file()) {
      files.push_back(e.path());
    }
  }
  if (ec) {
    *error = "cannot list " + dir.string();
    return false;
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) {
      *error = "cannot read " + f.string();
      return false;
    }
    const std::string content = ss.str();
    const std::string path = stored + "/" + f.filename().string();
    // The reader takes paths of up to 255 characters.
    if (path.size() > 255 || content.size() > 0x7FFFFFFF) {
      *error = "too long a path or too big a file: " + path;
      return false;
    }
    const std::string blocks = qlzBlocks(content);
    sPutU32(out, content.size());
    sPutU32(out, blocks.size());
    sPutU32(out, path.size());
    *out += path;
    *out += blocks;
    if (inputs) inputs->push_back(f);
  }
  for (const auto& d : folders) {
    if (!sWalk(d, stored + "/" + d.filename().string(), out, inputs, error)) return false;
  }
  return true;
}

}  // namespace

std::string qlzBlocks(std::string_view content) {
  std::string out;
  qlz::CompressState state;
  std::string block(kPiece + qlz::kMaxOverhead, '\0');
  for (size_t at = 0; at < content.size(); at += kPiece) {
    const size_t n = std::min(kPiece, content.size() - at);
    const uint32_t size = qlz::compress(content.data() + at, static_cast<uint32_t>(n), block.data(),
                                        static_cast<uint32_t>(block.size()), &state);
    out.append(block.data(), size);
  }
  return out;
}

std::string qlzSingleFile(std::string_view content) { return "12345" + qlzBlocks(content); }

bool qlzDirectoryArchive(const std::filesystem::path& folder, const std::string& storedFolder, std::string* out,
                         std::vector<std::filesystem::path>* inputs, std::string* error) {
  out->clear();
  std::string why;
  if (!std::filesystem::is_directory(folder)) {
    why = "not a folder: " + folder.string();
  } else if (sWalk(folder, storedFolder, out, inputs, &why)) {
    return true;
  }
  if (error) *error = why;
  return false;
}

}  // namespace rspack
