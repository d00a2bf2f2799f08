// The POI category icons of the sample app's map package, drawn with cairo
// at build time: one sheet per icon size, icons in square cells row by row.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include <string>

namespace iconsheet {

// Icon cells 0 to 7, one per POI category (point style = category - 1).
constexpr int kIconCount = 8;
// Cells per sheet row and column: a sheet is 10 cells square.
constexpr int kCellsPerSide = 10;

// The fill colour (0xRRGGBB) of an icon cell's disc: the category's text colour.
uint32_t iconColour(int cell);

// Draws the sheet for the cell size into a new ARGB32 surface of
// kCellsPerSide x cell pixels square; the caller destroys it.
cairo_surface_t* drawSheet(int cell);

// Draws the sheet and writes it as PNG; false with the reason in error.
bool writeSheet(int cell, const std::string& path, std::string* error);

// Writes the surface as a PNG beside the path and renames it over, so a failed
// run leaves no half picture behind; the surface stays the caller's.
bool writePng(cairo_surface_t* s, const std::string& path, std::string* error);

}  // namespace iconsheet
