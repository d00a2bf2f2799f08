#include "mapcore/map_config.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "mapcore/font_zoom_testing.h"
#include "mapcore/geo_convert.h"
#include "mapcore/saturate.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/ov_debug.h"
#include "platform/util/byte_reader.h"

using mapcore::roundSaturate;
using mapcore::saturate;

namespace {
constexpr int64_t kHalf = MAP_MERCATOR_HALF_WIDTH;
constexpr int kLevelParam = 6;

using Reader = ovutil::ByteReader;

void sReadBorder(Reader& r, MapBorder* b) {
  b->xMin = r.i32() / 10;
  b->yMin = r.i32() / 10;
  b->xMax = r.i32() / 10;
  b->yMax = r.i32() / 10;
  b->firstLevel = r.u8();
  b->lastLevel = r.u8();
}

const MapScale* sScale(const MapConfig* c, uint8_t id) {
  return (c && id < c->scaleCount) ? &c->scales[id] : nullptr;
}

// Vector-mesh column and row of a Mercator point on the scale's grid.
bool sVMeshCell(const MapScale* s, const _Mercator* m, uint32_t* col, uint32_t* row) {
  if (!s || !m || s->meshWidth == 0 || s->meshHeight == 0) return false;
  *col = static_cast<uint32_t>(m->x + kHalf) / s->meshWidth;
  *row = static_cast<uint32_t>(kHalf - m->y) / s->meshHeight;
  return true;
}

_Mercator sCellOrigin(uint32_t col, uint32_t row, uint32_t w, uint32_t h) {
  return _Mercator{saturate<int32_t>(static_cast<double>(int64_t(col) * w - kHalf)),
                   saturate<int32_t>(static_cast<double>(kHalf - int64_t(row) * h))};
}

void sClampToBorder(const MapConfig* c, const MapScale* s, int64_t* x, int64_t* y) {
  const MapBorder* b = MapConfigBorder(c, s->level);
  if (!b) return;  // a level outside both borders is not clamped
  *x = std::min<int64_t>(std::max<int64_t>(*x, b->xMin), b->xMax);
  *y = std::min<int64_t>(std::max<int64_t>(*y, b->yMin), b->yMax);
}
}  // namespace

namespace {
// The host's font sizes follow the screen density, which is fixed for the life
// of the process on a device, so the ratio is measured once: making a font and
// reading five styles costs more than parsing a whole mesh. 0: not measured.
std::atomic<int32_t> gFontZoomRatio{0};

int32_t sMeasureFontZoomRatio() {
  ov_ft* font = ov_ftcreate();
  if (!font) return 0;
  static constexpr int32_t kStyles[5] = {102, 103, 104, 105, 106};
  static constexpr int32_t kDesign[5] = {18, 16, 15, 14, 13};
  int32_t best = 0;
  for (int i = 0; i < 5; ++i) {
    ov_ftsetstyle(font, kStyles[i]);
    best = std::max(best, ov_ftgetfontsize(font) * 100 / kDesign[i]);
  }
  ov_ftdestroy(font);
  int32_t ratio = static_cast<int32_t>(std::round(best / 10.0)) * 10;
  return ratio < 100 ? 100 : ratio;
}
}  // namespace

int32_t ScaleMapFontZoomRatio(void) {
  int32_t ratio = gFontZoomRatio.load(std::memory_order_acquire);
  if (ratio != 0) return ratio;
  // Two threads may both measure; they get the same value. No font handle
  // (0) is not kept, so a later call measures again.
  ratio = sMeasureFontZoomRatio();
  if (ratio != 0) gFontZoomRatio.store(ratio, std::memory_order_release);
  return ratio;
}

namespace mapcore_testing {
void ResetFontZoomRatio() { gFontZoomRatio.store(0, std::memory_order_release); }
}  // namespace mapcore_testing

void MapConfigDestroy(MapConfig* c) {
  if (!c) return;
  if (c->layers) {
    for (int i = 0; i < c->layerCount; ++i) ov_free(c->layers[i].name);
  }
  ov_free(c->layers);
  ov_free(c->levels);
  ov_free(c->scales);
  ov_free(c->baseMapLevelParams);
  ov_free(c->buildingLevelParams);
  ov_free(c->centerRanges);
  ov_free(c);
}

