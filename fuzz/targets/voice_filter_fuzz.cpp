// The voice table as the navigation start reads it: the yaw and speeding
// voices of one speaker and voice kept as compact JSON. The first byte picks
// the speaker (low bits) and the voice (next bits); the rest is the file
// "res/navigation/voicedynamic.dat". A kept text is valid JSON holding only
// yaw or speeding entries of {"voice": ...} objects.
#include <jansson.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "navi/engine/navi_process.h"

namespace {

bool sOnlyVoices(json_t* root) {
  json_t* data = json_object_get(root, "data");
  if (!json_is_array(data) || json_array_size(data) == 0) return false;
  for (size_t i = 0; i < json_array_size(data); ++i) {
    json_t* entry = json_array_get(data, i);
    const char* pro = json_string_value(json_object_get(entry, "datapro"));
    if (!pro || (strcmp(pro, "yaw") != 0 && strcmp(pro, "speeding") != 0)) return false;
    json_t* values = json_object_get(entry, "dataval");
    if (!json_is_array(values) || json_array_size(values) == 0) return false;
    for (size_t k = 0; k < json_array_size(values); ++k)
      if (json_object_size(json_array_get(values, k)) != 1 || !json_object_get(json_array_get(values, k), "voice"))
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzhost::host();
  fuzzhost::putFile("fs0:/res/navigation/voicedynamic.dat", data + 1, size - 1);
  NaviEngine engine{};
  engine.uUserGender = static_cast<uint8_t>(data[0] & 3);
  engine.VoiceType = static_cast<uint8_t>((data[0] >> 2) & 7);
  char* text = NaviEngineFilterVoiceData(&engine);
  if (text) {
    json_t* root = json_loads(text, 0, nullptr);
    if (!root || !sOnlyVoices(root)) abort();
    json_decref(root);
  }
  ov_free(text);
  return 0;
}
