// olddata: writes a data folder of the app's previous version from a JSON
// description (see old_data_writer.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/olddata/old_data_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: olddata DESCRIPTION.json FOLDER\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "olddata: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!olddata::writeFolder(text.str(), argv[2], &error)) {
    std::fprintf(stderr, "olddata: %s\n", error.c_str());
    return 1;
  }
  std::printf("olddata: wrote %s\n", argv[2]);
  return 0;
}
