// Readable manifest of a resource package, as read by the rspack tool.
// The format is described in tools/rspack/README.md.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rspack/rs_writer.h"

namespace rspack {

struct Manifest {
  PackageWriter package;
  // Files the package was made from (for build dependencies).
  std::vector<std::filesystem::path> inputs;
};

// Parses manifest text; "file" items are read relative to baseDir,
// "buildfile" items relative to buildDir (the package's output folder; none
// given: such items are an error). On failure the error names the line.
bool parseManifest(std::string_view text, const std::filesystem::path& baseDir, Manifest* out, std::string* error,
                   const std::filesystem::path& buildDir = {});
// Reads and parses a manifest file (itself recorded as the first input).
bool loadManifest(const std::filesystem::path& path, Manifest* out, std::string* error,
                  const std::filesystem::path& buildDir = {});

}  // namespace rspack
