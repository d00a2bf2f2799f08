// The traffic provider against the stand-in traffic service over the small
// town, on the virtual clock: the fetch cycle (start, mesh request, poll 30 s
// later, newer data forcing a request), the server's poll interval, expiry,
// silence with traffic off, errors, package records and the poll gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "mapcore/map_options.h"
#include "platform/ov_time.h"
#include "tests/maplayers/map_service_fixture.h"
#include "tests/maplayers/traffic/traffic_fixture.h"
#include "tools/rspack/rs_writer.h"

namespace {

using trafficfix::TownTraffic;

const RCMesh* sMesh(ReadyRoadCondition* p, uint8_t scaleId, uint64_t id) {
  RCMemory* memory = ReadyRoadConditionGetMeshDataMemory(p);
  RCMemorySlot* slot = RCMemoryGetMesh(
      memory, RCMemoryIsExistMesh(memory, scaleId, MapConfigDepartYFromMeshID(id), MapConfigDepartXFromMeshID(id)));
  return slot ? slot->mesh : nullptr;
}

class Provider : public basemapfix::MapTest {
 protected:
  void SetUp() override {
    makeMap({});
    if (HasFatalFailure()) return;
    std::string why;
    ASSERT_TRUE(town.ready(&why)) << why;
    town.use();
    _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(basemapfix::kTownLon, basemapfix::kTownLat);
    _Mercator at{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &at, basemapfix::kStreetScale, 100, 0, 0);
    p = ReadyRoadConditionCreate(map);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(ReadyRoadConditionHandleInitEvent(p), 1);
    ReadyRoadConditionForRoadCondition_Notify(p, mapsvc::Listener::sNotify, &heard);
    MapOptionsSetRoadCondition(MapGetMapOptions(map), 1);
  }
  void TearDown() override {
    if (p) {
      idle();
      ReadyRoadConditionDestroy(p);
    }
    ServiceSettingsSet(SERVICE_SETTING_TRAFFIC_URL, nullptr);
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
    if (town.started()) town.reset();
    // The HTTP dispatcher's timer runs out before the clock turns real again:
    // a timer still armed then would never fire.
    for (int i = 0; i < 40; ++i) {
      jvm.advance(kStepMs);
      jvm.pump();
    }
    MapTest::TearDown();
  }
  // Runs the main queue until no request is under way; virtual time moves in
  // 5 ms steps meanwhile (the HTTP dispatcher sends on a 5 ms timer). When a
  // request was under way, last is the clock at its end (the answer came at
  // most one step before).
  bool idle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool waited = false;
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (!ReadyRoadConditionIsBusy(p)) {
        if (waited) last = ov_clock();
        return true;
      }
      waited = true;
      jvm.advance(kStepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Virtual time on to the clock value (due timers fire in order) in steps
  // short enough that a request a timer starts is answered before the HTTP
  // layer's time-out; then idle.
  void runTo(uint32_t clock) {
    for (;;) {
      const auto left = static_cast<int32_t>(clock - ov_clock());
      if (left <= 0) break;
      jvm.advance(static_cast<uint32_t>(std::min(left, 1000)));
      ASSERT_TRUE(idle());
    }
    ASSERT_TRUE(idle());
  }
  // Just before and just after a timer armed by the answer that ended the last wait.
  void before(uint32_t ms) { runTo(last + ms - 4 * kStepMs); }
  void after(uint32_t ms) { runTo(last + ms + kStepMs); }
  void fetch() {
    ReadyRoadConditionStart(p);
    ASSERT_TRUE(idle());
    ASSERT_EQ(town.requests(19).size(), 1u);
  }
  static constexpr uint32_t kStepMs = 5;
  uint32_t last = 0;
  size_t count(uint8_t type) { return town.requests(type).size(); }
  uint16_t held() { return ReadyRoadConditionGetMeshDataMemory(p)->count; }

  TownTraffic& town = TownTraffic::get();
  ReadyRoadCondition* p = nullptr;
  mapsvc::Listener heard;
};

TEST_F(Provider, RequestBytesOfBothTypes) {
  fetch();
  const mapdata::MapRequest mesh = town.requests(19)[0];
  EXPECT_EQ(mesh.protocolA, 20);
  EXPECT_EQ(mesh.protocolB, 1);
  EXPECT_EQ(mesh.level, basemapfix::kStreetScale);
  // The screen's corner box and one mesh around it, all without a copy held.
  rctraffic::MeshBox box{};
  const ScreenOptions* screen = p->screenOptions;
  ASSERT_TRUE(rctraffic::ImageMeshBox(screen->converter, p->config, screen->scaleId, screen->screenWidth,
                                      screen->screenHeight, &box));
  ASSERT_GT(box.x1, 0u);
  ASSERT_GT(box.y1, 0u);
  std::vector<uint64_t> ring;
  for (uint32_t x = box.x1 - 1; x <= box.x2 + 1; ++x)
    for (uint32_t y = box.y1 - 1; y <= box.y2 + 1; ++y) ring.push_back(MapConfigCombineXYToMeshID(x, y));
  std::vector<uint64_t> asked = mesh.meshIds;
  std::sort(ring.begin(), ring.end());
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, ring) << "the box " << box.x1 << "-" << box.x2 << " x " << box.y1 << "-" << box.y2
                         << " and its outer ring";
  for (uint32_t t : mesh.times) EXPECT_EQ(t, 0u);
  EXPECT_EQ(mapdata::encodeRequest(mesh).size(), mesh.deviceId.size() + 11 + 12 * mesh.meshIds.size());
  EXPECT_EQ(held(), mesh.meshIds.size());
  EXPECT_EQ(ReadyRoadConditionGetRCtime(p), 1000u);

