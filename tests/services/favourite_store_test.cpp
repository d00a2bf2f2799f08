// The favourite store's script API: record JSON in, list JSON out, the time
// order, the 100 limit, lookups, the frame header and the end of a run.
#include "services/sync/favourite_store.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "platform/service_settings.h"
#include "services/sync/sync_manager.h"
#include "services/sync/sync_message.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

// Runs the favourite store's functions on a store created for each test over cleared roots. SetUp
// writes the package and sets the password before open(), because without a password no store is
// created. Tests put records in as JSON and compare the text that comes out, or pass sync events
// straight to RecordPOISyncML_Notify and look at the callbacks gathered in calls. Destroying the
// store and calling open() again within a test shows what was kept on disk.
class FavouriteStore : public testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  RecordPOIStore* store = nullptr;
  std::vector<std::pair<int, int>> calls;

  void SetUp() override {
    jvm.clearRoots();
    rspack::PackageWriter w;
    for (int item : {300, 301, 302}) w.add(item, "101");
    ASSERT_TRUE(w.write(jvm.root(0) / "res/api/module.rs"));
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, "38027"), 1);
    open();
  }
  void TearDown() override {
    recordpoidestroy_sync(store);
    ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
  }
  void open() {
    store = recordpoicreate_sync("alice");
    ASSERT_NE(store, nullptr);
    recordpoinotify_sync(store, &onCall, this);
  }
  static void onCall(void* user, int code, int argument) {
    static_cast<FavouriteStore*>(user)->calls.emplace_back(code, argument);
  }
  // The list text with every pid shown as "#".
  std::string list(uint32_t first = 1, uint32_t last = 0) {
    const char* text = recordpoigetdata_sync(store, first, last);
    // Null gets a text of its own, because a std::string cannot be built from it.
    if (!text) return "<null>";
    // Pids change from run to run; with them masked, the rest of the list can be compared as exact
    // text.
    return std::regex_replace(text, std::regex("\"pid\":\"[0-9]+\""), "\"pid\":\"#\"");
  }
  std::string names(uint32_t first = 1, uint32_t last = 0) {
    std::string out;
    const std::string text = list(first, last);
    const std::regex name("\"name\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
      out += (out.empty() ? "" : ",") + (*it)[1].str();
    return out;
  }
  int add(const std::string& name) { return recordpoiadddata_sync(store, ("{\"name\":\"" + name + "\"}").c_str(), 0); }
};

std::string sElement(const char* poigid, const char* lon, const char* lat, const char* name, const char* address = "",
                     const char* remark = "", const char* tel = "") {
  // The whole list text for a store with one record, including the order of the fields. The pid
  // matches the mask of list(); time, categoryId and city are expected empty.
  return std::string("{\"count\":1,\"pois\":[{\"poigid\":\"") + poigid + "\",\"pid\":\"#\",\"lon\":\"" + lon +
         "\",\"lat\":\"" + lat + "\",\"name\":\"" + name + "\",\"address\":\"" + address + "\",\"remark\":\"" + remark +
         "\",\"tel\":\"" + tel + "\",\"time\":\"\",\"categoryId\":\"\",\"city\":\"\"}]}";
}

