// Label candidates: the record's life, the per-mesh collection of POIs, road
// points, road and railway lines, and the list accessors the view reads.
#include "maplayers/labels/label_data.h"

#include <math.h>

#include "platform/ov_debug.h"
#include "platform/ov_file.h"

namespace {

// The next pointer is read before the node is freed. Suits nodes that own no further memory: road
// names, POIs and points. The head ends up null, so cleaning the same list twice does nothing the
// second time.
template <typename T>
void sFreeList(T** head) {
  for (T* n = *head; n;) {
    T* next = n->next;
    ov_free(n);
    n = next;
  }
  *head = nullptr;
}

// Lines need their own version because each node owns its points array, which sFreeList would
// leak.
void sFreeLines(MapLabelLine** head) {
  for (MapLabelLine* n = *head; n;) {
    MapLabelLine* next = n->next;
    ov_free(n->points);
    ov_free(n);
    n = next;
  }
  *head = nullptr;
}

// Saturates instead of wrapping: 40000.0 becomes 32767, so a point far to the right of the screen
// does not reappear on the left.
int16_t sRound16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(lround(v));
}

// The code of the configuration's last scale, which serves as the stride between classes in the
// style tables. Gives 0 when there is no configuration or no scale.
uint8_t sLastScaleByte(const MapConfig* config) {
  const MapScale* s = config && config->scaleCount ? MapConfigScale(config, config->scaleCount - 1) : nullptr;
  return s ? s->code : 0;
}

// The size and height calls answer for the style set last, so the style must be set first in each
// round. mapLabelGetGridRect reads the stored values later without touching the font.
void sFillFonts(MapLabelData* d) {
  for (int i = 0; i < MAPLABEL_FONT_STYLES; ++i) {
    ov_ftsetstyle(d->font, 100 + i);
    d->fontSizes[i] = static_cast<int16_t>(ov_ftgetfontsize(d->font));
    d->fontHeights[i] = static_cast<int16_t>(ov_ftgetheight(d->font));
  }
}

// Every pointer taken here is borrowed: the record never frees them, so they must stay valid until
// replaced or until the record is destroyed. Width and height are left out on purpose, because
// MapLabelData_Param still has to compare the old size with the new one.
void sTakeView(MapLabelData* d, MapConfig* config, VMapPalette* palette, const uint16_t* filter, uint16_t filterCount,
               const MapLabelViewParam* v, MapCoordinateConvert* converter) {
  d->config = config;
  d->palette = palette;
  d->filter = filter;
  d->filterCount = filterCount;
  d->converter = converter;
  d->point = v->point;
  d->centre = v->centre;
  d->zoom = v->zoom;
  d->rotation = v->rotation;
  d->scaleId = v->scaleId;
  const MapScale* s = MapConfigScale(config, v->scaleId);
  d->scaleByte = s ? s->code : 0;
}

// Sizes the grid for the record's screen; 0 when the cells cannot be grown.
int sSizeGrid(MapLabelData* d) {
  // With a cell size of 1, the extra column and row give a coordinate equal to the width or height
  // a cell too: 320 by 240 needs 321 * 241 = 77361 cells.
  d->cellSize = 1;
  d->columns = static_cast<uint16_t>(d->width + 1);
  d->rows = static_cast<uint16_t>(d->height + 1);
  const uint32_t need = static_cast<uint32_t>(d->columns) * d->rows;
  if (need > d->cellCapacity) {
    // Zeroed by the allocator: a fresh grid is empty without a write.
    auto* cells = static_cast<MapLabelGridCell*>(ov_calloc(static_cast<int32_t>(need), static_cast<int32_t>(sizeof(MapLabelGridCell))));
    // The old cells and their capacity survive a failed grow. A cellCount of 0 marks the grid as
    // unusable and makes MapLabelData_Param try again.
    if (!cells) {
      d->cellCount = 0;
      return 0;
    }
    // Old cells are released only once the new block exists. Their contents are not carried over,
    // since resizing means starting with an empty grid.
    ov_free(d->cells);
    d->cells = cells;
    d->cellCapacity = need;
  } else {
    // A smaller grid reuses the larger block. Clearing the part in use is enough, as a later,
    // larger size within the capacity clears its own range again.
    ov_memset(d->cells, 0, static_cast<int32_t>(need * sizeof(MapLabelGridCell)));
  }
  d->cellCount = need;
  return 1;
}

