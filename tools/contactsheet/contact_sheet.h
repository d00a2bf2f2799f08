// The contact sheet: frames scaled to one width, tiled row by row, each with
// its file name under it.
#pragma once
#include <cairo.h>

#include <string>
#include <vector>

namespace contactsheet {

struct Layout {
  int cellWidth = 160;  // every frame is scaled to this width, keeping its shape
  int columns = 6;
};

// The sheet's geometry, shared by the drawing and the tests.
constexpr int kPad = 4;         // around and between cells
constexpr int kLabelHeight = 16;  // the band under each frame for its name

// Draws the sheet of the PNG files in the given order; null with *error set
// when a file cannot be read as a PNG or there is nothing to tile.
cairo_surface_t* drawSheet(const std::vector<std::string>& pngs, const Layout& layout, std::string* error);

// Draws and writes it; a failed run leaves no file behind.
bool writeSheet(const std::vector<std::string>& pngs, const Layout& layout, const std::string& path,
                std::string* error);

}  // namespace contactsheet
