// The response stream over answers of the stand-in route service and over
// records damaged on purpose: every record type, every failure code, stray
// bytes, the traffic merge, the voice table kept on failure, and a mutation
// loop (run it under the asan preset).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "navi/plan/navi_plan.h"
#include "platform/ov_file.h"
#include "tests/navi/route_fixture.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"

namespace {

using routeservice::Form;
using routeservice::Switches;
namespace fs = std::filesystem;

struct Reports {
  std::vector<std::pair<int, int32_t>> events;
  static void fn(void* user, int kind, int32_t code) { static_cast<Reports*>(user)->events.push_back({kind, code}); }
  // Searches from the newest event backwards, so with several failures the latest counts. The
  // result is -1 when no failure was reported.
  int32_t lastFailure() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->first == NAVIPLAN_KIND_FAILED) return it->second;
    return -1;
  }
};

// Packs a payload the way the records carry it: a 32-bit length and the body, compressed together.
// The length counts the body alone, so a body of 12 bytes gets the lead 12 and inflates to 16.
std::string gz(const std::string& body) {
  std::string raw;
  mapdata::putU32(&raw, static_cast<uint32_t>(body.size()));
  return mapdata::gzip(raw + body);
}

// Builds one record: type at offset 0, sub at 1, eight head bytes from 2, payload length at 10 and
// the payload from 14. A shorter head is filled up with zero bytes and a longer one is cut, so the
// length always stays at its place.
std::string rec(uint8_t type, uint8_t sub, const std::string& head8, const std::string& payload) {
  std::string r;
  mapdata::putU8(&r, type);
  mapdata::putU8(&r, sub);
  std::string h = head8;
  h.resize(8, '\0');
  r += h;
  mapdata::putU32(&r, static_cast<uint32_t>(payload.size()));
  return r + payload;
}

std::string u32s(std::initializer_list<uint32_t> v) {
  std::string s;
  for (uint32_t x : v) mapdata::putU32(&s, x);
  return s;
}

Form trip(uint32_t rt) {
  const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
  return Form{{"rvsver", "47"},
              {"sx", std::to_string(a.lon)},
              {"sy", std::to_string(a.lat)},
              {"ex", std::to_string(b.lon)},
              {"ey", std::to_string(b.lat)},
              {"rt", std::to_string(rt)},
              {"l", "9"},
              {"voicever", "default"}};
}

class Stream : public testing::Test {
 protected:
  void SetUp() override {
    // Files left by an earlier test would satisfy the checks for cached files, so the file roots
    // are emptied first.
    qtest::Jvm::get().clearRoots();
    plan = NaviPlanCreate(0);
    ASSERT_NE(plan, nullptr);
    NaviPlan_Notify(plan, Reports::fn, &reports);
    ov_fmkdir("fs2:/navidir//t");
    // The plan is given its own ov_strdup copy, which the fixture does not free. The directory is
    // the one that cached() looks into from the test's side.
    plan->routeDir = ov_strdup("fs2:/navidir//t");
  }
  void TearDown() override { NaviPlanDestroy(plan); }

  // Feeds a whole body to the plan in one call and is true only for the result 1. The reason for a
  // refusal arrives separately through the reports.
  bool parse(const std::string& body) {
    return NaviPlanHandleNetStorageCompleted(plan, reinterpret_cast<const uint8_t*>(body.data()),
                                             static_cast<uint32_t>(body.size())) == 1;
  }
  std::string answer(const Form& f, const Switches& s = Switches{}) { return routefix::townPlanner().answer(f, s); }
  fs::path cached(const std::string& name) { return qtest::Jvm::get().root(2) / "navidir" / "t" / name; }

  NaviPlan* plan = nullptr;
  Reports reports;
};

