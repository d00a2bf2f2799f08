// qlzpack dir FOLDER STORED-FOLDER OUTPUT [--depfile FILE]
// qlzpack file INPUT OUTPUT [--depfile FILE]
// Writes a QuickLZ directory archive of FOLDER whose records are stored under
// STORED-FOLDER (what the library's writer would record for that folder), or
// the single-file form of one file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/rspack/depfile.h"
#include "tools/rspack/qlz_writer.h"
#include "tools/rspack/rs_writer.h"

namespace {

int sUsage() {
  std::fprintf(stderr,
               "usage: qlzpack dir FOLDER STORED-FOLDER OUTPUT [--depfile FILE]\n"
               "       qlzpack file INPUT OUTPUT [--depfile FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string depfilePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--depfile" && i + 1 < argc) {
      depfilePath = argv[++i];
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return sUsage();

  std::string data, error, output;
  std::vector<std::filesystem::path> inputs;
  if (args[0] == "dir" && args.size() == 4) {
    output = args[3];
    if (!rspack::qlzDirectoryArchive(args[1], args[2], &data, &inputs, &error)) {
      std::fprintf(stderr, "qlzpack: %s\n", error.c_str());
      return 1;
    }
  } else if (args[0] == "file" && args.size() == 3) {
    output = args[2];
    std::ifstream in(args[1], std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) {
      std::fprintf(stderr, "qlzpack: cannot read %s\n", args[1].c_str());
      return 1;
    }
    data = rspack::qlzSingleFile(ss.str());
    inputs.push_back(args[1]);
  } else {
    return sUsage();
  }
  if (!rspack::writeFileAtomically(output, data, &error)) {
    std::fprintf(stderr, "qlzpack: %s\n", error.c_str());
    return 1;
  }
  if (!depfilePath.empty() && !rspack::writeDepfile(depfilePath, output, inputs)) {
    std::fprintf(stderr, "qlzpack: cannot write %s\n", depfilePath.c_str());
    return 1;
  }
  return 0;
}
