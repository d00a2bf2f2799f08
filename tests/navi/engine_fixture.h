// The engine test host: a 720 x 1280 map of the sample packages over a real
// GL context (so the route view draws), the stand-in route service over the
// test town on loopback, the virtual clock, and a recorder that copies every
// report of the engine's response callback before it returns.
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_process.h"
#include "navi/view/view_port.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"
#include "tests/http/http_fixture.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tests/support/frame_host.h"
#include "tests/support/gl_context.h"
#include "tools/gpstrack/gps_track.h"
#include "tools/routeservice/route_service.h"

namespace enginefix {

constexpr int kScreenW = 720;
constexpr int kScreenH = 1280;

inline std::string narrow(const ov_wchar* w) {
  if (!w) return "";
  char buf[512];
  ov_unitoutf(w, ov_wcslen(w), buf, sizeof buf);
  return buf;
}
inline std::string text(const char* t) { return t ? t : ""; }

// One report as the callback saw it; every pointer's content is copied.
struct Report {
  int code = -1;
  int value = 0;
  uint32_t clockMs = 0;  // virtual time of the report
  bool hasInfo = false;
  // Basic data.
  int32_t status = -1;
  uint32_t once = 0, sum = 0, surplusDistance = 0, surplusTime = 0;
  std::string road, nextRoad;
  double directionToEnd = -1;
  // Cue data.
  std::string cueMsg;
  bool hasVoice = false;
  std::string voice;
  int voiceKind = 0;
  int voicePriority = 0;
  int otherCue = -1;
  bool hasGuide = false;
  // Draw point.
  int32_t x = 0, y = 0;
  double speed = 0, direction = -1;
  int zoom = 0, scaleId = 0, valid = 0;
  // Route data.
  struct Route {
    int32_t type;
    uint32_t distance, duration;
    std::string name;
  };
  std::vector<Route> routes;
  // Start and end.
  bool hasStartEnd = false;
  int startEndType = 0, startEndDir = 0, naviType = 0;
  _Position start{}, end{};
  uint32_t startEndTime = 0;
  std::string startEndVoice;
  // Tip points, share info, detour, bus.
  std::vector<DrvTipExtraEntry> tips;
  uint32_t shareTime = 0, shareDistance = 0;
  int offRoute = -1;
  bool hasDetour = false;
  std::string detourMsg, detourVoice;
  _Mercator detourStart{}, detourEnd{};
  std::string busSummary;
};

struct Recorder {
  std::vector<Report> reports;
  qtest::Jvm* jvm = nullptr;

  static void fn(void* user, int code, void* data, int value) {
    auto* self = static_cast<Recorder*>(user);
    Report r;
    r.code = code;
    r.value = value;
    r.clockMs = ov_clock();
    const auto* info = static_cast<const _NaviMatchInfo*>(data);
    if (info) {
      r.hasInfo = true;
      const NaviBasicData& b = info->stBasicData;
      r.status = b.iNaviStatus;
      r.once = b.dwOnceDistance;
      r.sum = b.dwSumDistance;
      r.surplusDistance = b.dwSurplusDistance;
      r.surplusTime = b.dwSurplusTime;
      r.road = narrow(b.pRouteName);
      r.nextRoad = narrow(b.pNextRouteName);
      r.directionToEnd = b.dDirectionToEnd;
      const NaviCueData& c = info->stCueData;
      r.cueMsg = text(c.pCueMsg);
      if (c.pVoiceCuePoint) {
        r.hasVoice = true;
        r.voice = text(c.pVoiceCuePoint->pNaviWavData);
        r.voiceKind = c.pVoiceCuePoint->iCueType;
        r.voicePriority = c.pVoiceCuePoint->uPriority;
      }
      if (c.pOtherCuePoint) r.otherCue = c.pOtherCuePoint->iCueType;
      r.hasGuide = c.pNaviCueGuidePoint != nullptr;
      const NaviDrawPoint& d = info->stNaviDrawPoint;
      r.x = d.x;
      r.y = d.y;
      r.speed = d.dSpeed;
      r.direction = d.dDirection;
      r.zoom = d.iZoomRatio;
      r.scaleId = d.uScaleID;
      r.valid = d.bValid;
      if (info->pRouteData)
        for (uint8_t i = 0; i < info->pRouteData->uCount; ++i) {
          const NaviRouteDataItem& it = info->pRouteData->pItems[i];
          r.routes.push_back(
              {it.iRouteType, it.dwDistance, it.dwTotalDuration, it.pName ? text(it.pName->pName) : std::string()});
        }
      if (const NaviStartEndInfo* s = info->pNaviStartEndInfo) {
        r.hasStartEnd = true;
        r.startEndType = s->uType;
        r.startEndDir = s->wDir;
        r.start = s->stStartPosition;
        r.end = s->stEndPosition;
        r.startEndTime = s->dwTime;
        r.naviType = s->uNaviType;
        r.startEndVoice = text(s->pVoiceText);
      }
      if (info->pTipPoints)
        r.tips.assign(info->pTipPoints->pItems, info->pTipPoints->pItems + info->pTipPoints->uCount);
      if (code == NAVI_NOTIFY_FINISH) {
        r.shareTime = info->stNaviShareInfo.dwTime;
        r.shareDistance = info->stNaviShareInfo.dwDistance;
        r.offRoute = info->stNaviShareInfo.uOffRoute;
      }
      if (const NaviDetourInfo* dt = info->pNaviDetour) {
        r.hasDetour = true;
        r.detourMsg = text(dt->pDetourMsg);
        if (dt->pDetourVoice) r.detourVoice = text(dt->pDetourVoice->pNaviWavData);
        r.detourStart = dt->stDetourStart;
        r.detourEnd = dt->stDetourEnd;
      }
      r.busSummary = text(info->pBusSummary);
    }
    self->reports.push_back(std::move(r));
  }

