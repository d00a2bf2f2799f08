// The text conversions: the input as UTF-8 into UTF-16 and as UTF-16 into
// UTF-8, into rooms of several sizes (first byte picks); the results must
// stay inside their rooms and be terminated. Valid UTF-8 of the basic plane
// that fits its room comes back byte for byte.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"

namespace {

// Code points of valid UTF-8 without a zero, surrogates or four-byte forms; -1 otherwise.
int32_t sBasicPlaneCodePoints(const std::string& s) {
  int32_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || c == 0 || i + len > s.size()) return -1;
    unsigned code = len == 1 ? c : len == 2 ? c & 0x1F : c & 0x0F;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return -1;
      code = code << 6 | (d & 0x3F);
    }
    if ((len == 2 && code < 0x80) || (len == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))) return -1;
    i += len;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const int32_t room = 1 + in.take();
  // Size 0 means a terminated text: the copy is terminated.
  const std::string copy(reinterpret_cast<const char*>(in.data), in.size);
  const char* text = copy.c_str();
  std::vector<ov_wchar> wide(static_cast<size_t>(room));
  const int32_t units = ov_utftouni(text, static_cast<int32_t>(in.size), wide.data(), room);
  if (units < 0 || units >= room) abort();
  std::vector<char> back(static_cast<size_t>(room) * 3);
  const int32_t bytes = ov_unitoutf(wide.data(), units, back.data(), static_cast<int32_t>(back.size()));
  if (bytes < 0 || bytes >= static_cast<int32_t>(back.size())) abort();
  const int32_t points = sBasicPlaneCodePoints(copy);
  if (points >= 0 && points < room && std::string(back.data(), static_cast<size_t>(bytes)) != copy) abort();

  std::vector<ov_wchar> units16(in.size / 2);
  for (size_t i = 0; i < units16.size(); ++i)
    units16[i] = static_cast<ov_wchar>(in.data[2 * i] | in.data[2 * i + 1] << 8);
  units16.push_back(0);  // a count of 0 reads up to the terminator
  std::vector<char> narrow(static_cast<size_t>(room));
  const int32_t n = ov_unitoutf(units16.data(), static_cast<int32_t>(units16.size() - 1), narrow.data(), room);
  if (n < 0 || n >= room) abort();
  return 0;
}
