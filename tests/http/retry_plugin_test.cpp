/*
 * Tests the retry plug-in, first by calling its filter directly and then inside a real request.
 * The filter answers 0 to permit another attempt and -1 to stop. Mode 0 counts attempts, mode 1
 * measures a 60-second window on the virtual clock, and a reset makes either ready for a new
 * request.
 */
#include "platform/ov_api.h"
#include "tests/http/http_fixture.h"

namespace {

class Retry : public httptest::HttpTest {};

TEST_F(Retry, CountingModeStopsAtTheThirdAttempt) {
  NetPlugin* p = NetPlugin_ErrTry_Create(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 1u);
  NetPluginMsg msg{};
  for (int round = 0; round < 2; round++) {
    std::vector<int> answers;
    for (int attempt = 0; attempt < 3; attempt++) {
      filterFun_ErrorTry(p, NETPLUGIN_CODE_START, &msg, 0);
      // A START comes before each RETRY question, as in a real attempt. The third question is
      // answered with -1, and the reset makes the second round give the same answers.
      answers.push_back(filterFun_ErrorTry(p, NETPLUGIN_CODE_RETRY, &msg, 0));
    }
    EXPECT_EQ(answers, (std::vector<int>{0, 0, -1})) << round;
    EXPECT_EQ(resetFun_ErrorTry(p, 0), 1);
  }
  releaseFun_ErrorTry(p);
}

TEST_F(Retry, WindowModeResendsForSixtySeconds) {
  NetPlugin* p = NetPlugin_ErrTry_Create(1);
  NetPluginMsg msg{};
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_START, &msg, 0), 0);
  jvm.advance(30000);
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_START, &msg, 0), 0) << "a later start does not restart the window";
  // 30000 + 29999 ms is one short of the window, so a resend is still granted. The next
  // millisecond reaches 60000 and ends it.
  jvm.advance(29999);
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_RETRY, &msg, 0), 0);
  jvm.advance(1);
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_RETRY, &msg, 0), -1);
  resetFun_ErrorTry(p, 0);
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_START, &msg, 0), 0);
  releaseFun_ErrorTry(p);  // with its timer running
  jvm.advance(70000);
}

TEST_F(Retry, ForeignOrMissingArgumentsStop) {
  NetPluginMsg msg{};
  // The plug-in recognises its own kind by the type, which is 1. This one has type 2.
  NetPlugin foreign{2, nullptr, nullptr, nullptr};
  EXPECT_EQ(filterFun_ErrorTry(nullptr, NETPLUGIN_CODE_START, &msg, 0), -1);
  EXPECT_EQ(filterFun_ErrorTry(&foreign, NETPLUGIN_CODE_START, &msg, 0), -1);
  EXPECT_EQ(resetFun_ErrorTry(&foreign, 0), 0);
  EXPECT_EQ(resetFun_ErrorTry(nullptr, 0), 0);
  releaseFun_ErrorTry(&foreign);  // not ours: left alone
  NetPlugin* p = NetPlugin_ErrTry_Create(0);
  EXPECT_EQ(filterFun_ErrorTry(p, NETPLUGIN_CODE_START, nullptr, 0), -1);
  releaseFun_ErrorTry(p);
}

// Window mode end to end: a stalled server fails every attempt by time-out;
// the failure is reported at the first one after 60 s.
TEST_F(Retry, WindowModeReportsTheFirstFailureAfterTheWindow) {
  server.stall("/s");
  httptest::Recorder r;
  ov_http* h = ov_httpcreate();
  ov_httpaddplugin(h, NetPlugin_ErrTry_Create(1));
  ov_httpregisternotify(h, httptest::recNotify, &r);
  ASSERT_EQ(ov_httpget(h, server.url("/s").c_str()), 1);
  // Every attempt starts and times out on the virtual clock alone.
  uint32_t start = ov_clock();
  // The limit is 100 virtual seconds. Seven time-outs take 58 s, so an eighth attempt starts
  // inside the window and fails at about 68 s.
  for (int step = 0; step < 200 && !r.ended(); step++) jvm.advance(500);
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.last().value, 3);
  EXPECT_EQ(r.count(1), 8);  // 3 + 6 + 9 + 10 + 10 + 10 + 10 s of time-outs end before 60 s
  EXPECT_GE(ov_clock() - start, 60000u);
  EXPECT_LE(ov_clock() - start, 70000u);
  ov_httpdestroy(h);
}

}  // namespace
