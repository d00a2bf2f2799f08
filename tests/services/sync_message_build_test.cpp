/*
 * Checks the messages the client builds, mostly as exact XML, and the rules around them: size
 * budget, credentials, framing, inflating and committing to the database. A build test calls
 * beginRun with the message number and startReply with the credential kind, then the command
 * builders, which append to the open message and take their CmdID from a shared counter, and
 * finishReply returns the text. Calls have to come in the order the elements appear. Records
 * handed over in lists stay with the test, which frees them.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "services/sync/sync_run.h"
#include "tests/services/data/syncml/sync_fixture.h"

using namespace syncfix;

namespace {

class SyncMessage : public ManagerTest {};

// The header of message 2 when no credential is sent. Tests for other message numbers replace the
// MsgID.
constexpr const char kReplyHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD>"
    "<VerProto>SyncML/1.0</VerProto><SessionID>alice</SessionID><MsgID>2</MsgID><Target><LocURI>127.0.0.1:7000"
    "</LocURI></Target><Source><LocURI>dev-1</LocURI></Source></SyncHdr><SyncBody>";

// Taking the next node as the last argument lets a list be written as nested calls, read from
// front to back. Null data gives a record of length 0, as a Delete has.
SMLogNode* sNode(int kind, uint32_t id, uint32_t time, const char* data, SMLogNode* next = nullptr) {
  auto* n = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
  const SCBaseData r{id, time, data ? static_cast<uint32_t>(strlen(data)) : 0, const_cast<char*>(data)};
  n->operation = static_cast<uint8_t>(kind);
  n->data = CopySCBData(&r);
  n->next = next;
  return n;
}

// A semicolon follows each id, so an empty list gives an empty string and "17;" cannot be mistaken
// for the start of a longer id.
std::string sIds(const SaveUpIdNode* n) {
  std::string s;
  for (; n; n = n->next) s += std::to_string(n->id) + ";";
  return s;
}

std::string sGzip(const std::string& plain) { return rspack::gzipBytes(plain); }

// A gzip stream ends with the size of its plain content in four bytes, lowest first. Overwriting
// them leaves the compressed data and its checksum intact, so the announced size is the one thing
// wrong.
void sSetSizeField(std::string* gz, uint32_t size) {
  for (int i = 0; i < 4; ++i) (*gz)[gz->size() - 4 + i] = static_cast<char>(size >> (8 * i));
}

}  // namespace

TEST_F(SyncMessage, FirstMessageCarriesCredentialAlertWithAnchorsAndDeviceInformation) {
  // The header's last byte, 0x0e, is 14, the length of the anchor text after it. That text has to
  // come back as Last in the Alert.
  qtest::writeFile(jvm.root(0) / m->folder / "anchor", std::string("\x65\0\0\0\0\x0e", 6) + "20130705093007");
  beginRun(1);
  // The argument picks the credential: 2 announces auth-md5, 1 auth-basic, and 0 leaves the Cred
  // element out.
  startReply(2);
  ASSERT_TRUE(AlertCmd(m, 1, 200));
  ASSERT_TRUE(PutCmd(m));
  // The counter holds the next free CmdID, so it stands at 3 after the Alert (1) and the Put (2).
  EXPECT_EQ(m->cmdCounter, 3);
  std::string xml = finishReply(true);
  // The next anchor is the current time.
  const std::regex next("<Next>[0-9]{14}</Next>");
  // Next depends on the moment of the run, so its form, 14 digits, is checked first and the value
  // is then replaced by N for the exact comparison.
  ASSERT_TRUE(std::regex_search(xml, next)) << xml;
  xml = std::regex_replace(xml, next, "<Next>N</Next>");
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0"
            "</VerDTD><VerProto>SyncML/1.0</VerProto><SessionID>alice</SessionID><MsgID>1</MsgID><Target><LocURI>"
            "127.0.0.1:7000</LocURI></Target><Source><LocURI>dev-1</LocURI></Source><Cred><Meta><Type "
            "xmlns=\"syncml:metinf\">syncml:auth-md5</Type></Meta><Data>alice:38027</Data></Cred></SyncHdr><SyncBody>"
            "<Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source>"
            "<LocURI>dev-1</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>20130705093007</Last><Next>N"
            "</Next></Anchor></Meta></Item></Alert><Put><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">"
            "application/xml</Type></Meta><Item><Source><LocURI>127.0.0.1:7000</LocURI></Source><Data><DevInf "
            "xmlns=\"syncml:devinf\"><VerDTD>aaaaaaaaaaaaaaaaaaaaaaaaa</VerDTD><DevID>1218182THD000001-2</DevID>"
            "<DevTyp>phone</DevTyp><DataStore><SourceRef>./contacts</SourceRef><DisplayName>Phonebook</DisplayName>"
            "<MaxGUIDSize>32</MaxGUIDSize><Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref><Tx-Pref>"
            "<CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref><DSMem><MaxMem>250</MaxMem><MaxID>32652</MaxID>"
            "</DSMem><SyncCap><SyncType>01</SyncType><SyncType>02</SyncType><SyncType>03</SyncType><SyncType>04"
            "</SyncType></SyncCap></DataStore><CTCap><CTType>text/x-vcard</CTType><PropName>VERSION</PropName>"
            "<ValEnum>2.1</ValEnum><ParamName>N</ParamName><ParamName>TEL</ParamName><ParamName>VOICE</ParamName>"
            "<ParamName>CELL</ParamName></CTCap></DevInf></Data></Item></Put><Final/></SyncBody></SyncML>");
}

TEST_F(SyncMessage, AlertWithoutAnchorFileSendsLastZeroAndBasicCredential) {
  // No anchor file was written, as before a first sync, and Last then goes out as 0 instead of
  // being left out.
  beginRun(1);
  startReply(1);
  ASSERT_TRUE(AlertCmd(m, 1, 200));
  const std::string xml = finishReply(true);
  EXPECT_NE(xml.find("<Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type>"), std::string::npos);
  EXPECT_NE(xml.find("<Last>0</Last>"), std::string::npos);
}

TEST_F(SyncMessage, StatusesReferToTheServersMessage) {
  beginRun(2);
  startReply(0);
  EXPECT_EQ(m->cmdCounter, 1) << "the first command has CmdID 1";
  // The second number is the CmdRef, the CmdID of the server command being answered, with 0 for
  // the header. It is separate from the CmdID the Status itself gets from the counter.
  ASSERT_TRUE(StatusCmd(m, "SyncHdr", 0, "dev-1", "127.0.0.1:7000", 212, nullptr));
  ASSERT_TRUE(StatusCmd(m, "Alert", 3, "./contacts", nullptr, 200, "20140101000000"));
  // Without a command name nothing is written. If the counter moved all the same, the numbering of
  // the message would have a gap.
  EXPECT_FALSE(StatusCmd(m, nullptr, 3, nullptr, nullptr, 200, nullptr));
  EXPECT_EQ(m->cmdCounter, 3) << "a failed command does not count";
  EXPECT_EQ(finishReply(false), std::string(kReplyHead) +
                                    "<Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
                                    "<TargetRef>dev-1</TargetRef><SourceRef>127.0.0.1:7000</SourceRef><Data>212</Data>"
                                    "</Status><Status><CmdID>2</CmdID><MsgRef>1</MsgRef><CmdRef>3</CmdRef><Cmd>Alert"
                                    "</Cmd><TargetRef>./contacts</TargetRef><Data>200</Data><Item><Data><Anchor "
                                    "xmlns=\"syncml:metinf\"><Next>20140101000000</Next></Anchor></Data></Item>"
                                    "</Status></SyncBody></SyncML>");
}

TEST_F(SyncMessage, DataMessageSendsAddsThenDeletesThenReplaces) {
  beginRun(2);
  startReply(0);
  ASSERT_TRUE(StartSync(m, "20000", "100"));
  // The list is mixed on purpose: Delete 9, Add 17, unknown kind 7, Replace 5, Add 3. The message
  // groups by kind, so Add 17 comes out before Delete 9 although it stands later in the list.
  SMLogNode* list =
      sNode(SYNC_KIND_DELETE, 9, 90, nullptr,
            sNode(SYNC_KIND_ADD, 17, 170, "{\"name\":\"a&b\"}",
                  sNode(7, 8, 80, "x", sNode(SYNC_KIND_REPLACE, 5, 50, "{}", sNode(SYNC_KIND_ADD, 3, 30, "{}")))));
  // Four of the five nodes: the unknown kind uses up one.
  ASSERT_EQ(AddSynMLData(m, list, 4, 200), 1);
  EXPECT_TRUE(EndSync(m->buildId));
  // The limit of 4 counts nodes passed, not items written: 9, 17, 8 and 5 are used up, three of
  // them are sent, and the cursor rests on Add 3.
  EXPECT_EQ(m->logCursor, list->next->next->next->next) << "the cursor stops at the first node not sent";
  // The sent ids are kept by kind, because a later Status names the command and not the record.
  // The unknown node 8 and the unsent 3 must not be among them.
  EXPECT_EQ(sIds(m->saveUp->addList), "17;");
  EXPECT_EQ(sIds(m->saveUp->deleteList), "9;");
  EXPECT_EQ(sIds(m->saveUp->replaceList), "5;");
  EXPECT_EQ(m->saveUp->count, 3u);
  EXPECT_EQ(finishReply(true),
            std::string(kReplyHead) +
                "<Sync><CmdID>1</CmdID><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source><LocURI>dev-1</LocURI>"
                "</Source><Meta><Mem xmlns=\"syncml:metinf\"><FreeMem>20000</FreeMem><FreeID>100</FreeID></Mem></Meta>"
                "<Add><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta><Item><Source>"
                "<LocURI>17</LocURI><LocName>170</LocName></Source><Data>{\"name\":\"a&amp;b\"}</Data></Item></Add>"
                "<Delete><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta><Item><Source>"
                "<LocURI>9</LocURI><LocName>90</LocName></Source></Item></Delete><Replace><CmdID>4</CmdID><Meta><Type "
                "xmlns=\"syncml:metinf\">text/x-json</Type></Meta><Item><Source><LocURI>5</LocURI><LocName>50</LocName>"
                "</Source><Data>{}</Data></Item></Replace></Sync><Final/></SyncBody></SyncML>");
  FreeSCLogList(list);
}

TEST_F(SyncMessage, AChangeBeyondTheBudgetWaitsForTheNextMessage) {
  beginRun(2);
  startReply(0);
  ASSERT_TRUE(StartSync(m, nullptr, nullptr));
  // Final is set first so that the test can see it being cleared: a message that leaves a change
  // behind must not claim to be the last.
  m->final = 1;
  m->msgLength = 19000;
  // 19000 + 800 + 200 item bytes pass 19999.
  const std::string big(800, 'x');
  // The second record starts one byte into the text and so has 799 bytes: 19000 + 799 + 200 =
  // 19999, the largest total that still fits.
  SMLogNode* list = sNode(SYNC_KIND_ADD, 4, 40, big.c_str(), sNode(SYNC_KIND_ADD, 5, 50, big.c_str() + 1));
  ASSERT_EQ(AddSynMLData(m, list, 1, 200), 1);
  EXPECT_EQ(m->final, 0);
  EXPECT_EQ(m->moreData, 1);
  EXPECT_EQ(m->saveUp, nullptr) << "nothing was added";
  // One byte less reaches exactly 19999 and fits.
  ASSERT_EQ(AddSynMLData(m, list->next, 1, 200), 1);
  ASSERT_NE(m->saveUp, nullptr);
  EXPECT_EQ(m->saveUp->count, 1u);
  // Nothing to send, either because the list is empty or because the limit is 0, counts as
  // success.
  EXPECT_EQ(AddSynMLData(m, nullptr, 3, 200), 1);
  EXPECT_EQ(AddSynMLData(m, list, 0, 200), 1);
  // Emptying the message rules out the budget as the cause, so the failure that follows comes from
  // the format.
  m->msgLength = 0;
  m->itemFormat = 4;
  EXPECT_EQ(AddSynMLData(m, list, 1, 200), 0) << "no content type for format 4";
  FreeSCLogList(list);
}

// A capacity equal to what is left sends it all in a final message; one less
// leaves more data for the next.
TEST_F(SyncMessage, ACapacityOfExactlyTheRemainingChangesEndsTheData) {
  // The three Adds hold the same bytes. They still count as three changes to send, since each call
  // makes its own log entry.
  const SCBaseData a{0, 0, 12, const_cast<char*>("{\"name\":\"a\"}")};
  for (int i = 0; i < 3; ++i) ASSERT_NE(SMLManagerAddData(m, &a, 0).id, 0u);
  beginRun(2);
  for (uint32_t capacity : {3u, 2u}) {
    SCOPED_TRACE(capacity);
    // Set again on each turn, so that both capacities start from the same three changes instead of
    // the second going on where the first stopped.
    m->firstPass = 1;
    startReply(0);
    ASSERT_EQ(SMLManagerBuildNextMessage(m, 200, capacity), 1);
    // With capacity 3 nothing is left over, so the message is final and no empty one has to
    // follow. With 2, one change remains and the message stays open-ended.
    EXPECT_EQ(m->moreData, capacity == 3 ? 0 : 1);
    EXPECT_EQ(m->final, capacity == 3 ? 1 : 0);
    finishReply(m->final != 0);
  }
}

TEST_F(SyncMessage, MapCarriesAtMostTheGivenPairs) {
  beginRun(3);
  startReply(0);
  // The pairs are declared last to first because each points to the one after it. The fields are
  // local id, server id and next.
  LGList c{30, 4003, nullptr}, b{20, 4002, &c}, a{10, 4001, &b};
  // A count of 0, an empty list and a null manager are refused before anything is written, which
  // is why the Map that follows still gets CmdID 1.
  EXPECT_FALSE(MapCmd(m, &a, 0));
  EXPECT_FALSE(MapCmd(m, nullptr, 2));
  EXPECT_FALSE(MapCmd(nullptr, &a, 2));
  ASSERT_TRUE(MapCmd(m, &a, 2));
  // In a MapItem the Target is the server's id and the Source the local one. The third pair is
  // left for a later Map. The 8 replaced characters are "<MsgID>2".
  EXPECT_EQ(finishReply(true),
            std::string(kReplyHead).replace(std::string(kReplyHead).find("<MsgID>2"), 8, "<MsgID>3") +
                "<Map><CmdID>1</CmdID><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source>"
                "<LocURI>dev-1</LocURI></Source><MapItem><Target><LocURI>4001</LocURI></Target>"
                "<Source><LocURI>10</LocURI></Source></MapItem><MapItem><Target><LocURI>4002"
                "</LocURI></Target><Source><LocURI>20</LocURI></Source></MapItem></Map><Final/>"
                "</SyncBody></SyncML>");
}

TEST_F(SyncMessage, ACredentialThatDoesNotFitFailsTheHeader) {
  SMLManagerDestroy(m);
  const std::string user(200, 'u');
  // The credential is user, colon and password in one text, so the limit applies to their sum and
  // neither part is too long by itself.
  const std::string password(54, 'p');  // 200 + 1 + 54 = 255 bytes: no room for the terminator
  m = SMLMmanagerCreate(user.c_str(), password.c_str(), kStore, "Recordpoi");
  ASSERT_NE(m, nullptr);
  beginRun(1);
  // The header is written into a build instance, so one has to exist before StartMessageExt is
  // called.
  ASSERT_TRUE(InitInstance(&m->buildId, nullptr, 0));
  // A credential that does not fit must fail the header, since a shortened one would be sent as a
  // wrong password.
  EXPECT_FALSE(StartMessageExt(m, 2));
  EXPECT_TRUE(StartMessageExt(m, 0)) << "without a credential the header is fine";
  // One byte less fits.
  syncml::Cred* cred = SMLManagerBuildCred(user.c_str(), password.substr(1).c_str(), 2);
  ASSERT_NE(cred, nullptr);
  EXPECT_EQ(std::string(syncml::smlPcdataText(cred->data)), user + ":" + password.substr(1));
  syncml::smlFreeCred(cred);
  // Kinds 1 and 2 are the ones with a credential type; 3 gives none.
  EXPECT_EQ(SMLManagerBuildCred("a", "b", 3), nullptr);
  // The failed attempt must not put the password into the debug output either.
  for (const std::string& line : jvm.debugLines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(SyncMessage, FinalAndCapacityRules) {
  const std::string tail = "<Final/></SyncBody></SyncML>";  // 28 bytes
  struct Case {
    std::string xml;
    int final;
  };
  // Two rules meet here: a message needs at least 51 bytes, and the whole tag has to lie within
  // the last 50. In the third row the tag starts 51 bytes from the end and is missed; one leading
  // space and one trailing space less move it to 50 and it counts. A tag without its closing
  // bracket does not.
  const Case cases[] = {
      {std::string(22, ' ') + tail, 0},         // 50 bytes: too short to say
      {std::string(23, ' ') + tail, 1},         // 51 bytes
      {"<Final/>" + std::string(43, ' '), 0},   // starts 51 bytes from the end
      {" <Final/>" + std::string(42, ' '), 1},  // inside the last 50
      {std::string(60, ' ') + "<Final/", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bIsFinal(c.xml.data(), static_cast<uint32_t>(c.xml.size())), c.final) << '"' << c.xml << '"';
  EXPECT_EQ(bIsFinal(nullptr, 100), 0);
  // The results fit (19950 - length) / 500, rounded down: 19449 leaves 501 bytes and gives 1,
  // 19451 leaves 499 and gives 0, and an empty message gives 39. Lengths beyond 19950 must give 0,
  // as the unsigned result would otherwise wrap to a huge number.
  EXPECT_EQ(FreeMemIsEnough(19950), 0u);
  EXPECT_EQ(FreeMemIsEnough(30000), 0u);
  EXPECT_EQ(FreeMemIsEnough(0), 39u);
  EXPECT_EQ(FreeMemIsEnough(19449), 1u);
  EXPECT_EQ(FreeMemIsEnough(19451), 0u);
}

TEST_F(SyncMessage, InflatesOnlyStreamsThatEndAtTheirAnnouncedSize) {
  // 8 + 5000 + 9 = 5017 bytes. The long run of one letter makes the compressed form much smaller
  // than the plain one.
  const std::string plain = "<SyncML>" + std::string(5000, 'z') + "</SyncML>";
  const std::string good = sGzip(plain);
  std::string under = good, over = good, zero = good;
  sSetSizeField(&under, static_cast<uint32_t>(plain.size() - 1));
  sSetSizeField(&over, static_cast<uint32_t>(plain.size() + 1));
  sSetSizeField(&zero, 0);
  // These two sit on either side of the limit: 19999 bytes are accepted, 20000 are not, even
  // though the stream itself is valid.
  const std::string big = sGzip(std::string(20000, 'a'));
  const std::string atLimit = sGzip(std::string(19999, 'a'));
  struct Case {
    const char* what;
    std::string body;
    uint32_t length;
  };
  // Length 0 marks a refusal. The last row joins the first half of the stream to the original size
  // field, so the announced size is right and the missing data has to be noticed while inflating.
  const Case cases[] = {
      {"good", good, static_cast<uint32_t>(plain.size())},
      {"19999 bytes", atLimit, 19999},
      {"size field undercounts", under, 0},
      {"size field overcounts", over, 0},
      {"size field 0", zero, 0},
      {"20000 bytes", big, 0},
      {"trailing bytes", good + std::string("\0\0\0\0", 4), 0},
      {"not gzip", std::string("not a gzip stream at all"), 0},
      {"cut", good.substr(0, good.size() / 2) + good.substr(good.size() - 4), 0},
  };
  for (const Case& c : cases) {
    // Starting from 77 shows that a refusal sets the length to 0 and does not just leave it alone.
    uint32_t length = 77;
    uint8_t* out =
        GetUnCPDownData(reinterpret_cast<const uint8_t*>(c.body.data()), static_cast<uint32_t>(c.body.size()), &length);
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(out != nullptr, c.length != 0) << c.what;
    if (out && c.length == plain.size()) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain);
    }
    ov_free(out);
  }
  // Null or empty input also resets the length, and a null length pointer is refused without being
  // written to.
  uint32_t length = 5;
  EXPECT_EQ(GetUnCPDownData(nullptr, 10, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(GetUnCPDownData(reinterpret_cast<const uint8_t*>(good.data()), 0, &length), nullptr);
  EXPECT_EQ(GetUnCPDownData(reinterpret_cast<const uint8_t*>(good.data()), 10, nullptr), nullptr);
}

TEST_F(SyncMessage, FramesThroughTheOwnerAndChecksReceivedHeaders) {
  const std::string xml = "<SyncML/>";
  uint32_t frameLength = 0;
  // The frame is a 14-byte header followed by the content. The owner is told through an event that
  // carries the content's length, 9 here.
  uint8_t* frame = BuildUPData(m, reinterpret_cast<const uint8_t*>(xml.data()), 9, &frameLength);
  ASSERT_NE(frame, nullptr);
  // Bytes 1 and 2, e9 03, are store 1001 with the low byte first. The flag and the compressed size
  // are 0 for plain content, and the last four bytes hold the plain size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), frameLength),
            std::string("\x65\xe9\x03\0\0\0\0\0\0\0\x09\0\0\0", 14) + xml);
  ov_free(frame);
  ASSERT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(owner.events[0].kind, SYNC_EVENT_FRAME);
  EXPECT_EQ(owner.events[0].secondWord, 9u);
  // The owner can turn a frame down. The caller then gets null and a length of 0, so an old length
  // cannot be used with a missing frame.
  owner.refuseFrame = true;
  EXPECT_EQ(BuildUPData(m, reinterpret_cast<const uint8_t*>(xml.data()), 9, &frameLength), nullptr);
  EXPECT_EQ(frameLength, 0u);
  EXPECT_EQ(BuildUPData(m, reinterpret_cast<const uint8_t*>(xml.data()), 0, &frameLength), nullptr);

  // Builds a header field by field: product at 0, store at 1, flag at 3, compressed size at 6,
  // plain size at 10, numbers with the low byte first. Bytes 4 and 5 stay 0.
  auto header = [](uint8_t product, uint16_t store, uint8_t flag, uint32_t compressed, uint32_t plain) {
    std::string h(14, '\0');
    h[0] = static_cast<char>(product);
    h[1] = static_cast<char>(store & 0xFF);
    h[2] = static_cast<char>(store >> 8);
    h[3] = static_cast<char>(flag);
    for (int i = 0; i < 4; ++i) {
      h[6 + i] = static_cast<char>(compressed >> (8 * i));
      h[10 + i] = static_cast<char>(plain >> (8 * i));
    }
    return h;
  };
  struct Case {
    const char* what;
    std::string header;
    int accepted;
  };
  // The accepted rows sit exactly on the limits, 19999 plain and 65536 compressed, and the refused
  // ones just past them. 0xFFFFFFF0 read as a signed number is -16, which would slip under an
  // upper limit. The last row lacks one byte of the header.
  const Case cases[] = {
      {"plain", header(101, 1001, 0, 0, 19999), 1},
      {"compressed", header(101, 1001, 1, 65536, 19999), 1},
      {"product 102", header(102, 1001, 0, 0, 10), 0},
      {"store 1002", header(101, 1002, 0, 0, 10), 0},
      {"plain 20000", header(101, 1001, 0, 0, 20000), 0},
      {"negative as int32", header(101, 1001, 0, 0, 0xFFFFFFF0u), 0},
      {"compressed over 64 KiB", header(101, 1001, 1, 65537, 100), 0},
      {"13 bytes", header(101, 1001, 0, 0, 10).substr(0, 13), 0},
  };
  for (const Case& c : cases) {
    uint32_t plain = 0, compressed = 0;
    // 7 is neither of the two flag values, so the check below proves that an accepted header sets
    // the field.
    m->compressed = 7;
    EXPECT_EQ(ParseDownData(m, reinterpret_cast<const uint8_t*>(c.header.data()),
                            static_cast<uint32_t>(c.header.size()), &plain, &compressed),
              c.accepted)
        << c.what;
    if (c.accepted) {
      EXPECT_EQ(plain, 19999u) << c.what;
      EXPECT_EQ(m->compressed, static_cast<uint8_t>(c.header[3])) << c.what;
      EXPECT_EQ(compressed, c.header[3] ? 65536u : 0u) << c.what;
    }
  }
}

TEST_F(SyncMessage, ConnectionCheckReportsFailureThree) {
  // Asking has a side effect: without a connection the owner gets a failure event. With one, no
  // event is added, so the count stays at 1.
  EXPECT_FALSE(bIsConnect(m));
  ASSERT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(owner.events[0].kind, SYNC_EVENT_FAILURE);
  EXPECT_EQ(owner.events[0].code, 3);
  m->connected = 1;
  EXPECT_TRUE(bIsConnect(m));
  EXPECT_EQ(owner.events.size(), 1u);
}

TEST_F(SyncMessage, SyncClockIsUtcPlusEightHours) {
  // 28800 seconds are 8 hours. Reading the system clock before and after gives a range, so a tick
  // between the calls does not fail the test.
  const uint32_t before = static_cast<uint32_t>(time(nullptr)) + 28800;
  const uint32_t t = GetTime1970();
  const uint32_t after = static_cast<uint32_t>(time(nullptr)) + 28800;
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
}

TEST_F(SyncMessage, RecordsAndItems) {
  // Without text, the id decides: 0 gives no record at all, while a real id, as with 9 below,
  // gives a record without data, which is what a Delete needs.
  EXPECT_EQ(PcdataToBasedata(nullptr, 0, 5), nullptr);
  syncml::Pcdata* text = syncml::smlNewString("{\"name\":\"x\"}");
  SCBaseData* r = PcdataToBasedata(text, 12, 34);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->length, 12u);
  EXPECT_STREQ(r->data, "{\"name\":\"x\"}");
  syncml::Pcdata* back = BasedataToPcdata(r);
  EXPECT_STREQ(syncml::smlPcdataText(back), r->data);
  syncml::Item* del = BasedataToItem(r, SYNC_KIND_DELETE);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->data, nullptr) << "a Delete item carries no data";
  // The record's time travels as the item's LocName.
  EXPECT_STREQ(syncml::smlPcdataText(del->source->locName), "34");
  syncml::smlFreeItem(del);
  SCBaseData* none = PcdataToBasedata(nullptr, 9, 1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->data, nullptr);
  EXPECT_EQ(BasedataToPcdata(none), nullptr);
  EXPECT_EQ(CreateSource(nullptr, "x"), nullptr);
  // Kind 4 has no list to go into, so nothing is noted and the result is 0.
  EXPECT_EQ(AddSaveUpData(m, 5, 4), 0);
  FreeSCBaseData(none);
  FreeSCBaseData(r);
  syncml::smlFreePcdata(back);
  syncml::smlFreePcdata(text);
}

TEST_F(SyncMessage, CommittingTheOutgoingLogFillsTheDatabase) {
  // The same bytes are added twice, once with a clock id and once with a temporary one, and both
  // get an id of their own. The first is then changed and the second deleted.
  const SCBaseData a{0, 0, 12, const_cast<char*>("{\"name\":\"a\"}")};
  const SyncIdTime ida = SMLManagerAddData(m, &a, 0);
  const SyncIdTime idb = SMLManagerAddData(m, &a, 1);
  ASSERT_NE(ida.id, 0u);
  ASSERT_NE(idb.id, 0u);
  const SCBaseData changed{ida.id, 0, 2, const_cast<char*>("{}")};
  ASSERT_NE(SMLManagerReplaceData(m, &changed).id, 0u);
  ASSERT_TRUE(SMLManagerDeleteData(m, idb.id));
  // A replace of a record deleted meanwhile does not hold back the rest.
  const SCBaseData ghost{424242, 0, 2, const_cast<char*>("{}")};
  // No record has this id, yet logging the replace succeeds; whether the record exists matters
  // later, when the log is committed. The Add of "c" comes after it to show that the commit
  // carries on.
  ASSERT_NE(SMLManagerReplaceData(m, &ghost).id, 0u);
  const SCBaseData c{0, 0, 12, const_cast<char*>("{\"name\":\"c\"}")};
  const SyncIdTime idc = SMLManagerAddData(m, &c, 0);
  int32_t count = 0;
  // Reading the data commits the outgoing log first. Of the six entries two records remain: "c",
  // the newest, in front, and the first one with its replaced content "{}".
  SCBaseList* list = SMLManagerGetData(m, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list->data->id, idc.id);
  EXPECT_EQ(list->next->data->id, ida.id);
  EXPECT_STREQ(list->next->data->data, "{}");
  EXPECT_TRUE(qtest::readFile(jvm.root(0) / path("/1001.db")).size() > 9);
  // Committed: the log's entries are all marked applied.
  const std::string log = qtest::readFile(jvm.root(0) / path("/OutSyncML"));
  ASSERT_GE(log.size(), 2u);
  // The header mark is cleared once no unapplied entry is left, and a further commit then has
  // nothing to do.
  EXPECT_EQ(log[1], 0);
  EXPECT_EQ(RefreshDataBase(m), 0) << "nothing left to commit";

  // A refresh log is one applied Add per record.
  RefreshLOG(m);
  SMLogList* out = nullptr;
  SMLogGetDataList(m->log, &out);
  // The new log follows the order of the database and has no trace of the replace, the delete or
  // the unknown id from before.
  EXPECT_EQ(ids(out), std::to_string(idc.id) + "," + std::to_string(ida.id));
}
