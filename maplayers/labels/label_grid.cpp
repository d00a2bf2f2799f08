// The collision grid: one cell per screen pixel; point labels mark fixed
// cells, road-name characters dynamic ones. POI labels test only fixed cells,
// road names any taken cell, so POIs win.
#include <math.h>

#include "maplayers/labels/label_data.h"

namespace {

// Calls visit on every covered cell until it returns false; false then. A
// covered cell outside the array is the last cell; a row's cells are one run
// of indices (a rectangle past a side edge runs on into the next row).
template <typename F>
bool sEachCell(MapLabelData* d, const MapLabelRect* r, F visit) {
  // No grid means nothing to visit and a result of true: tests then report free and registrations
  // do nothing.
  if (!d || !r || !d->cells || d->cellCount == 0) return true;
  const int32_t c = d->cellSize ? d->cellSize : 1;
  // Both ends are covered: with one-pixel cells, x 10 and width 20 cover columns 10 to 30, so
  // rectangles that merely touch share a column and collide.
  const int32_t i0 = r->x / c, i1 = (static_cast<int32_t>(r->x) + r->width) / c;
  const int32_t j0 = r->y / c, j1 = (static_cast<int32_t>(r->y) + r->height) / c;
  const int64_t count = d->cellCount, columns = d->columns;
  MapLabelGridCell* cells = d->cells;
  bool lastVisited = false;
  for (int32_t j = j0; j <= j1 && i0 <= i1; ++j) {
    const int64_t first = i0 + columns * j, last = i1 + columns * j;
    if ((first < 0 || last >= count) && !lastVisited) {
      lastVisited = true;
      if (!visit(cells[count - 1])) return false;
    }
    // Clips the run to the array. A row wholly outside leaves end below n and visits nothing here;
    // with 100 cells, a run of 98 to 101 visits 98 and 99.
    for (int64_t n = first < 0 ? 0 : first, end = last < count ? last : count - 1; n <= end; ++n)
      if (!visit(cells[n])) return false;
  }
  return true;
}

void sFill(MapLabelData* d, const MapLabelRect* r, int32_t owner, uint8_t state, uint8_t layer) {
  const uint16_t pass = d ? d->cellPass : 0;
  sEachCell(d, r, [&](MapLabelGridCell& cell) {
    cell = MapLabelGridCell{owner, state, layer, pass};
    return true;
  });
}

// Empties the grid: the next pass; only when the pass count wraps are the
// cells written, so that no cell of an old pass can count again.
void sClearCells(MapLabelData* d) {
  if (!d->cells) return;
  // Raising the count is enough because the tests compare a cell's stamp with cellPass and take a
  // different one as free.
  if (++d->cellPass == 0) ov_memset(d->cells, 0, static_cast<int32_t>(d->cellCount * sizeof(MapLabelGridCell)));
}

int16_t sRound16(double v) { return static_cast<int16_t>(lround(v)); }

// Measures in the style the font has now, so the caller sets it first, as mapLabelDataPlaceText
// does.
int16_t sMeasure(MapLabelData* d, const ov_wchar* text) {
  return text && text[0] ? static_cast<int16_t>(ov_ftmeasuretext(d->font, text, 0, 320, nullptr)) : 0;
}

// Road points and POIs look up their styles in separate tables, so a style number means nothing
// without knowing which list it came from.
const VMapPointStyle* sStyleOf(MapLabelData* d, const MapLabelPointInfo& i, bool roadPoint) {
  return roadPoint ? VMapPaletteBSPointStyle(d->palette, i.style) : VMapPalettePointStyle(d->palette, i.style);
}

// The kept text rectangle of a placed point label (its names' lengths times the font size).
MapLabelRect sKeptTextRect(const MapLabelData* d, _Point p, uint16_t len1, uint16_t len2, _Point first, int16_t secondX,
                           uint8_t textStyle) {
  // The width is estimated, not measured: names of 4 and 6 characters at size 12 take 72.
  // textStyle indexes the arrays unchecked, so callers make sure it is below MAPLABEL_FONT_STYLES.
  const int16_t size = d->fontSizes[textStyle], height = d->fontHeights[textStyle];
  MapLabelRect r;
  r.x = static_cast<int16_t>(p.x + (len2 && secondX < first.x ? secondX : first.x));
  r.y = static_cast<int16_t>(p.y + first.y);
  r.width = static_cast<int16_t>((len2 > len1 ? len2 : len1) * size);
  r.height = static_cast<int16_t>(len2 ? 2 * height : height);
  return r;
}

bool sOnScreen(MapLabelData* d, const _Mercator& m, _Point* screen) {
  // Projected afresh from the Mercator position, so rounding to whole pixels does not add up over
  // passes. The screen position is written even when it turns out to be outside.
  const FPoint f = MapCoordinateConvertMercatorToImageF(d->converter, &m);
  *screen = _Point{sRound16(f.x), sRound16(f.y)};
  const _Rectangle r = mapLabelDataGetScreenRect(d);
  return RectangleIncludeV(&r, screen) != 0;
}

// Re-projects a point list; drops what left the screen, shifts the anchors of the rest.
void sCarryPoints(MapLabelData* d, MapLabelPoint** head, uint16_t* count, int16_t sx, int16_t sy) {
  // link points at the pointer that leads to the node, so removing the head needs no special case;
  // after a removal it stays put, since it already leads to the next node.
  for (MapLabelPoint** link = head; *link;) {
    MapLabelPoint* n = *link;
    if (!sOnScreen(d, n->info.position, &n->info.screen)) {
      *link = n->next;
      ov_free(n);
      if (*count) (*count)--;
      continue;
    }
    n->info.anchor.x = static_cast<int16_t>(n->info.anchor.x - sx);
    n->info.anchor.y = static_cast<int16_t>(n->info.anchor.y - sy);
    link = &n->next;
  }
}

void sCarryRoadNames(MapLabelData* d, MapLabelLayer* l, int16_t sx, int16_t sy) {
  for (MapLabelRoadName** link = &l->roadNames; *link;) {
    MapLabelRoadName* r = *link;
    // A block name uses just chars[0]; otherwise each character has its own position and anchor.
    const uint32_t n = r->info.block ? 1 : r->info.count;
    bool inside = true;
    // One character off the screen drops the whole name.
    for (uint32_t k = 0; k < n && k < MAPLABEL_ROAD_CHARS && inside; ++k)
      inside = sOnScreen(d, r->info.chars[k].position, &r->info.chars[k].screen);
    if (!inside) {
      *link = r->next;
      ov_free(r);
      if (l->roadNameCount) l->roadNameCount--;
      continue;
    }
    for (uint32_t k = 0; k < n && k < MAPLABEL_ROAD_CHARS; ++k) {
      r->info.chars[k].anchor.x = static_cast<int16_t>(r->info.chars[k].anchor.x - sx);
      r->info.chars[k].anchor.y = static_cast<int16_t>(r->info.chars[k].anchor.y - sy);
    }
    link = &r->next;
  }
}

// Registers (same rotation) or re-tests (rotation changed) the kept point labels.
void sKeepPoints(MapLabelData* d, MapLabelPoint** head, uint16_t* count, bool roadPoint, uint8_t layer, bool retest) {
  for (MapLabelPoint** link = head; *link;) {
    MapLabelPoint* n = *link;
    const MapLabelPointInfo& i = n->info;
    const VMapPointStyle* style = sStyleOf(d, i, roadPoint);
    // A label without a style stays listed but takes no cells in this pass.
    if (!style) {
      link = &n->next;
      continue;
    }
    const bool icon = style->icon != MAPLABEL_NO_ICON;
    const bool text = style->font < MAPLABEL_FONT_STYLES && i.name[0];
    const uint16_t len1 = text ? static_cast<uint16_t>(ov_wcslen(i.name)) : 0;
    const uint16_t len2 = text ? static_cast<uint16_t>(ov_wcslen(i.name2)) : 0;
    const _Point first{i.x1, i.y1};
    // After a rotation the kept labels may overlap, so each is tested against the fixed cells
    // registered before it and the earlier one wins. With the rotation unchanged they are
    // registered without a test.
    if (retest) {
      if (!mapLabelDataRetestLabel(d, i.screen, len1, len2, first, i.x2, text ? style->font : 0, icon, layer)) {
        *link = n->next;
        ov_free(n);
        if (*count) (*count)--;
        continue;
      }
    } else {
      if (icon) RegistrationPOIIconGridsForceFixed(d, i.screen, layer);
      if (text) {
        const MapLabelRect r = sKeptTextRect(d, i.screen, len1, len2, first, i.x2, style->font);
        RegistrationUesRectForceFixed(d, &r, layer);
      }
    }
    link = &n->next;
  }
}

}  // namespace

