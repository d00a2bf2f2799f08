// Road-name placement: kept names re-checked, lines clipped to the screen,
// and a name set along every road or railway that has none yet, character
// by character centred on the line's middle (or as one block for route
// numbers). Placed names mark dynamic grid cells.
#include <math.h>
#include <stdlib.h>

#include "mapcore/geometry.h"
#include "maplayers/labels/label_data.h"

namespace {

int16_t sRound16(double v) { return static_cast<int16_t>(lround(v)); }

MapLabelRect sSquare(_Point p, int16_t w, int16_t h) {
  return MapLabelRect{static_cast<int16_t>(p.x - w / 2), static_cast<int16_t>(p.y - h / 2), w, h};
}

_Rectangle sAsRectangle(const MapLabelRect& r) {
  return _Rectangle{r.x, r.y, static_cast<uint16_t>(r.width > 0 ? r.width : 0),
                    static_cast<uint16_t>(r.height > 0 ? r.height : 0)};
}

// Forward when the line reads left to right (top to bottom for steep lines).
uint8_t sDirection(_Point first, _Point last) {
  if (abs(last.x - first.x) < abs(last.y - first.y)) return last.y >= first.y ? 1 : 0;
  return last.x >= first.x ? 1 : 0;
}

bool sKeepName(MapLabelData* d, MapLabelRoadNameInfo& n, uint8_t layer) {
  if (n.textStyle >= MAPLABEL_FONT_STYLES) return false;
  const int16_t size = d->fontSizes[n.textStyle], height = d->fontHeights[n.textStyle];
  if (n.block) {
    const int16_t chars = static_cast<int16_t>(ov_wcslen(n.blockName));
    const MapLabelRect r = sSquare(n.chars[0].screen, static_cast<int16_t>(chars * size), height);
    if (!testGridsRectangle(d, &r)) return false;
    RegistrationUesRectDynamic(d, &r, static_cast<int32_t>(n.roadId), layer);
    return true;
  }
  const uint32_t count = n.count < MAPLABEL_ROAD_CHARS ? n.count : uint32_t{MAPLABEL_ROAD_CHARS};
  if (count == 0) return true;
  const uint8_t dir = sDirection(n.chars[0].screen, n.chars[count - 1].screen);
  if (dir != n.direction && count > 1) {
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j) {
      const ov_wchar c = n.chars[i].code;
      n.chars[i].code = n.chars[j].code;
      n.chars[j].code = c;
    }
  }
  n.direction = dir;
  MapLabelRect rects[MAPLABEL_ROAD_CHARS];
  for (uint32_t i = 0; i < count; ++i) {
    rects[i] = sSquare(n.chars[i].screen, size, height);
    if (!testGridsRectangle(d, &rects[i])) return false;
    const _Rectangle a = sAsRectangle(rects[i]);
    for (uint32_t k = 0; k < i; ++k) {
      const _Rectangle b = sAsRectangle(rects[k]);
      if (RectangleOverlap(&a, &b)) return false;
    }
  }
  for (uint32_t i = 0; i < count; ++i) RegistrationUesRectDynamic(d, &rects[i], static_cast<int32_t>(n.roadId), layer);
  return true;
}

void sKeepNames(MapLabelData* d, MapLabelLayer* l, uint8_t layer) {
  for (MapLabelRoadName** link = &l->roadNames; *link;) {
    MapLabelRoadName* r = *link;
    if (sKeepName(d, r->info, layer)) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    ov_free(r);
    if (l->roadNameCount) l->roadNameCount--;
  }
}

// Takes the points to the screen of a rotated or zoomed view, then clips the
// line to the screen: further pieces become new nodes right after it. False
// when out of memory.
bool sClipLine(MapLabelData* d, MapLabelLine* line, uint16_t* count) {
  if (line->count == 0) return true;
  if (d->rotation % 360 != 0 || d->zoom != 100) {
    for (uint32_t i = 0; i < line->count; ++i) {
      FPoint f{static_cast<double>(line->points[i].x), static_cast<double>(line->points[i].y)};
      MapCoordinateConvertPointToImageF(d->converter, &f);
      line->points[i] = _Point{sRound16(f.x), sRound16(f.y)};
    }
  }
  const _Rectangle screen = mapLabelDataGetScreenRect(d);
  const GPolyline poly{line->count, line->points};
  GPolylinePiece* pieces = RectClipPolyline(&poly, &screen);
  ov_free(line->points);
  line->points = nullptr;
  line->count = 0;
  if (!pieces) return true;
  line->points = pieces->points;
  line->count = pieces->count;
  pieces->points = nullptr;
  MapLabelLine* after = line;
  bool ok = true;
  for (GPolylinePiece* p = pieces->next; p; p = p->next) {
    auto* copy = static_cast<MapLabelLine*>(ov_malloc(sizeof(MapLabelLine)));
    if (!copy) {
      ok = false;
      break;
    }
    *copy = *line;
    copy->points = p->points;
    copy->count = p->count;
    p->points = nullptr;
    copy->next = after->next;
    after->next = copy;
    after = copy;
    (*count)++;
  }
  RectClipPolylineFree(pieces);
  return ok;
}

