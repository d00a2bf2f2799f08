// The JSON tree: the input as text (entities decoded first), parsed, printed
// back and freed.
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/json/json_tree.h"
#include "platform/ov_stdlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // terminated
  JsonHandle* h = jsoncreate();
  if (!h) return 0;
  JsonNode* tree = jsonparse(h, text.c_str());
  if (tree) {
    ov_free(jsonbuildstr(h, tree));
    jsonfree(h, tree);
  }
  jsondestory(h);
  return 0;
}
