// The voice file's yaw voices (NaviAlgoParseYawVoices): the first byte picks
// the voice type, the rest is the file's text. Every voice handed out is read
// to its end.
#include <cstdlib>
#include <cstring>

#include "navi/guidance/drive_algo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t type = 5 + data[0] % 12;  // 5..16: both sides of 7..14
  uint8_t count = 0;
  char** voices = NaviAlgoParseYawVoices(data + 1, static_cast<uint32_t>(size - 1), type, &count);
  if ((voices == nullptr) != (count == 0)) abort();
  for (uint32_t i = 0; i < count; ++i) {
    if (!voices[i]) abort();
    volatile size_t n = strlen(voices[i]);
    (void)n;
    ov_free(voices[i]);
  }
  ov_free(voices);
  return 0;
}
