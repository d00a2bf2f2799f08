/*
 * Tiles PNG frames into one white image, scaling each to a common cell width and printing its file
 * name below it. The drawing goes over the list twice: the first pass reads sizes to fix the row
 * height and with it the sheet's size, and the second decodes each frame again and paints it. The
 * writer wraps the drawing, passes the finished surface to the icon sheet's PNG writer and then
 * frees it. Failures come back as null or false, and the message is stored only if the caller gave
 * a place for it.
 */
#include "tools/contactsheet/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/iconsheet/icon_sheet.h"

namespace contactsheet {

namespace {

// A frame decoded, or null with *error set.
cairo_surface_t* sLoad(const std::string& path, std::string* error) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed read through the surface's status, not through a null pointer. The size
  // tests matter because callers divide by the width.
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) > 0 &&
      cairo_image_surface_get_height(image) > 0)
    return image;
  cairo_surface_destroy(image);
  if (error) *error = "cannot read " + path + " as a PNG image";
  return nullptr;
}

}  // namespace

cairo_surface_t* drawSheet(const std::vector<std::string>& pngs, const Layout& layout, std::string* error) {
  auto fail = [error](const std::string& why) -> cairo_surface_t* {
    if (error) *error = why;
    return nullptr;
  };
  if (pngs.empty()) return fail("no frames to tile");
  if (layout.cellWidth < 8 || layout.cellWidth > 2000) return fail("cell width must be 8 to 2000 pixels");
  if (layout.columns < 1 || layout.columns > 100) return fail("columns must be 1 to 100");

  // Only one frame is decoded at a time, so a long run's frames never sit in memory together.
  int cellHeight = 1;
  for (const std::string& path : pngs) {
    cairo_surface_t* image = sLoad(path, error);
    if (!image) return nullptr;
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_destroy(image);
    // The tallest frame sets the row height; a sheet of one size of frame has no gaps.
    cellHeight = std::max(cellHeight, static_cast<int>(std::lround(double(h) * layout.cellWidth / w)));
  }
  // Caps a very tall frame at four cell widths; the clip in the second pass cuts off the rest. At
  // width 160, a 100 by 1000 frame would scale to 1600 high but shows only its top 640.
  if (cellHeight > 4 * layout.cellWidth) cellHeight = 4 * layout.cellWidth;

  const int count = static_cast<int>(pngs.size());
  const int columns = std::min(layout.columns, count);
  // Rounds up so a part-filled last row counts: 7 frames in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = (count + columns - 1) / columns;
  const int width = columns * layout.cellWidth + (columns + 1) * kPad;
  const int height = rows * (cellHeight + kLabelHeight) + (rows + 1) * kPad;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(sheet) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(sheet);
    return fail("the sheet is too large");
  }
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kLabelHeight * 0.7);
  for (int i = 0; i < count; ++i) {
    cairo_surface_t* image = sLoad(pngs[i], error);
    // The file may have changed since the first pass, so this read can still fail; the context and
    // the half-drawn sheet are released here.
    if (!image) {
      cairo_destroy(cr);
      cairo_surface_destroy(sheet);
      return nullptr;
    }
    const int x = kPad + (i % columns) * (layout.cellWidth + kPad);
    const int y = kPad + (i / columns) * (cellHeight + kLabelHeight + kPad);
    const double scale = double(layout.cellWidth) / cairo_image_surface_get_width(image);
    // Save and restore confine the clip, offset and scale to this frame; otherwise the next cell
    // would be placed in scaled coordinates and cut by this clip.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, layout.cellWidth, cellHeight);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);

    // The name, cut to the cell so a long one never runs into its neighbour.
    cairo_save(cr);
    cairo_rectangle(cr, x, y + cellHeight, layout.cellWidth, kLabelHeight);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x + 2, y + cellHeight + kLabelHeight * 0.75);
    cairo_show_text(cr, std::filesystem::path(pngs[i]).filename().c_str());
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(sheet);
  return sheet;
}

// The sheet belongs to this function once drawn, so it is destroyed whether or not the write
// succeeds.
bool writeSheet(const std::vector<std::string>& pngs, const Layout& layout, const std::string& path,
                std::string* error) {
  cairo_surface_t* sheet = drawSheet(pngs, layout, error);
  if (!sheet) return false;
  const bool ok = iconsheet::writePng(sheet, path, error);
  cairo_surface_destroy(sheet);
  return ok;
}

}  // namespace contactsheet
