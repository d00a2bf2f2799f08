// Palette blob into VMapPalette. The blob is read once in its fixed order;
// drawing colours become doubles here so that painting converts nothing.
#include "maplayers/vectorsource/vmap_palette.h"

#include "maplayers/mapdata/byte_reader.h"
#include "platform/ov_debug.h"

namespace {

using maplayers::ByteReader;

constexpr double kByte = 255.0;

// Three blob bytes red, green, blue into doubles blue, green, red.
void sColorDoubles(const uint8_t* rgb, double* blue, double* green, double* red) {
  *red = rgb[0] / kByte;
  *green = rgb[1] / kByte;
  *blue = rgb[2] / kByte;
}

// Blob red, green, blue into the in-memory label colour (blue, green, red).
void sColorBytes(const uint8_t* rgb, uint8_t* out) {
  // Bytes 10, 20, 30 come out as 30, 20, 10. Unlike readRGBcolor, the target is a three-byte array
  // in a style, not a colour word.
  out[0] = rgb[2];
  out[1] = rgb[1];
  out[2] = rgb[0];
}

// Allocates a table of count records, each entrySize blob bytes, and fills it
// with fill(entry bytes, record). False when the blob is short or memory runs out.
template <typename T, typename Fill>
bool sTable(ByteReader& r, uint32_t count, uint32_t entrySize, T** table, Fill fill) {
  *table = nullptr;
  // An empty table is valid and stays null, which is why sAt tests the pointer as well as the
  // index.
  if (count == 0) return true;
  // Claims the bytes of the whole table before allocating, so a count too large for the blob fails
  // without reserving memory, and fill needs no bounds checks of its own.
  const uint8_t* at = r.bytes(count * entrySize);
  if (!at) return false;
  *table = static_cast<T*>(ov_calloc(static_cast<int32_t>(count), sizeof(T)));
  if (!*table) return false;
  for (uint32_t i = 0; i < count; ++i) fill(at + static_cast<size_t>(i) * entrySize, &(*table)[i]);
  return true;
}

void sPointStyle(const uint8_t* e, VMapPointStyle* s) {
  s->id = e[0];
  s->icon = e[1];
  s->font = e[2];
  sColorBytes(e + 3, s->color);
  s->background = e[6];
}

bool sPOITypes(ByteReader& r, VMapPalette* p) {
  uint16_t count = r.u16();
  p->poiSecondCount = r.u16();
  if (!r.ok) return false;
  if (count == 0) return true;
  // Each entry is at least 6 bytes: refuse counts the blob cannot hold.
  if (r.left() < 6u * count) return false;
  p->poiTypes = static_cast<VMapPOIType*>(ov_calloc(count, sizeof(VMapPOIType)));
  if (!p->poiTypes) return false;
  // Set before the loop so that sFreeTables can release the names read so far when a later entry
  // fails; entries not yet reached have null names from the zeroed allocation.
  p->poiTypeCount = count;
  for (uint16_t i = 0; i < count; ++i) {
    VMapPOIType* t = &p->poiTypes[i];
    t->type = r.u8();
    t->value = r.u32();
    uint8_t m = r.u8();
    const uint8_t* name = r.bytes(m);
    if (!r.ok) return false;
    // Such an entry is exactly 6 bytes long. A name of 4 bytes makes it 6 + 4 + 1 = 11, closing
    // byte included.
    if (m == 0) continue;  // no name and no closing byte
    t->last = r.u8();
    if (!r.ok) return false;
    // Room for m + 1 two-byte characters, the same limit the conversion is given: 4 name bytes
    // reserve 10 bytes.
    t->name = static_cast<ov_wchar*>(ov_malloc((m + 1) * 2));
    if (!t->name) return false;
    ov_utftouni(reinterpret_cast<const char*>(name), m, t->name, m + 1);
  }
  return true;
}

// The names must go before the table that points to them. Zeroing the structure at the end makes a
// second call harmless and gives a new parse empty fields to start from.
void sFreeTables(VMapPalette* p) {
  for (uint16_t i = 0; p->poiTypes && i < p->poiTypeCount; ++i) ov_free(p->poiTypes[i].name);
  ov_free(p->colors);
  ov_free(p->pointStyles);
  ov_free(p->roadPointStyles);
  ov_free(p->polygonStyles);
  ov_free(p->roadLineStyles);
  ov_free(p->poiTypes);
  ov_free(p->polylineStyles);
  ov_free(p->railwayStyles);
  ov_free(p->roadMarkStyles);
  ov_memset(p, 0, sizeof *p);
}

// The blob carries no offsets: each section begins where the previous one ended, so the order and
// the entry sizes here are the format, and one wrong size shifts everything after it. Tables
// filled before a failure are left for the caller to free.
bool sParse(ByteReader& r, VMapPalette* p) {
  for (int i = 0; i < 3; ++i) {
    const uint8_t* rgb = r.bytes(3);
    if (!rgb) return false;
    // Writes three of the word's four bytes; the top byte is 0 because the palette was zeroed
    // before parsing.
    readRGBcolor(rgb, &p->backgrounds[i].color);
    // The first two backgrounds take 5 bytes each and the third takes 3. The third keeps the range
    // 0 to 0, so a search by level can reach it only for level 0.
    if (i < 2) {
      p->backgrounds[i].lowLevel = r.u8();
      p->backgrounds[i].highLevel = r.u8();
    }
  }
  p->colorCount = r.u8();
  // The first byte of each entry is skipped: colours are found by their position in the table.
  if (!sTable(r, p->colorCount, 4, &p->colors, [](const uint8_t* e, uint32_t* c) { readRGBcolor(e + 1, c); }))
    return false;
  p->pointStyleCount = r.u8();
  if (!sTable(r, p->pointStyleCount, 7, &p->pointStyles, sPointStyle)) return false;
  p->roadPointStyleCount = r.u8();
  if (!sTable(r, p->roadPointStyleCount, 7, &p->roadPointStyles, sPointStyle)) return false;
  p->roadMarkStyleCount = r.u8();
  // The 13 bytes are id, name font, two colours of 3, route background, route font and a last
  // colour of 3.
  if (!sTable(r, p->roadMarkStyleCount, 13, &p->roadMarkStyles, [](const uint8_t* e, VMapRoadMarkStyle* s) {
        s->id = e[0];
        s->nameFont = e[1];
        sColorBytes(e + 2, s->nameColor);
        sColorBytes(e + 5, s->color2);
        s->routeBackground = e[8];
        s->routeFont = e[9];
        sColorBytes(e + 10, s->routeColor);
      }))
    return false;
  p->polygonStyleCount = r.u8();
  if (!sTable(r, p->polygonStyleCount, 4, &p->polygonStyles, [](const uint8_t* e, VMapPolygonStyle* s) {
        s->id = e[0];
        sColorDoubles(e + 1, &s->blue, &s->green, &s->red);
      }))
    return false;
  p->roadLineStyleCount = r.u16();
  // The 11 bytes are a two-byte code, inner width and colour (1 + 3), outer width and casing
  // colour (1 + 3), and the flag.
  if (!sTable(r, p->roadLineStyleCount, 11, &p->roadLineStyles, [](const uint8_t* e, VMapRoadLineStyle* s) {
        s->code = readuint16(e);
        s->innerWidth = e[2];
        sColorDoubles(e + 3, &s->innerBlue, &s->innerGreen, &s->innerRed);
        s->outerWidth = e[6];
        sColorDoubles(e + 7, &s->casingBlue, &s->casingGreen, &s->casingRed);
        s->flag = e[10];
      }))
    return false;
  p->polylineStyleCount = r.u8();
  if (!sTable(r, p->polylineStyleCount, 6, &p->polylineStyles, [](const uint8_t* e, VMapPolylineStyle* s) {
        s->id = e[0];
        sColorDoubles(e + 1, &s->blue, &s->green, &s->red);
        s->width = e[4];
        s->flag = e[5];
      }))
    return false;
  p->railwayStyleCount = r.u8();
  if (!sTable(r, p->railwayStyleCount, 9, &p->railwayStyles, [](const uint8_t* e, VMapRailwayStyle* s) {
        s->id = e[0];
        sColorDoubles(e + 1, &s->firstBlue, &s->firstGreen, &s->firstRed);
        sColorDoubles(e + 4, &s->secondBlue, &s->secondGreen, &s->secondRed);
        s->value1 = e[7];
        s->markIndex = e[8];
      }))
    return false;
  // The counts above are not checked where they are read; r.ok catches one that lay beyond the end
  // of the blob.
  return r.ok && sPOITypes(r, p);
}

template <typename T, typename N>
T* sAt(T* table, N count, N index) {
  return table && index < count ? &table[index] : nullptr;
}

}  // namespace

