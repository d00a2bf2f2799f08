/*
 * Runs a sync manager against server messages built by hand and checks what each one leaves
 * behind: the Statuses in the reply, the incoming and outgoing logs, the run's change list and the
 * id pairs waiting for a Map. A message test calls beginRun with a message number, opens a reply
 * with startReply, feeds XML through receive and reads the result of finishReply. The tests share
 * the fixture's manager m, and those that need another user, password or clock destroy it and
 * create it again. The log has one type in use at a time, so reading the other type switches it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/services/data/syncml/sync_fixture.h"

using namespace syncfix;
namespace fs = std::filesystem;

namespace {

// The helpers turn linked lists and reply XML into short strings, so that one comparison covers
// content, order and length together, and a failed check prints the whole list.
class SyncManager : public ManagerTest {
 protected:
  // Ids of the manager's lists.
  std::string modifyIds() const {
    // Entries read kind:id in list order, where the kinds show as 1 for Add, 2 for Delete and 3
    // for Replace. An empty list gives "-", which keeps it apart from a string that was never
    // filled.
    std::string s;
    for (ModifyDataList* l = m->modifyList; l; l = l->next)
      s += (s.empty() ? "" : ",") + std::to_string(l->kind) + ":" + std::to_string(l->data->id);
    return s.empty() ? "-" : s;
  }
  // Entries read luid=guid, the local id first and the server's id second, so 899=4001 is local
  // record 899 for server record 4001.
  std::string pairs() const {
    std::string s;
    for (LGList* l = m->lgList; l; l = l->next)
      s += (s.empty() ? "" : ",") + std::to_string(l->luid) + "=" + std::to_string(l->guid);
    return s.empty() ? "-" : s;
  }
  // This changes the log's state as well as reading it: the given type stays in use after the
  // call, and a later check that depends on the log type has to set it again.
  std::string logIds(int32_t type) {
    SMLogSetLogType(m->log, type);
    SMLogList* list = nullptr;
    SMLogGetDataList(m->log, &list);
    return ids(list);
  }
  // The Status commands of a reply, as "Cmd CmdRef [TargetRef] [SourceRef] code".
  static std::string statuses(const std::string& xml) {
    // A plain text search is enough because Status elements do not nest. The piece cut out stops
    // before the closing Status tag, so the last closing tag it can hold is that of a child
    // element.
    std::string out;
    for (size_t at = xml.find("<Status>"); at != std::string::npos; at = xml.find("<Status>", at + 1)) {
      const std::string s = xml.substr(at, xml.find("</Status>", at) - at);
      auto field = [&](const char* tag) {
        // The closing bracket is part of the search text, so Cmd does not match CmdID or CmdRef.
        // The first match counts: for Data that is the status code, which comes before the Data of
        // an Item that carries an anchor. A missing element gives an empty string.
        const std::string open = std::string("<") + tag + ">";
        const size_t b = s.find(open);
        if (b == std::string::npos) return std::string();
        return s.substr(b + open.size(), s.find("</", b) - b - open.size());
      };
      std::string line = field("Cmd") + " " + field("CmdRef");
      if (!field("TargetRef").empty()) line += " t" + field("TargetRef");
      if (!field("SourceRef").empty()) line += " s" + field("SourceRef");
      line += " " + field("Data");
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }
  // Answers a server message the way a run does while it still replies.
  std::string answer(const std::string& body, int* result = nullptr) {
    // The reply has to be open before the message arrives, because the callbacks add their
    // Statuses to it while the message is being parsed.
    startReply();
    const int r = receive(serverMessage(body));
    if (result) *result = r;
    return statuses(finishReply());
  }
};

// A null argument leaves its element out, which differs from an empty one. Target is the record's
// id on this device and Source its id on the server. A Target of "0", or none, marks a record the
// device does not know yet.
std::string sItem(const char* target, const char* source, const char* data) {
  std::string s = "<Item>";
  if (target) s += std::string("<Target><LocURI>") + target + "</LocURI></Target>";
  if (source) s += std::string("<Source><LocURI>") + source + "</LocURI><LocName>1700000000</LocName></Source>";
  if (data) s += std::string("<Data>") + data + "</Data>";
  return s + "</Item>";
}

// The Sync itself has CmdID 3, so its own answer reads "Sync 3", and the commands passed in are
// numbered from 4.
std::string sSync(const std::string& commands) {
  return "<Sync><CmdID>3</CmdID><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>127.0.0.1:7000</LocURI>"
         "</Source>" +
         commands + "</Sync>";
}

}  // namespace

TEST_F(SyncManager, CreateNeedsThePasswordSettingAndNeverShowsIt) {
  SMLManagerDestroy(m);
  m = nullptr;
  // With a null password argument the manager falls back to this setting. When both are missing,
  // creation fails, and the debug output names the setting so that the cause can be found.
  ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
  EXPECT_EQ(SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi"), nullptr);
  bool said = false;
  for (const std::string& line : jvm.debugLines()) said |= line.find("sync.password") != std::string::npos;
  EXPECT_TRUE(said);
  // A password does not make up for a missing user name.
  EXPECT_EQ(SMLMmanagerCreate(nullptr, "x", kStore, "Recordpoi"), nullptr);
  ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, "s3cr3t-pw");
  m = SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->password, "s3cr3t-pw");
  EXPECT_EQ(m->storeId, kStore);
  EXPECT_TRUE(fs::is_directory(jvm.root(0) / "sync/alice/Recordpoi")) << "the manager makes its work folder";
  // Covers the lines written during the failed creations as well as the successful one, since the
  // debug output is kept for the whole test.
  for (const std::string& line : jvm.debugLines()) EXPECT_EQ(line.find("s3cr3t-pw"), std::string::npos) << line;
}

TEST_F(SyncManager, UserNamesBecomeOnePathComponent) {
  struct Case {
    const char* user;
    const char* folder;  // null: refused
  };
  // The 15 covers "sync/" (5) and "/Recordpoi" (10), the 14 covers "/OutSyncML-old", which leaves
  // 227 characters for the name. The limit is on the longest file path inside the folder, not on
  // the folder's own path.
  const std::string longest(256 - 14 - 15, 'n');  // "sync/" + name + "/Recordpoi" + "/OutSyncML-old" = 256
  // Separators, the percent sign and control characters become %XX, and UTF-8 bytes stay as they
  // are. Dots are escaped just when they are the whole name: in "../../etc" the escaped slashes
  // already make it a single component. Escaping the percent sign keeps a name that contains the
  // text %2F apart from one that contains a slash.
  const Case cases[] = {
      {"alice", "sync/alice/Recordpoi"},
      {"li.wei-2@example.com", "sync/li.wei-2@example.com/Recordpoi"},
      {"\xE5\xBC\xA0\xE4\xB8\x89", "sync/\xE5\xBC\xA0\xE4\xB8\x89/Recordpoi"},
      {"../../etc", "sync/..%2F..%2Fetc/Recordpoi"},
      {"..", "sync/%2E%2E/Recordpoi"},
      {".", "sync/%2E/Recordpoi"},
      {"a\\b%c", "sync/a%5Cb%25c/Recordpoi"},
      {"tab\there", "sync/tab%09here/Recordpoi"},
      {"", nullptr},
      {longest.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    char* folder = syncmgr::workFolder(c.user, "Recordpoi");
    EXPECT_EQ(qtest::takeText(folder), c.folder ? c.folder : "<null>") << c.user;
  }
  // One character less, 226, brings the longest file path to 255, which leaves room for a
  // terminator within 256.
  const std::string fits = longest.substr(1);
  EXPECT_NE(qtest::takeText(syncmgr::workFolder(fits.c_str(), "Recordpoi")), "<null>");

  // The same rule seen through the manager: the folder appears below sync under its escaped name,
  // nothing appears beside the root, and a name that is too long makes creation fail.
  SMLManagerDestroy(m);
  m = SMLMmanagerCreate("../../escape", nullptr, kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(fs::is_directory(jvm.root(0) / "sync/..%2F..%2Fescape/Recordpoi"));
  EXPECT_FALSE(fs::exists(jvm.root(0).parent_path() / "escape"));
  EXPECT_EQ(SMLMmanagerCreate(longest.c_str(), nullptr, kStore, "Recordpoi"), nullptr);
}

TEST_F(SyncManager, IdsNeverRepeat) {
  SMLManagerDestroy(m);
  // The virtual clock makes the ids predictable. The manager is created after the clock is set to
  // 5000, because the start of the temporary ids is taken at creation.
  jvm.useVirtualClock(true);
  jvm.advance(5000);
  m = SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  // The fields are id, time, length and data. Id and time are 0 because the manager assigns both,
  // and 12 is the length of the text without its terminator.
  const SCBaseData item{0, 0, 12, const_cast<char*>("{\"name\":\"a\"}")};
  // Temporary ids count down from the clock at creation.
  EXPECT_EQ(SMLManagerAddData(m, &item, 1).id, 4999u);
  EXPECT_EQ(SMLManagerAddData(m, &item, 1).id, 4998u);
  // Clock ids taken in one millisecond still differ.
  jvm.advance(100);
  // The last argument chooses the kind of id: 1 gives a temporary id, 0 one from the clock. At
  // 5000 + 100 the first is 5100, and the second, with the clock unmoved, takes the next number
  // up.
  const uint32_t a = SMLManagerAddData(m, &item, 0).id;
  const uint32_t b = SMLManagerAddData(m, &item, 0).id;
  EXPECT_EQ(a, 5100u);
  EXPECT_EQ(b, 5101u);
  int32_t count = 0;
  SMLManagerGetData(m, &count);
  EXPECT_EQ(count, 1) << "the database keeps one record of equal bytes";
  const SCBaseData other{0, 0, 12, const_cast<char*>("{\"name\":\"b\"}")};
  const uint32_t c = SMLManagerAddData(m, &other, 0).id;

  // A restarted clock must not hand out stored ids again.
  SMLManagerDestroy(m);
  // Switching the virtual clock off and on starts it again from 0, so after the advance it stands
  // at 10 while ids above 5100 are already stored.
  jvm.useVirtualClock(false);
  jvm.useVirtualClock(true);
  jvm.advance(10);
  m = SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  const uint32_t d = SMLManagerAddData(m, &other, 0).id;
  const uint32_t e = SMLManagerAddData(m, &other, 1).id;
  EXPECT_GT(d, c);
  EXPECT_GT(e, d) << "no room below the clock: temporary ids go above too";
  // The pairwise checks above cover neighbours; the set shows that no two of the seven ids are
  // equal, across both kinds and across the restart.
  const std::set<uint32_t> all = {4999, 4998, a, b, c, d, e};
  EXPECT_EQ(all.size(), 7u);
}

TEST_F(SyncManager, LocalChangesAreLoggedUnapplied) {
  const SCBaseData item{0, 0, 3, const_cast<char*>("{x}")};
  const SyncIdTime added = SMLManagerAddData(m, &item, 0);
  ASSERT_NE(added.id, 0u);
  // The stamp and the comparison read the clock separately, so a second may pass between them.
  EXPECT_NEAR(static_cast<double>(added.time), static_cast<double>(GetTime1970()), 2.0);
  // These calls are refused for id 0, a null record and a null manager. None of them may leave an
  // entry, and the file size checked below has room for the first Add alone.
  EXPECT_FALSE(SMLManagerDeleteData(m, 0));
  EXPECT_EQ(SMLManagerReplaceData(m, nullptr).id, 0u);
  EXPECT_EQ(SMLManagerAddData(nullptr, &item, 0).id, 0u);
  const std::string log = qtest::readFile(jvm.root(0) / path("/OutSyncML"));
  // product, header mark, then store id, Add, unapplied, LUID, time, length, data
  ASSERT_EQ(log.size(), 2u + 18 + 3);
  // Offsets: product at 0, mark at 1, store id at 2 to 5, operation at 6, unapplied flag at 7,
  // LUID at 8, time at 12, length at 16, data from 20. The entry head is 4+1+1+4+4+4 = 18 bytes.
  // The mark at 1 stays set until the log has been committed.
  EXPECT_EQ(log[0], 101);
  EXPECT_EQ(log[1], 1);
  EXPECT_EQ(log[6], SYNC_KIND_ADD);
  EXPECT_EQ(log[7], 1);
  EXPECT_EQ(le32(reinterpret_cast<const uint8_t*>(log.data()) + 8), added.id);
  EXPECT_EQ(SMLManagerIsBusy(m), 0);
  EXPECT_EQ(SMLManagerIsBusy(nullptr), 0);
}

TEST_F(SyncManager, ServerHeaderMustBeOfThisSession) {
  beginRun(2);
  struct Case {
    const char* what;
    std::string xml;
    int ok;
  };
  // The good header comes first, then variants that each change one thing, so a refusal can be put
  // down to that field. The session id is the user's name and is compared with its case.
  const Case cases[] = {
      {"good", serverMessage(""), 1},
      {"SessionID in another case", serverMessage("", "Alice"), 0},
      {"other session", serverMessage("", "bob"), 0},
      {"VerDTD 1.1", serverMessage("", kUser, "1.1"), 0},
      {"VerProto 1.1", serverMessage("", kUser, "1.0", "SyncML/1.1"), 0},
  };
  for (const Case& c : cases) {
    startReply();
    EXPECT_EQ(receive(c.xml) == 0, c.ok == 1) << c.what;
    const std::string reply = statuses(finishReply());
    // A refused header makes receive return nonzero and leaves the reply without a single Status,
    // not even one for the header.
    EXPECT_EQ(reply, c.ok ? "SyncHdr 0 tdev-1 s127.0.0.1:7000 212" : "") << c.what;
  }
}

TEST_F(SyncManager, AlertAndSyncAreAnsweredWhileTheRunReplies) {
  beginRun(2);
  const std::string alert =
      "<Alert><CmdID>2</CmdID><Data>201</Data><Item><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>"
      "./contacts</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Last>1</Last><Next>20260101000000</Next>"
      "</Anchor></Meta></Item></Alert>";
  startReply();
  ASSERT_EQ(receive(serverMessage(alert + sSync(""))), 0);
  const std::string xml = finishReply();
  EXPECT_EQ(m->alertCode, 201u);
  EXPECT_EQ(statuses(xml),
            "SyncHdr 0 tdev-1 s127.0.0.1:7000 212|Alert 2 tdev-1 s./contacts 200|Sync 3 tdev-1 s127.0.0.1:7000 200");
  // The Alert's Status hands the server's Next anchor back. The server's Last is not repeated.
  EXPECT_NE(xml.find("<Anchor xmlns=\"syncml:metinf\"><Next>20260101000000</Next></Anchor>"), std::string::npos);

  // From the fourth message on nothing is answered, but changes are still taken.
  m->msgCounter = 4;
  // No reply is opened for this message. The new record gets an id that depends on the clock, so
  // the check looks at the kind alone.
  ASSERT_EQ(receive(serverMessage(alert + sSync("<Add><CmdID>4</CmdID>" + sItem("0", "4001", "{}") + "</Add>"))), 0);
  EXPECT_EQ(modifyIds().substr(0, 2), "1:");
}

TEST_F(SyncManager, ServerChangesAreLoggedAndNewRecordsWaitForAMap) {
  jvm.useVirtualClock(true);
  SMLManagerDestroy(m);
  // Created at 900, the manager hands out 899 and then 898 to new records, which gives the exact
  // ids expected below.
  jvm.advance(900);
  m = SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  beginRun(3);
  // Three ways to address an item: Target "0" and no Target are both new records, while Target
  // "15" names a local id and keeps it, even in an Add.
  const std::string adds = "<Add><CmdID>4</CmdID><Meta><Type xmlns='syncml:metinf'>text/x-json</Type></Meta>" +
                           sItem("0", "4001", "{\"name\":\"a\"}") + sItem(nullptr, "4002", "{\"name\":\"b\"}") +
                           sItem("15", "4003", "{\"name\":\"c\"}") + "</Add>";
  const std::string more = "<Replace><CmdID>5</CmdID>" + sItem("15", "4003", "{\"name\":\"c2\"}") +
                           "</Replace><Delete><CmdID>6</CmdID>" + sItem("16", "4004", nullptr) + "</Delete>";
  EXPECT_EQ(
      answer(sSync(adds + more)),
      "SyncHdr 0 tdev-1 s127.0.0.1:7000 212|Sync 3 tdev-1 s127.0.0.1:7000 200|Add 4 200|Replace 5 200|Delete 6 200");
  // The server knows 15 already, so it needs no Map. The two new records are counted in unmapped,
  // and the cursor waits at the head of the list, where the first Map has to start.
  EXPECT_EQ(pairs(), "899=4001,898=4002") << "only new records get a Map pair";
  EXPECT_EQ(m->unmapped, 2u);
  EXPECT_EQ(m->mapPending, 1);
  EXPECT_EQ(m->mapCursor, m->lgList);
  // The change list keeps the five changes as they came, with 15 in it twice, whereas the log
  // holds one entry per record.
  EXPECT_EQ(modifyIds(), "1:899,1:898,1:15,3:15,2:16");
  EXPECT_EQ(logIds(SYNC_LOG_INCOMING), "899,898,15,16") << "the Add and Replace of 15 fold into one entry";
}

TEST_F(SyncManager, ItemsThatCannotBeTakenAreAnsweredOneByOne) {
  beginRun(3);
  // One item that is not JSON must not stop the two after it. When a command has a failed item it
  // gets a Status per item with its references, instead of one Status for the whole command.
  const std::string adds = "<Add><CmdID>4</CmdID>" + sItem("0", "4001", "not json") +
                           sItem("0", "4002", "{\"name\":\"b\"}") + sItem("0", "4003", "{\"name\":\"c\"}") + "</Add>";
  const std::string replaces = "<Replace><CmdID>5</CmdID>" + sItem("15", "4003", "{\"name\":\"c2\"}") +
                               sItem(nullptr, "4005", "[1,2") + "</Replace>";
  EXPECT_EQ(answer(sSync(adds + replaces)),
            "SyncHdr 0 tdev-1 s127.0.0.1:7000 212|Sync 3 tdev-1 s127.0.0.1:7000 200|"
            "Add 4 t0 s4001 500|Add 4 t0 s4002 200|Add 4 t0 s4003 200|Replace 5 t15 200|Replace 5 s4005 500");
  // The refused items are neither logged nor mapped.
  EXPECT_EQ(pairs().find("=4001"), std::string::npos);
  EXPECT_EQ(pairs().find("=4005"), std::string::npos);
  // The list holds the two accepted items in order of arrival and ends there, so the refused ones
  // took no place in it.
  ASSERT_NE(m->lgList, nullptr);
  ASSERT_NE(m->lgList->next, nullptr);
  EXPECT_EQ(m->lgList->guid, 4002u);
  EXPECT_EQ(m->lgList->next->guid, 4003u);
  EXPECT_EQ(m->lgList->next->next, nullptr);
  EXPECT_EQ(logIds(SYNC_LOG_INCOMING),
            std::to_string(m->lgList->luid) + "," + std::to_string(m->lgList->next->luid) + ",15");
}

// The status table: what each server Status does to the run.
TEST_F(SyncManager, ServerStatusesRetireConfirmedChanges) {
  // The first four fields and refs describe the Status and the run it arrives in. The rest is what
  // must be left afterwards, written as id lists, so a change that was dropped by mistake shows up
  // as well.
  struct Case {
    uint32_t code;
    const char* cmd;
    uint32_t alert;
    bool lastAnchor;
    const char* refs;      // TargetRef/SourceRef elements
    uint8_t classAfter;    // status class, starting from 2
    const char* outLog;    // outgoing log ids left in memory
    int32_t remaining;     // from 3
    const char* slowList;  // slow-sync list ids left (from 11,21)
    const char* inLog;     // incoming log ids (from 15,16)
    const char* changes;   // run change list (from 1:15,1:16)
  };
  // A 200 retires the sent change from the log in a 200 run with a last anchor or a 203 run
  // without one. Under 201 an Add leaves the slow-sync list instead. A 500 still retires under 201
  // and 203, but in a 200 run the change stays. A failed Map drops the incoming change that its
  // SourceRef names.
  const Case cases[] = {
      {200, "Add", 201, false, "", 2, "11,12,13", 2, "21", "15,16", "1:15,1:16"},
      {200, "Add", 203, false, "", 2, "12,13", 2, "11,21", "15,16", "1:15,1:16"},
      {200, "Add", 200, true, "", 2, "12,13", 2, "11,21", "15,16", "1:15,1:16"},
      {200, "Add", 200, false, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {200, "Add", 203, true, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {200, "Delete", 200, true, "", 2, "11,13", 2, "11,21", "15,16", "1:15,1:16"},
      {200, "Delete", 203, false, "", 2, "11,13", 2, "11,21", "15,16", "1:15,1:16"},
      {200, "Delete", 201, false, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {200, "Replace", 200, true, "", 2, "11,12", 2, "11,21", "15,16", "1:15,1:16"},
      {200, "Replace", 201, false, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {202, "SyncHdr", 200, true, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {203, "Alert", 200, true, "", 1, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {212, "SyncHdr", 200, true, "", 0, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {500, "Add", 201, false, "", 0, "11,12,13", 2, "21", "15,16", "1:15,1:16"},
      {500, "Add", 203, false, "", 0, "12,13", 2, "11,21", "15,16", "1:15,1:16"},
      {500, "Add", 200, true, "", 0, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {500, "Delete", 203, false, "", 0, "11,13", 2, "11,21", "15,16", "1:15,1:16"},
      {500, "Delete", 200, true, "", 0, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {500, "Replace", 203, false, "", 0, "11,12", 2, "11,21", "15,16", "1:15,1:16"},
      {500, "Map", 200, true, "<TargetRef>7</TargetRef><SourceRef>0</SourceRef>", 0, "11,12,13", 3, "11,21", "15,16",
       "1:15,1:16"},
      {500, "Map", 200, true, "<TargetRef>4015</TargetRef><SourceRef>1</SourceRef><SourceRef>15</SourceRef>", 0,
       "11,12,13", 3, "11,21", "16", "1:16"},
      {500, "Sync", 200, true, "", 3, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {500, "Put", 200, true, "", 3, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
      {404, "Add", 200, true, "", 2, "11,12,13", 3, "11,21", "15,16", "1:15,1:16"},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.code) + " " + c.cmd + " alert " + std::to_string(c.alert) +
                             (c.lastAnchor ? " last" : " no last") + " " + c.refs;
    // Retired changes and the status class would carry over, so each row starts from a fresh
    // fixture.
    TearDown();
    SetUp();
    // The length 6 is given because the header contains zero bytes, which would end a plain C
    // string. Its last byte equals the length of the anchor text, here 1.
    if (c.lastAnchor) qtest::writeFile(jvm.root(0) / m->folder / "anchor", std::string("\x65\0\0\0\0\x01", 6) + "7");
    beginRun(4, c.alert);
    // Changes sent in the message the Status answers.
    SMLogSetLogType(m->log, SYNC_LOG_INCOMING);
    for (uint32_t id : {15u, 16u}) {
      const SCBaseData r{id, 1, 2, const_cast<char*>("{}")};
      SMLogWriteData(m->log, kStore, SYNC_KIND_ADD, &r, 1);
      // The list takes over the node, so it is allocated on the heap and not freed here.
      ModifyDataList* l = static_cast<ModifyDataList*>(ov_calloc(1, sizeof(ModifyDataList)));
      l->kind = SYNC_KIND_ADD;
      l->data = CopySCBData(&r);
      AddModifyDataList(m, l);
    }
    SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
    const uint8_t kinds[] = {SYNC_KIND_ADD, SYNC_KIND_DELETE, SYNC_KIND_REPLACE};
    // Ids 11, 12 and 13 become an Add, a Delete and a Replace through kinds[id - 11].
    // AddSaveUpData notes them as sent, which is how a Status that names just the command finds
    // its record: Add leads to 11.
    for (uint32_t id = 11; id <= 13; ++id) {
      const SCBaseData r{id, 1, 2, const_cast<char*>("{}")};
      SMLogWriteData(m->log, kStore, kinds[id - 11], &r, 1);
      AddSaveUpData(m, id, kinds[id - 11]);
    }
    SMLogList* out = nullptr;
    // Loads the outgoing entries, so that the Status acts on a list in memory.
    SMLogGetDataList(m->log, &out);
    // Nodes are pushed to the front, so 21 goes in first to give the order 11,21. Id 11 is in the
    // outgoing log too, which shows which of the two a Status touches.
    for (uint32_t id : {21u, 11u}) {
      auto* n = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
      const SCBaseData r{id, 1, 0, nullptr};
      n->operation = SYNC_KIND_ADD;
      n->data = CopySCBData(&r);
      n->next = m->scLogList;
      m->scLogList = n;
    }
    m->remaining = 3;
    // Starting from 2 means that a 2 in the table may also stand for a class left as it was, as
    // with 404.
    m->statusClass = 2;

    ASSERT_EQ(
        receive(serverMessage("<Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>2</CmdRef><Cmd>" + std::string(c.cmd) +
                              "</Cmd>" + c.refs + "<Data>" + std::to_string(c.code) + "</Data></Status>")),
        0)
        << what;
    EXPECT_EQ(m->statusClass, c.classAfter) << what;
    // Read the log in use first: switching drops its list.
    auto listOf = [&](int32_t type) {
      SMLogSetLogType(m->log, type);
      // When no list is loaded, a delete of 999, an id no entry has, makes the log load its list
      // without changing it.
      if (!SMLogGetCurrentList(m->log)) SMLogDeleteData(m->log, kStore, 999);
      return ids(SMLogGetCurrentList(m->log));
    };
    std::string logs[3];
    // The two log types are 1 and 2, so 3 - inUse is the other one, and index 0 stays unused.
    const int32_t inUse = m->log->type;
    logs[inUse] = listOf(inUse);
    logs[3 - inUse] = listOf(3 - inUse);
    EXPECT_EQ(logs[SYNC_LOG_OUTGOING], c.outLog) << what;
    EXPECT_EQ(m->remaining, c.remaining) << what;
    std::string slow;
    for (SMLogNode* n = m->scLogList; n; n = n->next) slow += (slow.empty() ? "" : ",") + std::to_string(n->data->id);
    EXPECT_EQ(slow, c.slowList) << what;
    EXPECT_EQ(logs[SYNC_LOG_INCOMING], c.inLog) << what;
    EXPECT_EQ(modifyIds(), c.changes) << what;
  }
}

TEST_F(SyncManager, CallbacksOfAnotherInstanceFail) {
  beginRun(2);
  syncml::SyncHdr hdr{};
  // An instance id other than the parser's is refused, and so is a null manager. The end of a
  // message and a direct call to the Get handler succeed.
  EXPECT_EQ(myHandleStartMessage(77, m, &hdr), SYNC_CB_FAIL);
  EXPECT_EQ(myHandleStatus(m->parseId, nullptr, nullptr), SYNC_CB_FAIL);
  EXPECT_EQ(myHandleEndMessage(m->parseId, m, true), SYNC_CB_OK);
  EXPECT_EQ(myHandleGet(m->parseId, m, nullptr), SYNC_CB_OK);
  // A Get is not registered, so it fails the whole message.
  startReply();
  EXPECT_NE(receive(serverMessage("<Get><CmdID>2</CmdID></Get>")), 0);
  EXPECT_EQ(statuses(finishReply()), "");
}

TEST_F(SyncManager, RemoveSCLogNodeTakesTheFirstMatchOrARecordlessNode) {
  // Pushing 3, 2, 1 to the front gives the list 1, 2, 3, where node 2 has no record.
  for (uint32_t id : {3u, 2u, 1u}) {
    auto* n = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
    const SCBaseData r{id, 1, 0, nullptr};
    n->data = id == 2 ? nullptr : CopySCBData(&r);
    n->next = m->scLogList;
    m->scLogList = n;
  }
  RemoveSCLogNode(m, 3);  // the recordless node 2 comes first
  ASSERT_NE(m->scLogList, nullptr);
  EXPECT_EQ(m->scLogList->data->id, 1u);
  EXPECT_EQ(m->scLogList->next->data->id, 3u);
  RemoveSCLogNode(m, 3);
  EXPECT_EQ(m->scLogList->next, nullptr);
  RemoveSCLogNode(nullptr, 1);
}
