// rspack MANIFEST OUTPUT [--depfile FILE]
// Builds one resource package from its manifest; the depfile lists the
// manifest and every file it packs, for the build's dependency tracking.
// "buildfile" items are read from the output package's folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/rspack/depfile.h"
#include "tools/rspack/rs_manifest.h"

int main(int argc, char** argv) {
  std::string manifestPath, outputPath, depfilePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--depfile" && i + 1 < argc) {
      depfilePath = argv[++i];
    } else if (manifestPath.empty()) {
      manifestPath = a;
    } else if (outputPath.empty()) {
      outputPath = a;
    } else {
      outputPath.clear();
      break;
    }
  }
  if (manifestPath.empty() || outputPath.empty()) {
    std::fprintf(stderr, "usage: rspack MANIFEST OUTPUT.rs [--depfile FILE]\n");
    return 2;
  }

  rspack::Manifest manifest;
  std::string error;
  const std::filesystem::path buildDir = std::filesystem::absolute(outputPath).parent_path();
  if (!rspack::loadManifest(manifestPath, &manifest, &error, buildDir)) {
    std::fprintf(stderr, "rspack: %s: %s\n", manifestPath.c_str(), error.c_str());
    return 1;
  }
  if (!manifest.package.write(outputPath, &error)) {
    std::fprintf(stderr, "rspack: %s\n", error.c_str());
    return 1;
  }
  if (!depfilePath.empty() && !rspack::writeDepfile(depfilePath, outputPath, manifest.inputs)) {
    std::fprintf(stderr, "rspack: cannot write %s\n", depfilePath.c_str());
    return 1;
  }
  return 0;
}
