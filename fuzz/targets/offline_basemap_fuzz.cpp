// The offline base-map block reader and its cut over a real block file: a
// header picks the scale, the unit and the mesh inside it; the rest is the
// block file of that unit, read through BaseMapReadMesh (index, unit record,
// version record, the block-layout parse and the cut of the mesh). The mesh
// read then goes to its real consumers: the base map's per-draw data (both
// passes, every table it files read back) and the label candidates (every
// point and road name they keep read back).
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "fuzz/mesh_walk.h"
#include "fuzz/sample_config.h"
#include "mapcore/coordinate_convert.h"
#include "maplayers/basemap/vmap_draw_data.h"
#include "maplayers/labels/label_data.h"
#include "maplayers/mapdata/offline_basemap.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr uint16_t kImage = 512, kScreenW = 480, kScreenH = 800;

// The sample palette (item 31 of the app's map package).
VMapPalette* sPalette() {
  static VMapPalette* palette = [] {
    static char item[1 << 16];
    const uint32_t n = Resource_Data_s("fs0:/sample/vmap.rs", 31, item, sizeof item);
    VMapPalette* p = n ? VMapPaletteCreate(item, n) : nullptr;
    if (!p) abort();
    return p;
  }();
  return palette;
}

uint64_t sTouch(const void* p, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<const uint8_t*>(p)[i];
  return sum;
}

// Both passes of the per-draw data over the mesh, then every table read back.
uint64_t sDrawData(const MapConfig* config, uint8_t scaleId, uint32_t column, uint32_t row, VMapMesh* mesh) {
  MeshOptions options{};
  options.edgeWidth = options.edgeHeight = kImage;
  ImageMesh slot{};
  slot.scaleId = scaleId;
  const _Mercator o = MapConfigVMeshIDToMercator(config, scaleId, MapConfigCombineXYToMeshID(column, row));
  BaseVMapData* d = BaseVMapDataCreate(const_cast<MapConfig*>(config), nullptr, &options, &slot, o.x, o.y);
  if (!d) return 0;
  uint64_t sum = 0;
  BaseVMapDataAddMeshCalElemCount(d, mesh);
  if (BaseVMapDataAllocData(d)) {
    BaseVMapDataAddMesh(d, mesh, 0, uint32_t(kImage) | uint32_t(kImage) << 16);
    for (uint16_t id = 0; id < BASEVMAPDATA_LAYER_IDS; ++id)
      for (uint32_t n = 0, count = BaseVMapDataGetVMapLayerCount(d, id); n < count; ++n)
        if (!BaseVMapDataGetVMapLayer(d, static_cast<uint16_t>(n), id)) abort();
    for (uint16_t c = 0; c < BASEVMAPDATA_LINE_CLASSES; ++c)
      for (uint32_t n = 0, count = BaseVMapDataGetBSLineCount(d, c); n < count; ++n) {
        const VMapMeshRoadLine* line = BaseVMapDataGetBSLine(d, c, static_cast<uint16_t>(n));
        if (!line) abort();
        sum += fuzzhost::touchPoints(line->points, line->pointCount);
      }
    for (uint16_t c = 0; c < BASEVMAPDATA_POLYGON_CLASSES; ++c)
      for (uint32_t n = 0, count = BaseVMapDataGetPolygonCount(d, c); n < count; ++n) {
        const VMapMeshPolygon* polygon = BaseVMapDataGetPolygon(d, c, static_cast<uint16_t>(n));
        if (!polygon) abort();
        sum += fuzzhost::touchPoints(polygon->points, polygon->pointCount);
      }
  }
  BaseVMapDataDestroy(d);
  return sum;
}