bool sClipLines(MapLabelData* d, MapLabelLine** head, uint16_t* count) {
  for (MapLabelLine* l = *head; l; l = l->next)
    if (!sClipLine(d, l, count)) return false;
  for (MapLabelLine** link = head; *link;) {
    MapLabelLine* l = *link;
    if (l->count > 0) {
      link = &l->next;
      continue;
    }
    *link = l->next;
    ov_free(l->points);
    ov_free(l);
    if (*count) (*count)--;
  }
  return true;
}

void sFreeLines(MapLabelLine** head, uint16_t* count) {
  for (MapLabelLine* n = *head; n;) {
    MapLabelLine* next = n->next;
    ov_free(n->points);
    ov_free(n);
    n = next;
  }
  *head = nullptr;
  *count = 0;
}

bool sHasRoad(const MapLabelLayer* l, uint32_t roadId) {
  for (const MapLabelRoadName* r = l->roadNames; r; r = r->next)
    if (r->info.roadId == roadId) return true;
  return false;
}

// Names one line; false when out of memory.
bool sNameLine(MapLabelData* d, MapLabelLayer* l, uint8_t layer, const MapLabelLine* line, uint16_t markIndex,
               uint8_t textStyle, uint8_t block, uint8_t kind) {
  const uint32_t chars = static_cast<uint32_t>(ov_wcslen(line->name));
  // Longer names do not fit the node: they are not placed.
  if (chars == 0 || chars > (block ? MAPLABEL_LINE_NAME_UNITS - 1u : static_cast<uint32_t>(MAPLABEL_ROAD_CHARS)))
    return true;
  MapLabelSegmentTable* t = mapLabelDataSegmentTable(line->points, line->count);
  if (!t) return false;
  _Point points[MAPLABEL_ROAD_CHARS];
  const int placed = mapLabelDataPlaceRoadChars(d, d->fontSizes[textStyle], t->segments, t->count, points, chars, block,
                                                line->roadId, textStyle, layer);
  mapLabelDataSegmentTableFree(t);
  if (!placed) return true;
  if (!mapLabelDataAddRoadName(d, markIndex, points, line->name, chars, line->roadId, layer, block, textStyle, kind,
                               line->meshIdLow, line->meshIdHigh))
    return false;
  if (!block) mapLabelDataRegisterChars(d, points, chars, textStyle, line->roadId, layer);
  return true;
}

bool sNameLayer(MapLabelData* d, MapLabelLayer* l, uint8_t layer) {
  for (const MapLabelLine* line = l->roadLines; line; line = line->next) {
    if (sHasRoad(l, line->roadId)) continue;
    const VMapRoadLineStyle* style = VMapPaletteBSLineStyle(d->palette, static_cast<uint16_t>(line->style));
    const VMapRoadMarkStyle* mark = style ? VMapPaletteRoadMarkStyle(d->palette, style->flag) : nullptr;
    if (!mark) continue;
    const uint8_t block = line->byte2 ? 1 : 0;
    const uint8_t textStyle = block ? mark->routeFont : mark->nameFont;
    if (textStyle >= MAPLABEL_FONT_STYLES) continue;
    if (!sNameLine(d, l, layer, line, style->flag, textStyle, block, 1)) return false;
  }
  for (const MapLabelLine* line = l->railways; line; line = line->next) {
    if (sHasRoad(l, line->roadId)) continue;
    const VMapRailwayStyle* style = VMapPaletteRailwayStyle(d->palette, line->byte1);
    const VMapRoadMarkStyle* mark = style ? VMapPaletteRoadMarkStyle(d->palette, style->markIndex) : nullptr;
    if (!mark || mark->nameFont >= MAPLABEL_FONT_STYLES) continue;
    if (!sNameLine(d, l, layer, line, style->markIndex, mark->nameFont, 0, 0)) return false;
  }
  return true;
}