// The bounds check shared by the layer accessors: a null record, a missing layer array or an index
// past the configuration's layer count all give null.
MapLabelLayer* sLayer(MapLabelData* d, uint8_t layer) {
  return d && d->layers && layer < MapConfigLayerCount(d->config) ? &d->layers[layer] : nullptr;
}

// Screen and label-image position of a mesh-local point.
struct Placed {
  _Mercator mercator;
  _Point screen;
  // Scaled mesh position plus the caller's offset; the view's centre and the converter play no
  // part in it.
  _Point anchor;
};

// The values that stay constant for one mesh, worked out once in MapLabelDataAddMesh and passed
// down to each point and line.
struct MeshFrame {
  double scaleFactor;
  FPoint origin;
  double offsetX, offsetY;
};

// The screen position goes through mercator so that the converter has the last word on it, while
// the anchor is a plain scale and shift. With scaleFactor 0.5, origin.x 30, offsetX 10 and ex 200,
// the point handed to the mercator conversion has x 130 and the anchor has x 110.
Placed sPlace(MapLabelData* d, const MeshFrame& f, int16_t ex, int16_t ey) {
  Placed p;
  FPoint at{f.origin.x + f.scaleFactor * ex, f.origin.y + f.scaleFactor * ey};
  p.mercator = MapConfigFPointToMercator(d->config, d->scaleId, &d->centre, &d->point, &at);
  FPoint s = MapCoordinateConvertMercatorToImageF(d->converter, &p.mercator);
  p.screen = _Point{sRound16(s.x), sRound16(s.y)};
  p.anchor = _Point{sRound16(f.scaleFactor * ex + f.offsetX), sRound16(f.scaleFactor * ey + f.offsetY)};
  return p;
}

// True when a listed point lies within half an icon on both axes. The comparison is strict: for
// iconSize 24, a distance of 11 is near and 12 is not. Sizes 0 and 1 give a half of 0, so nothing
// counts as near.
bool sNear(const MapLabelPoint* list, _Point p, uint16_t iconSize) {
  const int half = iconSize / 2;
  for (const MapLabelPoint* n = list; n; n = n->next)
    if (abs(n->info.screen.x - p.x) < half && abs(n->info.screen.y - p.y) < half) return true;
  return false;
}

// Keeps the list in descending orderKey. A node goes in front of those with an equal key, so among
// equals the latest comes first.
void sInsertPoint(MapLabelPoint** head, MapLabelPoint* node) {
  MapLabelPoint** link = head;
  while (*link && (*link)->info.orderKey > node->info.orderKey) link = &(*link)->next;
  node->next = *link;
  *link = node;
}

// Lines run the other way from points: ascending orderKey, again with the newest first among
// equals.
void sInsertLine(MapLabelLine** head, MapLabelLine* node) {
  MapLabelLine** link = head;
  while (*link && (*link)->orderKey < node->orderKey) link = &(*link)->next;
  node->next = *link;
  *link = node;
}

// Picks the zoom byte for the current scale's place within its level. Higher places share the last
// byte, and a missing scale uses the first.
uint8_t sZoomByte(const MapLabelData* d, const uint8_t* zoom) {
  const MapScale* s = MapConfigScale(d->config, d->scaleId);
  uint8_t i = s ? s->indexInLevel : 0;
  if (i >= MAPLABEL_ZOOM_BYTES) i = MAPLABEL_ZOOM_BYTES - 1;
  return zoom[i];
}