// The label candidates of the mesh on a screen centred on it.
uint64_t sLabels(const MapConfig* config, uint8_t scaleId, uint32_t column, uint32_t row, VMapMesh* mesh) {
  const MapScale* s = MapConfigScale(config, scaleId);
  MapConfig* c = const_cast<MapConfig*>(config);
  MapCoordinateConvert* converter = MapCoordinateConvertCreate(c);
  if (!s || !converter) {
    if (converter) MapCoordinateConvertDestroy(converter);
    return 0;
  }
  const _Mercator o = MapConfigVMeshIDToMercator(config, scaleId, MapConfigCombineXYToMeshID(column, row));
  const MapLabelViewParam view{
      {kScreenW / 2, kScreenH / 2},
      {static_cast<int32_t>(o.x + s->meshWidth / 2), static_cast<int32_t>(o.y - s->meshHeight / 2)},
      0,
      0,
      0,
      scaleId,
      100,
      kScreenW,
      kScreenH};
  MapCoordinateConvert_Param(converter, view.scaleId, view.zoom, &view.centre, &view.point, 0, 0, 0);
  MapLabelData* data = MapLabelDataCreate(c, sPalette(), nullptr, 0, &view, converter, 20);
  uint64_t sum = 0;
  if (data && MapLabelDataAddMesh(data, mesh, 0, 0)) {
    for (uint8_t l = 0, layers = MapLabelDataGetLayerCount(data); l < layers; ++l) {
      for (uint16_t n = 0, count = MapLabelDataGetLayerPointCount(data, l); n < count; ++n) {
        const MapLabelPointInfo* p = MapLabelDataGetLayerPoint(data, n, l, nullptr);
        if (!p) abort();
        sum += sTouch(p, sizeof *p);
      }
      for (uint16_t n = 0, count = MapLabelDataGetLayerBSPointCount(data, l); n < count; ++n) {
        const MapLabelPointInfo* p = MapLabelDataGetLayerBSPoint(data, n, l, nullptr);
        if (!p) abort();
        sum += sTouch(p, sizeof *p);
      }
      for (uint16_t n = 0, count = MapLabelDataGetLayerRoadNameCount(data, l); n < count; ++n) {
        const MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(data, l, n, nullptr);
        if (!r) abort();
        sum += sTouch(r, sizeof *r);
      }
    }
  }
  MapLabelDataDestroy(data);
  MapCoordinateConvertDestroy(converter);
  return sum;
}

}  // namespace

// Input: u8 scale id, u32 unit column, u32 unit row, u8 mesh column and row
// inside the unit, then the block file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The label candidates' converter works on this screen.
  MapConfig_ScreenSize(const_cast<MapConfig*>(fuzzhost::sampleConfig()), kScreenW, kScreenH);
  sPalette();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MapConfig* config = fuzzhost::sampleConfig();
  fuzzhost::Input in{data, size};
  const uint8_t scaleId = static_cast<uint8_t>(in.take() % config->scaleCount);
  const uint32_t ux = in.take32(), uy = in.take32();
  const uint8_t dx = in.take(), dy = in.take();
  const MapScale* scale = MapConfigScale(config, scaleId);
  if (!scale || scale->level == 0 || scale->level > config->levelCount) return 0;
  const uint8_t* p = config->baseMapLevelParams + 6 * (scale->level - 1);
  for (int i = 0; i < 6; ++i)
    if (p[i] == 0) return 0;
  BaseMapLocal* local = BaseMapCreate(config, 20);
  if (!local) return 0;
  char* path = CombineBaseMapFileName(local, scale->level, uy, ux);
  if (path) {
    fuzzhost::putFile(path, in.data, in.size);
    const uint32_t column = ux * p[4] + dx % p[4], row = uy * p[5] + dy % p[5];
    BaseMapIsExistMesh(local, scaleId, row, column, 20);
    VMapMesh* mesh = BaseMapReadMesh(local, scaleId, row, column);
    volatile uint64_t sum = fuzzhost::touchMesh(mesh);
    (void)sum;
    // Lines are clipped to the mesh: every point lies inside its square.
    const MapLevel* level = MapConfigLevel(config, scale->level);
    const MapScale* finest = level && level->lastScaleCode ? MapConfigScale(config, level->lastScaleCode - 1) : nullptr;
    const int32_t side = finest ? static_cast<int32_t>(finest->pixelZoom * 256 / 100) : 0;
    auto inside = [&](const VMapPoint* pts, uint32_t n) {
      for (uint32_t k = 0; k < n; ++k)
        if (pts[k].x < 0 || pts[k].y < 0 || pts[k].x >= side || pts[k].y >= side) return false;
      return true;
    };
    for (uint8_t l = 0; mesh && side > 0 && l < mesh->layerCount; ++l) {
      const VMapMeshLayer& layer = mesh->layers[l];
      for (uint16_t i = 0; i < layer.roadCount; ++i)
        if (!inside(layer.roads[i].points, layer.roads[i].pointCount)) abort();
      for (uint16_t i = 0; i < layer.lineCount; ++i)
        if (!inside(layer.lines[i].points, layer.lines[i].pointCount)) abort();
    }
    if (mesh) {
      volatile uint64_t drawn =
          sDrawData(config, scaleId, column, row, mesh) + sLabels(config, scaleId, column, row, mesh);
      (void)drawn;
    }
    VMapMeshDestroy(mesh);
    fuzzhost::removeTree(path);
    ov_free(path);
  }
  BaseMapDestroy(local);
  return 0;
}
