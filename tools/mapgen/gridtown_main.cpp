// gridtown FILE SIZE_MB: writes a made-up grid town of about that size as OSM
// XML (the town of tests and benchmarks, grown), for measuring the tools on a
// town as large as users have.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/mapgen/town_writer.h"

int main(int argc, char** argv) {
  const double mb = argc == 3 ? std::atof(argv[2]) : 0;
  if (argc != 3 || !(mb > 0 && mb <= 16384)) {
    std::fputs("usage: gridtown FILE SIZE_MB (1 to 16384)\n", stderr);
    return 2;
  }
  // The size grows with the square of the blocks along a side: measured on a small town.
  constexpr int kSample = 20;
  const double perBlock = double(mapgen::gridTownXml({4.35, 50.85, kSample, 100}).size()) / (kSample * kSample);
  int blocks = static_cast<int>(std::lround(std::sqrt(mb * 1e6 / perBlock) / 2)) * 2;
  blocks = std::max(blocks, 2);
  std::ofstream out(argv[1], std::ios::binary);
  out << mapgen::gridTownXml({4.35, 50.85, blocks, 100});
  if (!out.flush()) {
    std::fprintf(stderr, "gridtown: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("gridtown: %d x %d blocks in %s\n", blocks, blocks, argv[1]);
  return 0;
}