TEST_F(FavouriteStore, RecordJsonToListJson) {
  // Values count when given as JSON strings: the numbers in "Num" leave their fields empty, and a
  // name that is a number rejects the record. In "Neg", 4294967295 is 32 one bits, which is -1 as
  // a signed 32-bit value; widened to 64 bits and printed unsigned, that is 18446744073709551615.
  // "Ign" shows that time, categoryId and city are not taken from the input.
  struct Case {
    const char* in;
    std::string out;  // "<null>": not added
  } cases[] = {
      {R"({"name":"Mill","lon":"116","lat":"39","poigid":"7","address":"Quay 1","remark":"r","tel":"555"})",
       sElement("7", "116", "39", "Mill", "Quay 1", "r", "555")},
      {R"({"name":"Num","lon":116,"lat":39.5,"poigid":7})", sElement("", "", "", "Num")},
      {R"({"name":"Neg","lon":"4294967295"})", sElement("", "18446744073709551615", "", "Neg")},
      {R"({"name":"Big","poigid":"18446744073709551615"})", sElement("18446744073709551615", "", "", "Big")},
      {R"({"name":"Ign","time":"5","categoryId":"9","city":"3"})", sElement("", "", "", "Ign")},
      {R"({"name":"Esc\"q","address":"a\\b"})", sElement("", "", "", "Esc\\\"q", "a\\\\b")},
      {R"({"lon":"1"})", "<null>"},
      {R"(["name","x"])", "<null>"},
      {"not json", "<null>"},
      {R"({"name":5})", "<null>"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store. An empty store lists as null, so "<null>" also proves
    // that a rejected record left nothing behind.
    recordpoidataclear_sync(store);
    EXPECT_EQ(recordpoiadddata_sync(store, c.in, 0), c.out == "<null>" ? 0 : 1) << c.in;
    EXPECT_EQ(list(), c.out) << c.in;
  }
  EXPECT_EQ(recordpoiadddata_sync(store, nullptr, 0), 0);
}

TEST_F(FavouriteStore, RangesAndSingleRecords) {
  // Added from e to a, so that newest first reads a to e.
  for (const char* n : {"e", "d", "c", "b", "a"}) ASSERT_EQ(add(n), 1);
  EXPECT_EQ(names(1, 0), "a,b,c,d,e") << "newest first; last 0 lists to the end";
  // Positions count from 1 and both ends are included. A first beyond the last, a first of 0 and a
  // first past the fifth record each give null, while a last of 99 is cut to the end.
  EXPECT_EQ(list(3, 2), "<null>");
  EXPECT_EQ(list(0, 2), "<null>");
  EXPECT_EQ(list(6, 9), "<null>");
  EXPECT_EQ(names(2, 99), "b,c,d,e");
  // The count is that of the store, 5, although four records are listed.
  EXPECT_NE(list(2, 99).find("\"count\":5"), std::string::npos);
  // The single record by pid, with the store's count.
  const std::string all = recordpoigetdata_sync(store, 1, 1);
  // The pattern spans the whole text, so replacing it with the group leaves just the digits. The
  // list was limited to one record, which makes the pid unambiguous.
  const std::string pid = std::regex_replace(all, std::regex(".*\"pid\":\"([0-9]+)\".*"), "$1");
  const char* one = recordpoigetsigndata_sync(store, pid.c_str());
  ASSERT_NE(one, nullptr);
  EXPECT_NE(std::string(one).find("\"count\":5,"), std::string::npos);
  EXPECT_EQ(recordpoigetsigndata_sync(store, "1"), nullptr);
  EXPECT_EQ(recordpoigetcount_sync(nullptr), 0u);
  EXPECT_EQ(recordpoigetdata_sync(nullptr, 1, 0), nullptr);
}

TEST_F(FavouriteStore, ReplaceDeleteClearAndLimit) {
  ASSERT_EQ(add("old"), 1);
  const std::string all = recordpoigetdata_sync(store, 1, 0);
  const std::string pid = std::regex_replace(all, std::regex(".*\"pid\":\"([0-9]+)\".*"), "$1");
  // The record keeps its pid when replaced: the delete further down finds it under the same one.
  EXPECT_TRUE(recordpoirepdatabyid_sync(store, ("{\"pid\":\"" + pid + "\",\"name\":\"new\"}").c_str()));
  EXPECT_EQ(names(), "new");
  // An unknown pid and a record without a name are both refused.
  EXPECT_FALSE(recordpoirepdatabyid_sync(store, "{\"pid\":\"1\",\"name\":\"x\"}"));
  EXPECT_FALSE(recordpoirepdatabyid_sync(store, ("{\"pid\":\"" + pid + "\"}").c_str())) << "no name";
  EXPECT_EQ(recordpoideldatabyid_sync(store, "1"), 0);
  EXPECT_EQ(recordpoideldatabyid_sync(store, pid.c_str()), 1);
  EXPECT_EQ(recordpoigetcount_sync(store), 0u);

  // Ids never repeat, however fast the adds come.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(add("p" + std::to_string(i)), 1) << i;
  // The delete above left the store empty, so these 100 adds reach the limit exactly. The next add
  // returns 0 and the count stays at 100.
  EXPECT_EQ(recordpoidataisfull_sync(store), 1);
  EXPECT_EQ(add("one too many"), 0);
  EXPECT_EQ(recordpoigetcount_sync(store), 100u);
  // All 100 survive a restart, each once.
  recordpoidestroy_sync(store);
  open();
  EXPECT_EQ(recordpoigetcount_sync(store), 100u);
  EXPECT_EQ(recordpoidataclear_sync(store), 1);
  EXPECT_EQ(recordpoigetcount_sync(store), 0u);
  // Opened once more after the clear, since an empty list in memory would not show that the
  // deletes reached the disk.
  recordpoidestroy_sync(store);
  open();
  EXPECT_EQ(recordpoigetcount_sync(store), 0u) << "the deletes were kept";
}

