#include "tools/iconsheet/icon_sheet.h"

#include <math.h>

#include <filesystem>

namespace iconsheet {
namespace {

// The palette's POI text colours, so an icon and its name match.
constexpr uint32_t kColours[kIconCount] = {0xc77400, 0xac39ac, 0x6b4b1e, 0xbf0000,
                                           0x0066cc, 0x0092da, 0x555555, 0x4a4a4a};

void sRgb(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// The white mark inside the disc, drawn in a unit box centred on (0, 0).
void sMark(cairo_t* cr, int cell) {
  switch (cell) {
    case 0:  // food: a plate
      cairo_arc(cr, 0, 0, 0.28, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case 1:  // shop: a bag
      cairo_rectangle(cr, -0.26, -0.12, 0.52, 0.4);
      cairo_fill(cr);
      cairo_set_line_width(cr, 0.08);
      cairo_arc(cr, 0, -0.12, 0.14, M_PI, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case 2:  // education: a roof
      cairo_move_to(cr, -0.34, 0.05);
      cairo_line_to(cr, 0, -0.3);
      cairo_line_to(cr, 0.34, 0.05);
      cairo_close_path(cr);
      cairo_fill(cr);
      cairo_rectangle(cr, -0.2, 0.05, 0.4, 0.25);
      cairo_fill(cr);
      break;
    case 3:  // health: a cross
      cairo_rectangle(cr, -0.09, -0.3, 0.18, 0.6);
      cairo_rectangle(cr, -0.3, -0.09, 0.6, 0.18);
      cairo_fill(cr);
      break;
    case 4:  // transport: a bus front
      cairo_rectangle(cr, -0.24, -0.28, 0.48, 0.48);
      cairo_fill(cr);
      cairo_rectangle(cr, -0.24, 0.22, 0.12, 0.08);
      cairo_rectangle(cr, 0.12, 0.22, 0.12, 0.08);
      cairo_fill(cr);
      break;
    case 5:  // leisure: a star
      for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 0.14 : 0.34;
        if (i == 0)
          cairo_move_to(cr, r * cos(a), r * sin(a));
        else
          cairo_line_to(cr, r * cos(a), r * sin(a));
      }
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 6:  // public services: a flag
      cairo_rectangle(cr, -0.22, -0.3, 0.07, 0.6);
      cairo_fill(cr);
      cairo_move_to(cr, -0.15, -0.3);
      cairo_line_to(cr, 0.28, -0.17);
      cairo_line_to(cr, -0.15, -0.04);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    default:  // other: a dot
      cairo_arc(cr, 0, 0, 0.12, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
  }
}

}  // namespace

uint32_t iconColour(int cell) { return cell >= 0 && cell < kIconCount ? kColours[cell] : 0; }

cairo_surface_t* drawSheet(int cell) {
  const int side = cell * kCellsPerSide;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < kIconCount; ++i) {
    cairo_save(cr);
    cairo_translate(cr, (i % kCellsPerSide) * cell + cell / 2.0, (i / kCellsPerSide) * cell + cell / 2.0);
    cairo_scale(cr, cell, cell);
    // A white ring keeps the disc readable on any map colour.
    cairo_arc(cr, 0, 0, 0.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, 0.5 - 1.5 / cell, 0, 2 * M_PI);
    sRgb(cr, kColours[i]);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    sMark(cr, i);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

bool writeSheet(int cell, const std::string& path, std::string* error) {
  if (cell <= 0 || cell > 100) {
    if (error) *error = "cell size must be 1 to 100 pixels";
    return false;
  }
  cairo_surface_t* s = drawSheet(cell);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && writePng(s, path, error);
  cairo_surface_destroy(s);
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

bool writePng(cairo_surface_t* s, const std::string& path, std::string* error) {
  // Written beside and renamed, so a failed run leaves no half sheet behind.
  const std::string partial = path + ".part";
  const bool ok = cairo_surface_write_to_png(s, partial.c_str()) == CAIRO_STATUS_SUCCESS;
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(partial, ec);
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace iconsheet