extern "C" {

int testGridsRectangle(MapLabelData* d, const MapLabelRect* rect) {
  const uint16_t pass = d ? d->cellPass : 0;
  return sEachCell(d, rect, [pass](MapLabelGridCell& c) { return c.pass != pass || c.state == MAPLABEL_CELL_FREE; })
             ? 1
             : 0;
}

int testGridsRectangleFixed(MapLabelData* d, const MapLabelRect* rect) {
  const uint16_t pass = d ? d->cellPass : 0;
  return sEachCell(d, rect, [pass](MapLabelGridCell& c) { return c.pass != pass || c.state != MAPLABEL_CELL_FIXED; })
             ? 1
             : 0;
}

MapLabelRect mapLabelIconRect(const MapLabelData* d, _Point p) {
  // Adds a 2 pixel margin on each side: with iconSize 20 the square is 24 wide and starts 12 left
  // of the point.
  const int16_t s = static_cast<int16_t>((d ? d->iconSize : 0) + 4);
  return MapLabelRect{static_cast<int16_t>(p.x - (s >> 1)), static_cast<int16_t>(p.y - (s >> 1)), s, s};
}

int testPOIIconGridsRectangle(MapLabelData* d, _Point point) {
  const MapLabelRect r = mapLabelIconRect(d, point);
  return testGridsRectangle(d, &r);
}

void RegistrationUesRectDynamic(MapLabelData* d, const MapLabelRect* rect, int32_t owner, uint8_t layer) {
  sFill(d, rect, owner, MAPLABEL_CELL_DYNAMIC, layer);
}

void RegistrationUesRectForceFixed(MapLabelData* d, const MapLabelRect* rect, uint8_t layer) {
  sFill(d, rect, 0, MAPLABEL_CELL_FIXED, layer);
}

void RegistrationPOIIconGridsForceFixed(MapLabelData* d, _Point point, uint8_t layer) {
  const MapLabelRect r = mapLabelIconRect(d, point);
  RegistrationUesRectForceFixed(d, &r, layer);
}

_Rectangle mapLabelDataGetScreenRect(MapLabelData* d) {
  return d ? _Rectangle{0, 0, d->width, d->height} : _Rectangle{0, 0, 0, 0};
}

int mapLabelDataTestIconText(MapLabelData* d, const MapLabelRect* text, _Point point, int registerIcon, uint8_t layer) {
  const MapLabelRect icon = mapLabelIconRect(d, point);
  // Both tests come before any registration. Text placed by mapLabelDataTextPosition starts at
  // most iconSize / 2 from the point, while the icon square reaches 2 further, so a label's own
  // registered icon would block its text.
  if (!testGridsRectangleFixed(d, &icon)) return 0;
  if (text && !testGridsRectangleFixed(d, text)) return 0;
  if (text) RegistrationUesRectForceFixed(d, text, layer);
  if (registerIcon) RegistrationUesRectForceFixed(d, &icon, layer);
  return 1;
}

_Point mapLabelDataTextPosition(_Point p, uint16_t iconSize, int16_t b, int16_t w, uint8_t side, uint8_t line,
                                int32_t iconIndex) {
  // d is the gap from the point to the text. An icon size of 20 gives 10; index 32 uses two thirds
  // of that, 6 after integer division, and -1 leaves no gap.
  int32_t d = 0;
  if (iconIndex == 32)
    d = (iconSize / 2) * 2 / 3;
  else if (iconIndex != -1)
    d = iconSize / 2;
  int32_t x = 0, y = 0;
  switch (side) {
    case 1:
    case 2:
      x = side == 1 ? p.x + d : p.x - d - w;
      // For a point at 100,50 with gap 10, height 16 and width 40, the right side gives x 110 and
      // the left x 50. A lone name gets y 42; two names get 34 and 50, so they meet at the point's
      // height.
      y = line == 0 ? p.y - b / 2 : line == 1 ? p.y - b : p.y;
      break;
    case 3:
      x = p.x - w / 2;
      y = line == 1 ? p.y - 2 * b - d : p.y - d - b;
      break;
    case 4:
      x = p.x - w / 2;
      y = line == 2 ? p.y + d + b : p.y + d;
      break;
    default:
      break;
  }
  return _Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

int mapLabelDataPlaceText(MapLabelData* d, _Point point, int32_t iconIndex, uint8_t side, const ov_wchar* name,
                          const ov_wchar* secondName, _Point* firstOut, _Point* secondOut, uint8_t textStyle,
                          uint8_t layer) {
  if (!d || side == 0 || textStyle >= MAPLABEL_FONT_STYLES) return 0;
  ov_ftsetstyle(d->font, 100 + textStyle);
  const int16_t w1 = sMeasure(d, name), w2 = secondName ? sMeasure(d, secondName) : 0;
  const int16_t b = d->fontHeights[textStyle];
  // An empty second name counts as none, so the first one is placed as a lone line.
  const bool two = secondName && secondName[0];
  auto rectFor = [&](uint8_t s, _Point* p1, _Point* p2) {
    *p1 = mapLabelDataTextPosition(point, d->iconSize, b, w1, s, two ? 1 : 0, iconIndex);
    *p2 = two ? mapLabelDataTextPosition(point, d->iconSize, b, w2, s, 2, iconIndex) : _Point{0, 0};
    if (!two) return MapLabelRect{p1->x, p1->y, w1, b};
    return MapLabelRect{p1->x < p2->x ? p1->x : p2->x, p1->y, w1 > w2 ? w1 : w2, static_cast<int16_t>(2 * b)};
  };
  _Point p1, p2;
  // In a rotated view the given side is ignored: right, left, above and below are tried in that
  // order, and the first free one is registered by the test itself.
  if (d->rotation % 360 != 0) {
    for (uint8_t s = 1; s <= 4; ++s) {
      const MapLabelRect r = rectFor(s, &p1, &p2);
      if (!mapLabelDataTestIconText(d, &r, point, iconIndex != -1, layer)) continue;
      if (firstOut) *firstOut = p1;
      if (secondOut) *secondOut = p2;
      return 1;
    }
    return 0;
  }
  const MapLabelRect r = rectFor(side, &p1, &p2);
  if (firstOut) *firstOut = p1;
  if (secondOut) *secondOut = p2;
  // The unrotated placement is not tested against the grid. At scaleId 4 or less it takes no cells
  // either, so it does not hold off later labels.
  if (d->scaleId <= 4) return 1;
  RegistrationUesRectForceFixed(d, &r, layer);
  if (iconIndex != -1) RegistrationPOIIconGridsForceFixed(d, point, layer);
  return 1;
}

int MapLabelDataTestData(MapLabelData* d, double dx, double dy) {
  if (!d) return 0;
  // Clearing comes first, as the kept point labels are registered again below. Road names are
  // carried along but take no cells here.
  sClearCells(d);
  const int16_t sx = sRound16(dx), sy = sRound16(dy);
  const uint8_t layers = MapLabelDataGetLayerCount(d);
  for (uint8_t i = 0; i < layers; ++i) {
    MapLabelLayer* l = &d->layers[i];
    sCarryPoints(d, &l->points, &l->pointCount, sx, sy);
    sCarryPoints(d, &l->pois, &l->poiCount, sx, sy);
    sCarryRoadNames(d, l, sx, sy);
  }
  const bool retest = d->rotation != d->prevRotation;
  // The order decides who wins on a retest: lower layers first, and within a layer road points
  // before POIs. sKeepPoints reads the screen positions renewed by the loop above.
  for (uint8_t i = 0; i < layers; ++i) {
    MapLabelLayer* l = &d->layers[i];
    sKeepPoints(d, &l->points, &l->pointCount, true, i, retest);
    sKeepPoints(d, &l->pois, &l->poiCount, false, i, retest);
  }
  return 1;
}

int mapLabelDataRetestLabel(MapLabelData* d, _Point point, uint16_t len1, uint16_t len2, _Point firstOffset,
                            int16_t secondOffsetX, uint8_t textStyle, int hasIcon, uint8_t layer) {
  if (!d) return 0;
  const MapLabelRect icon = mapLabelIconRect(d, point);
  if (hasIcon && !testGridsRectangleFixed(d, &icon)) return 0;
  if (len1 == 0 || textStyle >= MAPLABEL_FONT_STYLES) {
    if (hasIcon) RegistrationUesRectForceFixed(d, &icon, layer);
    return 1;
  }
  // Tested before the icon is registered, so that the label's own icon cannot block its text.
  const MapLabelRect text = sKeptTextRect(d, point, len1, len2, firstOffset, secondOffsetX, textStyle);
  if (!testGridsRectangleFixed(d, &text)) return 0;
  if (hasIcon) RegistrationUesRectForceFixed(d, &icon, layer);
  RegistrationUesRectForceFixed(d, &text, layer);
  return 1;
}

uint32_t MapLabelGetMinPow2n(uint32_t a) {
  if (a == 0 || (a & (a - 1)) == 0) return a;
  // 300 becomes 512. The loop stops at 0x80000000 because one more shift would give 0 and never
  // end; a larger value therefore returns 0x80000000, which is below a.
  uint32_t p = 1;
  while (p < a && p < 0x80000000u) p <<= 1;
  return p;
}

}  // extern "C"
