#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {
namespace fs = std::filesystem;
constexpr const char* kFolder = "sync/tester/Recordpoi";
constexpr uint32_t kStore = 1001;
constexpr char kProduct = 101;

std::string u32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

SCBaseData rec(uint32_t id, uint32_t time, const char* text) {
  return SCBaseData{id, time, static_cast<uint32_t>(std::char_traits<char>::length(text)), const_cast<char*>(text)};
}

std::string dbRecord(uint32_t id, uint32_t time, const std::string& data) {
  return u32(id) + u32(time) + u32(static_cast<uint32_t>(data.size())) + data;
}

std::string dbFile(char product, const std::vector<std::string>& records) {
  std::string s(1, product);
  s += u32(static_cast<uint32_t>(records.size())) + u32(0);
  for (const std::string& r : records) s += r;
  return s;
}

std::string logEntry(uint32_t store, uint8_t op, uint8_t mark, uint32_t id, uint32_t time, const std::string& data) {
  return u32(store) + std::string(1, static_cast<char>(op)) + std::string(1, static_cast<char>(mark)) + u32(id) +
         u32(time) + u32(static_cast<uint32_t>(data.size())) + data;
}

class SyncFiles : public ::testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();

  void SetUp() override {
    jvm.clearRoots();
    rspack::PackageWriter w;
    for (int item : {300, 301, 302}) w.add(item, "101");
    ASSERT_TRUE(w.write(jvm.root(0) / "res/api/module.rs"));
    fs::create_directories(dir());
  }
  fs::path dir() const { return jvm.root(0) / kFolder; }
  std::string read(const char* name) const {
    return fs::exists(dir() / name) ? qtest::readFile(dir() / name) : std::string("<none>");
  }
  void write(const char* name, const std::string& bytes) const { qtest::writeFile(dir() / name, bytes); }
  // Makes the temporary name unusable, as a write cut short would.
  void blockTemp(const char* name) const { fs::create_directories(dir() / name / "x"); }
  void unblockTemp(const char* name) const { fs::remove_all(dir() / name); }
};

// --- record database ---

TEST_F(SyncFiles, DatabaseFileIsWrittenNewestFirstAndReplaceMovesToHead) {
  SMDB* db = SMDBCreate(kStore, kFolder);
  ASSERT_NE(db, nullptr);
  SCBaseData a = rec(11, 500, "{\"name\":\"a\"}");
  SCBaseData b = rec(12, 600, "bee");
  ASSERT_EQ(SMDBAddData(db, kStore, &a), 1);
  ASSERT_EQ(SMDBAddData(db, kStore, &b), 1);
  ASSERT_EQ(SMDBSaveCurrentData(db), 1);
  EXPECT_EQ(read("1001.db"), dbFile(kProduct, {dbRecord(12, 600, "bee"), dbRecord(11, 500, "{\"name\":\"a\"}")}));
  EXPECT_EQ(read("999999.db"), "<none>") << "the temporary file is renamed over";

  SCBaseData a2 = rec(11, 700, "A2");
  ASSERT_EQ(SMDBReplaceData(db, kStore, &a2), 1);
  SCBaseData unknown = rec(99, 1, "x");
  EXPECT_EQ(SMDBReplaceData(db, kStore, &unknown), 0);
  ASSERT_EQ(SMDBDestroy(db), 1);
  EXPECT_EQ(read("1001.db"), dbFile(kProduct, {dbRecord(11, 700, "A2"), dbRecord(12, 600, "bee")}));

  // Loaded back in file order, data zero-terminated.
  db = SMDBCreate(kStore, kFolder);
  int32_t count = 0;
  SCBaseList* list = SMDBGetdata(db, kStore, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list->data->id, 11u);
  EXPECT_STREQ(list->data->data, "A2");
  EXPECT_EQ(list->next->data->id, 12u);
  EXPECT_EQ(SMDBGetdata(db, 1002, &count), nullptr) << "another store";
  EXPECT_EQ(count, 0);
  SMDBReplaceDataTime(db, 12, 900);  // saved at once
  EXPECT_EQ(read("1001.db"), dbFile(kProduct, {dbRecord(11, 700, "A2"), dbRecord(12, 900, "bee")}));
  SMDBDestroy(db);
}

