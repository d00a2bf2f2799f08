// Make-style dependency files for build outputs made by the tools.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace rspack {

// Writes "output: input ..." (absolute input paths); false when it cannot.
bool writeDepfile(const std::filesystem::path& depfile, const std::string& output,
                  const std::vector<std::filesystem::path>& inputs);

}  // namespace rspack