// Cuts the text to units - 1 characters and always terminates it; a null source gives an empty
// string. The rest of dst is not written, so units must be at least 1.
void sCopyName(ov_wchar* dst, const ov_wchar* src, int32_t units) {
  int32_t i = 0;
  for (; src && i < units - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// Common form of road labels and POIs, so that sAddPoint can handle both. The pointers lead into
// the mesh and are used only during the call.
struct PointElement {
  uint32_t code;
  uint16_t orderKey;
  uint8_t minLevel;
  const uint8_t* zoom;
  int16_t x, y;
  const ov_wchar* name;
  const ov_wchar* name2;
};

enum class Kind { RoadPoint, POI };

// Places one point element; -1 on an allocation failure.
int sAddPoint(MapLabelData* d, MapLabelLayer* l, uint8_t layer, const MeshFrame& f, const VMapMesh* mesh,
              const PointElement& e, Kind kind, uint8_t styleClass, uint8_t styleByte) {
  // A scaleId of 13 admits elements with minLevel up to 14 and skips those from 15 on.
  if (static_cast<uint32_t>(d->scaleId) + 1 < e.minLevel) return 0;
  Placed p = sPlace(d, f, e.x, e.y);
  // The proximity test runs against this list alone, so POIs and road points do not crowd each
  // other out here.
  MapLabelPoint** list = kind == Kind::POI ? &l->pois : &l->points;
  const _Rectangle screen = mapLabelDataGetScreenRect(d);
  // Both branches reject the same points, those off the screen or too near a listed one; they
  // differ only in which test runs first.
  if (kind == Kind::POI) {
    if (sNear(*list, p.screen, d->iconSize) || !RectangleIncludeV(&screen, &p.screen)) return 0;
  } else if (!RectangleIncludeV(&screen, &p.screen) || sNear(*list, p.screen, d->iconSize)) {
    return 0;
  }
  uint32_t styleIndex = styleByte;
  const VMapPointStyle* style = nullptr;
  if (kind == Kind::RoadPoint) {
    if (styleClass == 0) return 0;
    // Each class occupies a run of entries as long as the last scale's code. With last code 18,
    // scaleId 13 and class 2, the index is 13 + 18 * 1 + 1 = 32. An index above 255 is refused
    // because the cast for the lookup would wrap it to another style.
    styleIndex = d->scaleId + static_cast<uint32_t>(sLastScaleByte(d->config)) * (styleClass - 1u) + 1;
    if (styleIndex > 255) return 0;
    style = VMapPaletteBSPointStyle(d->palette, static_cast<uint8_t>(styleIndex));
  } else {
    style = VMapPalettePointStyle(d->palette, styleByte);
  }
  if (!style) return 0;
  const int32_t icon = style->icon == MAPLABEL_NO_ICON ? -1 : style->icon;
  _Point first{0, 0}, second{0, 0};
  const bool named = e.name && e.name[0];
  // Text has to find room or the whole element is dropped, icon included. An element with neither
  // drawable text nor an icon passes both branches and is still listed.
  if (style->font != MAPLABEL_NO_TEXT && named) {
    const ov_wchar* name2 = e.name2 && e.name2[0] ? e.name2 : nullptr;
    if (!mapLabelDataPlaceText(d, p.screen, icon, sZoomByte(d, e.zoom), e.name, name2, &first, &second, style->font,
                               layer))
      return 0;
  } else if (icon >= 0) {
    // An icon without text is tested in a rotated view and dropped when the test fails. Unrotated,
    // its cells are registered without a check.
    if (d->rotation % 360 != 0) {
      if (!mapLabelDataTestIconText(d, nullptr, p.screen, 1, layer)) return 0;
    } else {
      RegistrationPOIIconGridsForceFixed(d, p.screen, layer);
    }
  }
  // Zeroed memory matters: fields not assigned below, such as name2 of an unnamed POI, must read
  // as empty.
  auto* node = static_cast<MapLabelPoint*>(ov_calloc(1, sizeof(MapLabelPoint)));
  if (!node) return -1;
  node->meshIdLow = mesh->meshIdLow;
  node->meshIdHigh = mesh->meshIdHigh;
  MapLabelPointInfo& i = node->info;
  i.code = e.code;
  i.style = static_cast<uint8_t>(styleIndex);
  i.styleClass = styleClass;
  i.minLevel = e.minLevel;
  i.orderKey = e.orderKey;
  for (int k = 0; k < MAPLABEL_ZOOM_BYTES; ++k) i.zoom[k] = e.zoom[k];
  i.screen = p.screen;
  i.position = p.mercator;
  // Text positions are stored relative to the point: first.x 112 at screen.x 100 gives 12.
  i.x1 = static_cast<int16_t>(first.x - p.screen.x);
  i.y1 = static_cast<int16_t>(first.y - p.screen.y);
  i.x2 = static_cast<int16_t>(second.x - p.screen.x);
  i.y2 = static_cast<int16_t>(second.y - p.screen.y);
  sCopyName(i.name, e.name, MAPLABEL_NAME_UNITS);
  if (kind == Kind::RoadPoint || named) sCopyName(i.name2, e.name2, MAPLABEL_NAME_UNITS);
  i.anchor = p.anchor;
  sInsertPoint(list, node);
  if (kind == Kind::POI)
    l->poiCount++;
  else
    l->pointCount++;
  return 1;
}

// An empty filter lets everything through; otherwise one matching entry is enough. Filter entries
// are indexes into the palette's POI types, not codes.
bool sPOIPasses(const MapLabelData* d, uint32_t code) {
  if (d->filterCount == 0) return true;
  for (uint16_t i = 0; i < d->filterCount; ++i)
    if (mapLabelPOITypeMatches(VMapPaletteMapPOIType(d->palette, d->filter[i]), code)) return true;
  return false;
}

// Returns a new array that the caller must free. Null stands for both an empty line and a failed
// allocation, so sAddLine checks pointCount to tell them apart.
_Point* sImagePoints(const VMapPoint* points, uint32_t count, const MeshFrame& f) {
  if (count == 0) return nullptr;
  auto* out = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Point))));
  if (!out) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    out[i] =
        _Point{sRound16(points[i].x * f.scaleFactor + f.origin.x), sRound16(points[i].y * f.scaleFactor + f.origin.y)};
  return out;
}