TEST_F(SyncFiles, DatabaseAddKeepsExistingRecords) {
  SMDB* db = SMDBCreate(kStore, kFolder);
  SCBaseData a = rec(1, 10, "same");
  SCBaseData sameId = rec(1, 20, "other");
  SCBaseData sameBytes = rec(2, 30, "same");
  EXPECT_EQ(SMDBAddData(db, kStore, &a), 1);
  EXPECT_EQ(SMDBAddData(db, kStore, &sameId), 1);
  EXPECT_EQ(SMDBAddData(db, kStore, &sameBytes), 1);
  EXPECT_EQ(SMDBAddData(db, 7, &a), 0);
  int32_t count = 0;
  SCBaseList* list = SMDBGetdata(db, kStore, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list->data->time, 10u);
  EXPECT_STREQ(SMDBLUIDFindData(db, 1)->data, "same");
  EXPECT_EQ(SMDBLUIDFindData(db, 2), nullptr);
  SMDBDestroy(db);
}

TEST_F(SyncFiles, DamagedDatabaseFilesAreRefusedAndKept) {
  const std::string good = dbRecord(5, 1, "abc");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong product byte", dbFile(102, {good})},
      {"count beyond the file", dbFile(kProduct, {good}).replace(1, 4, u32(2))},
      {"huge count", dbFile(kProduct, {good}).replace(1, 4, u32(0xFFFFFFFF))},
      {"length beyond the file", dbFile(kProduct, {dbRecord(5, 1, "abc").replace(8, 4, u32(4))})},
      {"length near 4 GiB", dbFile(kProduct, {dbRecord(5, 1, "abc").replace(8, 4, u32(0xFFFFFFF0))})},
      {"cut record header", dbFile(kProduct, {good}).substr(0, 15)},
      {"short header", std::string(1, kProduct) + u32(0)},
  };
  for (const Case& c : cases) {
    write("1001.db", c.bytes);
    SMDB* db = SMDBCreate(kStore, kFolder);
    ASSERT_NE(db, nullptr);
    int32_t count = 9;
    EXPECT_EQ(SMDBGetdata(db, kStore, &count), nullptr) << c.name;
    EXPECT_EQ(count, 0) << c.name;
    SCBaseData r = rec(6, 2, "new");
    EXPECT_EQ(SMDBAddData(db, kStore, &r), 0) << c.name;
    EXPECT_EQ(SMDBDeleteData(db, kStore, 5), 0) << c.name;
    EXPECT_EQ(SMDBLUIDFindData(db, 5), nullptr) << c.name;
    SMDBDestroy(db);
    EXPECT_EQ(read("1001.db"), c.bytes) << c.name << ": the stored file is left as it was";
  }
}

TEST_F(SyncFiles, DeletedRecordsStayDeletedAcrossDestroy) {
  write("1001.db", dbFile(kProduct, {dbRecord(1, 1, "one"), dbRecord(2, 2, "two")}));
  SMDB* db = SMDBCreate(kStore, kFolder);
  EXPECT_EQ(SMDBDeleteData(db, kStore, 1), 1);
  EXPECT_EQ(SMDBDeleteData(db, kStore, 2), 1);
  EXPECT_EQ(SMDBDeleteData(db, kStore, 3), 1) << "an unknown LUID is no failure";
  // The emptied list is not read from the file again.
  int32_t count = 9;
  SMDBGetdata(db, kStore, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SMDBDestroy(db), 1);
  EXPECT_EQ(read("1001.db"), "<none>");

  db = SMDBCreate(kStore, kFolder);
  EXPECT_EQ(SMDBGetdata(db, kStore, &count), nullptr);
  EXPECT_EQ(count, 0);
  SMDBDestroy(db);
}

TEST_F(SyncFiles, InterruptedDatabaseSaveKeepsTheOldFile) {
  const std::string old = dbFile(kProduct, {dbRecord(1, 1, "one")});
  write("1001.db", old);
  SMDB* db = SMDBCreate(kStore, kFolder);
  SCBaseData r = rec(2, 2, "two");
  ASSERT_EQ(SMDBAddData(db, kStore, &r), 1);
  blockTemp("999999.db");
  EXPECT_EQ(SMDBSaveCurrentData(db), 0);
  EXPECT_EQ(read("1001.db"), old);
  EXPECT_EQ(db->dirty, 1) << "still to be saved";
  unblockTemp("999999.db");
  EXPECT_EQ(SMDBDestroy(db), 1);
  EXPECT_EQ(read("1001.db"), dbFile(kProduct, {dbRecord(2, 2, "two"), dbRecord(1, 1, "one")}));
}