  void clear() { reports.clear(); }
  int count(int code) const {
    return static_cast<int>(
        std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.code == code; }));
  }
  bool has(int code) const { return count(code) > 0; }
  const Report* last(int code) const {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  const Report* first(int code) const {
    for (const Report& r : reports)
      if (r.code == code) return &r;
    return nullptr;
  }
  // Codes in order, "0 1 9 ..."; consecutive 4s and 5s kept (they are the states).
  std::string codes() const {
    std::string s;
    for (const Report& r : reports) s += (s.empty() ? "" : " ") + std::to_string(r.code);
    return s;
  }
  // The codes other than 4 and 5, in order.
  std::string events() const {
    std::string s;
    for (const Report& r : reports)
      if (r.code != NAVI_NOTIFY_STATE && r.code != NAVI_NOTIFY_STATE_CUE)
        s += (s.empty() ? "" : " ") + std::to_string(r.code);
    return s;
  }
};

// The sample app's map package and the town planner over its level table, made
// once per binary (the mesh ids of engine and service then agree).
inline const routeservice::Planner& samplePlanner() {
  static const routeservice::Planner* planner = [] {
    std::string error;
    const std::string package = std::string(QUORBEL_BINARY_DIR) + "/app/res/map/vmap.rs";
    std::unique_ptr<routeservice::Planner> p = routeservice::loadPlanner(routefix::townPath(), package, &error);
    if (!p) ADD_FAILURE() << error;
    return p.release();
  }();
  return *planner;
}

inline qtest::GlContext& glContext() {
  static auto* ctx = new qtest::GlContext(kScreenW, kScreenH);
  return *ctx;
}

inline _Position pos(roadgraph::Pos p) { return _Position{p.lon, p.lat}; }

