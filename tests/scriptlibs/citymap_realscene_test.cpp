// citymaplib and navirealscenelib: calls reaching the city-map and
// real-scene services, and city-map events reaching only their own handle's
// script function.
#include "scriptlibs/script_binding.h"
#include "services/citymap/citymap.h"
#include "tests/scriptlibs/lua_fixture.h"

namespace {

class CityMapRealScene : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    qtest::installAppPackages({"res/map/vmap.rs"});  // the manager reads its map configuration there
    ASSERT_EQ(runFile("citymap_realscene.lua"), "");
  }
  // The manager behind the handle in the named global.
  CityMap* managerOf(const char* global) {
    lua_getfield(L, LUA_GLOBALSINDEX, global);
    auto* h = static_cast<LuaServiceHandle*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return h ? static_cast<CityMap*>(h->service) : nullptr;
  }
  // A download event as the manager reports it.
  static void report(CityMap* map, int event, unsigned int code, int value) {
    ASSERT_NE(map->fn, nullptr);
    map->fn(map->user, event, code, value);
  }
};

TEST_F(CityMapRealScene, CityMapCallsReachTheManager) { EXPECT_EQ(call("test_citymap_calls"), ""); }

TEST_F(CityMapRealScene, EventsReachOnlyTheirOwnHandlesFunction) {
  ASSERT_EQ(call("setup_citymap"), "");
  CityMap* map = managerOf("map");
  ASSERT_NE(map, nullptr);
  const int top = lua_gettop(L);
  report(map, CITYMAP_EVENT_TOTAL, 110105, 22020096);  // 21 MiB in bytes (22 in millions), reaching the script in MiB
  report(map, CITYMAP_EVENT_PROGRESS, 110105, -1);
  report(map, CITYMAP_EVENT_COMPLETE, 4294967295u, 0);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(eval("table.concat(events, ',')"), "1 110105 21,3 110105 4294967295,4 4294967295 0");
  EXPECT_EQ(eval("#others"), "0");
  // A failing receiver leaves the stack as it was.
  ASSERT_EQ(run("on_map = nil"), "");
  report(map, CITYMAP_EVENT_STARTED, 110105, 0);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(CityMapRealScene, DestroyedFromInsideItsCallback) {
  ASSERT_EQ(call("setup_citymap"), "");
  ASSERT_EQ(call("setup_destroy_in_callback"), "");
  CityMap* map = managerOf("map");
  ASSERT_NE(map, nullptr);
  report(map, CITYMAP_EVENT_STARTED, 110105, 0);
  EXPECT_EQ(eval("destroyed_kind"), "0");
  EXPECT_EQ(map->fn, nullptr) << "the manager is detached until the event has unwound";
  qtest::Jvm::get().waitFor([] { return false; }, 200);  // the manager goes on the next turn
  EXPECT_EQ(managerOf("map"), nullptr);
}

TEST_F(CityMapRealScene, RealSceneCallsReachThePackageService) {
  const auto root = qtest::Jvm::get().root(1) / "quilmar/realscene";
  qtest::writeFile(root / "7", "installed");
  qtest::writeFile(root / "8.rb", "partial");
  EXPECT_EQ(call("test_realscene_calls"), "");
  EXPECT_FALSE(std::filesystem::exists(root / "7"));
}

}  // namespace