TEST_F(Stream, NavigationAnswerGivesEveryRouteRecord) {
  Switches s;
  s.soundFiles = 2;
  s.detour = true;
  ASSERT_TRUE(parse(answer(trip(0x80002), s))) << reports.lastFailure();
  ASSERT_NE(plan->meshNumbers, nullptr);
  EXPECT_GT(plan->routeMeshCount, 0u);
  // The mesh count has to agree with the numbers record, whose byte 1 announces the route meshes
  // and byte 3 the tip meshes.
  EXPECT_EQ(plan->routeMeshCount, plan->meshNumbers->bytes[1]);
  EXPECT_EQ(plan->tipMeshCount, plan->meshNumbers->bytes[3]);
  uint32_t last = 0, links = 0;
  for (uint32_t i = 0; i < plan->routeMeshCount; ++i) {
    const DrvRouteMesh& m = plan->routeMeshes[i];
    EXPECT_NE(m.meshId, 0u);
    for (uint32_t k = 0; k < m.linkCount; ++k, ++links) {
      // The last order carries over from one mesh to the next, so the links must be in travel
      // order across the whole route and not just inside each mesh.
      EXPECT_GE(m.links[k].order, last);
      last = m.links[k].order;
      EXPECT_GE(m.links[k].pointCount, 2);
      EXPECT_NE(m.links[k].value, 0u);
    }
  }
  EXPECT_GT(links, 3u);
  ASSERT_NE(plan->drvInfo, nullptr);
  EXPECT_GT(plan->drvInfo->value0, 700u);  // corner to corner of the town, about 800 m
  EXPECT_LT(plan->drvInfo->value0, 1200u);
  ASSERT_NE(plan->drvInfo->text2, nullptr);
  ASSERT_NE(plan->lineDescription, nullptr);
  ASSERT_GT(plan->lineDescription->count, 1u);
  EXPECT_EQ(plan->lineDescription->items[plan->lineDescription->count - 1].c, 49);  // the destination
  uint32_t tips = 0;
  for (uint32_t i = 0; i < plan->tipMeshCount; ++i) tips += plan->tipMeshes[i].tipCount;
  EXPECT_EQ(tips + 1, plan->lineDescription->count);  // a tip before every turn
  for (uint8_t level : {3, 6, 9}) EXPECT_TRUE(fs::exists(cached(std::to_string(level) + "_3_1")));
  EXPECT_TRUE(fs::exists(cached("9_10_1")));  // the detour's offered route
  EXPECT_TRUE(fs::exists(cached("routeinfo_0")));
  // The tip counts as new until it is fetched. After the fetch below this check turns false,
  // although the tip's text is still held by the plan.
  EXPECT_TRUE(NaviPlanHaveDetourTip(plan));
  EXPECT_TRUE(NaviPlanNormalDetourJudgeNeedRequest(plan));
  ASSERT_NE(GetDrvDetourPlanTipInfo(plan), nullptr);
  EXPECT_STREQ(plan->detourTip->text, "A faster route is available");
  EXPECT_FALSE(NaviPlanHaveDetourTip(plan));
  EXPECT_EQ(qtest::readFile(qtest::Jvm::get().root(0) / "TTS" / "2"), "RIFF sound 2");
  const std::string voice = qtest::readFile(qtest::Jvm::get().root(0) / "res" / "navigation" / "voicedynamic.dat");
  // A search from position 0 that must return 0 is a test for the beginning of the text. The rest
  // of the table is left open.
  EXPECT_EQ(voice.rfind("{\"ver\": \"v1\", \"data\": [{\"datapro\": \"yaw\", \"dataval\": [{\"user\": \"male\"", 0), 0u)
      << voice;

  // Route meshes in a window, and the cached browse routes read back.
  uint32_t n = 0;
  // The widest possible window of mesh ids must return every route mesh.
  DrvRouteMesh** all = NaviPlanGetInDrvRouteMeshList(plan, 0, ~0ull, &n);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(n, plan->routeMeshCount);
  const uint64_t one = plan->routeMeshes[0].meshId;
  // Both ends of the window are inclusive: with the same id as lower and upper bound exactly one
  // mesh is found.
  EXPECT_NE(NaviPlanGetInDrvRouteMeshList(plan, one, one, &n), nullptr);
  EXPECT_EQ(n, 1u);
  DrvBrowRoute* routes = NaviPlanGetDrvBrowseRouteAllMesh(plan, 0x008 | 0x200, 1, &n);
  EXPECT_EQ(n, 6u);  // the route and the offered detour, each at the three levels
  ASSERT_NE(routes, nullptr);
  EXPECT_EQ(routes->kind, 3u);
  ASSERT_NE(routes->lines, nullptr);
  EXPECT_GE(routes->lines->pointCount, 2);
  NaviPlanFreeDrvBrowRoute(routes);
  BrowRouteInfo* info = NaviPlanGetBrowseRouteInfo(plan, 0);
  ASSERT_NE(info, nullptr);
  // The browse information is read back from the cache and must agree with the value held from the
  // navigation record.
  EXPECT_EQ(info->info1, plan->drvInfo->value0);
  EXPECT_GT(info->sum, 60u);
  EXPECT_NE(info->text.name, nullptr);
  NaviPlanFreeBrowRouteInfo(info);
}

