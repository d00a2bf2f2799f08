// The POI icon sheets and how the map package takes them from the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/iconsheet/icon_sheet.h"
#include "tools/rspack/depfile.h"
#include "tools/rspack/rs_manifest.h"

namespace {

namespace fs = std::filesystem;

// Draws the POI icon sheets and checks single pixels, then checks how the package manifest picks
// up files made in the build tree. Pixels are read as whole 32-bit values with their alpha, so an
// opaque colour and an empty cell can be told apart. The file tests work in temporary folders
// named after the process id, so that parallel runs do not meet, and remove them at the end.
uint32_t sPixel(cairo_surface_t* s, int x, int y) {
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

TEST(IconSheet, EightCategoryDiscsInTheirCellsAndNothingBelow) {
  for (int cell : {20, 30}) {
    cairo_surface_t* s = iconsheet::drawSheet(cell);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 10 * cell);
    EXPECT_EQ(cairo_image_surface_get_height(s), 10 * cell);
    for (int i = 0; i < iconsheet::kIconCount; ++i) {
      // Inside the disc, up and left of its white mark: the category colour, opaque.
      const int x = i * cell + static_cast<int>(cell * 0.22), y = static_cast<int>(cell * 0.22);
      // For cell size 20 the offset is 4 (4.4 cut down), so icon 1 is probed at (24, 4); for size
      // 30 it is 6. The alpha byte FF is added because iconColour is compared as a plain colour.
      EXPECT_EQ(sPixel(s, x, y), 0xFF000000u | iconsheet::iconColour(i)) << "cell " << i << " at " << cell;
    }
    // Zero is fully transparent, not black. At cell size 20 this probes (170, 10), the middle of
    // the ninth cell, just after the eight icons.
    EXPECT_EQ(sPixel(s, 8 * cell + cell / 2, cell / 2), 0u) << "cell 8 is empty";
    EXPECT_EQ(sPixel(s, cell / 2, cell + cell / 2), 0u) << "the second row is empty";
    cairo_surface_destroy(s);
  }
}

TEST(IconSheet, WritesAPngOrFailsWithoutLeavingOne) {
  const fs::path dir = fs::temp_directory_path() / ("iconsheet_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string why;
  ASSERT_TRUE(iconsheet::writeSheet(20, (dir / "s.png").string(), &why)) << why;
  cairo_surface_t* back = cairo_image_surface_create_from_png((dir / "s.png").c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_height(back), 200);
  cairo_surface_destroy(back);
  // A cell size of 0 is refused, and so is a folder that does not exist. The second must not leave
  // its .part file behind either.
  EXPECT_FALSE(iconsheet::writeSheet(0, (dir / "z.png").string(), &why));
  EXPECT_FALSE(iconsheet::writeSheet(20, (dir / "missing" / "m.png").string(), &why));
  EXPECT_FALSE(fs::exists(dir / "missing" / "m.png.part"));
  fs::remove_all(dir);
}

TEST(RspackBuildFile, ReadFromThePackagesFolderAndListedInTheDepfile) {
  const fs::path dir = fs::temp_directory_path() / ("rspack_build_" + std::to_string(getpid()));
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "out");
  std::ofstream(dir / "out" / "made.bin") << "built";
  std::ofstream(dir / "src" / "own.bin") << "source";
  const std::string text = "1 stored file own.bin\n2 stored buildfile made.bin\n";
  rspack::Manifest m;
  std::string why;
  // Plain file items are looked up in the source folder and buildfile items in the last argument,
  // the build folder. The inputs keep the order of the manifest lines, so index 1 is made.bin.
  ASSERT_TRUE(rspack::parseManifest(text, dir / "src", &m, &why, dir / "out")) << why;
  EXPECT_EQ(m.package.itemCount(), 2u);
  ASSERT_EQ(m.inputs.size(), 2u);
  EXPECT_EQ(m.inputs[1], dir / "out" / "made.bin");
  ASSERT_TRUE(rspack::writeDepfile(dir / "out" / "p.rs.d", "p.rs", m.inputs));
  std::ifstream d(dir / "out" / "p.rs.d");
  std::string dep((std::istreambuf_iterator<char>(d)), {});
  // The depfile has to name the built file by its path, or the build tool would not repack when
  // made.bin changes.
  EXPECT_NE(dep.find((dir / "out" / "made.bin").string()), std::string::npos) << dep;

  // Without a build folder, or with the file not made yet, the line is named.
  rspack::Manifest none;
  EXPECT_FALSE(rspack::parseManifest(text, dir / "src", &none, &why));
  EXPECT_EQ(why, "line 2: buildfile item needs the package's build folder");
  rspack::Manifest missing;
  EXPECT_FALSE(rspack::parseManifest("2 stored buildfile later.bin\n", dir / "src", &missing, &why, dir / "out"));
  EXPECT_EQ(why.rfind("line 1: cannot read ", 0), 0u) << why;
  fs::remove_all(dir);
}

}  // namespace