TEST_F(SyncFiles, PathsOfTwoHundredFiftySixBytesAreRefused) {
  const std::string longFolder = "sync/" + std::string(245, 'u');  // + "/1001.db" = 258 bytes
  EXPECT_EQ(SMDBCreate(kStore, longFolder.c_str()), nullptr);
  EXPECT_EQ(SMLogCreate(longFolder.c_str()), nullptr);
  SMDB* db = SMDBCreate(kStore, ("sync/" + std::string(240, 'u')).c_str());  // temporary path 255 bytes
  EXPECT_NE(db, nullptr);
  SMDBDestroy(db);
  fs::remove(jvm.root(0) / "res/api/module.rs");
  EXPECT_EQ(SMDBCreate(kStore, kFolder), nullptr) << "no product item";
  EXPECT_EQ(AnchorCreate(kFolder), nullptr);
}

// --- anchors ---

TEST_F(SyncFiles, AnchorFileKeepsOrTakesTheNextAnchor) {
  Anchor* a = AnchorCreate(kFolder);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AnchorGetLast(a), nullptr);
  time_t before = time(nullptr);
  std::string next = AnchorGetNext(a);
  time_t after = time(nullptr);
  char want[2][15];
  for (int i = 0; i < 2; ++i) {
    time_t t = i ? after : before;
    strftime(want[i], sizeof want[i], "%Y%m%d%H%M%S", gmtime(&t));
  }
  EXPECT_TRUE(next == want[0] || next == want[1]) << next;
  EXPECT_EQ(AnchorReplace(a), 1);
  AnchorDestroy(a);
  const std::string file = std::string(1, kProduct) + u32(0) + std::string(1, 14) + next;
  EXPECT_EQ(read("anchor"), file);
  EXPECT_EQ(read("anchor-old"), "<none>");

  // A run without AnchorReplace writes back what it read.
  a = AnchorCreate(kFolder);
  EXPECT_STREQ(AnchorGetLast(a), next.c_str());
  AnchorGetNext(a);
  AnchorDestroy(a);
  EXPECT_EQ(read("anchor"), file);

  // AnchorReplace without a next anchor writes nothing.
  write("anchor", std::string(1, kProduct) + u32(0) + std::string(1, 1) + "7");
  a = AnchorCreate(kFolder);
  AnchorReplace(a);
  AnchorDestroy(a);
  EXPECT_EQ(read("anchor"), std::string(1, kProduct) + u32(0) + std::string(1, 1) + "7");

  a = AnchorCreate(kFolder);
  AnchorClear(a);
  EXPECT_EQ(AnchorGetLast(a), nullptr);
  EXPECT_EQ(read("anchor"), "<none>");
  EXPECT_EQ(DestroyAnchor(a), 1);
}

TEST_F(SyncFiles, DamagedAnchorFilesGiveNoLastAnchor) {
  const std::string head = std::string(1, kProduct) + u32(0);
  struct Case {
    const char* name;
    std::string bytes;
    const char* last;
  } cases[] = {
      {"empty", "", nullptr},
      {"no length byte", head, nullptr},
      {"text shorter than its length", head + std::string(1, 20) + "2013070509", nullptr},
      {"exact", head + std::string(1, 3) + "abc", "abc"},
      {"other product byte (not checked)", std::string(1, 7) + u32(0) + std::string(1, 2) + "xy", "xy"},
  };
  for (const Case& c : cases) {
    write("anchor", c.bytes);
    Anchor* a = AnchorCreate(kFolder);
    ASSERT_NE(a, nullptr);
    if (c.last) {
      EXPECT_STREQ(AnchorGetLast(a), c.last) << c.name;
    } else {
      EXPECT_EQ(AnchorGetLast(a), nullptr) << c.name;
    }
    DestroyAnchor(a);
  }
}

TEST_F(SyncFiles, InterruptedAnchorWriteKeepsTheOldFile) {
  const std::string old = std::string(1, kProduct) + u32(0) + std::string(1, 3) + "old";
  write("anchor", old);
  Anchor* a = AnchorCreate(kFolder);
  AnchorGetNext(a);
  AnchorReplace(a);
  blockTemp("anchor-old");
  AnchorDestroy(a);
  EXPECT_EQ(read("anchor"), old);
}

// --- change logs ---

