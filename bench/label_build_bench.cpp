// One full label build of the demo town at scale 14 (stitch, candidates from
// every mesh of the view, placement, rendering into the atlas slots, anchor
// conversion: the label worker's whole job, started from no candidates),
// against drawing the same texts with the host font into one image in the
// same run, the two alternating. Counters: "bare_ms" the bare drawing,
// "ratio" build / bare (goal: within 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "maplayers/labels/label_layer.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapgen/osm.h"

namespace {

using Clock = std::chrono::steady_clock;
double sMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::filesystem::path kDemoTown = basemapfix::sourceFile(".cache/osm/intro_graph-2.42.2.json");

struct Text {
  std::vector<ov_wchar> units;
  int32_t style;
};

// The texts a build renders, with their font styles.
std::vector<Text> sTexts(MapLabelView* v) {
  std::vector<Text> out;
  auto add = [&](const ov_wchar* t, int32_t style) {
    if (!t || !t[0]) return;
    Text x{{}, style};
    for (; *t; ++t) x.units.push_back(*t);
    x.units.push_back(0);
    out.push_back(std::move(x));
  };
  MapLabelData* d = v->data;
  for (uint8_t l = 0; l < MapLabelDataGetLayerCount(d); ++l) {
    for (int pass = 0; pass < 2; ++pass)
      for (uint16_t i = 0;; ++i) {
        MapLabelPointInfo* p =
            pass ? MapLabelDataGetLayerPoint(d, i, l, nullptr) : MapLabelDataGetLayerBSPoint(d, i, l, nullptr);
        if (!p) break;
        const VMapPointStyle* s =
            pass ? VMapPalettePointStyle(v->palette, p->style) : VMapPaletteBSPointStyle(v->palette, p->style);
        if (!s || s->font == MAPLABEL_NO_TEXT) continue;
        add(p->name, 100 + s->font);
        add(p->name2, 100 + s->font);
      }
    for (uint16_t i = 0; MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(d, l, i, nullptr); ++i) {
      if (r->block) {
        add(r->blockName, 100 + r->textStyle);
        continue;
      }
      for (uint32_t c = 0; c < r->count; ++c) {
        const ov_wchar one[2] = {r->chars[c].code, 0};
        add(one, 100 + r->textStyle);
      }
    }
  }
  return out;
}

// The label worker's job on this thread; false when a step stops the build.
bool sBuild(Maplabel* layer, ScreenOptions* screen) {
  MapLabelView* v = layer->view;
  // A full build: no candidates carried over. The record itself stays, as
  // it does on the worker from one pass to the next.
  MapLabelDataCleanAll(v->data);
  if (!MapLabelViewStitch(v, screen) || !LabelViewstitchMeshData(v) || !ViewLabelMapCreatLabelDraw(v)) return false;
  MapLabelViewDrawBegin(v);
  MapLabelViewReadyLabelImage(v);
  MapLabelViewDrawEnd(v);
  ViewLabelMapDestoryLabelDraw(v);
  MapLabelViewBakConvertData(v);
  return true;
}

// The bare side: the same texts with the host font into one image.
struct BareFont {
  ov_ft* font = ov_ftcreate();
  ov_img* image = ov_imgcreate(512, 512);
  ~BareFont() {
    ov_imgdestroy(image);
    ov_ftdestroy(font);
  }
  double drawMs(const std::vector<Text>& texts) {
    const auto t0 = Clock::now();
    ov_imgclearcolor(image, 0, 0, 0, 0);
    ov_ftdrawbegin(font, image);
    int32_t last = -1;
    int y = 0;
    for (const Text& t : texts) {
      if (t.style != last) ov_ftsetstyle(font, last = t.style);
      ov_ftdrawtext2(font, 3, static_cast<int16_t>(y), t.units.data(), 0x20, 0x40, 0x80);
      y = (y + 24) % 480;
    }
    ov_ftdrawend(font);
    return sMs(Clock::now() - t0);
  }
};

void BM_LabelBuildDemoTownVsBareFont(benchmark::State& state) {
  if (!std::filesystem::exists(kDemoTown)) {
    state.SkipWithError("no demo town in .cache/osm (scripts/setup.sh fetches it)");
    return;
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
  qtest::GlContext& gl = basemapfix::glContext();
  if (!gl.ok() || !gl.makeCurrent()) {
    state.SkipWithError("no GL context");
    return;
  }
  jvm.clearRoots();
  basemapfix::installPackages(basemapfix::sampleBackgroundItems());
  // The demo town's meshes from the generator, served on loopback.
  const std::filesystem::path dir = std::filesystem::path(QUORBEL_BINARY_DIR) / "bench-roots" / "label_town";
  std::filesystem::remove_all(dir);
  mapgen::ConfigSource source;
  source.packagePath = (basemapfix::mapFolder() / "vmap.rs").string();
  mapgen::LoadedConfig config;
  std::string why;
  mapgen::OsmData osm;
  mapgen::DataExtent extent;
  mapgen::GenerateRequest request;
  request.osmPath = kDemoTown.string();
  request.serviceDir = dir.string();
  if (!mapgen::loadConfig(source, &config, &why) || !mapgen::loadOsmFile(kDemoTown.string(), &osm, &why) ||
      !mapgen::dataExtent(osm, &extent) || !mapgen::generateAll(request, config.table, nullptr, &why)) {
    state.SkipWithError(("no demo town data: " + why).c_str());
    return;
  }
  mapservice::ServiceOptions options;
  options.dataDir = dir.string();
  mapservice::MapService service(options);
  if (!service.start()) {
    state.SkipWithError("no map service");
    return;
  }
  ServiceSettingsSet(SERVICE_SETTING_MAP_URL, ("http://127.0.0.1:" + std::to_string(service.port())).c_str());

  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(basemapfix::kScreenW, basemapfix::kScreenH, &ew, &eh);
  Map* map = MapCreate(basemapfix::kScreenW, basemapfix::kScreenH, ew, eh);
  basemapfix::FrameHost host;
  host.map = map;
  Map_Notify(map, basemapfix::FrameHost::sNotify, &host);
  basemapfix::StreetLayers layers;
  MapControl* labels = nullptr;
  bool ok = map && layers.create(map);
  if (ok) {
    labels = MapLabelControlCreate(map, MapApplyControlID(map), VMapControlGetSelf(layers.vmap));
    ok = labels && Map_Control(map, labels);
  }
  if (ok) MapLabelControlProc(labels->owner, MAP_EVENT_INIT, nullptr);
  Maplabel* layer = LabelControlGetSelf(labels);
  ok = ok && layer && layer->view;
  if (ok) {
    // The meshes of the view in the label memory: the map's own first build.
    _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(extent.centreLon, extent.centreLat);
    const _Mercator c{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &c, basemapfix::kStreetScale, 100, 0, 0);
    ok = MapStart(map) == 1 && jvm.waitFor(
                                   [&] {
                                     uint32_t n = 0;
                                     for (uint16_t k : layer->view->drawn) n += k;
                                     return layers.painted(host.frames) && n > 0;
                                   },
                                   30000);
  }
  ScreenOptions* screen = map ? MapOptionsGetScreenOptions(MapGetMapOptions(map)) : nullptr;
  // The map's own worker is done; from here the bench thread builds.
  if (ok) ov_ThreadJoin(layer->worker);
  if (ok) ov_tmrcancel(layer->timer);
  if (!ok || !sBuild(layer, screen)) {
    state.SkipWithError("the demo town's labels were not built");
  } else {
    const std::vector<Text> texts = sTexts(layer->view);
    BareFont font;
    // Build and bare drawing alternate, so that load falls on both alike;
    // each side's best run counts.
    double buildMs = 0, bare = 0;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      if (!sBuild(layer, screen)) state.SkipWithError("a build stopped");
      const double ms = sMs(Clock::now() - t0);
      buildMs = buildMs == 0 ? ms : std::min(buildMs, ms);
      const double b = font.drawMs(texts);
      bare = bare == 0 ? b : std::min(bare, b);
    }
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["bare_ms"] = bare;
    state.counters["build_ms"] = buildMs;
    state.counters["ratio"] = bare > 0 ? buildMs / bare : 0;
  }
  if (labels) {
    MapLabelControlProc(labels->owner, MAP_EVENT_FINI, nullptr);
    MapControlRegisterCancel(map, labels);
    MapLabelControlDestroy(labels);
  }
  layers.destroy();
  if (map) {
    MapFini(map);
    MapDestroy(map);
  }
  service.stop();
  ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
}
BENCHMARK(BM_LabelBuildDemoTownVsBareFont)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