TEST_F(FavouriteStore, LookupsByPoigidRefreshTheRecord) {
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1. A lookup that compared just those would take
  // "Low" for poigid 1.
  ASSERT_EQ(recordpoiadddata_sync(store, R"({"name":"Zero"})", 0), 1);
  ASSERT_EQ(recordpoiadddata_sync(store, R"({"name":"Big","poigid":"18446744073709551615"})", 0), 1);
  ASSERT_EQ(recordpoiadddata_sync(store, R"({"name":"Low","poigid":"4294967297"})", 0), 1);
  EXPECT_EQ(names(), "Low,Big,Zero");
  // A hit moves the record to the front: Low,Big,Zero becomes Zero,Low,Big, and after the next
  // lookup Big,Zero,Low. A record added without a poigid is found under 0.
  EXPECT_EQ(recordpoiIsexist(store, "abc"), 1) << "\"abc\" is poigid 0";
  EXPECT_EQ(names(), "Zero,Low,Big");
  EXPECT_EQ(recordpoiIsexist(store, "18446744073709551615"), 1);
  EXPECT_EQ(names(), "Big,Zero,Low");
  EXPECT_EQ(recordpoiIsexist(store, "1"), 0) << "all 64 bits are compared";
  // A poigid that is not there gives null, not an empty text.
  EXPECT_EQ(recordpoigetpid_sync(store, "1"), nullptr);
  const char* pid = recordpoigetpid_sync(store, "4294967297");
  ASSERT_NE(pid, nullptr);
  EXPECT_NE(std::string(pid), "");
  EXPECT_EQ(names(), "Big,Zero,Low") << "getpid does not refresh";
}

TEST_F(FavouriteStore, TimeOrderOfEqualTimes) {
  // Both nodes of time 5 also get the same pid, 50, so nothing but the order of insertion tells
  // them apart. That is why the test compares node pointers.
  auto node = [](uint32_t time) {
    auto* n = static_cast<RecordDataList*>(ov_calloc(1, sizeof(RecordDataList)));
    n->time = time;
    n->pid = time * 10 + (time == 5 ? 0 : 1);
    return n;
  };
  RecordPOIStore s{};
  RecordDataList* a = node(5);
  RecordDataList* b = node(5);
  RecordDataList* c = node(9);
  RecordDataList* d = node(1);
  RecordDataList* zero = node(0);
  for (RecordDataList* n : {a, b, c, d}) ASSERT_EQ(AddRecordListForTimeOrder(&s, n), 1);
  EXPECT_EQ(AddRecordListForTimeOrder(&s, zero), 0) << "time 0 stays out";
  // a is followed by d at this point. Linking it in a second time would break the chain.
  EXPECT_EQ(AddRecordListForTimeOrder(&s, a), 0) << "a node with a successor stays out";
  std::vector<RecordDataList*> order;
  for (RecordDataList* n = s.head; n; n = n->next) order.push_back(n);
  EXPECT_EQ(order, (std::vector<RecordDataList*>{c, b, a, d})) << "the later of equal times first";
  EXPECT_EQ(s.tail, d);
  FreeRecordDataList(s.head);
  // This node was refused and is in no list, so it has to be freed by itself.
  FreeRecordDataList(zero);
}