// a followed by b without b's first point; null when out of memory.
_Point* sJoin(const _Point* a, uint32_t na, const _Point* b, uint32_t nb, uint32_t* countOut) {
  // The shared point is counted once: 3 and 4 points give 6. Both counts must be at least 1, which
  // sJoinPieces checks beforehand.
  const uint32_t n = na + nb - 1;
  auto* out = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(n * sizeof(_Point))));
  if (!out) return nullptr;
  ov_memcpy(out, a, static_cast<int32_t>(na * sizeof(_Point)));
  ov_memcpy(out + na, b + 1, static_cast<int32_t>((nb - 1) * sizeof(_Point)));
  *countOut = n;
  return out;
}

// Compares rounded pixels, so ends from neighbouring meshes join as soon as they round to the same
// pixel.
bool sSamePoint(_Point a, _Point b) { return a.x == b.x && a.y == b.y; }

// Joins the new line with listed pieces of the same id and class, end to
// start either way, until none matches; false when out of memory.
bool sJoinPieces(MapLabelLine** head, uint16_t* count, MapLabelLine* line) {
  // Each join changes an end of the line, so pieces already passed may fit now and the search
  // restarts at the head. With A-B and C-D listed and B-C new, the line grows to A-B-C, then to
  // A-B-C-D. It ends because every further round has removed one listed node.
  for (bool again = true; again;) {
    again = false;
    for (MapLabelLine** link = head; *link; link = &(*link)->next) {
      MapLabelLine* other = *link;
      if (other->roadId != line->roadId || other->lineClass != line->lineClass || other->count < 1 || line->count < 1)
        continue;
      uint32_t n = 0;
      _Point* joined = nullptr;
      // Directions are never reversed: two pieces that meet start to start or end to end stay
      // separate.
      if (sSamePoint(line->points[line->count - 1], other->points[0])) {
        joined = sJoin(line->points, line->count, other->points, other->count, &n);
      } else if (sSamePoint(other->points[other->count - 1], line->points[0])) {
        joined = sJoin(other->points, other->count, line->points, line->count, &n);
      } else {
        continue;
      }
      // Nothing has been changed for this join yet, so the list and the line are both still whole
      // when the caller cleans up.
      if (!joined) return false;
      ov_free(line->points);
      // The new line absorbs the listed one and keeps its own name, key and mesh id. The absorbed
      // node leaves the count here, and sAddLine adds one for the result.
      line->points = joined;
      line->count = n;
      *link = other->next;
      ov_free(other->points);
      ov_free(other);
      if (*count) (*count)--;
      again = true;
      break;
    }
  }
  return true;
}