struct Change {
  uint8_t op;
  uint32_t id;
  uint8_t mark;
  const char* data;
};

std::string logFile(uint8_t headerMark, const std::vector<Change>& entries, uint32_t store = kStore) {
  std::string s(1, kProduct);
  s += static_cast<char>(headerMark);
  for (const Change& c : entries) s += logEntry(store, c.op, c.mark, c.id, c.id * 10, c.data);
  return s;
}

TEST_F(SyncFiles, FoldingRule) {
  enum { A = SYNC_KIND_ADD, D = SYNC_KIND_DELETE, R = SYNC_KIND_REPLACE };
  struct Case {
    const char* name;
    std::vector<Change> in;
    std::vector<Change> out;  // empty: the log folds away and its file goes
  } cases[] = {
      {"add delete", {{A, 5, 1, "a"}, {D, 5, 1, ""}}, {}},
      {"add delete, marks differ", {{A, 5, 0, "a"}, {D, 5, 1, ""}}, {{A, 5, 0, "a"}, {D, 5, 1, ""}}},
      {"add add", {{A, 1, 1, "first"}, {A, 1, 0, "second"}}, {{A, 1, 1, "first"}}},
      {"add replace", {{A, 1, 1, "a"}, {R, 1, 1, "b"}}, {{A, 1, 1, "b"}}},
      {"add replace, marks differ", {{A, 9, 0, "a"}, {R, 9, 1, "b"}}, {{A, 9, 0, "a"}, {R, 9, 1, "b"}}},
      {"delete add", {{D, 7, 1, ""}, {A, 7, 1, "back"}}, {{R, 7, 1, "back"}}},
      {"delete add, marks differ", {{D, 7, 1, ""}, {A, 7, 0, "back"}}, {{D, 7, 1, ""}, {A, 7, 0, "back"}}},
      {"delete delete", {{D, 2, 1, ""}, {D, 2, 0, ""}}, {{D, 2, 1, ""}}},
      {"delete replace", {{D, 2, 1, ""}, {R, 2, 1, "r"}}, {{D, 2, 1, ""}}},
      {"replace delete", {{R, 4, 1, "r"}, {D, 4, 1, ""}}, {{D, 4, 1, ""}}},
      {"replace replace", {{R, 4, 1, "r1"}, {R, 4, 1, "r2"}}, {{R, 4, 1, "r2"}}},
      {"replace replace, marks differ", {{R, 4, 1, "r1"}, {R, 4, 0, "r2"}}, {{R, 4, 1, "r1"}, {R, 4, 0, "r2"}}},
      {"replace add", {{R, 3, 1, "r"}, {A, 3, 1, "a"}}, {{R, 3, 1, "r"}}},
      {"others keep their place",
       {{A, 1, 1, "x"}, {A, 2, 1, "y"}, {A, 3, 1, "z"}, {D, 2, 1, ""}, {R, 1, 1, "x2"}},
       {{A, 1, 1, "x2"}, {A, 3, 1, "z"}}},
      {"later changes fold into the latest entry",
       {{A, 9, 0, "a"}, {R, 9, 1, "b"}, {D, 9, 1, ""}},
       {{A, 9, 0, "a"}, {D, 9, 1, ""}}},
  };
  for (const Case& c : cases) {
    SMLog* log = SMLogCreate(kFolder);
    ASSERT_NE(log, nullptr);
    const std::string in = logFile(1, c.in);
    write("OutSyncML", in);
    SMLogList* list = reinterpret_cast<SMLogList*>(1);
    int mark = SMLogGetDataList(log, &list);
    if (c.out.empty()) {
      EXPECT_EQ(list, nullptr) << c.name;
      EXPECT_EQ(mark, 0) << c.name;
      EXPECT_EQ(read("OutSyncML"), "<none>") << c.name;
    } else {
      ASSERT_NE(list, nullptr) << c.name;
      EXPECT_EQ(mark, 1) << c.name;
      EXPECT_EQ(list->count, static_cast<int32_t>(c.out.size())) << c.name;
      size_t i = 0;
      for (SMLogNode* n = list->head; n; n = n->next, ++i) {
        ASSERT_LT(i, c.out.size()) << c.name;
        EXPECT_EQ(n->operation, c.out[i].op) << c.name << " #" << i;
        EXPECT_EQ(n->data->id, c.out[i].id) << c.name << " #" << i;
        EXPECT_STREQ(n->data->data, c.out[i].data) << c.name << " #" << i;
      }
      EXPECT_EQ(list->tail->next, nullptr) << c.name;
      // A folded log is rewritten as it now stands (times travel with the data).
      if (c.in.size() != c.out.size()) {
        SMLogNode* n = list->head;
        std::string want(1, kProduct);
        want += '\1';
        for (; n; n = n->next) {
          want += logEntry(kStore, n->operation, n->mark, n->data->id, n->data->time, n->data->data);
        }
        EXPECT_EQ(read("OutSyncML"), want) << c.name;
      }
    }
    EXPECT_EQ(read("OutSyncML-old"), "<none>") << c.name;
    SMLogDestroy(log);
  }
}

