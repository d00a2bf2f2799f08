// The resource update against the stand-in resource service over loopback:
// the version request, the configuration, the downloads with their MD5 check
// and the installation of checked files.
#include "controller/resource_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "controller/module_manager.h"
#include "platform/http/ov_http.h"
#include "tests/controller/bridge_fixture.h"
#include "tools/citymapservice/city_map_service.h"
#include "tools/resservice/res_service.h"
#include "tools/rspack/rs_writer.h"

namespace {

namespace fs = std::filesystem;

// Runs the resource update end to end against a local service: the manager posts the versions it
// holds, saves the returned configuration, downloads the listed files and checks them, and a
// separate call installs them. The fixture serves entries for categories 1, 4 and 5 and leads the
// manager to the service through an api package it writes. The usual order is ResCreate, one
// update round, then ChangeRes. Tests inject faults into the service and judge the outcome by its
// recorded requests, the manager's update slots and the files under the root.
std::string sRead(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The body posted while no version is held. It is compared as a whole string, so the order of keys
// and categories matters too.
const char* kEmptyVersions =
    R"(method=getRs&rs=[{"categoryid":"1","vs":""},{"categoryid":"4","vs":""},{"categoryid":"5","vs":""}])";

class ResourceUpdate : public bridgetest::BridgeTest {
 protected:
  // A fatal assertion in the base setup returns from that function alone, hence the explicit check
  // before going on. The api package is written after the service has started because it carries
  // the service's url.
  void SetUp() override {
    BridgeTest::SetUp();
    if (HasFatalFailure()) return;
    // Transfers other tests left in the shared session pool would queue ahead of ours.
    netManagerRelease();
    jvm.useVirtualClock(true);
    // The process id keeps test processes running side by side out of each other's catalogue; the
    // removal clears what an earlier run with the same id may have left.
    catalogue = fs::path(QUORBEL_BINARY_DIR) / "test-roots" / ("resservice-" + std::to_string(getpid()));
    fs::remove_all(catalogue);
    fs::create_directories(catalogue);
    qtest::writeFile(catalogue / "poi.dat", "poi data, version 2");
    qtest::writeFile(catalogue / "voice.dat", "voice data, version 3");
    std::string error;
    ASSERT_TRUE(citymapservice::writeZip({{"res/theme/a.txt", "theme a"}, {"res/theme/b/c.txt", "theme c"}},
                                         (catalogue / "theme.zip").string(), &error))
        << error;
    service = std::make_unique<resservice::ResService>(
        catalogue.string(), std::vector<resservice::Entry>{{"1", "poi.dat", "fs0:/res/poi/poi.dat", "2"},
                                                           {"4", "theme.zip", "fs0:/res/theme.zip", "1", true},
                                                           {"5", "voice.dat", "fs0:/res/voice/voice.dat", "3"}});
    ASSERT_TRUE(service->start());
    rspack::PackageWriter api;
    api.add(2105, service->url());
    api.add(2109, "application/x-www-form-urlencoded");
    ASSERT_TRUE(api.write(jvm.root(0) / "res/api/api.rs"));
    manager = MNCResourceMgr_Instance();
    ASSERT_NE(manager, nullptr);
  }
  // The manager goes first, then the pooled sessions, and the pump handles what they still had
  // queued while the virtual clock is on. The service pointer is null if setup stopped before
  // creating it.
  void TearDown() override {
    MNCResourceMgr_Destory(manager);
    netManagerRelease();
    jvm.pump();
    jvm.useVirtualClock(false);
    if (service) service->stop();
    fs::remove_all(catalogue);
    BridgeTest::TearDown();
  }

  // Polls the condition against a real-time limit while moving the virtual clock by 1 per pass.
  // The real sleep gives the service time to answer. The condition is tried once more after the
  // limit, so a result that arrives during the last pass still counts.
  bool drive(const std::function<bool()>& cond, int realMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (cond()) return true;
      jvm.advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  // Slot 0 is the version request itself and slots 1 to 5 are the categories; the low bit of the
  // busy field marks a transfer in progress.
  bool idle() const {
    for (int i = 0; i < 6; ++i)
      if (manager->updateSlots[i][MNC_RES_BUSY] & 1) return false;
    return true;
  }
  // One version request and the downloads it starts, to their end.
  void update(size_t gets) {
    // One POST plus the expected downloads: update(3) waits for 4 new requests. Waiting for at
    // least that many keeps a surplus request from stalling the wait; the extra 50 steps give such
    // a request time to show up, and the final equality then catches it.
    const size_t before = service->requests().size();
    MNCResourceMgr_UpdateRequest(manager);
    ASSERT_TRUE(drive([&] { return service->requests().size() >= before + 1 + gets && idle(); }))
        << service->requests().size() - before << " requests";
    // Nothing more arrives after the last one has been answered.
    for (int i = 0; i < 50; ++i) {
      jvm.advance(1);
      jvm.pump();
    }
    ASSERT_TRUE(drive([&] { return idle(); }));
    EXPECT_EQ(service->requests().size(), before + 1 + gets);
  }
  // Downloads are recorded in the same list, so the loop keeps the body of the last POST and
  // passes over the rest. The result is empty if there was none.
  std::string lastPostBody() const {
    std::string body;
    for (const auto& r : service->requests())
      if (r.method == "POST") body = r.body;
    return body;
  }
  fs::path fs0(const std::string& rel) const { return jvm.root(0) / rel; }
  // The slot stores the text's address as a number. Zero becomes a visible marker, so versions can
  // be joined and compared as strings.
  std::string version(int category) const {
    const char* v = reinterpret_cast<const char*>(manager->updateSlots[category][MNC_RES_VS]);
    return v ? v : "<null>";
  }

  fs::path catalogue;
  std::unique_ptr<resservice::ResService> service;
  MNCResourceMgr* manager = nullptr;
};

// The request marks slot 0 busy even though nothing goes out, so the busy flag alone does not
// prove that a transfer was started.
TEST_F(ResourceUpdate, WithoutCreateNothingIsSent) {
  MNCResourceMgr_UpdateRequest(manager);
  EXPECT_EQ(manager->updateSlots[0][MNC_RES_BUSY], 1);
  for (int i = 0; i < 20; ++i) {
    jvm.advance(5);
    jvm.pump();
  }
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(ResourceUpdate, DownloadsAreCheckedAndInstalled) {
  // An existing file at the destination shows that a finished download does not replace it until
  // ChangeRes runs.
  qtest::writeFile(fs0("res/poi/poi.dat"), "old poi");
  MNCResourceMgr_ResCreate(manager);
  update(3);
  const auto requests = service->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body, kEmptyVersions);
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].actionLocation, "/PoiTheme/rsAction.htm");
  EXPECT_TRUE(fs::exists(fs0("res/resourceupdate.cfg")));
  // A plain file waits beside the old one; a zip lies at its path.
  EXPECT_EQ(sRead(fs0("res/poi/poi.dat")), "old poi");
  EXPECT_EQ(sRead(fs0("res/poi/poi.dat.temp")), "poi data, version 2");
  EXPECT_TRUE(fs::exists(fs0("res/theme.zip")));

  MNCResourceMgr_ChangeRes(manager);
  EXPECT_EQ(sRead(fs0("res/poi/poi.dat")), "poi data, version 2");
  EXPECT_FALSE(fs::exists(fs0("res/poi/poi.dat.temp")));
  EXPECT_EQ(sRead(fs0("res/voice/voice.dat")), "voice data, version 3");
  EXPECT_EQ(sRead(fs0("res/theme/a.txt")), "theme a");
  EXPECT_EQ(sRead(fs0("res/theme/b/c.txt")), "theme c");
  EXPECT_FALSE(fs::exists(fs0("res/theme.zip")));
  // The scripts are not called when the downloads pass their check.
  EXPECT_EQ(kept("commfunc", "modifyResCFGFile"), "<null>");

  // The next request sends the versions now held.
  update(3);
  EXPECT_EQ(lastPostBody(),
            R"(method=getRs&rs=[{"categoryid":"1","vs":"2"},{"categoryid":"4","vs":"1"},{"categoryid":"5","vs":"3"}])");
}

TEST_F(ResourceUpdate, TheSavedConfigurationGivesTheVersionsOfTheNextStart) {
  MNCResourceMgr_ResCreate(manager);
  update(3);
  // Drops the versions held in memory, so those seen after the next ResCreate must come from the
  // saved configuration.
  MNCResourceMgr_ResDestory(manager);
  EXPECT_EQ(version(1), "<null>");
  MNCResourceMgr_ResCreate(manager);  // reads the configuration again
  // The versions are joined as text, not added: "2", "1" and "3" for categories 1, 4 and 5 give
  // "213".
  EXPECT_EQ(version(1) + version(4) + version(5), "213");
}

TEST_F(ResourceUpdate, RepliesThatChangeNoSlot) {
  const struct {
    const char* name;
    resservice::Faults faults;
    // Whether the configuration file exists after the reply. A category outside the slots is
    // noticed after the file is saved, while the other two replies are turned down before that.
    bool configStays;
  } cases[] = {
      {"rsnumber 2",
       [] {
         resservice::Faults f;
         f.rsnumber = "2";
         return f;
       }(),
       false},
      {"categoryid 7",
       [] {
         resservice::Faults f;
         f.firstCategory = "7";
         return f;
       }(),
       true},
      {"status 500",
       [] {
         resservice::Faults f;
         f.status = 500;
         return f;
       }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a file saved by the previous case would satisfy the existence check below and
    // be read by ResCreate.
    fs::remove(fs0("res/resourceupdate.cfg"));
    service->setFaults(c.faults);
    MNCResourceMgr_ResCreate(manager);
    // No downloads are expected: with category 7 in the first entry, the valid entries after it
    // are not fetched either.
    update(0);
    EXPECT_EQ(service->requests().back().body, kEmptyVersions);
    EXPECT_EQ(fs::exists(fs0("res/resourceupdate.cfg")), c.configStays);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(version(i), "<null>") << i;
    MNCResourceMgr_ChangeRes(manager);
    EXPECT_FALSE(fs::exists(fs0("res/poi/poi.dat")));
  }
}

TEST_F(ResourceUpdate, AnMd5MismatchDeletesTheDownloadAndTellsTheScripts) {
  resservice::Faults f;
  f.wrongMd5 = true;
  service->setFaults(f);
  MNCResourceMgr_ResCreate(manager);
  update(3);
  EXPECT_FALSE(fs::exists(fs0("res/poi/poi.dat.temp")));
  // The scripts receive the configuration path and the category of the failed download, joined by
  // a bar.
  EXPECT_EQ(kept("commfunc", "modifyResCFGFile"), "fs0:/res/resourceupdate.cfg|1");
  MNCResourceMgr_ChangeRes(manager);
  EXPECT_FALSE(fs::exists(fs0("res/poi/poi.dat")));
  EXPECT_TRUE(fs::exists(fs0("res/voice/voice.dat")));  // the others were right
  EXPECT_EQ(version(1), "<null>");                      // asked for again
  EXPECT_EQ(version(5), "3");
  // The scripts hear the category of the download that failed, not the first slot's.
  f.firstCategory = "2";
  service->setFaults(f);
  MNCResourceMgr_ResCreate(manager);
  update(4);  // category 1 is asked for again beside the three
  const std::string told = kept("commfunc", "modifyResCFGFile");
  // Calls are kept in one string separated by semicolons, and the text after the last one is the
  // latest call. With no semicolon, rfind gives npos, npos + 1 wraps to 0 and the whole string is
  // compared.
  EXPECT_EQ(told.substr(told.rfind(';') + 1), "fs0:/res/resourceupdate.cfg|2") << told;
}

TEST_F(ResourceUpdate, ACutDownloadInstallsNothing) {
  qtest::writeFile(fs0("res/poi/poi.dat"), "old poi");
  resservice::Faults f;
  f.cutAfter = 5;
  service->setFaults(f);
  MNCResourceMgr_ResCreate(manager);
  // The three downloads are still requested, but each one is cut short, so no file is installed
  // and no version is recorded. The old poi.dat must survive this.
  update(3);
  MNCResourceMgr_ChangeRes(manager);
  EXPECT_EQ(sRead(fs0("res/poi/poi.dat")), "old poi");
  EXPECT_FALSE(fs::exists(fs0("res/poi/poi.dat.temp")));
  EXPECT_FALSE(fs::exists(fs0("res/voice/voice.dat")));
  EXPECT_FALSE(fs::exists(fs0("res/theme.zip")));
  EXPECT_FALSE(fs::exists(fs0("res/theme/a.txt")));
  EXPECT_EQ(version(1) + version(4) + version(5), "<null><null><null>");
}

TEST_F(ResourceUpdate, UnsafePathsAreRefused) {
  // A destination has to name a file below fs0:/res/. The list tries relative and absolute paths,
  // another folder, a parent step, a backslash, another volume and the bare folder without a file
  // name.
  for (const char* path :
       {"../x", "/x", "lua/x", "fs0:/lua/x", "fs0:/res/../x", "fs0:/res/a\\b", "fs1:/res/x", "fs0:/res/"}) {
    SCOPED_TRACE(path);
    resservice::Faults f;
    f.unsafePath = path;
    service->setFaults(f);
    MNCResourceMgr_ResCreate(manager);
    update(2);  // the first entry is skipped
    EXPECT_EQ(version(1), "<null>");
    MNCResourceMgr_ChangeRes(manager);
  }
  // These are the places where x would land if a path were followed literally; the .temp name is
  // the one a plain download carries before it is installed.
  EXPECT_FALSE(fs::exists(jvm.root(0) / "x"));
  EXPECT_FALSE(fs::exists(jvm.root(0) / "lua" / "x"));
  EXPECT_FALSE(fs::exists(jvm.root(0).parent_path() / "x"));
  EXPECT_FALSE(fs::exists(jvm.root(0).parent_path() / "x.temp"));
}

TEST_F(ResourceUpdate, ZipEntriesStayInTheAppsFiles) {
  resservice::Faults f;
  f.zipOutside = true;
  service->setFaults(f);
  MNCResourceMgr_ResCreate(manager);
  update(3);
  // The archive downloads normally, since three transfers complete, yet nothing from it is
  // unpacked, not even the entry that lies inside the root. The plain file of the same round is
  // still installed, so one refused archive does not hold up the others.
  MNCResourceMgr_ChangeRes(manager);
  EXPECT_FALSE(fs::exists(jvm.root(0).parent_path() / "outside.txt"));
  EXPECT_FALSE(fs::exists(fs0("res/inside.txt")));  // the zip is refused whole
  EXPECT_FALSE(fs::exists(fs0("res/theme.zip")));
  EXPECT_EQ(sRead(fs0("res/poi/poi.dat")), "poi data, version 2");
}

TEST_F(ResourceUpdate, CategoryZeroCannotMoveTheRequest) {
  resservice::Faults f;
  f.categoryZero = true;
  service->setFaults(f);
  MNCResourceMgr_ResCreate(manager);
  update(2);  // category 0 comes first: entries 1 and 4 are read, 5 is beyond the three
  // The url field of slot 0 is where the version request is sent. An entry for category 0 would
  // address that slot, so it must leave the field as it was.
  const std::string url = reinterpret_cast<const char*>(manager->updateSlots[0][MNC_RES_URL]);
  EXPECT_EQ(url, service->url());
  update(2);  // and the next request still reaches the service
}

}  // namespace

namespace {

TEST_F(ResourceUpdate, TheModuleManagerAsksForTheUpdateWhenItIsMade) {
  qtest::installAppPackages();
  // Has to come before the manager is made: a request without ResCreate sends nothing, and the
  // wait below would run out.
  MNCResourceMgr_ResCreate(manager);
  MNCManager* made = MNCManager_Create(320, 240);
  ASSERT_NE(made, nullptr);
  // Waits just for the first request, so downloads may still be running when the manager is
  // destroyed. The service is new for this test, so the front entry is the version request.
  EXPECT_TRUE(drive([&] { return !service->requests().empty(); }));
  EXPECT_EQ(service->requests().front().body, kEmptyVersions);
  MNCManager_Destroy(made);  // cancels the transfers it started
}

}  // namespace