TEST_F(Stream, GeneralTrafficAndTwoPointAnswers) {
  ASSERT_TRUE(parse(answer(trip(0x006))));
  uint32_t n = 0;
  DrvBrowRoute* routes = NaviPlanGetDrvBrowseRouteAllMesh(plan, 0x008 | 0x010, 1, &n);
  // Two routes, each at three levels.
  EXPECT_EQ(n, 6u);
  NaviPlanFreeDrvBrowRoute(routes);
  BrowRouteInfo* second = NaviPlanGetBrowseRouteInfo(plan, 1);
  ASSERT_NE(second, nullptr);
  NaviPlanFreeBrowRouteInfo(second);
  // The answer holds two routes, so index 1 is the last valid one and index 2 gives null.
  EXPECT_EQ(NaviPlanGetBrowseRouteInfo(plan, 2), nullptr);

  Switches jam;
  jam.trafficState = 4;
  ASSERT_TRUE(parse(answer(trip(0x8000), jam)));
  // The update flag is set by the answer and cleared by fetching the data, which is why it is
  // checked on both sides of the call.
  EXPECT_TRUE(NaviPlanHaveRTTRouteUpdate(plan));
  RTTrfficData* t = NaviPlanGetRTTrfficData(plan);
  EXPECT_FALSE(NaviPlanHaveRTTRouteUpdate(plan));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->next, nullptr);
  EXPECT_EQ(t->kind, 3u);
  EXPECT_EQ(t->next->kind, 9u);
  ASSERT_NE(t->items, nullptr);
  EXPECT_EQ(t->items->state, 4);
  ASSERT_EQ(t->items->count, 1u);
  // The stretch of traffic must run forwards, with its start before its end.
  EXPECT_LT(t->items->from[0], t->items->to[0]);

  ASSERT_TRUE(parse(answer(trip(0x100000))));
  EXPECT_GT(NaviPlanGetTime(plan), 60u);
}

// Damages one record type at a time and expects the failure code of that type. Types 3 and 4 share
// the code 110117.
TEST_F(Stream, EachDamagedRecordFailsWithItsCode) {
  struct Case {
    int type;
    uint32_t rt;
    int32_t code;
  } cases[] = {{19, 0x80000, 110116}, {3, 0x80000, 110117},  {4, 0x80000, 110117},
               {5, 0x80000, 110118},  {11, 0x80000, 110120}, {20, 0x80000, 110122},
               {10, 0x80000, 110119}, {23, 0x80000, 110125}, {21, 0x8000, 110124}};
  for (const Case& c : cases) {
    Switches s;
    s.damageType = c.type;
    // A detour record is only in the answer when a detour is asked for, and a sound record only
    // when there are sound files. Without these switches there would be nothing to damage in those
    // cases.
    s.detour = c.type == 20;
    s.soundFiles = c.type == 10 ? 1 : 0;
    reports.events.clear();
    EXPECT_FALSE(parse(answer(trip(c.rt), s))) << "type " << c.type;
    EXPECT_EQ(reports.lastFailure(), c.code) << "type " << c.type;
    // The failure is the only event: it is reported once, and no success follows it.
    EXPECT_EQ(reports.events.size(), 1u);
  }
}

TEST_F(Stream, MeshRecordsOutsideTheAnnouncedCountsFail) {
  for (const char* which : {"before", "surplus"}) {
    Switches s;
    // Without record 19 the mesh records arrive before any count is known. The other case
    // announces its counts but sends one mesh more than that.
    if (std::string(which) == "before")
      s.omitType = 19;
    else
      s.surplusMeshes = 1;
    reports.events.clear();
    EXPECT_FALSE(parse(answer(trip(0x80000), s))) << which;
    EXPECT_EQ(reports.lastFailure(), 110117) << which;
  }
  // A tip whose text flag is neither 0 nor 1 fails the tip list.
  std::string numbers(12, '\0');
  // Announces one tip mesh, so the tip record is expected and gets as far as its text flag.
  numbers[3] = 1;
  std::string tip;
  mapdata::putU16(&tip, 1);
  tip += u32s({0, 0}).substr(0, 0);
  mapdata::putU16(&tip, 7);  // id
  tip += u32s({10, 20});     // value1, value2
  mapdata::putU8(&tip, 4);   // byte1
  tip += u32s({0, 0});       // value3, value4
  mapdata::putU8(&tip, 2);   // hasText 2
  // Enough bytes follow that the bad flag is the reason for the failure and not the end of the
  // data.
  tip += std::string(40, '\0');
  reports.events.clear();
  // The numbers record goes first in the same body, because the tip record is checked against its
  // counts.
  EXPECT_FALSE(parse(rec(19, 0, "", gz(numbers)) + rec(4, 0, "", gz(tip))));
  EXPECT_EQ(reports.lastFailure(), 110117);
  // Nothing of the failed list is kept, even though one mesh had been announced.
  EXPECT_EQ(plan->tipMeshCount, 0u);
}

