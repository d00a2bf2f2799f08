// A sync manager over real files in the test roots, with an owner that frames
// and checks 14-byte headers, and the helpers to build a reply and feed it a
// server message, as a run does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "platform/service_settings.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"
#include "services/sync/sync_manager.h"
#include "services/sync/sync_message.h"
#include "services/sync/syncml/sml_toolkit.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace syncfix {

// Prepares a sync manager for one store and user, so that a test can take the steps of a run one
// at a time. Owner plays the store behind the manager: it records the events, writes the frame
// header and checks the one that comes in. beginRun() goes first, as it fills the run fields and
// calls Init(); startReply() and finishReply() then enclose the building of one message, and
// receive() decodes one. The build and parse ids are kept in the manager and set back to 0 once
// ended, which tells TearDown what a failed test left open.
constexpr uint32_t kStore = 1001;
constexpr const char* kUser = "alice";
constexpr const char* kPassword = "38027";
constexpr const char* kTarget = "127.0.0.1:7000";
constexpr const char* kDevice = "dev-1";

// 1F 4E 00 00 gives 0x4E1F, 19999. The top byte is widened to unsigned before the shift, since as
// an int a value of 0x80 or more would run into the sign bit.
inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The favourite store's side of the frame.
struct Owner {
  std::vector<SyncMLCallBack> events;
  bool refuseFrame = false;

  // Returning 0 refuses the event; kinds other than frame and header are accepted as they are. The
  // event is recorded before its outputs are filled in, so events shows what the manager passed.
  static int fn(void* user, SyncMLCallBack* e) {
    auto* o = static_cast<Owner*>(user);
    o->events.push_back(*e);
    if (e->kind == SYNC_EVENT_FRAME) {
      if (o->refuseFrame) return 0;
      // Layout: 0 product, 1-2 store, 3 flag, 6-9 first word, 10-13 second word. Bytes 4 and 5
      // stay 0 from the zeroed allocation, which is one byte longer than the 14 reported.
      auto* h = static_cast<uint8_t*>(ov_calloc(1, 15));
      h[0] = 101;
      // 1001 is 0x03E9, so the bytes are E9 and 03.
      h[1] = kStore & 0xFF;
      h[2] = kStore >> 8;
      h[3] = e->flag;
      for (int i = 0; i < 4; ++i) {
        h[6 + i] = static_cast<uint8_t>(e->firstWord >> (8 * i));
        h[10 + i] = static_cast<uint8_t>(e->secondWord >> (8 * i));
      }
      e->outBuffer = h;
      e->outLength = 14;
      return 1;
    }
    if (e->kind == SYNC_EVENT_HEADER) {
      // The length is checked before any byte is read; product and store must both match before
      // the fields are handed back.
      if (!e->inBuffer || e->inLength != 14 || e->inBuffer[0] != 101 ||
          (e->inBuffer[1] | e->inBuffer[2] << 8) != kStore)
        return 0;
      e->flag = e->inBuffer[3];
      e->firstWord = le32(e->inBuffer + 6);
      e->secondWord = le32(e->inBuffer + 10);
      return 1;
    }
    return 1;
  }
};

// A server message around the given body.
inline std::string serverMessage(const std::string& body, const char* session = kUser, const char* verDTD = "1.0",
                                 const char* verProto = "SyncML/1.0") {
  // The body goes in unescaped, so the caller passes well-formed XML. The message number is fixed
  // at 1, and Final follows the body.
  return std::string("<SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>") + verDTD + "</VerDTD><VerProto>" +
         verProto + "</VerProto><SessionID>" + session +
         "</SessionID><MsgID>1</MsgID><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>127.0.0.1:7000</LocURI>"
         "</Source></SyncHdr><SyncBody>" +
         body + "<Final/></SyncBody></SyncML>";
}

class ManagerTest : public testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  SMLManager* m = nullptr;
  // The manager holds a pointer to this member from SetUp on; TearDown destroys the manager while
  // the fixture still exists.
  Owner owner;

  void SetUp() override {
    jvm.clearRoots();
    rspack::PackageWriter w;
    for (int item : {300, 301, 302}) w.add(item, "101");
    ASSERT_TRUE(w.write(jvm.root(0) / "res/api/module.rs"));
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, kPassword), 1);
    m = SMLMmanagerCreate(kUser, nullptr, kStore, "Recordpoi");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(SMLManagerNotify(m, Owner::fn, &owner), 1);
  }

  void TearDown() override {
    // Open instances end before the toolkit does, and the manager goes last because both ids are
    // read from it. m is null if SetUp stopped early.
    if (m && m->parseId) TerminateInstance(m->parseId);
    if (m && m->buildId) TerminateInstance(m->buildId);
    if (syncml::smlIsInitialized()) Terminate();
    SMLManagerDestroy(m);
    ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
    jvm.useVirtualClock(false);
  }

  // The run fields the run sets before it builds anything.
  void beginRun(uint8_t message, uint32_t alert = 200) {
    m->sessionId = SyncCharToChar(kUser);
    m->target = SyncCharToChar(kTarget);
    m->deviceId = SyncCharToChar(kDevice);
    m->msgCounter = message;
    m->alertCode = alert;
    ASSERT_TRUE(Init());
    // A second beginRun() in the same test keeps the anchor of the first.
    if (!m->anchor) m->anchor = AnchorCreate(m->folder);
  }

  // A reply message under construction, header written.
  void startReply(int credKind = 0) {
    ASSERT_TRUE(InitInstance(&m->buildId, nullptr, 0));
    ASSERT_TRUE(StartMessageExt(m, credKind));
  }

  // Ends the reply and answers its XML.
  std::string finishReply(bool final = true) {
    EXPECT_TRUE(EndMessage(m->buildId, final));
    // The XML is fetched while the build instance is still open.
    GetDataXML(m, &m->msgBuffer, &m->msgLength);
    EXPECT_TRUE(TerminateInstance(m->buildId));
    m->buildId = 0;
    // Copied out before the buffer is freed; pointer and length are then cleared so that the
    // manager keeps no freed memory.
    std::string xml(reinterpret_cast<char*>(m->msgBuffer), m->msgLength);
    ov_free(m->msgBuffer);
    m->msgBuffer = nullptr;
    m->msgLength = 0;
    return xml;
  }

  // Decodes a server message through the manager's callbacks; the toolkit's result.
  int receive(const std::string& xml) {
    EXPECT_TRUE(InitInstance(&m->parseId, m, 1));
    uint8_t* room = nullptr;
    int32_t free = 0;
    EXPECT_EQ(syncml::smlLockWriteBuffer(m->parseId, &room, &free), 0);
    memcpy(room, xml.data(), xml.size());
    EXPECT_EQ(syncml::smlUnlockWriteBuffer(m->parseId, static_cast<int32_t>(xml.size())), 0);
    // The result is kept until the instance has ended, so a decoding error still leaves nothing
    // open.
    const int r = syncml::smlProcessData(m->parseId, syncml::SML_ALL_COMMANDS);
    EXPECT_TRUE(TerminateInstance(m->parseId));
    m->parseId = 0;
    return r;
  }

  std::string path(const char* name) const { return std::string(m->folder) + name; }
};

// The ids of a change-log list, in order ("-" for none).
inline std::string ids(const SMLogList* list) {
  // Ids 3 and 5 give "3,5"; a null list and an empty one both give "-".
  if (!list || !list->head) return "-";
  std::string s;
  for (const SMLogNode* n = list->head; n; n = n->next) s += (s.empty() ? "" : ",") + std::to_string(n->data->id);
  return s;
}

}  // namespace syncfix