extern "C" {

// Source FF 80 00 becomes the bytes 00 80 FF, the little-endian word 0x00FF8000 if the fourth byte
// is 0, since that byte is not written. Source and target must not overlap, because s[0] is read
// last.
void readRGBcolor(const void* source, void* target) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* t = static_cast<uint8_t*>(target);
  t[0] = s[2];
  t[1] = s[1];
  t[2] = s[0];
}

void readBGRcolor(const void* source, void* target) { ov_memcpy(target, source, 3); }

int VMapPalette_PaletteData(VMapPalette* palette, const void* blob, uint32_t length) {
  if (!palette || !blob) return 0;
  // Frees the old tables before parsing, so the palette must be zeroed or already in use, and a
  // failed parse leaves it empty rather than as it was. GenTmStampPalette keeps its old palette on
  // failure by building a new one first.
  sFreeTables(palette);
  const auto* b = static_cast<const uint8_t*>(blob);
  ByteReader r{b, b + length};
  if (sParse(r, palette)) return 1;
  ov_dbgprintf("palette: damaged or short item (%u bytes), stopped at byte %u", length, static_cast<uint32_t>(r.p - b));
  sFreeTables(palette);
  return 0;
}

VMapPalette* VMapPaletteCreate(const void* blob, uint32_t length) {
  auto* palette = static_cast<VMapPalette*>(ov_calloc(1, sizeof(VMapPalette)));
  if (!palette) return nullptr;
  if (!VMapPalette_PaletteData(palette, blob, length)) {
    ov_free(palette);
    return nullptr;
  }
  return palette;
}

