/*
 * Turns a JSON description into the bytes of three kinds of binary file and writes them below a
 * folder. Each builder parses its own JSON text through sWithObject, clears the output, appends
 * fields with putN and finally lets sCut shorten the result. writeFolder picks the parts out of
 * the whole description, dumps each back to text for its builder and saves the bytes with sWrite.
 * Counts come from the description when given, so a header can disagree on purpose with the
 * records behind it.
 */
#include "tools/olddata/old_data_writer.h"

#include <jansson.h>

#include <cstdio>
#include <filesystem>

namespace olddata {

namespace {

namespace fs = std::filesystem;

// Writes the lowest bytes of v, low byte first; higher ones are dropped, so 300 in one byte
// becomes 44.
void putN(std::string* s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// A missing key or a value that is not a string reads as empty text.
std::string sText(json_t* o, const char* key) {
  const char* s = json_string_value(json_object_get(o, key));
  return s ? s : "";
}
// A missing key reads as 0. Negative numbers keep their two's complement bits, so -1 written in
// four bytes is FF FF FF FF.
uint64_t sInt(json_t* o, const char* key) { return static_cast<uint64_t>(json_integer_value(json_object_get(o, key))); }

// Must come last in a builder, as it counts from the end: 10 bytes with a cut of 3 leave 7, and a
// cut of the whole size or more leaves none.
void sCut(json_t* o, std::string* out) {
  const size_t cut = static_cast<size_t>(json_integer_value(json_object_get(o, "cut")));
  out->resize(cut < out->size() ? out->size() - cut : 0);
}

// Parses text and hands the object to fill; false with error when it is not an object.
template <typename Fill>
bool sWithObject(const std::string& text, std::string* error, Fill fill) {
  // Any JSON value may parse here, so a bare number or text also ends in the object check below,
  // as does the null of a failed parse; json_decref accepts null.
  json_error_t e;
  json_t* o = json_loads(text.c_str(), JSON_DECODE_ANY, &e);
  if (!json_is_object(o)) {
    *error = std::string("not a JSON object: ") + e.text;
    json_decref(o);
    return false;
  }
  // The object is only lent to fill and is released right after it.
  fill(o);
  json_decref(o);
  return true;
}

bool sWrite(const fs::path& path, const std::string& bytes, std::string* error) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.string().c_str(), "wb");
  // Empty contents pass this test, so a file cut down to nothing is still created.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (f) std::fclose(f);
    *error = "cannot write " + path.string();
    return false;
  }
  // Closing writes out what is still buffered, so a full disk may show only here.
  return std::fclose(f) == 0;
}

std::string sDump(json_t* o) {
  // The text is allocated by jansson and has to be freed here. JSON_ENCODE_ANY allows values other
  // than objects and arrays, such as a number among the records.
  char* text = json_dumps(o, JSON_COMPACT | JSON_ENCODE_ANY);
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

}  // namespace

std::string utf16(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. E2 82 AC has
    // two more: 2, then 0x82, then 0x20AC, written as AC 20.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    // A sequence broken off by the end of the text stops here, and the step below then ends the
    // loop.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    if (cp >= 0x10000) {
      // Code points above FFFF take two units: 1F600 less 10000 is F600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      putN(&out, 0xD800 + (cp >> 10), 2);
      putN(&out, 0xDC00 + (cp & 0x3FF), 2);
    } else {
      putN(&out, cp, 2);
    }
  }
  return out;
}

bool userDb(const std::string& json, std::string* out, std::string* error) {
  return sWithObject(json, error, [&](json_t* o) {
    json_t* records = json_object_get(o, "records");
    const bool second = sInt(o, "layout") == 2;
    const uint64_t count = json_object_get(o, "count") ? sInt(o, "count") : json_array_size(records);
    out->clear();
    // Layout 2 puts a zero byte and a four-byte version before the count; layout 1 starts with the
    // count itself.
    if (second) {
      putN(out, 0, 1);
      putN(out, json_object_get(o, "version") ? sInt(o, "version") : 100, 4);
    }
    putN(out, count, 1);
    size_t i = 0;
    json_t* r = nullptr;
    json_array_foreach(records, i, r) {
      auto field = [&](const std::string& text) {
        const std::string units = utf16(text);
        // The length is in bytes, not units, and has one byte: "1001" is written as 8 and then
        // eight bytes.
        putN(out, units.size(), 1);
        *out += units;
      };
      field(sText(r, "uid"));
      if (second) field(sText(r, "extra"));
      field(sText(r, "password"));
      field(sText(r, "extra"));
    }
    sCut(o, out);
  });
}