// The point at distance t along the axis line from its first point.
_Point sAlongAxis(const _Line& axis, int32_t t) {
  if (axis.y0 == axis.y1) return _Point{static_cast<int16_t>(axis.x0 + (axis.x1 >= axis.x0 ? t : -t)), axis.y0};
  return _Point{axis.x0, static_cast<int16_t>(axis.y0 + (axis.y1 >= axis.y0 ? t : -t))};
}

}  // namespace

extern "C" {

MapLabelSegmentTable* mapLabelDataSegmentTable(const _Point* points, uint32_t count) {
  auto* t = static_cast<MapLabelSegmentTable*>(ov_calloc(1, sizeof(MapLabelSegmentTable)));
  if (!t) return nullptr;
  if (!points || count < 2) return t;
  t->segments = static_cast<MapLabelSegment*>(ov_calloc(static_cast<int32_t>(count - 1), sizeof(MapLabelSegment)));
  if (!t->segments) {
    ov_free(t);
    return nullptr;
  }
  t->count = count - 1;
  uint32_t start = 0;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    MapLabelSegment& s = t->segments[i];
    const _Point a = points[i], b = points[i + 1];
    s.segment = _Line{a.x, a.y, b.x, b.y};
    const int32_t dx = abs(b.x - a.x), dy = abs(b.y - a.y);
    const bool horizontal = dx >= dy;
    s.axis = horizontal ? _Line{a.x, a.y, b.x, a.y} : _Line{a.x, a.y, a.x, b.y};
    s.start = start;
    s.length = static_cast<uint32_t>(horizontal ? dx : dy) + (i + 2 == count ? 1 : 0);
    start += s.length;
  }
  return t;
}

void mapLabelDataSegmentTableFree(MapLabelSegmentTable* t) {
  if (!t) return;
  ov_free(t->segments);
  ov_free(t);
}

int mapLabelDataPlaceRoadChars(MapLabelData* d, int16_t slotSize, const MapLabelSegment* segs, uint32_t segCount,
                               _Point* out, uint32_t charCount, uint8_t block, uint32_t roadId, uint8_t textStyle,
                               uint8_t layer) {
  if (!d || !segs || segCount == 0 || !out || charCount == 0 || textStyle >= MAPLABEL_FONT_STYLES) return 0;
  const int32_t a = slotSize, h = d->spacing;
  const int32_t s = block ? 1 : static_cast<int32_t>(charCount);
  if (s > MAPLABEL_ROAD_CHARS) return 0;
  const int32_t L = static_cast<int32_t>(segs[segCount - 1].start + segs[segCount - 1].length);
  if (L < (a + h) * (s - 1)) return 0;
  const int32_t o0 =
      (block || s % 2) ? L / 2 - (a + h) * (s / 2) : L / 2 + a / 2 - h / 2 - a * (s / 2) - h * (s / 2 - 1);
  const int32_t height = d->fontHeights[textStyle];
  const int32_t E = (block ? static_cast<int32_t>(charCount) : 1) * d->fontSizes[textStyle] / 2;
  for (int32_t attempt = 0;; ++attempt) {
    const int32_t k = attempt == 0 ? 0 : (attempt % 2 ? -(attempt + 1) / 2 : attempt / 2);
    const int32_t first = o0 + a * k;
    if (first < 0 || first > L) return 0;
    bool failed = false;
    uint32_t seg = 0;
    for (int32_t i = 0; i < s && !failed; ++i) {
      int32_t push = 0;
      for (int round = 0;; ++round) {
        const int32_t off = first + push + (a + h) * i;
        if (off < 0 || off > L) return 0;
        uint32_t j = seg;
        while (j < segCount && !(off - static_cast<int32_t>(segs[j].start) < static_cast<int32_t>(segs[j].length))) ++j;
        if (j == segCount) {
          failed = true;
          break;
        }
        seg = j;
        const _Point on = sAlongAxis(segs[j].axis, off - static_cast<int32_t>(segs[j].start));
        const bool horizontal = segs[j].axis.y0 == segs[j].axis.y1 && segs[j].axis.x0 != segs[j].axis.x1;
        const _Line probe = horizontal ? _Line{on.x, 0, on.x, static_cast<int16_t>(d->height - 1)}
                                       : _Line{0, on.y, static_cast<int16_t>(d->width - 1), on.y};
        if (!LineIntersect(&probe, &segs[j].segment)) {
          failed = true;
          break;
        }
        out[i] = LineIntersection(&probe, &segs[j].segment);
        bool overlap = false;
        if (s > 1) {
          const _Rectangle mine = sAsRectangle(sSquare(out[i], static_cast<int16_t>(a), static_cast<int16_t>(a)));
          for (int32_t m = 0; m < i && !overlap; ++m) {
            const _Rectangle other = sAsRectangle(sSquare(out[m], static_cast<int16_t>(a), static_cast<int16_t>(a)));
            overlap = RectangleOverlap(&mine, &other) != 0;
          }
        }
        if (!overlap) break;
        if (round > 0) {
          failed = true;
          break;
        }
        push = a / 2;
      }
      if (failed) break;
      const MapLabelRect cells{static_cast<int16_t>(out[i].x - E), static_cast<int16_t>(out[i].y - height / 2),
                               static_cast<int16_t>(2 * E), static_cast<int16_t>(height)};
      if (!testGridsRectangle(d, &cells)) {
        failed = true;
        break;
      }
      if (block) RegistrationUesRectDynamic(d, &cells, static_cast<int32_t>(roadId), layer);
    }
    if (!failed) return 1;
  }
}