void VMapPaletteDestroy(VMapPalette* palette) {
  if (!palette) return;
  sFreeTables(palette);
  ov_free(palette);
}

uint32_t VMapPaletteGeneralBGColor(VMapPalette* palette, uint8_t level) {
  if (!palette) return 0;
  // The first match wins: with ranges 0 to 9 and 9 to 14, level 9 gets the first colour.
  for (const VMapPaletteBackground& bg : palette->backgrounds) {
    if (bg.lowLevel <= level && level <= bg.highLevel) return bg.color;
  }
  return 0;
}

uint32_t VMapPaletteBGColor(VMapPalette* palette, uint8_t index) {
  // Indexes come from style records of the same blob; one beyond the table
  // must not read past it.
  uint32_t* c = palette ? sAt<uint32_t, uint8_t>(palette->colors, palette->colorCount, index) : nullptr;
  // A result of 0 may also be a black entry, so it does not prove that the index was out of range.
  return c ? *c : 0;
}

// Like the lookups below, returns a pointer into the palette's own table, valid until the palette
// is parsed again or destroyed.
VMapPointStyle* VMapPalettePointStyle(VMapPalette* p, uint8_t i) {
  return p ? sAt(p->pointStyles, p->pointStyleCount, i) : nullptr;
}
VMapPointStyle* VMapPaletteBSPointStyle(VMapPalette* p, uint8_t i) {
  return p ? sAt(p->roadPointStyles, p->roadPointStyleCount, i) : nullptr;
}
VMapRoadMarkStyle* VMapPaletteRoadMarkStyle(VMapPalette* p, uint16_t i) {
  // The types are spelled out because the count is 8 bits wide and the index 16. Comparing in 16
  // bits makes index 256 yield null instead of wrapping to entry 0.
  return p ? sAt<VMapRoadMarkStyle, uint16_t>(p->roadMarkStyles, p->roadMarkStyleCount, i) : nullptr;
}
VMapPolygonStyle* VMapPalettePolygonStyle(VMapPalette* p, uint8_t i) {
  return p ? sAt(p->polygonStyles, p->polygonStyleCount, i) : nullptr;
}
VMapRoadLineStyle* VMapPaletteBSLineStyle(VMapPalette* p, uint16_t i) {
  return p ? sAt(p->roadLineStyles, p->roadLineStyleCount, i) : nullptr;
}
VMapPolylineStyle* VMapPalettePolylineStyle(VMapPalette* p, uint8_t i) {
  return p ? sAt(p->polylineStyles, p->polylineStyleCount, i) : nullptr;
}
VMapRailwayStyle* VMapPaletteRailwayStyle(VMapPalette* p, uint8_t i) {
  return p ? sAt(p->railwayStyles, p->railwayStyleCount, i) : nullptr;
}
VMapPOIType* VMapPaletteMapPOIType(VMapPalette* p, uint16_t i) {
  return p ? sAt(p->poiTypes, p->poiTypeCount, i) : nullptr;
}

}  // extern "C"