MapConfig* MapConfigCreate(const uint8_t* item, uint32_t size) {
  if (!item) return nullptr;
  auto* c = static_cast<MapConfig*>(ov_calloc(1, sizeof(MapConfig)));
  if (!c) return nullptr;
  c->fontZoomRatio = ScaleMapFontZoomRatio();
  // Without a font handle the ratio is 0; the design size keeps the resolutions finite.
  const int32_t ratio = c->fontZoomRatio > 0 ? c->fontZoomRatio : 100;
  Reader r{item, size};
  auto fail = [&](const char* why) {
    ov_dbgprintf("MapConfigCreate: %s\n", why);
    MapConfigDestroy(c);
    return static_cast<MapConfig*>(nullptr);
  };

  sReadBorder(r, &c->borderA);
  sReadBorder(r, &c->borderB);
  c->valueP = r.i32() / 10;
  c->valueQ = r.i32() / 10;
  uint8_t levels = r.u8();
  if (!r.ok) return fail("item truncated");
  if (levels == 0) return fail("no levels");
  c->levels = static_cast<MapLevel*>(ov_calloc(levels, sizeof(MapLevel)));
  if (!c->levels) return fail("out of memory");
  c->levelCount = levels;
  for (int i = 0; i < levels; ++i) {
    MapLevel& lv = c->levels[i];
    lv.level = r.u8();
    lv.value = r.u32() / 10;
    lv.meshPixelWidth = r.u16();
    lv.meshWidth = r.u32() / 10;
    lv.meshPixelHeight = r.u16();
    lv.meshHeight = r.u32() / 10;
  }
  uint8_t scales = r.u8();
  if (!r.ok) return fail("item truncated");
  if (scales == 0) return fail("no scales");
  c->scales = static_cast<MapScale*>(ov_calloc(scales, sizeof(MapScale)));
  if (!c->scales) return fail("out of memory");
  c->scaleCount = scales;
  for (int j = 0; j < scales; ++j) {
    MapScale& s = c->scales[j];
    s.code = r.u8();
    s.value = r.u32();
    s.value2 = r.u8();
    uint32_t pixelZoom = r.u16();
    s.factor = r.u16();
    uint32_t resolution = r.u32() / 10;
    s.level = r.u8();
    if (!r.ok) return fail("item truncated");
    if (s.level == 0 || s.level > levels) return fail("scale names a missing level");
    MapLevel& lv = c->levels[s.level - 1];
    if (lv.meshWidth == 0 || lv.meshHeight == 0) return fail("level without mesh size");
    if (resolution == 0) return fail("scale without resolution");
    s.meshWidth = lv.meshWidth;
    s.meshHeight = lv.meshHeight;
    s.pixelZoom = pixelZoom * static_cast<uint32_t>(ratio) / 100;
    s.meshPixelWidth = static_cast<int16_t>(lv.meshPixelWidth * s.pixelZoom / 100);
    s.meshPixelHeight = static_cast<int16_t>(lv.meshPixelHeight * s.pixelZoom / 100);
    s.dpp = 100.0 * resolution / ratio;
    bool first = j == 0 || c->scales[j - 1].level != s.level;
    s.indexInLevel = first ? 0 : static_cast<uint8_t>(c->scales[j - 1].indexInLevel + 1);
    if (first) lv.firstScaleCode = s.code;
    lv.lastScaleCode = s.code;
  }
  c->naviScaleA = static_cast<uint8_t>(r.u8() - 1);
  c->naviScaleB = static_cast<uint8_t>(r.u8() - 1);
  const uint8_t* params = r.bytes(uint32_t(kLevelParam) * levels);
  if (!params) return fail("item truncated");
  c->baseMapLevelParams = static_cast<uint8_t*>(ov_malloc(kLevelParam * levels));
  c->buildingLevelParams = static_cast<uint8_t*>(ov_malloc(kLevelParam * levels));
  if (!c->baseMapLevelParams || !c->buildingLevelParams) return fail("out of memory");
  ov_memcpy(c->baseMapLevelParams, params, kLevelParam * levels);
  ov_memcpy(c->buildingLevelParams, params, kLevelParam * levels);
  c->defaultScaleId = r.u8();
  c->trafficFirstScale = static_cast<uint8_t>(r.u8() - 1);
  c->trafficLastScale = static_cast<uint8_t>(r.u8() - 1);
  c->walkNaviA = r.u8();
  c->walkNaviB = r.u8();
  uint8_t layers = r.u8();
  if (!r.ok) return fail("item truncated");
  if (layers > 0) {
    c->layers = static_cast<MapLayerInfo*>(ov_calloc(layers, sizeof(MapLayerInfo)));
    if (!c->layers) return fail("out of memory");
  }
  c->layerCount = layers;
  for (int i = 0; i < layers; ++i) {
    MapLayerInfo& l = c->layers[i];
    l.id = r.u8();
    uint8_t n = r.u8();
    const uint8_t* text = r.bytes(n);
    if (!r.ok) return fail("item truncated");
    if (n == 0) continue;  // no name, no flag
    l.name = static_cast<ov_wchar*>(ov_calloc(n + 1, sizeof(ov_wchar)));
    if (!l.name) return fail("out of memory");
    ov_utftouni(reinterpret_cast<const char*>(text), n, l.name, n + 1);
    l.flag = r.u8();
    if (!r.ok) return fail("item truncated");
  }
  return c;
}