// An engine on a started map with its route view drawn through the frame
// host, the route service on loopback, the recorder as response callback.
class EngineTest : public httptest::HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    jvm.clearRoots();
    qtest::GlContext& gl = glContext();
    QTEST_ASSERT_GL(gl);
    ASSERT_TRUE(gl.makeCurrent());
    qtest::installAppPackages({"res/map/vmap.rs", "res/map/trmap.rs"});
    ASSERT_TRUE(service.start());
    ASSERT_EQ(
        ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, ("http://127.0.0.1:" + std::to_string(service.port())).c_str()),
        1);
    map = mapfix::createMap(kScreenW, kScreenH);
    ASSERT_NE(map, nullptr);
    host.map = map;
    Map_Notify(map, qtest::FrameHost::sNotify, &host);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenW, kScreenH);
    MapInit(map);
    view(routefix::gridNode(1, 1), 9);
    MapStart(map);
    const NaviIdentity identity{"356938035643809", nullptr, nullptr, nullptr, 4};
    NaviViewInstallViewPort();  // as the controller's navi module does
    engine = NaviEngineCreate(map, nullptr, &identity);
    ASSERT_NE(engine, nullptr);
    NaviEngine_ResponseFn(engine, &rec, Recorder::fn);
    from = routefix::gridNode(0, 0);
    to = routefix::gridNode(3, 3);
  }
  void TearDown() override {
    NaviEngineDestroy(engine);
    engine = nullptr;
    if (map) {
      glContext().makeCurrent();
      MapStop(map);
      MapFini(map);
      MapDestroy(map);
      map = nullptr;
    }
    ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, nullptr);
    HttpTest::TearDown();
    service.stop();
  }

  // The first scale id whose map level is level (3, 6 or 9).
  uint8_t scaleAtLevel(uint8_t level) {
    MapConfig* config = MapGetMapOptions(map)->config;
    for (uint8_t id = 0; config && id < config->scaleCount; ++id) {
      const MapScale* s = MapConfigScale(config, id);
      if (!s) continue;
      const uint8_t l = s->level < 4 ? 3 : s->level <= 8 ? 6 : 9;
      if (l == level) return id;
    }
    return 0;
  }
  // Centres the map on p at the first scale of a map level.
  void view(roadgraph::Pos p, uint8_t level) {
    const _Position q = pos(p);
    const _Mercator m = PositionToMercator(&q);
    const _Point centre{static_cast<int16_t>(kScreenW / 2), static_cast<int16_t>(kScreenH / 2)};
    MapConfigCoordinate(map, &centre, &m, scaleAtLevel(level), 100, 0, 0);
  }

  // Settings: the trip from `from` to `to`, male speaker, male voice.
  void basic(uint8_t gender = 1, uint8_t voice = 1) {
    _NaviEnvironment env{};
    env.uUserGender = gender;
    env.VoiceType = voice;
    _PosEnvironment p{};
    p.stStart = pos(from);
    p.stEnd = pos(to);
    ASSERT_EQ(NaviEngine_BasicSetting(engine, &env, &p), 1);
  }
  void navi(uint8_t simulation, int32_t routeType = 0) {
    _NaviAdditionalEnvironment a{simulation, routeType};
    ASSERT_EQ(NaviEngine_NaviSetting(engine, &a), 1);
  }
  void mode(int32_t m) { ASSERT_EQ(NaviEngine_ShowModeSetting(engine, m), 1); }

  // Pumps the main queue and moves virtual time until cond holds.
  bool until(const std::function<bool()>& cond, int realMs = 15000) { return drive(cond, realMs); }
  bool untilCode(int code, int realMs = 15000) {
    const size_t before = rec.reports.size();
    return drive(
        [&] {
          for (size_t i = before; i < rec.reports.size(); ++i)
            if (rec.reports[i].code == code) return true;
          return false;
        },
        realMs);
  }
  // Virtual time moved on ms by ms with the queue pumped (timers, smoothing frames).
  void advance(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      jvm.advance(std::min<uint32_t>(10, ms - t));
      jvm.pump();
    }
  }
  // One frame of the map (the route view draws in it), read back.
  qtest::Image frame() {
    MapUpdate(map);
    MapShow(map);
    return glContext().readPixels();
  }

  // The route requests the service received, decoded.
  std::vector<routeservice::Form> forms() const {
    std::vector<routeservice::Form> out;
    for (const std::string& body : service.requests()) {
      routeservice::Form f;
      if (routeservice::parseForm(body, &f)) out.push_back(f);
    }
    return out;
  }

  // A generated track over the town's roads from `from` to `to`.
  gpstrack::Track track(const gpstrack::Options& o) {
    gpstrack::Track t;
    std::string error;
    EXPECT_TRUE(gpstrack::generate(samplePlanner().graph(), o, &t, &error)) << error;
    return t;
  }
  gpstrack::Options trip() const {
    gpstrack::Options o;
    o.start = from;
    o.end = to;
    return o;
  }
  static NaviGpsFix gpsFix(const gpstrack::Fix& f) {
    NaviGpsFix g{};
    g.stPos = _Position{f.pos.lon, f.pos.lat};
    g.dSpeed = f.speed;
    g.dDirection = f.heading;
    return g;
  }

  Map* map = nullptr;
  qtest::FrameHost host;
  NaviEngine* engine = nullptr;
  Recorder rec;
  routeservice::RouteService service{samplePlanner()};
  roadgraph::Pos from, to;
};

}  // namespace enginefix
