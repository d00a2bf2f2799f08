// Writer of resource packages (".rs"), shared by the rspack tool and by test
// fixtures. Header-only so that any test can build packages with nothing more
// than zlib.
//
// Layout written: "ovrs", u32 N, N x {i32 id, u32 offset}, then the items in
// the order they were added, each {u32 stored size, u32 unpacked size (0 for a
// stored item), stored bytes}; all little-endian.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace rspack {

enum class Storage { Stored, Gzip };

// One gzip stream (RFC 1952) of the bytes; no name and no time in the header,
// so that the same input always gives the same package.
inline std::string gzipBytes(std::string_view data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return r == Z_STREAM_END ? out : std::string();
}

// UTF-8 to 16-bit little-endian units (surrogate pairs above U+FFFF); false on
// malformed input.
inline bool utf8ToUtf16le(std::string_view in, std::string* out) {
  out->clear();
  auto put = [out](uint32_t u) {
    out->push_back(static_cast<char>(u & 0xFF));
    out->push_back(static_cast<char>(u >> 8));
  };
  for (size_t i = 0; i < in.size();) {
    auto c = static_cast<uint8_t>(in[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > in.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      auto cc = static_cast<uint8_t>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
    i += n;
  }
  return true;
}

// Writes a build output through a temporary file, so a failed run never
// leaves a half-written file behind; makes the folder when needed.
inline bool writeFileAtomically(const std::filesystem::path& path, const std::string& data,
                                std::string* error = nullptr) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (data.size() > INT32_MAX) return fail("output larger than 2 GiB");
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail("cannot create " + tmp.string());
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f.flush()) return fail("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return fail("cannot rename to " + path.string());
  }
  return true;
}

class PackageWriter {
 public:
  // Adds an item; ids may repeat (readers take the first entry of an id).
  // False only when gzip fails. An empty item is always stored: an unpacked
  // size of 0 marks a stored item.
  bool add(int32_t id, std::string_view bytes, Storage storage = Storage::Stored) {
    if (storage == Storage::Stored || bytes.empty()) {
      items_.push_back({id, std::string(bytes), 0});
      return true;
    }
    std::string packed = gzipBytes(bytes);
    if (packed.empty()) return false;
    items_.push_back({id, std::move(packed), static_cast<uint32_t>(bytes.size())});
    return true;
  }

  // Adds an item whose stored bytes and unpacked size are taken as given
  // (damaged or hand-made items in test fixtures).
  void addRaw(int32_t id, std::string_view stored, uint32_t unpacked) {
    items_.push_back({id, std::string(stored), unpacked});
  }

  size_t itemCount() const { return items_.size(); }

  // The whole package file.
  std::string bytes() const {
    std::string out = "ovrs";
    putU32(&out, static_cast<uint32_t>(items_.size()));
    uint64_t offset = 8 + 8 * uint64_t(items_.size());
    for (const Item& it : items_) {
      putU32(&out, static_cast<uint32_t>(it.id));
      putU32(&out, static_cast<uint32_t>(offset));
      offset += 8 + it.stored.size();
    }
    for (const Item& it : items_) {
      putU32(&out, static_cast<uint32_t>(it.stored.size()));
      putU32(&out, it.unpacked);
      out += it.stored;
    }
    return out;
  }

  // Writes the package (see writeFileAtomically).
  bool write(const std::filesystem::path& path, std::string* error = nullptr) const {
    return writeFileAtomically(path, bytes(), error);
  }

 private:
  struct Item {
    int32_t id;
    std::string stored;
    uint32_t unpacked;
  };

  static void putU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::vector<Item> items_;
};

}  // namespace rspack
