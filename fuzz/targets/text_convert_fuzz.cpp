// The text conversions: the input as UTF-8 into UTF-16 and as UTF-16 into
// UTF-8, into rooms of several sizes (first byte picks); the results must
// stay inside their rooms and be terminated.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"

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

  std::vector<ov_wchar> units16(in.size / 2);
  for (size_t i = 0; i < units16.size(); ++i)
    units16[i] = static_cast<ov_wchar>(in.data[2 * i] | in.data[2 * i + 1] << 8);
  units16.push_back(0);  // a count of 0 reads up to the terminator
  std::vector<char> narrow(static_cast<size_t>(room));
  const int32_t n = ov_unitoutf(units16.data(), static_cast<int32_t>(units16.size() - 1), narrow.data(), room);
  if (n < 0 || n >= room) abort();
  return 0;
}