TEST_F(SyncFiles, LogEntriesOfAnotherStoreAreDropped) {
  write("OutSyncML",
        logFile(0, {{1, 1, 0, "a"}}) + logEntry(1002, 1, 0, 2, 20, "b") + logEntry(kStore, 1, 0, 3, 30, "c"));
  SMLog* log = SMLogCreate(kFolder);
  SMLogList* list = nullptr;
  EXPECT_EQ(SMLogGetDataList(log, &list), 0) << "header mark 0";
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(list->head->next->data->id, 3u);
  EXPECT_EQ(SMLogDeleteData(log, 1002, 1), 0) << "another store";
  SMLogDestroy(log);
}

TEST_F(SyncFiles, LogWritesAreByteExact) {
  SMLog* log = SMLogCreate(kFolder);
  SCBaseData a = rec(5, 50, "five");
  SCBaseData d{6, 60, 0, nullptr};
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_ADD, &a, 0), 1);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\0' + logEntry(kStore, 1, 0, 5, 50, "five"));
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_DELETE, &d, 1), 1);  // sets the header mark first
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + logEntry(kStore, 1, 0, 5, 50, "five") +
                                   logEntry(kStore, 2, 1, 6, 60, ""));

  // The incoming log has its own file.
  SMLogSetLogType(log, SYNC_LOG_INCOMING);
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_REPLACE, &a, 1), 1);
  EXPECT_EQ(read("InSyncML"), std::string(1, kProduct) + '\1' + logEntry(kStore, 3, 1, 5, 50, "five"));

  // One entry left: 20 + L bytes, header mark and entry mark 0.
  SMLogSetLogType(log, SYNC_LOG_OUTGOING);
  SMLogList* list = nullptr;
  ASSERT_EQ(SMLogGetDataList(log, &list), 1);
  ASSERT_EQ(SMLogDeleteData(log, kStore, 6), 1);
  EXPECT_EQ(SMLogGetCurrentList(log)->count, 1);
  ASSERT_EQ(SMLogWriteCurrentList(log), 1);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\0' + logEntry(kStore, 1, 0, 5, 50, "five"));
  EXPECT_EQ(read("OutSyncML").size(), 20u + 4u);

  SMLogSetUnWork(log, kStore);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + logEntry(kStore, 1, 1, 5, 50, "five"));
  SMLogWorked(log, kStore);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\0' + logEntry(kStore, 1, 0, 5, 50, "five"));
  SMLogClearData(log);
  EXPECT_EQ(read("OutSyncML"), "<none>");
  EXPECT_EQ(read("InSyncML").empty(), false);
  SMLogDeleteFile(log);
  EXPECT_EQ(read("InSyncML"), "<none>");
  SMLogDestroy(log);
}

// While a run holds the outgoing log, what is appended after its part stays
// out of its list and survives its rewrites and its clear, marks and all.
TEST_F(SyncFiles, HeldLogKeepsWhatWasAppendedAfterTheRunsPart) {
  SMLog* log = SMLogCreate(kFolder);
  SCBaseData a = rec(5, 50, "five"), b = rec(6, 60, "six"), late = rec(7, 70, "late");
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_ADD, &a, 0), 1);
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_ADD, &b, 0), 1);
  SMLogList* list = nullptr;
  SMLogGetDataList(log, &list);
  SMLogHoldOutgoing(log);
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_ADD, &late, 1), 1);
  const std::string lateEntry = logEntry(kStore, 1, 1, 7, 70, "late");
  ResetSLog(log);
  ASSERT_EQ(SMLogGetDataList(log, &list), 1) << "the file's header mark";
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2) << "the late entry is not the run's";
  // The run's rewrite (one confirmed) and its clear (all confirmed).
  ASSERT_EQ(SMLogDeleteData(log, kStore, 5), 1);
  ASSERT_EQ(SMLogWriteCurrentList(log), 1);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + logEntry(kStore, 1, 0, 6, 60, "six") + lateEntry);
  SMLogWorked(log, kStore);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + logEntry(kStore, 1, 0, 6, 60, "six") + lateEntry);
  SMLogClearData(log);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + lateEntry);
  SMLogClearData(log);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\1' + lateEntry) << "still not the run's";
  // Released, the log is whole again.
  SMLogReleaseOutgoing(log);
  ASSERT_EQ(SMLogGetDataList(log, &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list->head->data->id, 7u);
  SMLogClearData(log);
  EXPECT_EQ(read("OutSyncML"), "<none>");
  SMLogDestroy(log);
}