  town.service().setPollAnswer(30, 0, 1000);  // no newer data
  after(RC_POLL_MS);
  ASSERT_EQ(count(8), 1u);
  const mapdata::MapRequest poll = town.requests(8)[0];
  ASSERT_EQ(poll.meshIds.size(), 1u);
  EXPECT_EQ(poll.times[0], 1000u);
  EXPECT_EQ(poll.level, basemapfix::kStreetScale);
  EXPECT_EQ(mapdata::encodeRequest(poll).size(), poll.deviceId.size() + 23);
  // The poll asks for a mesh of the screen's box.
  EXPECT_NE(std::find(mesh.meshIds.begin(), mesh.meshIds.end(), poll.meshIds[0]), mesh.meshIds.end());
  EXPECT_EQ(count(19), 1u);
}

TEST_F(Provider, PollFindsNewerDataClearsAndForcesARequest) {
  fetch();
  EXPECT_EQ(heard.count(RC_NOTIFY_STARTED), 1u);
  const uint32_t answered = last;
  before(RC_POLL_MS);
  EXPECT_EQ(count(8), 0u);
  runTo(answered + RC_POLL_MS + kStepMs);
  ASSERT_EQ(count(8), 1u);
  // The service's epoch moved on: the data went and was fetched anew.
  ASSERT_EQ(count(19), 2u);
  const std::vector<mapdata::MapRequest> meshes = town.requests(19);
  for (uint32_t t : meshes[1].times) EXPECT_EQ(t, 0u);
  EXPECT_EQ(ReadyRoadConditionGetRCtime(p), 1001u);
  EXPECT_EQ(held(), town.requests(19)[1].meshIds.size());
  // The second mesh answer arms the next poll 30 s on.
  before(RC_POLL_MS);
  EXPECT_EQ(count(8), 1u);
  after(RC_POLL_MS);
  EXPECT_EQ(count(8), 2u);
}

TEST_F(Provider, NoNewerDataReArmsWithTheServersInterval) {
  struct Case {
    uint16_t interval;
    uint32_t nextPollMs;
    size_t meshRequestsAfter;  // interval 0 asks for a mesh request at once
  };
  for (const Case& c : {Case{5, 5000, 1}, Case{0, RC_POLL_MS, 2}}) {
    SCOPED_TRACE(c.interval);
    town.reset();
    town.service().setPollAnswer(c.interval, 0, 1000);
    ReadyRoadConditionDestroy(p);
    p = ReadyRoadConditionCreate(map);
    ASSERT_EQ(ReadyRoadConditionHandleInitEvent(p), 1);
    fetch();
    after(RC_POLL_MS);
    ASSERT_EQ(count(8), 1u);
    EXPECT_EQ(count(19), c.meshRequestsAfter);
    EXPECT_EQ(ReadyRoadConditionGetTestTime(p), 0);
    before(c.nextPollMs);
    EXPECT_EQ(count(8), 1u);
    after(c.nextPollMs);
    EXPECT_EQ(count(8), 2u);
  }
}

TEST_F(Provider, ExpiresThreeHundredSecondsAfterTheLastAnswer) {
  town.service().setPollAnswer(30, 0, 1000);
  fetch();
  const uint32_t answered = last;
  runTo(answered + RC_EXPIRE_MS - 4 * kStepMs);
  EXPECT_EQ(heard.count(RC_NOTIFY_EXPIRED), 0u);
  EXPECT_GT(held(), 0);
  runTo(answered + RC_EXPIRE_MS + kStepMs);
  EXPECT_EQ(heard.count(RC_NOTIFY_EXPIRED), 1u);
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(ReadyRoadConditionGetRCtime(p), 0u);
}

TEST_F(Provider, SilentWithTrafficOff) {
  MapOptionsSetRoadCondition(MapGetMapOptions(map), 0);
  fetch();
  EXPECT_TRUE(heard.heard.empty());
  EXPECT_EQ(ReadyRoadConditionGetRCtime(p), 1000u);
  // No poll was armed; a poll that fails arms none either.
  after(RC_POLL_MS * 2);
  EXPECT_EQ(count(8), 0u);
  trafficservice::Faults f;
  f.status = 503;
  town.service().setFaults(f);
  RoadConditionPollTimerFn(p);
  ASSERT_TRUE(idle());
  EXPECT_EQ(count(8), 1u);
  after(RC_POLL_MS * 2);
  EXPECT_EQ(count(8), 1u);
  EXPECT_TRUE(heard.heard.empty());
}

TEST_F(Provider, ErrorsReportAndRetryIn30Seconds) {
  trafficservice::Faults f;
  f.status = 503;
  town.service().setFaults(f);
  fetch();
  ASSERT_EQ(heard.count(RC_NOTIFY_ERROR), 1u);
  EXPECT_EQ(heard.heard.back().argument, 0);
  town.service().setFaults({});
  before(RC_POLL_MS);
  EXPECT_EQ(count(8), 0u);
  after(RC_POLL_MS);
  EXPECT_EQ(count(8), 1u);

  // A damaged mesh body: bad data, and the expiry still re-armed.
  heard.heard.clear();
  f = {};
  f.badGzip = true;
  town.service().setFaults(f);
  ASSERT_TRUE(RoadConditionRequestMeshs(p, 1));
  ASSERT_TRUE(idle());
  ASSERT_EQ(heard.count(RC_NOTIFY_ERROR), 1u);
  EXPECT_EQ(heard.heard.back().argument, RC_ERROR_BAD_DATA);
}

TEST_F(Provider, APollDuringAMeshRequestIsSkipped) {
  trafficservice::Faults f;
  f.delayMs = 200;
  town.service().setFaults(f);
  ReadyRoadConditionStart(p);
  ASSERT_TRUE(ReadyRoadConditionIsBusy(p));
  RoadConditionPollTimerFn(p);
  ASSERT_TRUE(idle());
  EXPECT_EQ(count(8), 0u);
  EXPECT_EQ(count(19), 1u);
  // The mesh answer armed the poll.
  after(RC_POLL_MS);
  EXPECT_EQ(count(8), 1u);
}

TEST_F(Provider, APollWithoutTimeRecordReArmsIn30Seconds) {
  town.service().setPollAnswer(30, 0, 1000);
  fetch();
  after(RC_POLL_MS);  // a normal poll: nothing newer
  ASSERT_EQ(count(8), 1u);
  trafficservice::Faults f;
  f.pollNoTime = true;
  town.service().setFaults(f);
  after(RC_POLL_MS);
  ASSERT_EQ(count(8), 2u);
  before(RC_POLL_MS);
  EXPECT_EQ(count(8), 2u);
  after(RC_POLL_MS);
  EXPECT_EQ(count(8), 3u);
}

// A record under the id of a mesh that was not asked for is left out; a
// damaged one (a flipped byte the inflate alone would not notice) is bad data;
// the copy held stays, the good records before it are taken.
TEST_F(Provider, BadRecordsOfAnAnswerAreLeftOut) {
  fetch();
  const mapdata::MapRequest asked = town.requests(19)[0];
  ASSERT_GE(asked.meshIds.size(), 3u);
  const uint8_t scale = asked.level;
  const uint64_t good = asked.meshIds[0], damaged = asked.meshIds[1];
  uint64_t stranger = mapdata::meshId(1, 1);
  const RCMesh* was = sMesh(p, scale, damaged);
  ASSERT_NE(was, nullptr);
  const uint16_t lines = was->lineCount;
  const std::string body = trafficfix::linesBody({trafficfix::line(3, {{0, 0}, {100, 100}}, "A"),
                                                  trafficfix::line(3, {{10, 0}, {100, 90}}, "B"),
                                                  trafficfix::line(3, {{20, 0}, {100, 80}}, "C")});
  std::string bad = trafficfix::record(scale, damaged, body);
  bad[bad.size() - 6] ^= 0x5A;  // in the trailer's CRC
  const std::string answer =
      trafficfix::record(scale, stranger, body) + trafficfix::record(scale, good, body) + bad;
  EXPECT_EQ(RoadConditionParseMeshResponse(p, reinterpret_cast<const uint8_t*>(answer.data()),
                                           static_cast<uint32_t>(answer.size())),
            0);
  ASSERT_NE(sMesh(p, scale, good), nullptr);
  EXPECT_EQ(sMesh(p, scale, good)->lineCount, 3);
  ASSERT_NE(sMesh(p, scale, damaged), nullptr);
  EXPECT_EQ(sMesh(p, scale, damaged)->lineCount, lines) << "the copy held stays";
  EXPECT_EQ(sMesh(p, scale, stranger), nullptr);
}

TEST_F(Provider, ThePollGateAdmitsMeshRecordsAcrossChunks) {
  for (uint16_t gate : {0, 1}) {
    SCOPED_TRACE(gate);
    town.reset();
    town.service().setPollAnswer(30, gate, 1000);
    ReadyRoadConditionDestroy(p);
    p = ReadyRoadConditionCreate(map);
    ASSERT_EQ(ReadyRoadConditionHandleInitEvent(p), 1);
    fetch();
    ReadyRoadConditionCalScreenCenterMesh(p);
    const RCMesh* before = sMesh(p, p->centreScaleId, p->centreMeshId);
    ASSERT_NE(before, nullptr);
    ASSERT_GT(before->lineCount, 0) << "the poll's mesh has no roads";
    std::vector<uint8_t> states;
    for (uint16_t i = 0; i < before->lineCount; ++i) states.push_back(before->lines[i].state);
    trafficservice::Faults f;
    f.state = 3;
    f.chunkBytes = 5;  // the time record and the mesh after it arrive in pieces
    town.service().setFaults(f);
    after(RC_POLL_MS);
    ASSERT_EQ(count(8), 1u);
    ASSERT_EQ(town.requests(8)[0].meshIds[0], p->centreMeshId);
    const RCMesh* after = sMesh(p, p->centreScaleId, p->centreMeshId);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->lineCount, states.size());
    for (uint16_t i = 0; i < after->lineCount; ++i) EXPECT_EQ(after->lines[i].state, gate ? 3 : states[i]) << i;
  }
}

