// iconsheet CELL OUTPUT.png [CELL OUTPUT.png ...]
// Draws the POI category icon sheet for each cell size (pixels) into its PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/iconsheet/icon_sheet.h"

int main(int argc, char** argv) {
  if (argc < 3 || (argc - 1) % 2 != 0) {
    std::fprintf(stderr, "usage: iconsheet CELL OUTPUT.png [CELL OUTPUT.png ...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long cell = std::strtol(argv[i], &end, 10);
    std::string error;
    if (!end || *end != 0 || !iconsheet::writeSheet(static_cast<int>(cell), argv[i + 1], &error)) {
      std::fprintf(stderr, "iconsheet: %s: %s\n", argv[i], error.empty() ? "not a cell size" : error.c_str());
      return 1;
    }
  }
  return 0;
}
