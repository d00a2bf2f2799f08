// The JSON tree: the input as text (entities decoded first), parsed, printed
// back and freed. What it prints parses again, and prints the same unless it
// holds a real: reals print ten truncated digits, so each round may lose one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/json/json_tree.h"
#include "platform/ov_stdlib.h"

namespace {

bool sHasReal(const JsonNode* n) {
  for (; n; n = n->next) {
    if (n->kind == JSONNODE_REAL) return true;
    if (n->kind == JSONNODE_MEMBER && sHasReal(n->u.member.value)) return true;
    if (n->kind == JSONNODE_ELEMENT && sHasReal(n->u.element)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // terminated
  JsonHandle* h = jsoncreate();
  if (!h) return 0;
  JsonNode* tree = jsonparse(h, text.c_str());
  if (tree) {
    char* printed = jsonbuildstr(h, tree);
    jsonfree(h, tree);
    if (printed) {
      JsonNode* again = jsonparse(h, printed);
      if (!again) {
        fprintf(stderr, "printed does not parse: %s\n", printed);
        std::abort();  // the printer wrote what the parser refuses
      }
      char* reprinted = jsonbuildstr(h, again);
      if (!reprinted || (!sHasReal(again) && std::strcmp(printed, reprinted) != 0)) {
        fprintf(stderr, "printed:   %s\nreprinted: %s\n", printed, reprinted ? reprinted : "<null>");
        std::abort();
      }
      ov_free(reprinted);
      jsonfree(h, again);
    }
    ov_free(printed);
  }
  jsondestory(h);
  return 0;
}