// Collects one line; -1 when out of memory.
int sAddLine(MapLabelLine** head, uint16_t* count, const MapLabelLine& proto, const VMapPoint* points,
             uint32_t pointCount, const MeshFrame& f, bool join) {
  auto* node = static_cast<MapLabelLine*>(ov_calloc(1, sizeof(MapLabelLine)));
  if (!node) return -1;
  *node = proto;
  node->next = nullptr;
  // The copied prototype holds no points; the node gets its own array here, and sFreeLines
  // releases it later.
  node->points = sImagePoints(points, pointCount, f);
  node->count = node->points ? pointCount : 0;
  // A line with no points is not an error and is still listed.
  if ((pointCount && !node->points) || (join && !sJoinPieces(head, count, node))) {
    ov_free(node->points);
    ov_free(node);
    return -1;
  }
  // Inserted after joining, so that the line cannot meet itself in the list and its key is placed
  // among the remaining pieces.
  sInsertLine(head, node);
  (*count)++;
  return 1;
}

// The layer's candidates of one mesh layer; false when out of memory.
bool sAddLayer(MapLabelData* d, MapLabelLayer* l, uint8_t layer, const MeshFrame& f, const VMapMesh* mesh,
               const VMapMeshLayer* ml) {
  // A result of 0 means the element was skipped and the loop goes on; only a negative one, out of
  // memory, stops the layer.
  for (uint16_t k = 0; k < ml->labelCount; ++k) {
    const VMapMeshLabelPoint& e = ml->labels[k];
    PointElement pe{e.code, e.orderKey, e.topLevel, e.zoom, e.x, e.y, e.names.text, e.names.text2};
    if (sAddPoint(d, l, layer, f, mesh, pe, Kind::RoadPoint, e.styleClass, 0) < 0) return false;
  }
  for (uint16_t k = 0; k < ml->poiCount; ++k) {
    const VMapMeshPOI& e = ml->pois[k];
    if (!sPOIPasses(d, e.code)) continue;
    PointElement pe{e.code, e.orderKey, e.minLevel, e.zoom, e.x, e.y, e.names.text, e.names.text2};
    if (sAddPoint(d, l, layer, f, mesh, pe, Kind::POI, 0, e.pointStyle) < 0) return false;
  }
  const uint32_t last = sLastScaleByte(d->config);
  for (uint16_t k = 0; k < ml->roadCount; ++k) {
    const VMapMeshRoadLine& e = ml->roads[k];
    // Rejecting class 0 also keeps roadClass - 1u below from wrapping around.
    if (e.roadClass == 0 || !e.text[0]) continue;
    // Same layout as for points, but with the current scale's code as the offset: class 3, last
    // code 18 and current code 15 give 2 * 18 + 15 = 51.
    const uint32_t index = (e.roadClass - 1u) * last + d->scaleByte;
    const VMapRoadLineStyle* style =
        index <= 0xFFFF ? VMapPaletteBSLineStyle(d->palette, static_cast<uint16_t>(index)) : nullptr;
    // A line without a style is skipped; the rest of the mesh still counts.
    if (!style || style->flag == 0) continue;
    MapLabelLine proto{};
    proto.meshIdLow = mesh->meshIdLow;
    proto.meshIdHigh = mesh->meshIdHigh;
    proto.style = static_cast<int16_t>(index);
    proto.lineClass = e.roadClass;
    proto.orderKey = static_cast<int16_t>(e.key);
    proto.roadId = e.roadId;
    proto.byte1 = e.attribute;
    proto.byte2 = e.star;
    sCopyName(proto.name, e.text, MAPLABEL_LINE_NAME_UNITS);
    // Lines of classes 2 and 4 stay as separate pieces, even where their ends touch.
    const bool join = e.roadClass != 2 && e.roadClass != 4;
    if (sAddLine(&l->roadLines, &l->roadLineCount, proto, e.points, e.pointCount, f, join) < 0) return false;
  }
  for (uint16_t k = 0; k < ml->lineCount; ++k) {
    const VMapMeshLine& e = ml->lines[k];
    // Railways need no palette style to be listed: the style field stays 0 and the element's
    // styleId travels in byte1.
    if (e.lineKind != 1 || !e.text[0]) continue;
    MapLabelLine proto{};
    proto.meshIdLow = mesh->meshIdLow;
    proto.meshIdHigh = mesh->meshIdHigh;
    proto.lineClass = e.lineKind;
    proto.orderKey = static_cast<int16_t>(e.key);
    proto.roadId = e.lineId;
    proto.byte1 = e.styleId;
    sCopyName(proto.name, e.text, MAPLABEL_LINE_NAME_UNITS);
    if (sAddLine(&l->railways, &l->railwayCount, proto, e.points, e.pointCount, f, true) < 0) return false;
  }
  return true;
}