TEST_F(FavouriteStore, ItemJsonBothWays) {
  RecordData r{};
  r.poigid = 18446744073709551615ull;
  // Above 2147483647, so the text shows that cityid is written as unsigned.
  r.cityid = 4000000000u;
  r.longitude = -1;
  r.latitude = 7;
  // r borrows a literal and is not passed to FreeRecordData; the test frees what the two
  // conversions return.
  r.name = const_cast<char*>("A \"b\"");
  // 11 and 22 travel beside the JSON text, not inside it, and come back through out.
  SCBaseData* item = RecordToSyncML(&r, 11, 22);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::string(item->data, item->length),
            "{\"poigid\":18446744073709551615,\"cityid\":4000000000,\"type\":0,\"longitude\":-1,\"latitude\":7,"
            "\"name\":\"A &#34;b&#34;\",\"address\":\"\",\"phone\":\"\",\"remark\":\"\"}")
      << "the tree's own entities";
  uint32_t out[2] = {0, 0};
  RecordData* back = SyncMLToRecord(item, out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->poigid, r.poigid);
  EXPECT_EQ(back->cityid, r.cityid);
  EXPECT_EQ(back->longitude, 0) << "a negative number is skipped";
  EXPECT_EQ(back->latitude, 7);
  EXPECT_STREQ(back->name, "A \"b\"");
  EXPECT_EQ(out[0], 11u);
  EXPECT_EQ(out[1], 22u);
  FreeRecordData(back);
  FreeSCBaseData(item);
  r.name = nullptr;
  EXPECT_EQ(RecordToSyncML(&r, 1, 1), nullptr) << "no name, no item";
  // Valid JSON of length 3, but an array where an object is needed.
  SCBaseData bad{1, 1, 3, const_cast<char*>("[1]")};
  EXPECT_EQ(SyncMLToRecord(&bad, out), nullptr);
  // Zero gives null instead of "0"; the largest 64-bit and 32-bit values come out in full.
  EXPECT_EQ(recordInt64ToString(0), nullptr);
  EXPECT_EQ(qtest::takeText(recordInt64ToString(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(qtest::takeText(recordUint32ToString(4294967295u)), "4294967295");
}

TEST_F(FavouriteStore, FrameHeaderBothWays) {
  SyncMLCallBack out{};
  out.kind = SYNC_EVENT_FRAME;
  out.flag = 1;
  out.firstWord = 0x01020304;
  out.secondWord = 19999;
  ASSERT_EQ(RecordPOISyncML_Notify(store, &out), 1);
  ASSERT_EQ(out.outLength, 14u);
  // Copied so that the store's buffer can be freed while the header serves the cases below.
  const std::vector<uint8_t> header(out.outBuffer, out.outBuffer + 14);
  // 101 is the product, E9 03 the store 1001, then the flag 1 and two zero bytes. The words follow
  // lowest byte first: 0x01020304 as 04 03 02 01, and 19999, which is 0x4E1F, as 1F 4E 00 00.
  EXPECT_EQ(header, (std::vector<uint8_t>{101, 0xE9, 0x03, 1, 0, 0, 4, 3, 2, 1, 0x1F, 0x4E, 0, 0}));
  ov_free(out.outBuffer);

  // Each case changes one byte of a good header; at -1 it stays as it is. Changing bytes 1 and 2
  // in turn shows that both halves of the store number are compared.
  struct Case {
    int at;
    uint8_t value;
    int ok;
  } cases[] = {{-1, 0, 1}, {0, 102, 0}, {1, 0xEA, 0}, {2, 0x04, 0}};  // product 102, store 1002 / 1257
  for (const Case& c : cases) {
    std::vector<uint8_t> h = header;
    if (c.at >= 0) h[c.at] = c.value;
    SyncMLCallBack in{};
    in.kind = SYNC_EVENT_HEADER;
    in.inBuffer = h.data();
    in.inLength = 14;
    EXPECT_EQ(RecordPOISyncML_Notify(store, &in), c.ok) << c.at;
    if (c.ok) {
      EXPECT_EQ(in.flag, 1);
      EXPECT_EQ(in.firstWord, 0x01020304u);
      EXPECT_EQ(in.secondWord, 19999u);
    }
  }
  SyncMLCallBack shortHeader{};
  shortHeader.kind = SYNC_EVENT_HEADER;
  // The bytes are right and the length is one short, so it is the length that gets the header
  // refused.
  shortHeader.inBuffer = header.data();
  shortHeader.inLength = 13;
  EXPECT_EQ(RecordPOISyncML_Notify(store, &shortHeader), 0);
}

TEST_F(FavouriteStore, EndOfRunAppliesChangesInOrder) {
  ASSERT_EQ(add("Keep"), 1);
  const std::string all = recordpoigetdata_sync(store, 1, 0);
  const uint32_t pid =
      ov_strtoui(std::regex_replace(all, std::regex(".*\"pid\":\"([0-9]+)\".*"), "$1").c_str(), nullptr, 10);
  // The second value is 100 more than the id, so item 70 carries 170.
  auto item = [](uint32_t id, const char* name) {
    RecordData r{};
    r.name = const_cast<char*>(name);
    return RecordToSyncML(&r, id, 100 + id);
  };
  // Built from the back, because each node points to its successor. The store sees replace, add
  // and then the unknown kind 9. The replace uses the pid of the local record, which is how "Keep"
  // becomes "Kept2".
  ModifyDataList unknown{9, item(77, "Never"), nullptr};
  ModifyDataList added{SYNC_KIND_ADD, item(70, "FromServer"), &unknown};
  ModifyDataList replaced{SYNC_KIND_REPLACE, item(pid, "Kept2"), &added};
  SyncMLCallBack event{};
  event.kind = SYNC_EVENT_FINISHED;
  event.changes = &replaced;
  EXPECT_EQ(RecordPOISyncML_Notify(store, &event), 1);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 7}})) << "an unknown kind ends the run";
  EXPECT_EQ(names(), "Kept2,FromServer") << "what came before it was applied, nothing after";

  calls.clear();
  // Id 70 is the one "FromServer" was added under in the first event, so the delete finds that
  // record. A run applied to its end reports code 2 with argument 1.
  ModifyDataList deleted{SYNC_KIND_DELETE, item(70, "FromServer"), nullptr};
  event.changes = &deleted;
  EXPECT_EQ(RecordPOISyncML_Notify(store, &event), 1);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(names(), "Kept2");
  // The list nodes are locals; the items they carry remain the test's to free after both events.
  for (ModifyDataList* l : {&unknown, &added, &replaced, &deleted}) FreeSCBaseData(l->data);
}