TEST_F(Stream, StatusTimeAndStrayBytes) {
  // Status and time records consist of the 14-byte header alone and carry their value in the head
  // bytes from offset 2.
  std::string status = rec(6, 0, u32s({1700}), "").substr(0, 14);
  std::string time = rec(24, 0, u32s({77}), "").substr(0, 14);
  ASSERT_TRUE(parse(status + time));
  EXPECT_EQ(NaviPlanGetTime(plan), 77u);

  Switches failing;
  // 1700 is the status that lets parsing go on, as above. Another status fails the answer and is
  // itself reported as the code.
  failing.status = 1701;
  EXPECT_FALSE(parse(answer(trip(0x80000), failing)));
  EXPECT_EQ(reports.lastFailure(), 1701);

  // Both remainders are shorter than the 14 bytes of a record header, and 13 is the longest that
  // can be.
  for (size_t stray : {1, 13}) {
    reports.events.clear();
    // Clears the result of the earlier answers, so a value found afterwards must come from this
    // body.
    NaviPlanDestroyDrvInfo(plan->drvInfo);
    plan->drvInfo = nullptr;
    EXPECT_FALSE(parse(answer(trip(0x80000)) + std::string(stray, 'x')));
    EXPECT_EQ(reports.lastFailure(), 110115);
    EXPECT_NE(plan->drvInfo, nullptr);  // the records before them stay
  }
  // A payload longer than the body is refused before any of it is read.
  reports.events.clear();
  std::string cut = rec(5, 0, "", gz("abc"));
  // The header still announces the full payload, which is now three bytes longer than what is
  // left.
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(parse(cut));
  EXPECT_EQ(reports.lastFailure(), 110115);
}

TEST_F(Stream, TrafficRecordsMergeByRouteAndKind) {
  // Builds one traffic item: three words, the state, and a last byte with the number of entries,
  // here none.
  auto item = [](uint32_t id, uint8_t state) {
    std::string s = u32s({id, 100, 50});
    mapdata::putU8(&s, state);
    mapdata::putU8(&s, 0);
    return s;
  };
  // The kind is the first of the eight head bytes, while the route index goes in the record's sub
  // byte. The two together identify an entry of the list.
  const std::string kind3(1, '\x03'), kind9(1, '\x09');
  ASSERT_TRUE(parse(rec(21, 0, kind3, gz(item(1, 1)))));
  ASSERT_TRUE(parse(rec(21, 0, kind3, gz(item(2, 2)))));  // replaces
  ASSERT_TRUE(parse(rec(21, 0, kind9, gz(item(3, 0)))));  // appended
  ASSERT_TRUE(parse(rec(21, 1, kind3, gz(item(4, 0)))));  // another route: appended
  // Fetching clears the update flag, so the check after the empty record shows that this record
  // did not set it again.
  NaviPlanGetRTTrfficData(plan);
  ASSERT_TRUE(parse(rec(21, 0, kind3, gz(""))));  // no items: dropped
  EXPECT_FALSE(NaviPlanHaveRTTRouteUpdate(plan));
  // The list now holds route 0 kind 3 with item 2, then route 0 kind 9, then route 1 kind 3. The
  // empty record has not removed the first of them.
  RTTrfficData* t = plan->rttData;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->items->id, 2u);
  EXPECT_EQ(t->items->state, 2);
  ASSERT_NE(t->next, nullptr);
  EXPECT_EQ(t->next->kind, 9u);
  ASSERT_NE(t->next->next, nullptr);
  EXPECT_EQ(t->next->next->routeIndex, 1);
  EXPECT_EQ(t->next->next->next, nullptr);
  // An entry cut in the middle fails the record.
  std::string broken = item(5, 0x80);
  broken[broken.size() - 1] = 3;  // three entries announced, none there
  EXPECT_FALSE(parse(rec(21, 0, kind3, gz(broken))));
  EXPECT_EQ(reports.lastFailure(), 110124);
}

