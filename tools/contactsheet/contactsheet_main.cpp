// contactsheet [--width W] [--columns N] OUTPUT.png FRAME.png [FRAME.png ...]
// Tiles the frames in the given order into one PNG, each named under it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/contactsheet/contact_sheet.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: contactsheet [--width W] [--columns N] OUTPUT.png FRAME.png [FRAME.png ...]\n");
  return 2;
}

// Accepts only a whole decimal number from 1 to 100000: "12x" and an empty string are refused, and
// *out is then left alone. The tighter limits on width and columns are checked when the sheet is
// drawn.
bool number(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || end == text || *end != 0 || v < 1 || v > 100000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  contactsheet::Layout layout;
  int i = 1;
  // Options come as name and value, hence the step of two, and must stand before the output name.
  // The first argument without a leading -- ends them.
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    int* field = std::strcmp(argv[i], "--width") == 0     ? &layout.cellWidth
                 : std::strcmp(argv[i], "--columns") == 0 ? &layout.columns
                                                          : nullptr;
    if (!field || i + 1 >= argc || !number(argv[i + 1], field)) return usage();
  }
  // What remains must hold the output name and at least one frame.
  if (argc - i < 2) return usage();
  const std::string output = argv[i];
  const std::vector<std::string> frames(argv + i + 1, argv + argc);
  std::string error;
  if (!contactsheet::writeSheet(frames, layout, output, &error)) {
    std::fprintf(stderr, "contactsheet: %s\n", error.c_str());
    return 1;
  }
  std::printf("contact sheet: %s (%zu frames)\n", output.c_str(), frames.size());
  return 0;
}
