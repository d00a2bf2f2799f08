/*
 * Two toolkit instances are exercised here, one that builds messages and one that parses them,
 * both against exact XML text and against each other. Command calls fill the build workspace and
 * take() empties it as a string; process() copies text into the parse workspace and runs it. The
 * parse callbacks flatten what they receive into lines of sSeen, so a test compares a whole trace
 * as plain strings. The trace and the forced callback results are globals that SetUp resets, so a
 * test that processes several messages has to clear them in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/sync/syncml/sml_toolkit.h"

using namespace syncml;

namespace {

// What the parse callbacks saw, one line per callback.
std::vector<std::string> sSeen;
// What onHeader, onEndSync and onEnd hand back to the parser. A nonzero value makes smlProcessData
// answer SML_ERR_CALLBACK.
int sHeaderResult = 0;
int sEndSyncResult = 0;
int sEndMessageResult = 0;

// Renders a value for the trace and calls itself for the values nested in meta and device info.
// Null gives "-", so an absent element stays distinct from an empty text, which gives "".
std::string T(const Pcdata* p) {
  if (!p) return "-";
  // Copies by the stored length, so the content needs no terminator here.
  if (p->kind == PcdataKind::kString) return std::string(static_cast<const char*>(p->content), p->length);
  if (p->kind == PcdataKind::kMetInf) {
    const auto* m = static_cast<const MetInf*>(p->content);
    std::string s = "meta(";
    // Absent parts leave no trace, and parts that are present follow each other without a
    // separator. A meta with just a type reads "meta(type=text/x-json)".
    if (m->type) s += "type=" + T(m->type);
    if (m->mem) s += "mem=" + T(m->mem->freeMem) + "/" + T(m->mem->freeId);
    if (m->anchor) s += "anchor=" + T(m->anchor->last) + "/" + T(m->anchor->next);
    return s + ")";
  }
  if (p->kind == PcdataKind::kDevInf) {
    const auto* d = static_cast<const DevInf*>(p->content);
    std::string s = "devinf(" + T(d->devID) + "," + T(d->devTyp);
    for (auto* l = d->datastoreList; l; l = l->next) {
      s += ",store=" + T(l->data->sourceRef) + "," + T(l->data->maxMem) + "," + T(l->data->rxPref->ctType);
      for (auto* t = l->data->syncTypes; t; t = t->next) s += "," + T(t->data);
    }
    for (auto* l = d->ctcapList; l; l = l->next) {
      s += ",cap=" + T(l->data->propName);
      for (auto* t = l->data->paramNames; t; t = t->next) s += "," + T(t->data);
    }
    return s + ")";
  }
  return "?";
}

// A name is joined with "@", so URI 9 with name 55 reads "9@55"; without a name the bare URI
// remains.
std::string ST(const SourceTarget* st) { return st ? T(st->locURI) + (st->locName ? "@" + T(st->locName) : "") : "-"; }

// Each item shows target, source, meta and data in that order, with a leading space. An item with
// just source 9 named 55 gives " [- 9@55 - -]", and an empty list adds nothing.
std::string Items(const ItemList* l) {
  std::string s;
  for (; l; l = l->next)
    s += " [" + ST(l->item->target) + " " + ST(l->item->source) + " " + T(l->item->meta) + " " + T(l->item->data) + "]";
  return s;
}

// The ";" follows each reference instead of separating them: one reference 15 gives "15;" and an
// empty list gives "".
std::string Refs(const PcdataList* l) {
  std::string s;
  for (; l; l = l->next) s += T(l->data) + ";";
  return s;
}

// Credentials are appended only when the header carries them, so the expected lines of messages
// without any end after the source.
int onHeader(InstanceID, void*, SyncHdr* h) {
  sSeen.push_back("hdr " + T(h->verDTD) + " " + T(h->verProto) + " " + T(h->sessionID) + " " + T(h->msgID) + " " +
                  ST(h->target) + " " + ST(h->source) +
                  (h->cred ? " cred " + T(h->cred->meta) + " " + T(h->cred->data) : ""));
  return sHeaderResult;
}
// The flag tells whether the message held a Final element, and "end final" or "end" keeps the two
// apart in the trace.
int onEnd(InstanceID, void*, bool final) {
  sSeen.push_back(final ? "end final" : "end");
  return sEndMessageResult;
}
int onSync(InstanceID, void*, Sync* s) {
  sSeen.push_back("sync " + T(s->cmdID) + " " + ST(s->target) + " " + ST(s->source) + " " + T(s->meta));
  return 0;
}
int onEndSync(InstanceID, void*) {
  sSeen.push_back("endsync");
  return sEndSyncResult;
}
// From here on the plain name Generic also means this function, so code below has to write "struct
// Generic" to reach the toolkit's type.
std::string Generic(const char* name, const struct Generic* g) {
  return std::string(name) + " " + T(g->cmdID) + " " + T(g->meta) + Items(g->itemList);
}
// The nonzero result makes messages with an Add also check that a command callback cannot fail the
// processing, unlike the header and end callbacks.
int onAdd(InstanceID, void*, struct Generic* g) {
  sSeen.push_back(Generic("add", g));
  return 0x5000;  // ignored
}
int onDelete(InstanceID, void*, struct Generic* g) {
  sSeen.push_back(Generic("delete", g));
  return 0;
}
int onReplace(InstanceID, void*, struct Generic* g) {
  sSeen.push_back(Generic("replace", g));
  return 0;
}
int onAlert(InstanceID, void*, Alert* a) {
  sSeen.push_back("alert " + T(a->cmdID) + " " + T(a->data) + Items(a->itemList));
  return 0;
}
int onPut(InstanceID, void*, Put* p) {
  sSeen.push_back("put " + T(p->cmdID) + " " + T(p->meta) + Items(p->itemList));
  return 0;
}
// Each pair reads target first: "4001<-77" is target 4001 and source 77.
int onMap(InstanceID, void*, Map* m) {
  std::string s = "map " + T(m->cmdID) + " " + ST(m->target) + " " + ST(m->source);
  for (auto* l = m->mapItemList; l; l = l->next) s += " " + ST(l->item->target) + "<-" + ST(l->item->source);
  sSeen.push_back(s);
  return 0;
}
int onStatus(InstanceID, void*, Status* s) {
  sSeen.push_back("status " + T(s->cmdID) + " " + T(s->msgRef) + " " + T(s->cmdRef) + " " + T(s->cmd) + " t=" +
                  Refs(s->targetRefList) + " s=" + Refs(s->sourceRefList) + " " + T(s->data) + Items(s->itemList));
  return 0;
}

// The entries are positional and must follow the field order of Callbacks. onAdd, onDelete and
// onReplace have the same signature, so swapping them would still compile and just mislabel the
// trace.
const Callbacks kCallbacks = {onHeader, onEnd, onSync, onEndSync, onAdd,    onAlert,
                              onDelete, onPut, onMap,  onStatus,  onReplace};

// The string comes from the toolkit's allocator and belongs to the structure it is stored in,
// which frees it along with the rest.
Pcdata* S(const char* s) { return smlNewString(s); }
// Without a name locName is not touched, so this relies on smlNew leaving unset members null; ST
// and the writer then treat the name as absent.
SourceTarget* Loc(const char* uri, const char* name = nullptr) {
  auto* st = smlNew<SourceTarget>();
  st->locURI = S(uri);
  if (name) st->locName = S(name);
  return st;
}
Pcdata* MetaType(const char* type) {
  auto* m = smlNew<MetInf>();
  m->type = S(type);
  return smlNewMetInfPcdata(m);
}
// The list takes over the item, and freeing the command that holds the list frees both. The unset
// next pointer has to be null to end the list.
ItemList* OneItem(Item* item) {
  auto* l = smlNew<ItemList>();
  l->item = item;
  return l;
}

// Gives each test a fresh toolkit with a writer and a parser of 20000 each. The header, take and
// process helpers work on these two instances.
class SyncmlCodec : public testing::Test {
 protected:
  void SetUp() override {
    sSeen.clear();
    sHeaderResult = sEndSyncResult = sEndMessageResult = 0;
    // The budget is exactly the sum of the two workspaces, 20000 + 20000. WorkspacesShareOneBudget
    // depends on nothing being left over, so change these numbers together.
    const Options options{nullptr, 40000};
    ASSERT_EQ(smlInit(&options), SML_ERR_OK);
    const InstanceOptions build{Encoding::kXml, "build", 20000};
    const InstanceOptions parse{Encoding::kXml, "parse", 20000};
    // The writer gets no callbacks because no test processes data on it.
    ASSERT_EQ(smlInitInstance(nullptr, &build, nullptr, &build_), SML_ERR_OK);
    ASSERT_EQ(smlInitInstance(&kCallbacks, &parse, nullptr, &parse_), SML_ERR_OK);
  }
  // Instances still open are left to smlTerminate, which must succeed with them. Without this call
  // the next SetUp would meet an initialized toolkit and fail.
  void TearDown() override { EXPECT_EQ(smlTerminate(), SML_ERR_OK); }

  // Starts a message on the writer; with the default session the output is exactly kHead. The
  // header structure can be freed right away because its content is already in the workspace as
  // text. A failing ASSERT here leaves just this helper, not the calling test.
  void header(const char* session = "alice") {
    SyncHdr* h = smlNew<SyncHdr>();
    h->verDTD = S("1.0");
    h->verProto = S("SyncML/1.0");
    h->sessionID = S(session);
    h->msgID = S("1");
    h->target = Loc("127.0.0.1:7000");
    h->source = Loc("dev-1");
    ASSERT_EQ(smlStartMessageExt(build_, h, SML_VERS_1_0), SML_ERR_OK);
    smlFreeSyncHdr(h);
  }
  // Unlocking with the full count n marks the bytes as consumed, so a second call returns just
  // what was written since. The copy has to be made before the unlock, while the buffer is still
  // held.
  std::string take() {
    uint8_t* data = nullptr;
    int32_t n = 0;
    EXPECT_EQ(smlLockReadBuffer(build_, &data, &n), SML_ERR_OK);
    std::string out(reinterpret_cast<char*>(data), n);
    EXPECT_EQ(smlUnlockReadBuffer(build_, n), SML_ERR_OK);
    return out;
  }
  // Unlocking with the text's size tells the parser how many bytes arrived, so it must come before
  // smlProcessData. The whole message then runs in one call, and the result is returned unchecked
  // so that tests can expect errors.
  int process(const std::string& xml) {
    uint8_t* room = nullptr;
    int32_t free = 0;
    EXPECT_EQ(smlLockWriteBuffer(parse_, &room, &free), SML_ERR_OK);
    EXPECT_LE(static_cast<int32_t>(xml.size()), free);
    memcpy(room, xml.data(), xml.size());
    EXPECT_EQ(smlUnlockWriteBuffer(parse_, static_cast<int32_t>(xml.size())), SML_ERR_OK);
    return smlProcessData(parse_, SML_ALL_COMMANDS);
  }

  InstanceID build_ = 0;
  InstanceID parse_ = 0;
};

// The exact bytes header() produces, up to and including the opening SyncBody tag. Tests append
// the commands and the closing tags.
constexpr const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD>"
    "<VerProto>SyncML/1.0</VerProto><SessionID>alice</SessionID><MsgID>1</MsgID><Target><LocURI>127.0.0.1:7000"
    "</LocURI></Target><Source><LocURI>dev-1</LocURI></Source></SyncHdr><SyncBody>";

// A server message around the given body commands.
std::string sMessage(const std::string& body, const char* session = "alice") {
  // Single-quoted attributes and the missing XML declaration give the parser another form than the
  // writer's own. The explicit std::string is needed because a literal and the session pointer
  // cannot be added. Final is left to the caller's body.
  return std::string(
             "<SyncML xmlns='SYNCML:SYNCML1.0'><SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto>"
             "<SessionID>") +
         session +
         "</SessionID><MsgID>2</MsgID><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>srv</LocURI>"
         "</Source></SyncHdr><SyncBody>" +
         body + "</SyncBody></SyncML>";
}

// A message whose body nests n Sync elements.
std::string sDeep(int n) {
  // sDeep(2) puts <Sync><Sync></Sync></Sync> in the body. With 40 levels the refusal test expects
  // a document error rather than an element error, so the depth limit has to strike before the
  // nesting is judged as SyncML.
  std::string open, close;
  for (int i = 0; i < n; ++i) {
    open += "<Sync>";
    close += "</Sync>";
  }
  return sMessage(open + close);
}

}  // namespace

// Compares whole messages byte for byte, so any added whitespace or changed element order fails.
// In the data &, < and > are escaped while the double quotes stay as they are.
TEST_F(SyncmlCodec, WritesCompactEscapedXmlEndingInFinal) {
  header();
  auto* add = smlNew<struct Generic>();
  add->cmdID = S("2");
  add->meta = MetaType("text/x-json");
  auto* item = smlNew<Item>();
  item->source = Loc("17", "1700000000");
  item->data = S("{\"name\":\"Fish & <Chips>\"}");
  add->itemList = OneItem(item);
  ASSERT_EQ(smlAddCmd(build_, add), SML_ERR_OK);
  smlFreeGeneric(add);
  ASSERT_EQ(smlEndMessage(build_, true), SML_ERR_OK);
  EXPECT_EQ(take(), std::string(kHead) +
                        "<Add><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta><Item>"
                        "<Source><LocURI>17</LocURI><LocName>1700000000</LocName></Source><Data>{\"name\":\"Fish "
                        "&amp; &lt;Chips&gt;\"}</Data></Item></Add><Final/></SyncBody></SyncML>");

  // Not final: no Final element at all.
  header();
  ASSERT_EQ(smlEndMessage(build_, false), SML_ERR_OK);
  EXPECT_EQ(take(), std::string(kHead) + "</SyncBody></SyncML>");
}

// Each call fails for a different reason, and the workspace is checked to hold nothing of the
// oversized command.
TEST_F(SyncmlCodec, CommandsOutOfOrderOrTooLargeLeaveTheWorkspaceAsItWas) {
  auto* status = smlNew<Status>();
  status->cmdID = S("1");
  status->msgRef = S("1");
  status->cmdRef = S("0");
  status->cmd = S("SyncHdr");
  status->data = S("212");
  EXPECT_EQ(smlStatusCmd(build_, status), SML_ERR_WRONG_USAGE) << "no message started";
  header();
  // Taking the header out empties the workspace, so whatever the later take() returns could only
  // come from the failed command.
  const std::string head = take();
  EXPECT_EQ(smlEndSync(build_), SML_ERR_WRONG_USAGE);
  // The value alone is as long as the 20000 workspace, so with its tags it cannot fit even though
  // the header has been taken out.
  std::string big(20000, 'x');
  // The status owns its data, so the old value is freed before the pointer is replaced; otherwise
  // it would leak.
  smlFreePcdata(status->data);
  status->data = S(big.c_str());
  EXPECT_EQ(smlStatusCmd(build_, status), SML_ERR_BUFFER_FULL);
  EXPECT_EQ(take(), "") << "nothing of the failed command stays";
  EXPECT_EQ(smlStatusCmd(build_, nullptr), SML_ERR_WRONG_PARAM);
  smlFreeStatus(status);
  // The null command is passed again, this time with an unknown id: the instance is checked before
  // the command, so the id error wins.
  EXPECT_EQ(smlStatusCmd(4242, nullptr), SML_ERR_INVALID_INSTANCE);
}

// Sends one message from the writer through the parser. The trace must list the commands in the
// order they were written, with the values that were put in.
TEST_F(SyncmlCodec, WriterOutputReadsBackThroughTheCallbacks) {
  header();
  auto* alert = smlNew<Alert>();
  alert->cmdID = S("1");
  alert->data = S("200");
  auto* item = smlNew<Item>();
  item->target = Loc("127.0.0.1:7000");
  item->source = Loc("dev-1");
  auto* meta = smlNew<MetInf>();
  meta->anchor = smlNew<syncml::Anchor>();
  meta->anchor->last = S("0");
  meta->anchor->next = S("20140101000000");
  item->meta = smlNewMetInfPcdata(meta);
  alert->itemList = OneItem(item);
  ASSERT_EQ(smlAlertCmd(build_, alert), SML_ERR_OK);
  smlFreeAlert(alert);

  auto* status = smlNew<Status>();
  status->cmdID = S("2");
  status->msgRef = S("1");
  status->cmdRef = S("3");
  status->cmd = S("Add");
  // One target reference and no source reference make the trace read "t=15; s= 500": the empty
  // list leaves nothing between "s=" and the space before the data.
  auto* t = smlNew<PcdataList>();
  t->data = S("15");
  status->targetRefList = t;
  status->data = S("500");
  ASSERT_EQ(smlStatusCmd(build_, status), SML_ERR_OK);
  smlFreeStatus(status);

  // Commands added between smlStartSync and smlEndSync land inside the Sync element. That is why
  // the delete is expected between the "sync" and "endsync" lines, and the map after them.
  auto* sync = smlNew<Sync>();
  sync->cmdID = S("3");
  sync->target = Loc("127.0.0.1:7000");
  sync->source = Loc("dev-1");
  auto* mem = smlNew<MetInf>();
  mem->mem = smlNew<Mem>();
  mem->mem->freeMem = S("20000");
  mem->mem->freeId = S("100");
  sync->meta = smlNewMetInfPcdata(mem);
  ASSERT_EQ(smlStartSync(build_, sync), SML_ERR_OK);
  smlFreeSync(sync);
  auto* del = smlNew<struct Generic>();
  del->cmdID = S("4");
  del->meta = MetaType("text/x-json");
  auto* gone = smlNew<Item>();
  gone->source = Loc("9", "55");
  del->itemList = OneItem(gone);
  ASSERT_EQ(smlDeleteCmd(build_, del), SML_ERR_OK);
  smlFreeGeneric(del);
  ASSERT_EQ(smlEndSync(build_), SML_ERR_OK);

  auto* map = smlNew<Map>();
  map->cmdID = S("5");
  map->target = Loc("127.0.0.1:7000");
  map->source = Loc("dev-1");
  map->mapItemList = smlNew<MapItemList>();
  map->mapItemList->item = smlNew<MapItem>();
  map->mapItemList->item->target = Loc("4001");
  map->mapItemList->item->source = Loc("77");
  ASSERT_EQ(smlMapCmd(build_, map), SML_ERR_OK);
  smlFreeMap(map);
  ASSERT_EQ(smlEndMessage(build_, true), SML_ERR_OK);

  ASSERT_EQ(process(take()), SML_ERR_OK);
  const std::vector<std::string> expected = {
      "hdr 1.0 SyncML/1.0 alice 1 127.0.0.1:7000 dev-1",
      "alert 1 200 [127.0.0.1:7000 dev-1 meta(anchor=0/20140101000000) -]",
      "status 2 1 3 Add t=15; s= 500",
      "sync 3 127.0.0.1:7000 dev-1 meta(mem=20000/100)",
      "delete 4 meta(type=text/x-json) [- 9@55 - -]",
      "endsync",
      "map 5 127.0.0.1:7000 dev-1 4001<-77",
      "end final",
  };
  EXPECT_EQ(sSeen, expected);
}

// Covers forms the writer does not produce. Indentation between elements is skipped, the padded
// URI " 15 " reads as "15", and the prefixed m:Type counts as the meta type. NumberOfChanges is
// accepted but does not show in the trace.
TEST_F(SyncmlCodec, ReadsCdataEntitiesIndentationAndPrefixes) {
  const std::string body =
      "<Sync>\n  <CmdID>4</CmdID>\n  <NumberOfChanges>2</NumberOfChanges>\n  "
      "<Add><CmdID>5</CmdID><Meta><m:Type xmlns:m='syncml:metinf'>text/x-json</m:Type></Meta>"
      "<Item><Source><LocURI>4001</LocURI><LocName>99</LocName></Source>"
      "<Data><![CDATA[{\"name\":\"a<b>&c\"}]]></Data></Item>"
      "<Item><Target><LocURI> 15 </LocURI></Target><Source><LocURI>4002</LocURI></Source>"
      "<Data>{\"name\":\"&#x4E2D;&amp;&lt;&quot;\"}</Data></Item></Add></Sync><Final/>";
  ASSERT_EQ(process(sMessage(body)), SML_ERR_OK);
  // CDATA content arrives literally, with its < and & untouched. In the second item &#x4E2D;
  // becomes the three UTF-8 bytes E4 B8 AD and the named entities become their characters.
  const std::vector<std::string> expected = {
      "hdr 1.0 SyncML/1.0 alice 2 dev-1 srv",
      "sync 4 - - -",
      "add 5 meta(type=text/x-json) [- 4001@99 - {\"name\":\"a<b>&c\"}] [15 4002 - {\"name\":\"\xE4\xB8\xAD&<\"\"}]",
      "endsync",
      "end final",
  };
  EXPECT_EQ(sSeen, expected);
}

// The results fall into three groups: known commands that are not accepted, text rejected as a
// document (malformed, with a DTD or too deep), and readable XML with the wrong elements.
TEST_F(SyncmlCodec, RefusesWhatIsNotASyncMLMessage) {
  struct Case {
    const char* what;
    std::string xml;
    int result;
  };
  // The "cut short" case keeps 120 characters, which end just before the ">" of </SessionID>, so
  // the header is never closed.
  const Case cases[] = {
      {"Get", sMessage("<Get><CmdID>3</CmdID></Get><Final/>"), SML_ERR_REFUSED_COMMAND},
      {"Results", sMessage("<Results><CmdID>3</CmdID></Results>"), SML_ERR_REFUSED_COMMAND},
      {"Exec", sMessage("<Exec><CmdID>3</CmdID></Exec>"), SML_ERR_REFUSED_COMMAND},
      {"Search", sMessage("<Search><CmdID>3</CmdID></Search>"), SML_ERR_REFUSED_COMMAND},
      {"Atomic", sMessage("<Atomic><CmdID>3</CmdID></Atomic>"), SML_ERR_REFUSED_COMMAND},
      {"Sequence", sMessage("<Sequence><CmdID>3</CmdID></Sequence>"), SML_ERR_REFUSED_COMMAND},
      {"Copy in Sync", sMessage("<Sync><CmdID>3</CmdID><Copy><CmdID>4</CmdID></Copy></Sync>"), SML_ERR_REFUSED_COMMAND},
      {"Atomic in Sync", sMessage("<Sync><CmdID>3</CmdID><Atomic/></Sync>"), SML_ERR_REFUSED_COMMAND},
      {"DTD", "<?xml version='1.0'?><!DOCTYPE SyncML [<!ENTITY a 'aaaa'>]>" + sMessage("<Final/>"),
       SML_ERR_XML_DOCUMENT},
      {"external DTD", "<!DOCTYPE SyncML SYSTEM 'http://x/syncml.dtd'>" + sMessage(""), SML_ERR_XML_DOCUMENT},
      {"cut short", sMessage("<Final/>").substr(0, 120), SML_ERR_XML_DOCUMENT},
      {"empty", "", SML_ERR_XML_DOCUMENT},
      {"undeclared entity", sMessage("<Alert><CmdID>1</CmdID><Data>&bogus;</Data></Alert>"), SML_ERR_XML_DOCUMENT},
      {"other root", "<SyncMLx><SyncHdr/><SyncBody/></SyncMLx>", SML_ERR_XML_ELEMENT},
      {"foreign namespace", "<SyncML xmlns='urn:other'><SyncHdr/><SyncBody/></SyncML>", SML_ERR_XML_ELEMENT},
      {"no body", "<SyncML><SyncHdr/></SyncML>", SML_ERR_XML_ELEMENT},
      {"unknown command", sMessage("<Launch/>"), SML_ERR_XML_ELEMENT},
      {"element in a text", sMessage("<Alert><CmdID><b>1</b></CmdID></Alert>"), SML_ERR_XML_ELEMENT},
      {"too deep", sDeep(40), SML_ERR_XML_DOCUMENT},
  };
  // The cases share one parse instance, so each message also has to be judged correctly after the
  // refusals before it.
  for (const Case& c : cases) {
    sSeen.clear();
    EXPECT_EQ(process(c.xml), c.result) << c.what;
    // Even a valid header ahead of the bad command must not be reported, so the message has to be
    // checked to its end before the first callback runs.
    EXPECT_TRUE(sSeen.empty()) << c.what << ": no callback runs for a refused message";
  }
}

// Forces one failing callback at a time and resets it before the next, so each SML_ERR_CALLBACK
// has a single cause.
TEST_F(SyncmlCodec, FailingHeaderEndSyncOrEndMessageFailsTheProcessing) {
  const std::string msg = sMessage("<Sync><CmdID>1</CmdID><Delete><CmdID>2</CmdID><Item/></Delete></Sync><Final/>");
  sHeaderResult = 0x5000;
  EXPECT_EQ(process(msg), SML_ERR_CALLBACK);
  // The header callback records its line before it returns the failure, hence one entry and not
  // zero.
  EXPECT_EQ(sSeen.size(), 1u) << "nothing after the header";
  sHeaderResult = 0;
  sSeen.clear();
  sEndSyncResult = 0x5000;
  EXPECT_EQ(process(msg), SML_ERR_CALLBACK);
  // The last line is "endsync" and not "end final", so processing stops there without reaching the
  // end of the message.
  EXPECT_EQ(sSeen.back(), "endsync");
  sEndSyncResult = 0;
  sSeen.clear();
  sEndMessageResult = 0x5000;
  EXPECT_EQ(process(msg), SML_ERR_CALLBACK);
  sEndMessageResult = 0;
  // A failing command callback is ignored.
  sSeen.clear();
  // onAdd returns 0x5000, yet the result is OK and the trace goes on to the end. The line is "end"
  // because this body has no Final.
  EXPECT_EQ(process(sMessage("<Add><CmdID>2</CmdID><Item/></Add>")), SML_ERR_OK);
  EXPECT_EQ(sSeen.back(), "end");
}

// The two fixture instances already use up 40000, so a third of 20000 fits only after one of them
// is given back.
TEST_F(SyncmlCodec, WorkspacesShareOneBudget) {
  const InstanceOptions more{Encoding::kXml, "third", 20000};
  InstanceID third = 0;
  EXPECT_EQ(smlInitInstance(nullptr, &more, nullptr, &third), SML_ERR_NOT_ENOUGH_SPACE);
  ASSERT_EQ(smlTerminateInstance(build_), SML_ERR_OK);
  // Once terminated, the id is unknown, and a second call reports that instead of releasing the
  // space twice.
  EXPECT_EQ(smlTerminateInstance(build_), SML_ERR_INVALID_INSTANCE);
  ASSERT_EQ(smlInitInstance(nullptr, &more, nullptr, &third), SML_ERR_OK);
  EXPECT_NE(third, build_) << "ids are not reused";
  // Options equal to those of SetUp are still refused: a running toolkit has to be terminated
  // before it can be initialized again.
  const Options options{nullptr, 40000};
  EXPECT_EQ(smlInit(&options), SML_ERR_ALREADY_INITIALIZED);
}