TEST_F(Stream, VoiceTableIsReplacedOnlyByAWholeNewOne) {
  const fs::path table = qtest::Jvm::get().root(0) / "res" / "navigation" / "voicedynamic.dat";
  // The old table has a content of its own, so any write by a failed record would show.
  qtest::writeFile(table, "{\"ver\": \"old\"}");
  Switches damaged;
  damaged.damageType = 23;
  EXPECT_FALSE(parse(answer(trip(0x80000), damaged)));
  EXPECT_EQ(qtest::readFile(table), "{\"ver\": \"old\"}");
  // A lead that is not the inflated size less four.
  std::string wrong;
  // Far fewer than 99 bytes follow. The data is compressed directly, because gz() would put the
  // matching length in front.
  mapdata::putU32(&wrong, 99);
  wrong += "\x02\x00\x01v";
  EXPECT_FALSE(parse(rec(23, 0, "", mapdata::gzip(wrong))));
  EXPECT_EQ(reports.lastFailure(), 110125);
  EXPECT_EQ(qtest::readFile(table), "{\"ver\": \"old\"}");
  ASSERT_TRUE(parse(answer(trip(0x80000))));
  // A complete answer does replace the old table, so the unchanged file above comes from the
  // failures and not from a table that is never written.
  EXPECT_NE(qtest::readFile(table).find("\"ver\": \"v1\""), std::string::npos);
}

// Random damage to whole bodies and to the payloads inside their records; the
// parser must refuse or accept without reading out of bounds.
TEST_F(Stream, MutatedBodiesNeverReadOutOfBounds) {
  Switches all;
  all.detour = true;
  all.soundFiles = 1;
  const std::string bodies[] = {answer(trip(0x80002), all), answer(trip(0x8000)), answer(trip(0x006))};
  // A fixed seed gives the same sequence of damage on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(7);
  for (const std::string& body : bodies) {
    for (int round = 0; round < 150; ++round) {
      std::string m = body;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) m[rng() % m.size()] = static_cast<char>(rng());
      // About one round in three is also cut short. The remainder is always smaller than the old
      // size and can be zero, which covers the empty body.
      if (rng() % 3 == 0) m.resize(rng() % m.size());
      // The result is ignored because refusing and accepting are both allowed. The same plan takes
      // all rounds, so each body also meets what earlier ones left behind.
      parse(m);
    }
    // Inside the payloads: inflate, damage, compress again, so the record parsers see it.
    for (int round = 0; round < 150; ++round) {
      std::string out;
      // Walks the undamaged body record by record, using the header length to find the next one.
      for (size_t at = 0; at + 14 <= body.size();) {
        const uint8_t type = static_cast<uint8_t>(body[at]);
        // These two types have no payload, so the length word is not read as one for them.
        const uint32_t len = type == 6 || type == 24 ? 0 : static_cast<uint32_t>(mapdata::getLE(body, at + 10, 4));
        std::string payload = body.substr(at + 14, len), inner;
        // Only payloads that inflate and hold more than the length lead are changed, which also
        // keeps the remainder below from dividing by zero.
        if (len > 0 && mapdata::gunzip(payload, &inner) && inner.size() > 4) {
          // The first four bytes are left out, since the length lead is written anew afterwards.
          for (int e = 0; e < 2; ++e) inner[4 + rng() % (inner.size() - 4)] = static_cast<char>(rng());
          if (rng() % 4 == 0) inner.resize(4 + rng() % (inner.size() - 4));
          // The lead must match the possibly shortened data, or the record would be refused before
          // its own parser saw the damage.
          mapdata::setU32(&inner, 0, static_cast<uint32_t>(inner.size() - 4));
          payload = mapdata::gzip(inner);
        }
        std::string head = body.substr(at, 14);
        // Compressing again changes the payload's size, so the header gets the new one. A wrong
        // length here would also shift every record after it.
        if (len > 0) mapdata::setU32(&head, 10, static_cast<uint32_t>(payload.size()));
        out += head + payload;
        // Steps by the length in the source body, not by that of the rebuilt payload.
        at += 14 + len;
      }
      parse(out);
    }
  }
  // There is no value to compare: the test passes if the process gets here without a crash or a
  // sanitiser report.
  SUCCEED();
}

}  // namespace
