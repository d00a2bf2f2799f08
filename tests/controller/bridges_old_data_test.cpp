// Old-data migration over folders written by tools/olddata, with the sample
// app's scripts receiving what was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/bridges/old_data.h"
#include "controller/module_manager.h"
#include "tests/controller/bridge_fixture.h"
#include "tools/olddata/old_data_writer.h"

namespace {

namespace fs = std::filesystem;

class OldData : public bridgetest::BridgeTest {
 protected:
  void write(const std::string& description) {
    std::string error;
    ASSERT_TRUE(olddata::writeFolder(description, jvm.root(0).string(), &error)) << error;
  }
  // What poi_favorites.lua received, one "poi<n>" per line.
  std::string received() {
    std::string out;
    const int count = std::atoi(kept("poifavorites", "count").c_str());
    for (int i = 1; i <= count; ++i) out += kept("poifavorites", ("poi" + std::to_string(i)).c_str()) + "\n";
    return out;
  }
  bool exists(const char* rel) const { return fs::exists(jvm.root(0) / rel); }
};

TEST_F(OldData, PerUserFavouritesReachTheScriptsAndTheFolderGoes) {
  write(R"({"users":[{"uid":"1001","records":[
      {"name":"Mill 'old'","address":"Quay\\1","phone":"555","remark":"line\nbreak","type":3,"cityid":110000,
       "latitude":143000000,"longitude":-419000000,"poigid":12345678901,"extra":1},
      "not json",
      {"name":"Second","type":0,"name":"Second again"}]}]})");
  ASSERT_TRUE(exists("quilmar/1001/Recordpoi/1001.db"));
  MNCRecord_getRecord("1001");
  EXPECT_EQ(received(),
            "12345678901|Mill 'old'|3|-419000000|143000000|Quay\\1|555|line\nbreak\n"
            "|Second again||||||\n");
  EXPECT_FALSE(exists("quilmar"));
}

TEST_F(OldData, DamagedPerUserFilesGiveWhatIsWhole) {
  const struct {
    const char* description;
    const char* uid;
    const char* want;
  } cases[] = {
      {R"({"users":[{"uid":"u","first":"x","records":[{"name":"A"}]}]})", "u", ""},
      {R"({"users":[{"uid":"u","count":0,"records":[{"name":"A"}]}]})", "u", ""},
      {R"({"users":[{"uid":"u","records":[{"name":"A"},{"name":"B"}],"cut":3}]})", "u", "|A||||||\n"},
      {R"({"users":[{"uid":"u","count":5,"records":[{"name":"A"}]}]})", "u", "|A||||||\n"},
      {R"({"users":[{"uid":"u","records":[{"name":"A"}],"cut":1000}]})", "u", ""},
  };
  for (const auto& c : cases) {
    jvm.clearRoots();
    SetUp();
    write(c.description);
    MNCRecord_getRecord(c.uid);
    EXPECT_EQ(received(), c.want) << c.description;
    EXPECT_FALSE(exists("quilmar")) << c.description;
    Scheduler4WebNativeDestroy();
  }
  Scheduler4WebNativeCreate();
}

TEST_F(OldData, UserIdsThatLeaveTheFolderAreRefused) {
  // "../x" would read x/Recordpoi/1001.db beside the old folder.
  write(R"({"users":[{"uid":"../x","records":[{"name":"Outside"}]},{"uid":"1","records":[{"name":"In"}]}]})");
  ASSERT_TRUE(exists("x/Recordpoi/1001.db"));
  for (const char* id : {"../x", "", "..", "1/../../x", "a\\b"}) {
    MNCRecord_getRecord(id);
    EXPECT_EQ(received(), "") << id;
  }
  EXPECT_TRUE(exists("x/Recordpoi/1001.db"));  // never touched
  EXPECT_FALSE(exists("quilmar"));
}

TEST_F(OldData, SharedFileVersions) {
  const char* records =
      R"([{"poigid":99,"cityid":1,"lon":-1,"lat":2,"name":"Café","address":"","phone":"5","remark":"r","type":4}])";
  const struct {
    int version;
    const char* want;
  } cases[] = {{100, "|Café|4|-1|2||5|r\n"}, {101, "99|Café|4|-1|2||5|r\n"}, {99, ""}};
  for (const auto& c : cases) {
    jvm.clearRoots();
    SetUp();
    write(std::string(R"({"users":[{"uid":"1","records":[]}],"shared":{"version":)") + std::to_string(c.version) +
          R"(,"records":)" + records + "}}");
    MNCRecord_getRecord(nullptr);
    EXPECT_EQ(received(), c.want) << c.version;
    EXPECT_FALSE(exists("record.txt"));
    EXPECT_FALSE(exists("quilmar"));
    Scheduler4WebNativeDestroy();
  }
  Scheduler4WebNativeCreate();
}

TEST_F(OldData, ACutLastSharedRecordIsDropped) {
  write(R"({"shared":{"version":100,"records":[{"name":"One","type":1},{"name":"Two","type":2}],"cut":2}})");
  MNCRecord_getRecord(nullptr);
  EXPECT_EQ(received(), "|One|1|||||\n");
}

TEST_F(OldData, LoginLayouts) {
  const struct {
    const char* userdb;
    const char* uid;
    const char* pass;
    bool stays;
  } cases[] = {
      {R"({"layout":1,"records":[{"uid":"ann","password":"","extra":"e"},{"uid":"bob","password":"pw'1"}]})", "bob",
       "pw'1", true},
      {R"({"layout":2,"records":[{"uid":"cy","password":"s3cret","extra":"z"}]})", "cy", "s3cret", true},
      {R"({"layout":2,"count":0,"records":[]})", "<null>", "<null>", true},
      {R"({"layout":2,"version":99,"records":[{"uid":"cy","password":"x"}]})", "<null>", "<null>", false},
      {R"({"layout":1,"records":[{"uid":"ann","password":""}]})", "<null>", "<null>", false},
      {R"({"layout":1,"records":[{"uid":"ann","password":"p"}],"cut":1})", "<null>", "<null>", false},
  };
  for (const auto& c : cases) {
    jvm.clearRoots();
    SetUp();
    write(std::string(R"({"userdb":)") + c.userdb + "}");
    Record_getuserdata();
    EXPECT_EQ(kept("framework", "upgrade_uid"), c.uid) << c.userdb;
    EXPECT_EQ(kept("framework", "upgrade_pass"), c.pass) << c.userdb;
    EXPECT_EQ(exists("user.db"), c.stays) << c.userdb;
    Scheduler4WebNativeDestroy();
  }
  Scheduler4WebNativeCreate();
}

TEST_F(OldData, TheScriptBridgeAsksThroughKindThirteen) {
  write(R"({"userdb":{"layout":1,"records":[{"uid":"dee","password":"pw"}]},)"
        R"("users":[{"uid":"7","records":[{"name":"Hut"}]}]})");
  sLogicModuleDataCallback(reinterpret_cast<void*>(1), 13, 0, nullptr);
  EXPECT_EQ(kept("framework", "upgrade_uid"), "dee");
  sLogicModuleDataCallback(reinterpret_cast<void*>(1), 13, 1, const_cast<char*>("7"));
  EXPECT_EQ(received(), "|Hut||||||\n");
  EXPECT_TRUE(exists("user.db"));
  sLogicModuleDataCallback(reinterpret_cast<void*>(1), 13, 2, nullptr);
  EXPECT_FALSE(exists("user.db"));
  Record_getuserdata();  // nothing left: nothing sent
  EXPECT_EQ(kept("framework", "upgrade_uid"), "dee");
}

}  // namespace
