// Build-time writers of the QuickLZ archive forms the library reads: the
// directory archive (qlz_decompress_dir) and the single-file form
// (qlz_decompress_file). Same codec as the library, host files instead of the
// platform file API.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rspack {

// Blocks of the content's 2048-byte pieces, one QuickLZ level-1 block each
// (nothing for empty content).
std::string qlzBlocks(std::string_view content);

// The single-file form: "12345" and the blocks.
std::string qlzSingleFile(std::string_view content);

// The directory archive of a folder tree. Each record's path is storedFolder,
// "/" and the file's path below folder, as the library's writer makes it from
// the folder it is given. The files of a folder (sorted by name) come before
// its subfolders. Files read are added to inputs when it is given.
bool qlzDirectoryArchive(const std::filesystem::path& folder, const std::string& storedFolder, std::string* out,
                         std::vector<std::filesystem::path>* inputs, std::string* error);

}  // namespace rspack