TEST_F(Provider, SubscribersHearInTheirOrderOnlyWithTrafficOn) {
  std::vector<std::string> order;
  struct Who {
    std::vector<std::string>* order;
    const char* name;
    static int sNotify(void* user, uint32_t kind, void*) {
      auto* w = static_cast<Who*>(user);
      w->order->push_back(std::string(w->name) + ":" + std::to_string(kind));
      return 1;
    }
  } speed{&order, "speed"}, layer{&order, "layer"}, navi{&order, "navi"};
  ASSERT_EQ(ReadyRoadCondition_Notify(p, Who::sNotify, &navi), 1);
  ASSERT_EQ(ReadyRoadConditionForRoadCondition_Notify(p, Who::sNotify, &layer), 1);
  ASSERT_EQ(ReadyRoadConditionForTrafficSpeedPoint_Notify(p, Who::sNotify, &speed), 1);
  RoadConditionNotifyAll(p, RC_NOTIFY_NEW_DATA, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"speed:1", "layer:1", "navi:1"}));
  ReadyRoadCondition_ReSetNotify(p);
  order.clear();
  RoadConditionNotifyAll(p, RC_NOTIFY_EXPIRED, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"speed:7", "layer:7"}));
  MapOptionsSetRoadCondition(MapGetMapOptions(map), 0);
  order.clear();
  RoadConditionNotifyAll(p, RC_NOTIFY_NEW_DATA, nullptr);
  EXPECT_TRUE(order.empty());
  // Accessors and the test-time byte.
  EXPECT_EQ(ReadyRoadConditionGetMapConfig(p), MapOptionsGetMapConfig(MapGetMapOptions(map)));
  EXPECT_EQ(ReadyRoadConditionGetMapCoordinateConvert(p), MapScreenGetMapCoordinateConvert(map));
  EXPECT_NE(ReadyRoadConditionGetMeshMemory(p), nullptr);
  EXPECT_EQ(ReadyRoadConditionGetTestTime(p), 1);
  ReadyRoadConditionResetTestTime(p);
  EXPECT_EQ(ReadyRoadConditionGetTestTime(p), 0);
  EXPECT_EQ(ReadyRoadConditionHandleResetEvent(p), 1);
  // Outside the traffic scales nothing is offered.
  _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
  _Mercator at = MapOptionsGetScreenOptions(MapGetMapOptions(map))->centre;
  EXPECT_EQ(RoadConditionProvide(p), 1);
  MapConfigCoordinate(map, &centre, &at, 3, 100, 0, 0);
  EXPECT_EQ(RoadConditionProvide(p), 0);
}