// Walks from the head, with n counted from 0, and gives null past the end. The cost grows with n,
// so reading a whole list by index is quadratic.
template <typename T>
T* sNth(T* head, uint16_t n) {
  for (T* e = head; e; e = e->next)
    if (n-- == 0) return e;
  return nullptr;
}

// The out array needs room for two values, low half first; a null one is skipped.
template <typename T>
void sMeshId(const T* node, uint32_t* out) {
  if (out) {
    out[0] = node->meshIdLow;
    out[1] = node->meshIdHigh;
  }
}

}  // namespace

extern "C" {

MapLabelData* MapLabelDataCreate(MapConfig* config, VMapPalette* palette, const uint16_t* filter, uint16_t filterCount,
                                 const MapLabelViewParam* view, MapCoordinateConvert* converter, uint16_t iconSize) {
  if (!view) return nullptr;
  auto* d = static_cast<MapLabelData*>(ov_calloc(1, sizeof(MapLabelData)));
  if (!d) return nullptr;
  sTakeView(d, config, palette, filter, filterCount, view, converter);
  // Previous and current values start out equal, so a new record shows no change of view.
  d->prevRotation = d->rotation;
  d->prevZoom = d->zoom;
  d->width = view->width;
  d->height = view->height;
  d->iconSize = iconSize;
  d->spacing = static_cast<int16_t>(ScaleMapFontZoomRatio() / 25);
  const uint8_t layers = MapConfigLayerCount(config);
  d->layers = layers ? static_cast<MapLabelLayer*>(ov_calloc(layers, sizeof(MapLabelLayer))) : nullptr;
  d->font = ov_ftcreate();
  // A configuration without layers is valid and leaves the array null. No lists exist yet at this
  // point, so freeing the blocks and the font undoes everything.
  if ((layers && !d->layers) || !d->font || !sSizeGrid(d)) {
    ov_free(d->cells);
    ov_free(d->layers);
    if (d->font) ov_ftdestroy(d->font);
    ov_free(d);
    return nullptr;
  }
  for (uint8_t i = 0; i < layers; ++i) d->layers[i].index = i;
  sFillFonts(d);
  return d;
}

// Moves the record to a new view. The layer array keeps its size from MapLabelDataCreate, so the
// configuration passed here must not have more layers than the first one.
int MapLabelData_Param(MapLabelData* d, MapConfig* config, VMapPalette* palette, const uint16_t* filter,
                       uint16_t filterCount, const MapLabelViewParam* view, MapCoordinateConvert* converter) {
  if (!d || !view) return 0;
  // Candidates were placed for the old scale, so a change discards them; at the same scale they
  // stay. This must run before sTakeView, because the cleaning takes its layer count from the old
  // configuration.
  if (view->scaleId != d->scaleId) MapLabelDataCleanAll(d);
  d->prevRotation = d->rotation;
  d->prevZoom = d->zoom;
  sTakeView(d, config, palette, filter, filterCount, view, converter);
  // An unchanged size keeps the cells, unless an earlier grow failed: that one is tried again.
  if (view->width == d->width && view->height == d->height && d->cellCount != 0) return 1;
  // Stored even if the grow then fails, which is why an equal size alone does not prove that the
  // grid is usable.
  d->width = view->width;
  d->height = view->height;
  return sSizeGrid(d);
}

void MapLabelDataDestroy(MapLabelData* d) {
  if (!d) return;
  // Must come first: it reaches the lists through the layer array and asks the configuration for
  // the count, so the configuration has to be alive still.
  MapLabelDataCleanAll(d);
  ov_free(d->layers);
  ov_free(d->cells);
  if (d->font) ov_ftdestroy(d->font);
  ov_free(d);
}

// Empties the lists and their counts together; the layer array and the grid cells stay as they
// are.
int MapLabelDataCleanAll(MapLabelData* d) {
  if (!d) return 0;
  for (uint8_t i = 0, n = d->layers ? MapConfigLayerCount(d->config) : 0; i < n; ++i) {
    MapLabelLayer& l = d->layers[i];
    sFreeList(&l.roadNames);
    sFreeLines(&l.roadLines);
    sFreeLines(&l.railways);
    sFreeList(&l.pois);
    sFreeList(&l.points);
    l.poiCount = l.pointCount = l.roadNameCount = l.roadLineCount = l.railwayCount = 0;
  }
  return 1;
}

// Names, zoom bytes and points are copied into the nodes, so no candidate refers to the mesh
// afterwards.
int MapLabelDataAddMesh(MapLabelData* d, VMapMesh* mesh, double offsetX, double offsetY) {
  if (!d || !mesh) return 0;
  const MapScale* s = MapConfigScale(d->config, d->scaleId);
  // An unknown scale counts as success with nothing collected.
  if (!s) return 1;
  MeshFrame f;
  // A factor of 50 makes 0.5 pixels per unit.
  f.scaleFactor = s->factor / 100.0;  // pixels per mesh unit
  const _Mercator origin = MapConfigVMeshIDToMercator(d->config, d->scaleId, mesh->meshId);
  f.origin = MapConfigMercatorToFPoint(d->config, d->scaleId, &d->centre, &d->point, &origin);
  f.offsetX = offsetX;
  f.offsetY = offsetY;
  const uint8_t layers = MapConfigLayerCount(d->config);
  // Mesh layers beyond the configured ones are ignored.
  for (uint8_t i = 0; i < mesh->layerCount && i < layers; ++i) {
    if (!sAddLayer(d, &d->layers[i], i, f, mesh, &mesh->layers[i])) {
      ov_dbgprintf("labels: out of memory while collecting mesh candidates\n");
      // Drops the candidates of all meshes added so far, not just this one's, so a failure never
      // leaves a partial set.
      MapLabelDataCleanAll(d);
      return 0;
    }
  }
  return 1;
}

uint8_t MapLabelDataGetLayerCount(MapLabelData* d) { return d ? MapConfigLayerCount(d->config) : 0; }

// Counts the POI list; road points are counted by MapLabelDataGetLayerBSPointCount.
uint16_t MapLabelDataGetLayerPointCount(MapLabelData* d, uint8_t layer) {
  MapLabelLayer* l = sLayer(d, layer);
  return l ? l->poiCount : 0;
}

uint16_t MapLabelDataGetLayerBSPointCount(MapLabelData* d, uint8_t layer) {
  MapLabelLayer* l = sLayer(d, layer);
  return l ? l->pointCount : 0;
}

uint16_t MapLabelDataGetLayerRoadNameCount(MapLabelData* d, uint8_t layer) {
  MapLabelLayer* l = sLayer(d, layer);
  return l ? l->roadNameCount : 0;
}

// Entry n of the POIs, highest orderKey first. The result points into the record's own node and
// dies with it, at the latest when the lists are cleaned.
MapLabelPointInfo* MapLabelDataGetLayerPoint(MapLabelData* d, uint16_t n, uint8_t layer, uint32_t* meshIdOut) {
  MapLabelLayer* l = sLayer(d, layer);
  MapLabelPoint* p = l ? sNth(l->pois, n) : nullptr;
  if (!p) return nullptr;
  sMeshId(p, meshIdOut);
  return &p->info;
}

MapLabelPointInfo* MapLabelDataGetLayerBSPoint(MapLabelData* d, uint16_t n, uint8_t layer, uint32_t* meshIdOut) {
  MapLabelLayer* l = sLayer(d, layer);
  MapLabelPoint* p = l ? sNth(l->points, n) : nullptr;
  if (!p) return nullptr;
  sMeshId(p, meshIdOut);
  return &p->info;
}

// Besides cleaning, RoadNameListDelByRoadID can free the node behind this result.
MapLabelRoadNameInfo* MapLabelDataGetLayerRoadName(MapLabelData* d, uint8_t layer, uint16_t n, uint32_t* meshIdOut) {
  MapLabelLayer* l = sLayer(d, layer);
  MapLabelRoadName* r = l ? sNth(l->roadNames, n) : nullptr;
  if (!r) return nullptr;
  sMeshId(r, meshIdOut);
  return &r->info;
}

// Removes every road name with the id. After a removal link stays where it is, since it already
// leads to the following node; advancing it would skip one.
void RoadNameListDelByRoadID(MapLabelData* d, uint32_t roadId, uint8_t layer) {
  MapLabelLayer* l = sLayer(d, layer);
  if (!l) return;
  for (MapLabelRoadName** link = &l->roadNames; *link;) {
    MapLabelRoadName* r = *link;
    if (r->info.roadId != roadId) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    ov_free(r);
    if (l->roadNameCount) l->roadNameCount--;
  }
}

// Size of one text row: 5 characters at font size 16 are 80 wide. A null record or a style out of
// range gives an empty rectangle at the point.
MapLabelRect mapLabelGetGridRect(MapLabelData* d, _Point point, uint8_t style, uint16_t chars) {
  MapLabelRect r{point.x, point.y, 0, 0};
  if (!d || style >= MAPLABEL_FONT_STYLES) return r;
  r.width = static_cast<int16_t>(chars * d->fontSizes[style]);
  r.height = d->fontHeights[style];
  return r;
}

void maplabeldatalog(const char* text1, const char* text2, uint32_t number) {
  static const char* kPath = "fs1:/naodatalog.txt";
  char line[128];
  // Returns the length the full text would have had, which can exceed the buffer; a 150-character
  // line is written as 127 bytes, without its line break.
  int n = ov_snprintf(line, sizeof line, "%s---%s---%u\r\n", text1 ? text1 : "", text2 ? text2 : "", number);
  if (n < 0) return;
  // A longer line is cut: the buffer never overflows.
  const int32_t length = n < static_cast<int>(sizeof line) ? n : static_cast<int32_t>(sizeof line) - 1;
  ov_file* f = ov_fopen(kPath, ov_fexist(kPath) ? 2 : 3);
  if (!f) return;
  ov_fwrite(f, line, length);
  ov_fclose(f);
}

// The type chooses how much of the code must agree. Type 0 ignores the low 16 bits, so 0x01020000
// matches 0x0102FFFF; type 1 ignores the low 8, so 0x01020300 matches 0x010203FF but not
// 0x01020400; type 2 wants equality. A null or unknown type matches nothing.
int mapLabelPOITypeMatches(const VMapPOIType* type, uint32_t code) {
  if (!type) return 0;
  switch (type->type) {
    case 0:
      return (type->value >> 16) == (code >> 16);
    case 1:
      return (type->value >> 8) == (code >> 8);
    case 2:
      return type->value == code;
    default:
      return 0;
  }
}

}  // extern "C"
