// The message layer and the manager's callbacks against frames the stand-in
// server writes: one whole slow sync, message by message, over loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/services/data/syncml/server_process.h"
#include "tests/services/data/syncml/sync_fixture.h"
#include "tests/support/socket_io.h"

using namespace syncfix;

namespace {

// The test owns the socket and calls the message layer directly, with the run's state in m. fd_
// must be connected before the first exchange(), and the string exchange() returns goes straight
// into take(), which also opens the reply that the next exchange() will send.
class SyncServerFrames : public ManagerTest {
 protected:
  // Frames and sends the reply built so far; answers the server's body.
  std::string exchange(const std::string& xml) {
    uint32_t frameLength = 0;
    // The frame is a separate buffer that this method must release with ov_free, and it does so
    // before checking whether the send worked.
    uint8_t* frame =
        BuildUPData(m, reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size()), &frameLength);
    EXPECT_NE(frame, nullptr);
    if (!frame) return "";
    // MSG_NOSIGNAL turns a connection the server has closed into a failed expectation; without it
    // SIGPIPE would end the test process. A partial send counts as a failure too.
    const bool sent = send(fd_, frame, frameLength, MSG_NOSIGNAL) == static_cast<ssize_t>(frameLength);
    ov_free(frame);
    EXPECT_TRUE(sent);
    char header[14];
    if (!qtest::recvAll(fd_, header, sizeof header)) return "<closed>";
    uint32_t plain = 0, compressed = 0;
    EXPECT_TRUE(ParseDownData(m, reinterpret_cast<uint8_t*>(header), 14, &plain, &compressed));
    // The length to read is the one on the wire: the compressed size when ParseDownData has set
    // m->compressed, otherwise the plain one. Reading too little would leave bytes in front of the
    // next header, and reading too much would block.
    std::string body(m->compressed ? compressed : plain, '\0');
    EXPECT_TRUE(qtest::recvAll(fd_, body.data(), body.size()));
    return body;
  }
  // Decodes a server message as the run does, with the reply (when one is due)
  // started; the message counter grows on a final message.
  void take(const std::string& body) {
    // The counter must grow before the test on the next line. Over the three exchanges it becomes
    // 2, 3 and 4, so the last message finds 4 and starts no reply.
    if (bIsFinal(body.data(), static_cast<uint32_t>(body.size()))) ++m->msgCounter;
    if (m->msgCounter <= 3) startReply();
    ASSERT_EQ(receive(body), 0) << body;
  }
  int fd_ = -1;
};

}  // namespace

TEST_F(SyncServerFrames, SlowSyncAgainstTheStandInServer) {
  const std::string exe = syncServerExe();
  if (exe.empty()) GTEST_SKIP() << "syncserver is not built";
  ServerProcess server;
  ASSERT_TRUE(server.start(exe, (jvm.root(1) / "server.store").string(), kUser, kPassword));
  const std::string seeded = server.command(
      "add {\"poigid\":7,\"cityid\":0,\"type\":0,\"longitude\":5,\"latitude\":6,\"name\":\"Harbour\",\"address\":\"\","
      "\"phone\":\"\",\"remark\":\"\"}");
  ASSERT_EQ(seeded.rfind("ok ", 0), 0u) << seeded;
  // The server answers "ok " and then the new record's id, so dropping three characters leaves the
  // id.
  const std::string guid = seeded.substr(3);

  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  // 1: credential, Alert 200 with anchors, device information.
  beginRun(1);
  startReply(2);
  ASSERT_TRUE(AlertCmd(m, 1, 200));
  ASSERT_TRUE(PutCmd(m));
  take(exchange(finishReply(true)));
  EXPECT_EQ(m->msgCounter, 2);
  EXPECT_EQ(m->alertCode, 201u) << "a device the server does not know gets a slow sync";
  EXPECT_EQ(m->statusClass, 0);

  // 2: our record as an Add of the slow sync.
  GetDataXML(m, &m->msgBuffer, &m->msgLength);
  ASSERT_TRUE(StartSync(m, "20000", "100"));
  const char json[] =
      "{\"poigid\":8,\"cityid\":0,\"type\":0,\"longitude\":1,\"latitude\":2,\"name\":\"Mill\","
      "\"address\":\"\",\"phone\":\"\",\"remark\":\"\"}";
  auto* node = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
  // The length leaves out the terminating NUL that sizeof counts.
  const SCBaseData mine{11, 1700000000, sizeof json - 1, const_cast<char*>(json)};
  node->operation = SYNC_KIND_ADD;
  node->data = CopySCBData(&mine);
  m->scLogList = node;
  // Has to agree with the single node in scLogList; the server's status for the Add brings it back
  // to 0 and empties the list.
  m->remaining = 1;
  ASSERT_EQ(AddSynMLData(m, m->scLogList, 1, 201), 1);
  ASSERT_TRUE(EndSync(m->buildId));
  take(exchange(finishReply(true)));
  EXPECT_EQ(m->msgCounter, 3);
  EXPECT_EQ(m->scLogList, nullptr) << "the server confirmed our Add";
  EXPECT_EQ(m->remaining, 0);
  ASSERT_NE(m->lgList, nullptr) << "the server's record waits for a Map";
  EXPECT_EQ(std::to_string(m->lgList->guid), guid);
  ASSERT_NE(m->modifyList, nullptr);
  EXPECT_EQ(std::string(m->modifyList->data->data).find("Harbour") != std::string::npos, true);

  // 3: the Map.
  GetDataXML(m, &m->msgBuffer, &m->msgLength);
  ASSERT_TRUE(MapCmd(m, m->lgList, 1));
  take(exchange(finishReply(true)));
  EXPECT_EQ(m->msgCounter, 4) << "the run is complete";
  EXPECT_EQ(m->statusClass, 0);
  close(fd_);

  // Asks through the server's command channel, so the closed sync socket does not matter. Mill can
  // only have come from our Add.
  const std::string dump = server.command("dump");
  EXPECT_NE(dump.find("Mill"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Harbour"), std::string::npos) << dump;
}
