// palettec SOURCE OUTPUT: compiles a palette source into the palette item's
// bytes (written through a temporary file, so a failed run leaves no output).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/palette/palette_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: palettec SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "palettec: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string bytes, error;
  if (!palette::compilePalette(text.str(), &bytes, &error)) {
    std::fprintf(stderr, "palettec: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::filesystem::path out(argv[2]);
  std::filesystem::path tmp = out;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.flush()) {
      std::fprintf(stderr, "palettec: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    std::fprintf(stderr, "palettec: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