int mapLabelDataAddRoadName(MapLabelData* d, uint16_t markIndex, const _Point* points, const ov_wchar* name,
                            uint32_t charCount, uint32_t roadId, uint8_t layer, uint8_t block, uint8_t textStyle,
                            uint8_t kind, uint32_t meshIdLow, uint32_t meshIdHigh) {
  if (!d || !points || !name || layer >= MapLabelDataGetLayerCount(d)) return 0;
  auto* node = static_cast<MapLabelRoadName*>(ov_calloc(1, sizeof(MapLabelRoadName)));
  if (!node) return 0;
  node->meshIdLow = meshIdLow;
  node->meshIdHigh = meshIdHigh;
  MapLabelRoadNameInfo& n = node->info;
  n.kind = kind;
  n.roadId = roadId;
  n.markIndex = markIndex;
  n.textStyle = textStyle;
  n.block = block;
  const uint32_t slots = block ? 1u : (charCount < MAPLABEL_ROAD_CHARS ? charCount : uint32_t{MAPLABEL_ROAD_CHARS});
  n.count = slots;
  n.direction = block || slots < 2 ? 1 : sDirection(points[0], points[slots - 1]);
  for (uint32_t i = 0; i < slots; ++i) {
    MapLabelRoadChar& c = n.chars[i];
    c.screen = points[i];
    const FPoint f{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
    c.position = MapCoordinateConvertImageToMercatorF(d->converter, &f);
    _Point image = points[i];
    MapCoordinateConvertImageToPoint(d->converter, &image);
    c.anchor = _Point{sRound16(image.x - d->originX), sRound16(image.y - d->originY)};
    c.code = block ? 0 : name[n.direction ? i : slots - 1 - i];
  }
  if (block) {
    uint32_t i = 0;
    for (; i < MAPLABEL_LINE_NAME_UNITS - 1 && name[i]; ++i) n.blockName[i] = name[i];
    n.blockName[i] = 0;
  }
  MapLabelLayer* l = &d->layers[layer];
  node->next = l->roadNames;
  l->roadNames = node;
  l->roadNameCount++;
  return 1;
}

void mapLabelDataRegisterChars(MapLabelData* d, const _Point* points, uint32_t charCount, uint8_t textStyle,
                               uint32_t roadId, uint8_t layer) {
  if (!d || !points || textStyle >= MAPLABEL_FONT_STYLES) return;
  const int16_t h = d->fontHeights[textStyle];
  for (uint32_t i = 0; i < charCount && i < MAPLABEL_ROAD_CHARS; ++i) {
    const MapLabelRect r = sSquare(points[i], h, h);
    RegistrationUesRectDynamic(d, &r, static_cast<int32_t>(roadId), layer);
  }
}

int MapLabelDataStitchMesh(MapLabelData* d, double originX, double originY) {
  if (!d) return 0;
  d->originX = originX;
  d->originY = originY;
  const uint8_t layers = MapLabelDataGetLayerCount(d);
  bool ok = true;
  for (uint8_t i = 0; i < layers; ++i) sKeepNames(d, &d->layers[i], i);
  for (uint8_t i = 0; i < layers && ok; ++i) {
    MapLabelLayer* l = &d->layers[i];
    ok = sClipLines(d, &l->roadLines, &l->roadLineCount) && sClipLines(d, &l->railways, &l->railwayCount);
  }
  for (uint8_t i = 0; i < layers && ok; ++i) ok = sNameLayer(d, &d->layers[i], i);
  for (uint8_t i = 0; i < layers; ++i) {
    sFreeLines(&d->layers[i].roadLines, &d->layers[i].roadLineCount);
    sFreeLines(&d->layers[i].railways, &d->layers[i].railwayCount);
  }
  if (!ok) {
    MapLabelDataCleanAll(d);
    return 0;
  }
  return 1;
}

}  // extern "C"
