// Label images: every placed label rendered into its kind's scratch image,
// copied into a slot of the kind's atlas, with its entry, its quad and its
// place in the lists kept while traffic is shown. Runs on the label worker
// under the map's global cairo mutex.
#include <initializer_list>

#include "maplayers/labels/label_view.h"

namespace {

// Atlas cells in one row, by kind. mapLabelAllocEntry turns an entry's number into a cell with it,
// so changing a value moves every later cell of that kind.
constexpr uint16_t kColumns[4] = {2, 4, 8, 2};

// Font style 100 is tested first, so it goes to kind 3 whatever the length. Otherwise one
// character gives kind 2, two to four kind 1 and five to ten kind 0; 0xFF refuses the label.
// Length 0 would fall into kind 1, which is why the callers refuse it themselves.
uint8_t sKindOf(uint16_t length, int32_t fontStyle) {
  if (fontStyle == 100) return 3;
  if (length == 1) return 2;
  if (length <= 4) return 1;
  if (length <= 10) return 0;
  return 0xFF;
}

uint16_t sLength(const ov_wchar* t) { return t ? static_cast<uint16_t>(ov_wcslen(t)) : 0; }

// The text calls get no cairo context, so pending cairo output such as the background must reach
// the pixels first. sDirty then tells cairo that the pixels may have changed behind its back.
void sFlushForFont(LabelImageGroup* g) { cairo_surface_flush(g->surface); }
void sDirty(LabelImageGroup* g) { cairo_surface_mark_dirty(g->surface); }

// One text label: entry, background, text, slot, quad; false when the kind is full.
bool sTextLabel(MapLabelView* v, const ov_wchar* text, _Mercator at, _Point anchor, int32_t offset, int32_t fontStyle,
                uint8_t icon, _Point textAt, const uint8_t* colour, const uint32_t* background, bool route, bool keep) {
  const uint16_t length = sLength(text);
  uint8_t kind = 0;
  uint16_t index = 0;
  // The entry comes first because it fixes the atlas cell that the slot and the quad both use.
  LabelEntry* e = mapLabelAllocEntry(v, length, at, anchor, offset, fontStyle, icon, &kind, &index);
  if (!e) return false;
  uint16_t w = 0, h = 0;
  // This also clears the scratch image, so it has to stay ahead of the background and the text.
  LabelImageGroup* g = mapLabelPickImageGroup(v, length, fontStyle, &w, &h);
  MapLabelDraw* draw = v->draws[kind];
  if (!g || !draw) return false;
  if (background) {
    cairo_save(g->cairo);
    // The background frames the text where it is drawn; route names are
    // drawn one pixel right of and below their position.
    const int16_t shift = route ? 1 : 0;
    // For the usual text position (3, 1) the frame starts at (0, 0). A route name at (2, 1) gets
    // the shift and starts at (0, 1).
    cairo_translate(g->cairo, textAt.x + shift - 3, textAt.y + shift - 1);
    MapLabelDrawRouteNameBGfilletedCorner(draw, g->cairo, nullptr, text, fontStyle, *background);
    cairo_restore(g->cairo);
  }
  sFlushForFont(g);
  _Rectangle measured{0, 0, 0, 0};
  // Only the two route calls return a measured size. A point's name is placed by the offset stored
  // in its entry instead.
  if (route && length > 1)
    measured = MapLabelDrawRouteName(draw, nullptr, textAt, text, fontStyle, colour);
  else if (route)
    measured = MapLabelDrawRouteWord(draw, nullptr, textAt, text[0], fontStyle, colour);
  else
    MapLabelDrawPOIName(draw, nullptr, textAt, text, fontStyle, colour);
  sDirty(g);
  // The slot takes only the atlas position from the entry, so saving before the offsets are final
  // does no harm.
  if (!mapLabelSaveImageSlot(g, length, fontStyle, w, h, e)) return false;
  // The image's corner sits the text's drawing position before the text.
  if (route) {
    // Half the measured size centres the name on its anchor. A text 40 wide drawn at x 2 gets -20
    // - 2 = -22.
    e->offsetX = static_cast<int16_t>(-(measured.width / 2) - textAt.x);
    e->offsetY = static_cast<int16_t>(-(measured.height / 2) - textAt.y);
  } else {
    // The stored offset is meant for the text itself, so its place inside the image is taken off:
    // offset 10 with the text at x 3 puts the image at 7.
    e->offsetX = static_cast<int16_t>(e->offsetX - textAt.x);
    e->offsetY = static_cast<int16_t>(e->offsetY - textAt.y);
  }
  // The quad copies the offsets, so it can only be built after they are adjusted.
  mapLabelAddBufData(v, kind, index, e);
  if (keep) mapLabelAddRoadCountSet(v, kind, index);
  // Start of the fade in MapLabelViewDrawTagging, which adds 0.25 a step: 0.3, 0.55, 0.8, then
  // capped at 1.0.
  e->opacity = 0.3;
  return true;
}

void sPointImages(MapLabelView* v, const MapLabelPointInfo& p, const VMapPointStyle* style, bool roadPoint,
                  const uint32_t* meshId) {
  // One name over ten characters drops the whole point, its icon and its other name included.
  if (sLength(p.name) > 10 || sLength(p.name2) > 10) return;
  // Decides whether the label stays while traffic is shown: road points do, others only with a
  // listed code or in a mesh that no traffic area covers.
  const bool keep = roadPoint || TestPointINShow(p.code) || !MaplabelGrayGetGray(v, meshId[0], meshId[1]);
  if (style->icon != MAPLABEL_NO_ICON && v->iconCount < LABEL_ICON_CAPACITY) {
    // The count before the increment is the icon's index, so the list, the quad and the opacity
    // all have to use it before it moves on.
    if (keep) mapLabelAddRoadCountSet(v, LABEL_ICON_KIND, v->iconCount);
    mapLabelAddIconBufData(v, &p.anchor, style->icon, p.position, v->iconCount);
    v->icons[v->iconCount].opacity = 0.3;
    v->iconCount++;
  }
  // A style without a font shows its icon only.
  if (style->font == MAPLABEL_NO_TEXT) return;
  // Styles carry a bias of 100, so font 0 becomes the 100 that sKindOf sends to kind 3.
  const int32_t fontStyle = 100 + style->font;
  const uint32_t bg = style->background ? VMapPaletteBGColor(v->palette, style->background) : 0;
  const uint32_t* background = style->background ? &bg : nullptr;
  bool first = false;
  if (p.name[0]) {
    // Packs both offsets into one value, x in the low half and y in the high half. The cast to
    // uint16_t keeps a negative x from spilling into y: (-5, 3) packs to 0x0003FFFB, and
    // mapLabelAllocEntry unpacks it to -5 and 3 again.
    const int32_t offset = static_cast<int32_t>(static_cast<uint16_t>(p.x1)) | (static_cast<int32_t>(p.y1) << 16);
    first = sTextLabel(v, p.name, p.position, p.anchor, offset, fontStyle, style->icon, _Point{3, 1}, style->color,
                       background, false, keep);
  }
  if (p.name2[0]) {
    // The second name is a label of its own, with its own entry and slot. It is drawn at (6, 2)
    // only if the first one was stored; sTextLabel subtracts that position again, so the text
    // still lands at x2, y2.
    const int32_t offset = static_cast<int32_t>(static_cast<uint16_t>(p.x2)) | (static_cast<int32_t>(p.y2) << 16);
    sTextLabel(v, p.name2, p.position, p.anchor, offset, fontStyle, style->icon, first ? _Point{6, 2} : _Point{3, 1},
               style->color, background, false, keep);
  }
}

void sRoadImages(MapLabelView* v, MapLabelRoadNameInfo& r, const uint32_t* meshId) {
  // Set before any of the refusals below, so it means the name was handled, not that an image
  // exists.
  r.drawn = 1;
  const VMapRoadMarkStyle* mark = VMapPaletteRoadMarkStyle(v->palette, r.markIndex);
  if (!mark) return;
  const bool keep = r.kind || !MaplabelGrayGetGray(v, meshId[0], meshId[1]);
  // A block is one label, made from blockName and placed at the first character's position; other
  // names get one label for each character.
  if (r.block) {
    if (mark->routeFont == MAPLABEL_NO_TEXT || !r.blockName[0]) return;
    const uint32_t bg = VMapPaletteBGColor(v->palette, mark->routeBackground);
    sTextLabel(v, r.blockName, r.chars[0].position, r.chars[0].anchor, 0, 100 + mark->routeFont, MAPLABEL_NO_ICON,
               _Point{2, 1}, mark->routeColor, mark->routeBackground ? &bg : nullptr, true, keep);
    return;
  }
  // The single-character kind has 64 slots, and this test keeps a name from stopping partway when
  // they run out. With 60 taken, four characters still fit (64) but five (65) skip the name.
  if (mark->nameFont == MAPLABEL_NO_TEXT || r.count + v->entryCounts[2] > 64) return;
  for (uint32_t i = 0; i < r.count && i < MAPLABEL_ROAD_CHARS; ++i) {
    // The terminator makes this a string of length 1, which is what selects the single-character
    // route drawing in sTextLabel.
    const ov_wchar text[2] = {r.chars[i].code, 0};
    sTextLabel(v, text, r.chars[i].position, r.chars[i].anchor, 0, 100 + mark->nameFont, MAPLABEL_NO_ICON, _Point{0, 0},
               mark->nameColor, nullptr, true, keep);
  }
}

}  // namespace