// The traffic package as a file: the sample items with some replaced or dropped (empty).
std::string sPackage(const std::map<int32_t, std::string>& changes) {
  std::map<int32_t, std::string> items = basemapfix::manifestItems("host/app/res/map/trmap.rsm");
  for (const auto& [id, bytes] : changes) {
    if (bytes.empty())
      items.erase(id);
    else
      items[id] = bytes;
  }
  rspack::PackageWriter w;
  for (const auto& [id, bytes] : items) w.add(id, bytes);
  return w.bytes();
}

TEST_F(Provider, PackageRecordsReplaceTheFileOnlyWhenTheyLoad) {
  const std::filesystem::path file = basemapfix::mapFolder() / "trmap.rs";
  struct Case {
    const char* name;
    std::string package;
    bool replaced;
  };
  const Case cases[] = {
      {"a traffic package", sPackage({{101, "2"}}), true},
      {"not a package", "this is no package at all", false},
      {"a package without its service path", sPackage({{120, ""}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = basemapfix::fileBytes(file);
    heard.heard.clear();
    trafficservice::Faults f;
    f.package = c.package;
    f.packageIndex = 1;
    town.service().setFaults(f);
    const size_t sent = town.service().requestCount();
    ASSERT_TRUE(RoadConditionRequestMeshs(p, 1));
    // One answer carries the record: the request that follows it (the meshes
    // were not read) is answered plainly.
    ASSERT_TRUE(jvm.waitFor([&] {
      if (town.service().requestCount() > sent) return true;
      jvm.advance(kStepMs);
      return false;
    }));
    town.service().setFaults({});
    ASSERT_TRUE(idle());
    EXPECT_EQ(basemapfix::fileBytes(file), c.replaced ? c.package : before);
    EXPECT_FALSE(std::filesystem::exists(basemapfix::mapFolder() / "trmap_temp.rs"));
    EXPECT_EQ(heard.count(RC_NOTIFY_ERROR), c.replaced ? 0u : 1u);
  }
  // The new package's protocol number B is in use.
  ASSERT_TRUE(RoadConditionRequestMeshs(p, 1));
  ASSERT_TRUE(idle());
  EXPECT_EQ(town.requests(19).back().protocolB, 2);
}

}  // namespace