bool sharedRecords(const std::string& json, std::string* out, std::string* error) {
  return sWithObject(json, error, [&](json_t* o) {
    const uint64_t version = json_object_get(o, "version") ? sInt(o, "version") : 101;
    out->clear();
    putN(out, version, 4);
    size_t i = 0;
    json_t* r = nullptr;
    json_array_foreach(json_object_get(o, "records"), i, r) {
      // Only version 101 records start with this eight-byte id, so with four empty texts a record
      // takes 32 bytes there and 24 otherwise.
      if (version == 101) putN(out, sInt(r, "poigid"), 8);
      putN(out, sInt(r, "cityid"), 4);
      putN(out, sInt(r, "lon"), 4);
      putN(out, sInt(r, "lat"), 4);
      for (const char* key : {"name", "address", "phone", "remark"}) {
        const std::string units = utf16(sText(r, key));
        // Here the length counts units, unlike in userDb: "ab" gives 2, four bytes of text and a
        // two-byte zero. An empty text is the length 0 alone, without the closing zero.
        putN(out, units.size() / 2, 2);
        if (!units.empty()) {
          *out += units;
          putN(out, 0, 2);
        }
      }
      putN(out, sInt(r, "type"), 4);
    }
    sCut(o, out);
  });
}

bool userRecords(const std::string& json, std::string* out, std::string* error) {
  return sWithObject(json, error, [&](json_t* o) {
    json_t* records = json_object_get(o, "records");
    const std::string first = json_object_get(o, "first") ? sText(o, "first") : "d";
    const uint64_t count = json_object_get(o, "count") ? sInt(o, "count") : json_array_size(records);
    out->clear();
    // A missing "first" means "d", while one given as empty text writes a zero byte.
    out->push_back(first.empty() ? '\0' : first[0]);
    putN(out, count, 4);
    putN(out, 0, 4);
    size_t i = 0;
    json_t* r = nullptr;
    json_array_foreach(records, i, r) {
      // A string is written as its raw text, which lets a record hold something that is not JSON;
      // other values are dumped compactly.
      const std::string body = json_is_string(r) ? json_string_value(r) : sDump(r);
      // Each body follows a number counted from 1 in eight bytes and its length in four.
      putN(out, i + 1, 8);
      putN(out, body.size(), 4);
      *out += body;
    }
    sCut(o, out);
  });
}

bool writeFolder(const std::string& description, const std::string& folder, std::string* error) {
  // Once a part fails, the && chains skip all later ones, so error keeps the first failure. Files
  // written before it stay on disk.
  bool ok = true;
  const bool parsed = sWithObject(description, error, [&](json_t* o) {
    const fs::path root(folder);
    // Shared by all parts, as each builder clears it first.
    std::string bytes;
    if (json_t* u = json_object_get(o, "userdb"))
      ok = ok && userDb(sDump(u), &bytes, error) && sWrite(root / "user.db", bytes, error);
    if (json_t* s = json_object_get(o, "shared"))
      ok = ok && sharedRecords(sDump(s), &bytes, error) && sWrite(root / "record.txt", bytes, error);
    size_t i = 0;
    json_t* user = nullptr;
    json_array_foreach(json_object_get(o, "users"), i, user) {
      const fs::path file = root / "quilmar" / sText(user, "uid") / "Recordpoi" / "1001.db";
      ok = ok && userRecords(sDump(user), &bytes, error) && sWrite(file, bytes, error);
    }
  });
  // Both are needed: when the description is not an object the lambda never runs and ok is still
  // true.
  return parsed && ok;
}

}  // namespace olddata
