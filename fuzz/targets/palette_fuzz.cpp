// The style palette (item 31) and every lookup by position.
#include "fuzz/fuzz_host.h"
#include "maplayers/vectorsource/vmap_palette.h"

// Input that yields no palette ends the run early; otherwise lookup results are discarded, so only
// a crash or sanitizer report marks a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VMapPalette* p = VMapPaletteCreate(data, static_cast<uint32_t>(size));
  if (!p) return 0;
  for (uint16_t i = 0; i < 300; ++i) {
    // Wraps at 256: i = 299 gives b = 43, so byte lookups repeat 0 to 43 while those taking i go
    // past 255.
    const auto b = static_cast<uint8_t>(i);
    VMapPaletteGeneralBGColor(p, b);
    VMapPaletteBGColor(p, b);
    VMapPalettePointStyle(p, b);
    VMapPaletteBSPointStyle(p, b);
    VMapPaletteRoadMarkStyle(p, i);
    VMapPalettePolygonStyle(p, b);
    VMapPaletteBSLineStyle(p, i);
    VMapPalettePolylineStyle(p, b);
    VMapPaletteRailwayStyle(p, b);
    VMapPaletteMapPOIType(p, i);
  }
  VMapPaletteDestroy(p);
  return 0;
}