extern "C" {

int ViewLabelMapCreatLabelDraw(MapLabelView* v) {
  if (!v) return 0;
  // Releases what an earlier run may have left, including the partial set that remains when a
  // creation below fails.
  ViewLabelMapDestoryLabelDraw(v);
  for (uint8_t kind = 0; kind < 4; ++kind) {
    v->draws[kind] = MapLabelDrawCreate(v->groups[kind].image);
    if (!v->draws[kind]) return 0;
  }
  return 1;
}

void ViewLabelMapDestoryLabelDraw(MapLabelView* v) {
  if (!v) return;
  for (uint8_t kind : {0, 2, 1, 3}) {
    MapLabelDrawDestroy(v->draws[kind]);
    // Cleared so that a repeated call has no stale pointer to destroy and sTextLabel refuses the
    // kind.
    v->draws[kind] = nullptr;
  }
}

// Needs the draws made by ViewLabelMapCreatLabelDraw; MapLabelViewDrawEnd has to follow before
// they are destroyed.
void MapLabelViewDrawBegin(MapLabelView* v) {
  if (!v) return;
  for (uint8_t kind : {0, 2, 1, 3}) MapLabelDrawFontBegin(v->draws[kind], v->groups[kind].image);
}

void MapLabelViewDrawEnd(MapLabelView* v) {
  if (!v) return;
  for (uint8_t kind : {0, 2, 1, 3}) MapLabelDrawFontEnd(v->draws[kind]);
}

// Starts from empty lists, then renders everything MapLabelData holds. The meshes must be
// stitched, their traffic marks set and the draws begun beforehand.
int MapLabelViewReadyLabelImage(MapLabelView* v) {
  if (!v || !v->data) return 0;
  for (uint8_t kind = 0; kind < 4; ++kind) {
    v->entryCounts[kind] = 0;
    ov_memset(v->entries[kind], 0, MapLabelKindCapacity(kind) * static_cast<int32_t>(sizeof(LabelEntry)));
    ov_memset(v->build[kind], 0, MapLabelKindCapacity(kind) * static_cast<int32_t>(sizeof(LabelQuad)));
    // Only the count goes back to zero. The slots keep their pixel buffers, and
    // mapLabelSaveImageSlot reuses them when the size is unchanged.
    v->groups[kind].used = 0;
  }
  ov_memset(v->icons, 0, sizeof v->icons);
  ov_memset(v->build[LABEL_ICON_KIND], 0, LABEL_ICON_CAPACITY * static_cast<int32_t>(sizeof(LabelQuad)));
  v->iconCount = 0;
  MapLabelRoadCountSetInit(v);
  MapLabelViewIsAn(v, 0);
  ov_ScopedLock cairo(v->map ? MapGetGlobalCairoMutex(v->map) : nullptr);
  MapLabelData* d = v->data;
  const MapScale* scale = MapConfigScale(v->config, v->stitch.scaleId);
  // An unknown scale or an index past the table falls back to the last zoom byte.
  const uint8_t zoomIndex =
      scale && scale->indexInLevel < MAPLABEL_ZOOM_BYTES ? scale->indexInLevel : MAPLABEL_ZOOM_BYTES - 1;
  // The lists are walked in place: one step a label, not a walk from the head for each.
  for (uint8_t l = 0, n = d->layers ? MapLabelDataGetLayerCount(d) : 0; l < n; ++l) {
    const MapLabelLayer& layer = d->layers[l];
    // Road points come before the other points, and road names follow after both. Kinds have
    // limited room, so this order decides which labels get in when one fills up.
    for (int pass = 0; pass < 2; ++pass) {
      const bool roadPoint = pass == 0;
      for (const MapLabelPoint* node = roadPoint ? layer.points : layer.pois; node; node = node->next) {
        const uint32_t id[2] = {node->meshIdLow, node->meshIdHigh};
        const MapLabelPointInfo* p = &node->info;
        const VMapPointStyle* style =
            roadPoint ? VMapPaletteBSPointStyle(v->palette, p->style) : VMapPalettePointStyle(v->palette, p->style);
        if (!style) continue;
        // The zoom byte hides only points that have both a font and a first name, and then hides
        // the icon too. Points shown by icon alone pass.
        if (style->font != MAPLABEL_NO_TEXT && p->name[0] && !p->zoom[zoomIndex]) continue;
        sPointImages(v, *p, style, roadPoint, id);
      }
    }
    for (MapLabelRoadName* node = layer.roadNames; node; node = node->next) {
      const uint32_t id[2] = {node->meshIdLow, node->meshIdHigh};
      sRoadImages(v, node->info, id);
    }
  }
  return 1;
}

LabelEntry* mapLabelAllocEntry(MapLabelView* v, uint16_t length, _Mercator position, _Point anchor, int32_t offset,
                               int32_t fontStyle, uint8_t icon, uint8_t* kindOut, uint16_t* indexOut) {
  if (!v || length == 0) return nullptr;
  const uint8_t kind = sKindOf(length, fontStyle);
  if (kind > 3 || v->entryCounts[kind] >= MapLabelKindCapacity(kind)) return nullptr;
  // The number before the increment is both the index handed back and the position in the atlas.
  const uint16_t n = v->entryCounts[kind];
  const LabelImageGroup& g = v->groups[kind];
  LabelEntry* e = &v->entries[kind][n];
  e->mercatorX = position.x;
  e->mercatorY = position.y;
  e->anchor = anchor;
  e->offsetX = static_cast<int16_t>(offset & 0xFFFF);
  e->offsetY = static_cast<int16_t>(offset >> 16);
  // Cells fill row by row. Kind 1 has four columns, so with cells of 80 by 20 its entry 6 lies at
  // column 2, row 1, which is (160, 20).
  e->atlasX = static_cast<uint16_t>(g.width * (n % kColumns[kind]));
  e->atlasY = static_cast<uint16_t>(g.height * (n / kColumns[kind]));
  e->icon = icon;
  e->inUse = 1;
  v->entryCounts[kind]++;
  if (kindOut) *kindOut = kind;
  if (indexOut) *indexOut = n;
  return e;
}

LabelImageGroup* mapLabelPickImageGroup(MapLabelView* v, uint16_t length, int32_t fontStyle, uint16_t* widthOut,
                                        uint16_t* heightOut) {
  const uint8_t kind = v ? sKindOf(length, fontStyle) : 0xFF;
  if (kind > 3 || length == 0) return nullptr;
  LabelImageGroup* g = &v->groups[kind];
  cairo_save(g->cairo);
  // CLEAR makes the pixels transparent; painting normally would leave the previous label under the
  // new one. The save and restore around it keep this operator from affecting later drawing.
  cairo_set_operator(g->cairo, CAIRO_OPERATOR_CLEAR);
  cairo_paint(g->cairo);
  cairo_restore(g->cairo);
  cairo_surface_flush(g->surface);
  if (widthOut) *widthOut = g->width;
  if (heightOut) *heightOut = g->height;
  return g;
}

int mapLabelSaveImageSlot(LabelImageGroup* g, uint16_t length, int32_t fontStyle, uint16_t width, uint16_t height,
                          const LabelEntry* e) {
  if (!g || !e) return 0;
  // Slot limits follow the same order of tests as sKindOf, so style 100 again wins over the
  // length.
  const int32_t limit = fontStyle == 100 ? 16 : length == 1 ? 64 : length <= 4 ? 128 : length <= 10 ? 64 : 0x7FFFFFFF;
  if (g->used >= limit || g->used >= LABEL_SLOT_CAPACITY) return 0;
  LabelImageSlot& s = g->slots[g->used];
  const int32_t bytes = static_cast<int32_t>(width) * height * 4;
  // A buffer of the same size is reused. If the allocation fails, pixels stays null and used is
  // not raised, so the next call for this slot allocates again.
  if (!s.pixels || s.width != width || s.height != height) {
    ov_free(s.pixels);
    s.pixels = static_cast<uint32_t*>(ov_malloc(bytes));
    if (!s.pixels) return 0;
  }
  cairo_surface_flush(g->surface);
  // Copied row by row because slot and scratch image may differ in width; each row takes the
  // smaller of the two.
  for (uint16_t r = 0; r < height && r < g->height; ++r)
    ov_memcpy(s.pixels + static_cast<size_t>(r) * width, g->pixels + static_cast<size_t>(r) * g->width,
              (width < g->width ? width : g->width) * 4);
  s.width = width;
  s.height = height;
  s.atlasX = e->atlasX;
  s.atlasY = e->atlasY;
  s.dirty = 1;
  s.index = static_cast<uint16_t>(g->used);
  g->used++;
  return 1;
}

void mapLabelAddBufData(MapLabelView* v, uint8_t kind, uint16_t index, const LabelEntry* e) {
  if (!v || !e || kind > 3 || index >= MapLabelKindCapacity(kind)) return;
  const LabelImageGroup& g = v->groups[kind];
  // The group's size serves both as the size on screen and as the size in the atlas, so the two
  // match. The anchor comes last and is the part rewritten later as the map moves.
  v->build[kind][index] =
      LabelQuad{static_cast<float>(e->offsetX), static_cast<float>(e->offsetY), static_cast<float>(g.width),
                static_cast<float>(g.height),   static_cast<float>(e->atlasX),  static_cast<float>(e->atlasY),
                static_cast<float>(g.width),    static_cast<float>(g.height),   static_cast<float>(e->anchor.x),
                static_cast<float>(e->anchor.y)};
}

void mapLabelAddIconBufData(MapLabelView* v, const _Point* anchor, uint8_t icon, _Mercator position, uint16_t index) {
  if (!v || !anchor || index >= LABEL_ICON_CAPACITY) return;
  // Without parameters the quad stays zeroed from the start of the build, while the icon entry is
  // still written.
  if (const float* q = MapLabelDrawGetPOIIconPam(v->iconDraw, *anchor, icon, v->stitch.scaleId))
    ov_memcpy(&v->build[LABEL_ICON_KIND][index], q, sizeof(LabelQuad));
  v->icons[index] = LabelIconEntry{position.x, position.y, *anchor, icon, 1, 0.3};
}

void mapLabelAddRoadCountSet(MapLabelView* v, uint8_t kind, uint16_t index) {
  if (!v || kind >= LABEL_KINDS) return;
  LabelRoadCountSet& s = v->buildSets[kind];
  // Indices are stored as bytes, and labels past the capacity are dropped from the list without
  // notice.
  if (s.count < LABEL_ICON_CAPACITY) s.indices[s.count++] = static_cast<uint8_t>(index);
}

int TestPointINShow(uint32_t code) {
  // Both ends of each range count. The hit test uses the same list, so a point kept on screen in
  // traffic can also be tapped.
  return (code >= 0x2141400 && code <= 0x2141404) || (code >= 0x21A0100 && code <= 0x21A0118) || code == 0x2180103 ||
         code == 0x2180106 || code == 0x2180B00 || code == 0x2190100;
}

}  // extern "C"
