#include "tools/rspack/rs_manifest.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace rspack {
namespace {

bool sIsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view sTrim(std::string_view s) {
  while (!s.empty() && sIsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && (sIsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Next whitespace-separated word; s keeps the rest.
std::string_view sWord(std::string_view* s) {
  *s = sTrim(*s);
  size_t n = 0;
  while (n < s->size() && !sIsSpace((*s)[n])) ++n;
  std::string_view w = s->substr(0, n);
  s->remove_prefix(n);
  return w;
}

int sHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool sUnescape(std::string_view in, std::string* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out->push_back(in[i]);
      continue;
    }
    if (++i == in.size()) {
      *why = "backslash at the end of the line";
      return false;
    }
    switch (in[i]) {
      case '\\':
        out->push_back('\\');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 's':
        out->push_back(' ');
        break;
      case 'x': {
        int hi = i + 1 < in.size() ? sHexDigit(in[i + 1]) : -1;
        int lo = i + 2 < in.size() ? sHexDigit(in[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *why = "\\x needs two hex digits";
          return false;
        }
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        *why = std::string("unknown escape \\") + in[i];
        return false;
    }
  }
  return true;
}

bool sHexBytes(std::string_view in, std::string* out, std::string* why) {
  out->clear();
  int hi = -1;
  for (char c : in) {
    if (sIsSpace(c)) {
      if (hi >= 0) {
        *why = "odd number of hex digits in a byte";
        return false;
      }
      continue;
    }
    int d = sHexDigit(c);
    if (d < 0) {
      *why = std::string("not a hex digit: ") + c;
      return false;
    }
    if (hi < 0) {
      hi = d;
    } else {
      out->push_back(static_cast<char>(hi * 16 + d));
      hi = -1;
    }
  }
  if (hi >= 0) {
    *why = "odd number of hex digits";
    return false;
  }
  return true;
}

bool sReadFile(const std::filesystem::path& p, std::string* out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *out = ss.str();
  return !f.bad();
}

}  // namespace

bool parseManifest(std::string_view text, const std::filesystem::path& baseDir, Manifest* out, std::string* error,
                   const std::filesystem::path& buildDir) {
  std::set<int32_t> seen;
  int lineNo = 0;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++lineNo;
    std::string_view rest = sTrim(line);
    if (rest.empty() || rest.front() == '#') continue;

    auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    std::string idText(sWord(&rest));
    std::string_view storageWord = sWord(&rest);
    std::string_view kind = sWord(&rest);
    std::string_view value = sTrim(rest);

    errno = 0;
    char* end = nullptr;
    long long id = std::strtoll(idText.c_str(), &end, 10);
    if (idText.empty() || *end != 0 || errno != 0 || id < INT32_MIN || id > INT32_MAX) {
      return fail("item id must be a signed 32-bit decimal number: " + idText);
    }
    if (!seen.insert(static_cast<int32_t>(id)).second) return fail("item id " + idText + " given twice");
    Storage storage;
    if (storageWord == "stored") {
      storage = Storage::Stored;
    } else if (storageWord == "gzip") {
      storage = Storage::Gzip;
    } else {
      return fail("storage must be \"stored\" or \"gzip\": " + std::string(storageWord));
    }

    std::string bytes, why;
    if (kind == "text") {
      if (!sUnescape(value, &bytes, &why)) return fail(why);
    } else if (kind == "wtext") {
      std::string utf8;
      if (!sUnescape(value, &utf8, &why)) return fail(why);
      if (!utf8ToUtf16le(utf8, &bytes)) return fail("wide text is not valid UTF-8");
    } else if (kind == "file" || kind == "buildfile") {
      if (value.empty()) return fail(std::string(kind) + " item needs a path");
      const bool built = kind == "buildfile";
      if (built && buildDir.empty()) return fail("buildfile item needs the package's build folder");
      std::filesystem::path p = (built ? buildDir : baseDir) / std::filesystem::path(std::string(value));
      if (!sReadFile(p, &bytes)) return fail("cannot read " + p.string());
      out->inputs.push_back(p);
    } else if (kind == "bytes") {
      if (!sHexBytes(value, &bytes, &why)) return fail(why);
    } else {
      return fail("kind must be text, wtext, file, buildfile or bytes: " + std::string(kind));
    }
    if (!out->package.add(static_cast<int32_t>(id), bytes, storage)) return fail("gzip failed");
  }
  if (out->package.itemCount() == 0) {
    if (error) *error = "a package needs at least one item";
    return false;
  }
  return true;
}

bool loadManifest(const std::filesystem::path& path, Manifest* out, std::string* error,
                  const std::filesystem::path& buildDir) {
  std::string text;
  if (!sReadFile(path, &text)) {
    if (error) *error = "cannot read " + path.string();
    return false;
  }
  out->inputs.push_back(path);
  return parseManifest(text, path.parent_path(), out, error, buildDir);
}

}  // namespace rspack