TEST_F(SyncFiles, CutLastLogEntryIsDropped) {
  const std::string whole = logFile(1, {{1, 1, 1, "one"}, {1, 2, 1, "two"}});
  const std::string cut = logEntry(kStore, 1, 1, 3, 30, "three").substr(0, 20);
  for (size_t keep : {size_t{5}, size_t{18}, cut.size()}) {
    write("OutSyncML", whole + cut.substr(0, keep));
    SMLog* log = SMLogCreate(kFolder);
    SMLogList* list = nullptr;
    ASSERT_EQ(SMLogGetDataList(log, &list), 1) << keep;
    EXPECT_EQ(list->count, 2) << keep;
    EXPECT_EQ(read("OutSyncML"), whole) << keep << ": rewritten without the cut entry";
    SMLogDestroy(log);
  }
  // An append after a cut entry starts where the whole entries end.
  write("OutSyncML", whole + cut);
  SMLog* log = SMLogCreate(kFolder);
  SCBaseData four = rec(4, 40, "four");
  ASSERT_EQ(SMLogWriteData(log, kStore, SYNC_KIND_ADD, &four, 1), 1);
  EXPECT_EQ(read("OutSyncML"), whole + logEntry(kStore, 1, 1, 4, 40, "four"));
  SMLogDestroy(log);
}

TEST_F(SyncFiles, ForeignOrDamagedLogsAreNotParsed) {
  SMLog* log = SMLogCreate(kFolder);
  const std::string foreign = std::string(1, 7) + '\1' + logEntry(kStore, 1, 1, 1, 10, "x");
  write("OutSyncML", foreign);
  SMLogList* list = reinterpret_cast<SMLogList*>(0x10);
  EXPECT_EQ(SMLogGetDataList(log, &list), 0);
  EXPECT_EQ(list, reinterpret_cast<SMLogList*>(0x10)) << "a failed parse leaves the pointer alone";
  EXPECT_EQ(SMLogDeleteData(log, kStore, 1), 0);
  EXPECT_EQ(read("OutSyncML"), foreign);
  EXPECT_EQ(PraseSMLogFileData(log, nullptr, 4), 0);
  EXPECT_EQ(PraseSMLogFileData(log, "e", 0), 0);
  fs::remove(dir() / "OutSyncML");
  EXPECT_EQ(SMLogDeleteData(log, kStore, 1), 0) << "no file";
  EXPECT_EQ(SMLogGetDataList(log, &list), 0);
  EXPECT_EQ(list, nullptr);
  SMLogDestroy(log);
}

TEST_F(SyncFiles, InterruptedLogRewritesKeepTheOldFile) {
  const std::string folding = logFile(1, {{1, 1, 1, "a"}, {3, 1, 1, "b"}});
  write("OutSyncML", folding);
  blockTemp("OutSyncML-old");
  SMLog* log = SMLogCreate(kFolder);
  SMLogList* list = nullptr;
  ASSERT_EQ(SMLogGetDataList(log, &list), 1);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(read("OutSyncML"), folding) << "the fold is not written, the old file stays";
  EXPECT_EQ(SMLogWriteCurrentList(log), 0);
  EXPECT_EQ(read("OutSyncML"), folding);
  unblockTemp("OutSyncML-old");
  EXPECT_EQ(SMLogWriteCurrentList(log), 1);
  EXPECT_EQ(read("OutSyncML"), std::string(1, kProduct) + '\0' + logEntry(kStore, 1, 0, 1, 10, "b"));
  SMLogDestroy(log);
}

}  // namespace