void MapConfig_PixelMeshSize(MapConfig* c, uint16_t width, uint16_t height) {
  if (!c) return;
  c->pixelMeshWidth = width;
  c->pixelMeshHeight = height;
}

void MapConfig_ScreenSize(MapConfig* c, uint16_t w, uint16_t h) {
  if (!c) return;
  c->screenWidth = w;
  c->screenHeight = h;
  if (!c->centerRanges) {
    c->centerRanges = static_cast<ScaleCenterRange*>(ov_calloc(c->scaleCount, sizeof(ScaleCenterRange)));
    if (!c->centerRanges) return;
  }
  for (int j = 0; j < c->scaleCount; ++j) {
    const MapScale& s = c->scales[j];
    ScaleCenterRange& range = c->centerRanges[j];
    const MapBorder* b = MapConfigBorder(c, s.level);
    if (!b) {  // no border for this level: the centre is free
      range = ScaleCenterRange{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
      continue;
    }
    double hx = (w / 2) * s.dpp, hy = (h / 2) * s.dpp;
    range.xMin = saturate<int32_t>(b->xMin + hx);
    range.yMin = saturate<int32_t>(b->yMin + hy);
    range.xMax = saturate<int32_t>(b->xMax - hx);
    range.yMax = saturate<int32_t>(b->yMax - hy);
  }
}

void MapConfigScreenSize(const MapConfig* c, uint16_t* w, uint16_t* h) {
  if (w) *w = c ? c->screenWidth : 0;
  if (h) *h = c ? c->screenHeight : 0;
}

uint8_t MapConfigLevelCount(const MapConfig* c) { return c ? c->levelCount : 0; }
MapLevel* MapConfigLevel(const MapConfig* c, uint8_t level) {
  return (c && level >= 1 && level <= c->levelCount) ? &c->levels[level - 1] : nullptr;
}
uint8_t MapConfigScaleCount(const MapConfig* c) { return c ? c->scaleCount : 0; }
MapScale* MapConfigScale(const MapConfig* c, uint8_t id) { return (c && id < c->scaleCount) ? &c->scales[id] : nullptr; }
uint8_t MapConfigLayerCount(const MapConfig* c) { return c ? c->layerCount : 0; }
MapLayerInfo* MapConfigLayer(const MapConfig* c, uint8_t index) {
  return (c && index < c->layerCount) ? &c->layers[index] : nullptr;
}
uint8_t MapConfigDefaultScaleID(const MapConfig* c) { return c ? c->defaultScaleId : 0; }
const uint8_t* MapConfigGetBaseMapLevelParam(const MapConfig* c, uint8_t index) {
  return (c && index < c->levelCount) ? c->baseMapLevelParams + kLevelParam * index : nullptr;
}
const uint8_t* MapConfigGetBuildingLevelParam(const MapConfig* c, uint8_t index) {
  return (c && index < c->levelCount) ? c->buildingLevelParams + kLevelParam * index : nullptr;
}
const uint8_t* MapConfigLocalMapParam(const MapConfig* c, uint8_t level) {
  return level >= 1 ? MapConfigGetBaseMapLevelParam(c, static_cast<uint8_t>(level - 1)) : nullptr;
}
const uint8_t* MapConfigLocalBuildingParam(const MapConfig* c, uint8_t level) {
  return level >= 1 ? MapConfigGetBuildingLevelParam(c, static_cast<uint8_t>(level - 1)) : nullptr;
}

MapBorder* MapConfigBorder(const MapConfig* c, uint8_t level) {
  if (!c) return nullptr;
  auto within = [level](const MapBorder& b) {
    auto l = static_cast<int8_t>(level);
    return static_cast<int8_t>(b.firstLevel) <= l && l <= static_cast<int8_t>(b.lastLevel);
  };
  auto* m = const_cast<MapConfig*>(c);
  if (within(m->borderA)) return &m->borderA;
  if (within(m->borderB)) return &m->borderB;
  return nullptr;
}

ScaleCenterRange* MapConfigGetScaleCenterRenge(const MapConfig* c, uint8_t id) {
  return (c && c->centerRanges && id < c->scaleCount) ? &c->centerRanges[id] : nullptr;
}

MapConfigBytePair MapConfigNaviScale(const MapConfig* c) {
  return c ? MapConfigBytePair{c->naviScaleA, c->naviScaleB} : MapConfigBytePair{0, 0};
}
MapConfigBytePair MapConfigTrafficViewRange(const MapConfig* c) {
  return c ? MapConfigBytePair{c->trafficFirstScale, c->trafficLastScale} : MapConfigBytePair{0, 0};
}
MapConfigBytePair MapConfigWalkNaviScale(const MapConfig* c) {
  return c ? MapConfigBytePair{c->walkNaviA, c->walkNaviB} : MapConfigBytePair{0, 0};
}

void MapConfigMatchScaleID(const MapConfig* c, uint8_t* id, int16_t* zoom) {
  if (!c || !id || !zoom || c->scaleCount == 0) return;
  if (*zoom == 100) return;
  if (*zoom <= 0) {  // no zoom (or a meaningless negative one): the coarsest scale
    *id = 0;
    *zoom = 100;
    return;
  }
  const int last = c->scaleCount - 1;
  double x = c->scales[std::min<int>(*id, last)].dpp * 100 / *zoom;
  if (x > c->scales[0].dpp) {
    *id = 0;
    *zoom = 100;
    return;
  }
  for (int i = 0; i < last; ++i) {
    if (x > c->scales[i + 1].dpp) {
      *id = static_cast<uint8_t>(i);
      *zoom = saturate<int16_t>(std::floor(100 * c->scales[i].dpp / x));
      return;
    }
  }
  *id = static_cast<uint8_t>(last);
  *zoom = saturate<int16_t>(std::min(200.0, std::floor(100 * c->scales[last].dpp / x)));
}

MeshId MapConfigCombineXYToMeshID(uint32_t x, uint32_t y) { return (static_cast<MeshId>(x) << 32) | y; }
uint32_t MapConfigDepartXFromMeshID(MeshId id) { return static_cast<uint32_t>(id >> 32); }
uint32_t MapConfigDepartYFromMeshID(MeshId id) { return static_cast<uint32_t>(id & 0xFFFFFFFFu); }

MeshId MapConfigMercatorToVMeshID(const MapConfig* c, uint8_t id, const _Mercator* m) {
  uint32_t col, row;
  if (!sVMeshCell(sScale(c, id), m, &col, &row)) return 0;
  return MapConfigCombineXYToMeshID(col, row);
}

_Mercator MapConfigVMeshIDToMercator(const MapConfig* c, uint8_t id, MeshId mesh) {
  const MapScale* s = sScale(c, id);
  if (!s) return _Mercator{0, 0};
  return sCellOrigin(MapConfigDepartXFromMeshID(mesh), MapConfigDepartYFromMeshID(mesh), s->meshWidth, s->meshHeight);
}

uint32_t MapConfigPixelMeshSide(const MapConfig* c, uint8_t id) {
  const MapScale* s = sScale(c, id);
  if (!s) return 0;
  return saturate<uint32_t>(std::round(c->pixelMeshWidth * s->dpp));
}

MeshId MapConfigMercatorToPixelMeshID(const MapConfig* c, uint8_t id, const _Mercator* m) {
  uint32_t side = MapConfigPixelMeshSide(c, id);
  if (side == 0 || !m) return 0;
  uint32_t col = static_cast<uint32_t>(m->x + kHalf) / side;
  uint32_t row = static_cast<uint32_t>(kHalf - m->y) / side;
  return MapConfigCombineXYToMeshID(col, row);
}

_Mercator MapConfigPixelMeshIDToMercator(const MapConfig* c, uint8_t id, MeshId mesh) {
  uint32_t side = MapConfigPixelMeshSide(c, id);
  return sCellOrigin(MapConfigDepartXFromMeshID(mesh), MapConfigDepartYFromMeshID(mesh), side, side);
}

namespace {
// The parts of the mesh-aligned mapping both point forms share: the corners of
// the centre's and the target's vector meshes and the whole meshes between them.
struct Aligned {
  _Mercator a0, b0;
  int64_t cols, rows;
};

bool sAlign(const MapConfig* c, const MapScale* s, const _Mercator* centre, const _Mercator* t, Aligned* out) {
  uint32_t ac, ar, bc, br;
  if (!sVMeshCell(s, centre, &ac, &ar) || !sVMeshCell(s, t, &bc, &br)) return false;
  out->a0 = sCellOrigin(ac, ar, s->meshWidth, s->meshHeight);
  out->b0 = sCellOrigin(bc, br, s->meshWidth, s->meshHeight);
  out->cols = (int64_t(out->b0.x) - out->a0.x) / int64_t(s->meshWidth);
  out->rows = (int64_t(out->b0.y) - out->a0.y) / int64_t(s->meshHeight);
  return true;
}
}  // namespace

_Point MapConfigMercatorToPoint(const MapConfig* c, uint8_t id, const _Mercator* centre, const _Point* p,
                                const _Mercator* t) {
  const MapScale* s = sScale(c, id);
  Aligned al;
  if (!s || !p || !sAlign(c, s, centre, t, &al)) return _Point{0, 0};
  int16_t ax = roundSaturate<int16_t>(p->x + (double(al.a0.x) - centre->x) / s->dpp);
  int16_t ay = roundSaturate<int16_t>(p->y + (double(centre->y) - al.a0.y) / s->dpp);
  int16_t bx = saturate<int16_t>(double(ax) + double(al.cols) * s->meshPixelWidth);
  int16_t by = saturate<int16_t>(double(ay) - double(al.rows) * s->meshPixelHeight);
  double x = bx + std::round((double(t->x) - al.b0.x) / s->dpp);
  double y = by + std::round((double(al.b0.y) - t->y) / s->dpp);
  return _Point{saturate<int16_t>(x), saturate<int16_t>(y)};
}

FPoint MapConfigMercatorToFPoint(const MapConfig* c, uint8_t id, const _Mercator* centre, const _Point* p,
                                 const _Mercator* t) {
  const MapScale* s = sScale(c, id);
  Aligned al;
  if (!s || !p || !sAlign(c, s, centre, t, &al)) return FPoint{0, 0};
  double x = p->x + (double(al.a0.x) - centre->x) / s->dpp + double(al.cols) * s->meshPixelWidth +
             (double(t->x) - al.b0.x) / s->dpp;
  double y = p->y + (double(centre->y) - al.a0.y) / s->dpp - double(al.rows) * s->meshPixelHeight +
             (double(al.b0.y) - t->y) / s->dpp;
  return FPoint{x, y};
}

_Mercator MapConfigPointToMercator(const MapConfig* c, uint8_t id, const _Mercator* centre, const _Point* p,
                                   const _Point* q) {
  const MapScale* s = sScale(c, id);
  if (!s || !centre || !p || !q) return _Mercator{0, 0};
  int64_t x = centre->x + int64_t(std::round((double(q->x) - p->x) * s->dpp));
  int64_t y = centre->y + int64_t(std::round((double(p->y) - q->y) * s->dpp));
  sClampToBorder(c, s, &x, &y);
  return _Mercator{saturate<int32_t>(double(x)), saturate<int32_t>(double(y))};
}

_Mercator MapConfigFPointToMercator(const MapConfig* c, uint8_t id, const _Mercator* centre, const _Point* p,
                                    const FPoint* q) {
  const MapScale* s = sScale(c, id);
  if (!s || !centre || !p || !q) return _Mercator{0, 0};
  int64_t x = saturate<int32_t>(centre->x + (q->x - p->x) * s->dpp);
  int64_t y = saturate<int32_t>(centre->y + (p->y - q->y) * s->dpp);
  sClampToBorder(c, s, &x, &y);
  return _Mercator{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}
