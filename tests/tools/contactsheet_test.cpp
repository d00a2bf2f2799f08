// The contact sheet of the main job's frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/run_program.h"
#include "tools/contactsheet/contact_sheet.h"

namespace {

namespace fs = std::filesystem;
using contactsheet::kLabelHeight;
using contactsheet::kPad;

uint32_t sPixel(cairo_surface_t* s, int x, int y) {
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
}

// A frame of one colour, w x h.
void writeFrame(const fs::path& path, int w, int h, double r, double g, double b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

class ContactSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("contactsheet_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    writeFrame(dir_ / "01-red.png", 40, 20, 1, 0, 0);
    writeFrame(dir_ / "02-green.png", 40, 20, 0, 1, 0);
    writeFrame(dir_ / "03-blue.png", 80, 40, 0, 0, 1);  // twice the size: scaled to the same cell
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> frames() const {
    return {(dir_ / "01-red.png").string(), (dir_ / "02-green.png").string(), (dir_ / "03-blue.png").string()};
  }
  fs::path dir_;
};

TEST_F(ContactSheet, ThreeFramesInTwoColumnsWithTheirNamesUnder) {
  std::string why;
  cairo_surface_t* s = contactsheet::drawSheet(frames(), {20, 2}, &why);
  ASSERT_NE(s, nullptr) << why;
  // Cells of 20 x 10 (the frames' shape), a name band under each, two rows.
  const int cellH = 10, rowH = cellH + kLabelHeight + kPad;
  EXPECT_EQ(cairo_image_surface_get_width(s), 2 * 20 + 3 * kPad);
  EXPECT_EQ(cairo_image_surface_get_height(s), 2 * rowH + kPad);
  struct Spot {
    int x, y;
    uint32_t rgb;
  } spots[] = {
      {kPad + 10, kPad + 5, 0xFF0000},                  // first frame, first row
      {2 * kPad + 30, kPad + 5, 0x00FF00},              // second frame beside it
      {kPad + 10, kPad + rowH + 5, 0x0000FF},           // third frame starts the second row
      {2 * kPad + 30, kPad + rowH + 5, 0xFFFFFF},       // no fourth frame: background
      {kPad / 2, kPad + 5, 0xFFFFFF},                   // the margin
      {kPad + 10, kPad + cellH + kLabelHeight - 1, 0xFFFFFF},  // below the name's letters
      {kPad + 19, kPad + 5, 0xFF0000},                  // the first frame's last column
      {kPad + 20 + kPad / 2, kPad + 5, 0xFFFFFF},       // the gap between the frames
      {2 * kPad + 20, kPad + 5, 0x00FF00},              // the second frame's first column
      {kPad + 10, kPad + rowH - kPad / 2, 0xFFFFFF},    // the gap between the rows
      {kPad + 10, kPad + rowH, 0x0000FF},               // the third frame's first row
  };
  for (const Spot& p : spots) EXPECT_EQ(sPixel(s, p.x, p.y), p.rgb) << p.x << "," << p.y;
  // The name is drawn in each label band: some dark pixels under each frame.
  for (int cell = 0; cell < 3; ++cell) {
    const int x0 = kPad + (cell % 2) * (20 + kPad), y0 = kPad + (cell / 2) * rowH + cellH;
    int dark = 0;
    for (int y = y0; y < y0 + kLabelHeight; ++y)
      for (int x = x0; x < x0 + 20; ++x) dark += (sPixel(s, x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 3) << "label of cell " << cell;
  }
  cairo_surface_destroy(s);
}

TEST_F(ContactSheet, TheProgramWritesThePngAndRefusesWhatItCannotRead) {
  const std::string out = (dir_ / "contact-sheet.png").string();
  std::vector<std::string> args = {QUORBEL_CONTACTSHEET_EXE, "--width", "20", "--columns", "3", out};
  for (const std::string& f : frames()) args.push_back(f);
  ASSERT_EQ(tooltest::runProgram(args, (dir_ / "log").string()), 0);
  cairo_surface_t* back = cairo_image_surface_create_from_png(out.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 3 * 20 + 4 * kPad);
  EXPECT_EQ(cairo_image_surface_get_height(back), 10 + kLabelHeight + 2 * kPad);
  EXPECT_EQ(sPixel(back, 3 * kPad + 50, kPad + 5), 0x0000FFu);
  cairo_surface_destroy(back);

  // Not a PNG, no frames, a folder that is not there: a failure and no sheet.
  std::ofstream(dir_ / "04-broken.png") << "not a png";
  const std::string bad = (dir_ / "bad.png").string();
  const std::vector<std::vector<std::string>> failing = {
      {QUORBEL_CONTACTSHEET_EXE, bad, (dir_ / "01-red.png").string(), (dir_ / "04-broken.png").string()},
      {QUORBEL_CONTACTSHEET_EXE, bad, (dir_ / "missing.png").string()},
      {QUORBEL_CONTACTSHEET_EXE, (dir_ / "no" / "sheet.png").string(), (dir_ / "01-red.png").string()},
      {QUORBEL_CONTACTSHEET_EXE, "--width", "0", bad, (dir_ / "01-red.png").string()},
      {QUORBEL_CONTACTSHEET_EXE, bad},
  };
  for (const auto& a : failing) {
    EXPECT_NE(tooltest::runProgram(a, (dir_ / "log").string()), 0) << a[1];
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(bad + ".part"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

}  // namespace