TEST_F(FavouriteStore, ARecordThatDoesNotConvertIsSkippedAtCreate) {
  ASSERT_EQ(add("Good"), 1);
  SCBaseData broken{0, 0, 8, const_cast<char*>("not json")};
  // Handed to the manager directly, since recordpoiadddata_sync would reject this text. An id
  // other than 0 shows that it was stored, so the next create has to read it.
  ASSERT_NE(SMLManagerAddData(store->manager, &broken, 0).id, 0u);
  recordpoidestroy_sync(store);
  open();
  EXPECT_EQ(names(), "Good");
  EXPECT_EQ(recordpoigetcount_sync(store), 1u);
}

TEST_F(FavouriteStore, NullStoreAndNoPassword) {
  EXPECT_EQ(recordpoicreate_sync(nullptr), nullptr);
  EXPECT_EQ(recordpoinotify_sync(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(recordpoiadddata_sync(nullptr, "{}", 0), 0);
  EXPECT_EQ(recordpoidataclear_sync(nullptr), 0);
  EXPECT_EQ(recordpoisyncml_sync(nullptr), 0);
  EXPECT_EQ(recordpoiisbusy_sync(nullptr), 0);
  // These two return nothing; the test is that they get through a null store.
  recordpoidestroysyncml_sync(nullptr);
  recordpoidestroy_sync(nullptr);
  ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
  // The password is gone, so no store is created for "bob". The store from SetUp stays open and is
  // destroyed in TearDown.
  EXPECT_EQ(recordpoicreate_sync("bob"), nullptr);
}

}  // namespace
