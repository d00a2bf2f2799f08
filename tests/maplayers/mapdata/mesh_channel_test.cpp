// The channel of the map data sources: one answer's events through its hooks
// (runs of whole records, a package that ends the answer, completion after
// the body is freed), and the miss back-off.
#include "maplayers/mapdata/mesh_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "tests/maplayers/mesh_bytes.h"

namespace {

// The receive buffer of an answer: what the channel reads at a body event.
// The HTTP path behind a real table is the sources' tests' business.
struct Answer {
  std::string received;
  static void* buffer(void* owner) { return static_cast<Answer*>(owner)->received.data(); }
};

struct Log {
  MeshChannel* channel = nullptr;
  std::vector<std::string> calls;
  uint8_t packageKind = 'd';
  bool bodyAtDone = true;
};

Log* sLog(void* user) { return static_cast<Log*>(user); }

// A run's records by kind ("1d" = a kind-1 record, then a package record);
// a package record is noted, as the sources' stores do.
int sRun(void* user, const uint8_t* run, uint32_t length) {
  std::string kinds = "run:";
  MeshRecordHead head;
  for (uint32_t at = 0; at < length && MeshRecordReadHead(run + at, length - at, &head);
       at += MESHRECORD_HEAD_SIZE + head.bodyLength) {
    kinds += head.kind == 1 ? '1' : static_cast<char>(head.kind);
    if (head.kind == sLog(user)->packageKind) {
      MeshChannelNotePackage(sLog(user)->channel);
      break;
    }
  }
  sLog(user)->calls.push_back(kinds);
  return 1;
}
void sStarted(void* user) { sLog(user)->calls.push_back("started"); }
void sHeader(void* user) { sLog(user)->calls.push_back("header"); }
void sStored(void* user) {
  sLog(user)->calls.push_back(sLog(user)->channel->packageNow ? "stored:package" : "stored");
}
void sDone(void* user, int result) {
  sLog(user)->bodyAtDone = sLog(user)->channel->body != nullptr;
  sLog(user)->calls.push_back("done:" + std::to_string(result));
}
void sError(void* user, intptr_t code) { sLog(user)->calls.push_back("error:" + std::to_string(code)); }

TEST(MeshChannel, AnAnswerRunsThroughTheHooks) {
  const std::string a = meshtest::record("first");
  const std::string b = meshtest::record("second");
  const std::string d = meshtest::record("package", 0, 0, 'd', false);
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // the body as it arrives
    size_t bodyEvents;                // for the first pieces; the rest comes with completion
    uint8_t endAtPackage;
    std::vector<std::string> calls;
  } cases[] = {
      {"whole records as they arrive",
       {a + b.substr(0, 5), b.substr(5)},
       2,
       0,
       {"started", "header", "run:1", "stored", "run:1", "stored", "done:0"}},
      {"a cut record waits for the rest",
       {a.substr(0, 3), a.substr(3)},
       2,
       0,
       {"started", "header", "run:1", "stored", "done:0"}},
      {"the rest of the answer is handed on at completion",
       {a, b},
       1,
       0,
       {"started", "header", "run:1", "stored", "run:1", "done:1"}},
      {"a package ends the answer where the source says so",
       {a + d, b},
       2,
       1,
       {"started", "header", "run:1d", "stored:package", "done:0"}},
      {"a package at completion ends it there too",
       {a, d + b},
       1,
       1,
       {"started", "header", "run:1", "stored", "run:d", "done:1"}},
      {"a package is noted for its own run only otherwise",
       {a + d, b},
       2,
       0,
       {"started", "header", "run:1d", "stored:package", "run:1", "stored", "done:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer answer;
    NetStorage table{};
    table.buffer = Answer::buffer;
    table.owner = &answer;
    MeshChannel channel{};
    channel.storage = &table;
    ASSERT_TRUE(MeshChannelBuildBody(&channel, MAPREQUEST_VECTOR, 5, nullptr, nullptr, 0));
    Log log;
    log.channel = &channel;
    const MeshChannelHooks hooks = {sRun, nullptr, sStarted, sHeader, sStored, sDone, sError, c.endAtPackage};
    std::string whole;
    for (const std::string& p : c.pieces) whole += p;
    answer.received.reserve(whole.size());
    MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_STARTED, 0);
    MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_STATUS, static_cast<intptr_t>(whole.size()));
    for (size_t i = 0; i < c.bodyEvents; ++i) {
      answer.received += c.pieces[i];
      MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_BODY, static_cast<intptr_t>(answer.received.size()));
    }
    MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_COMPLETE, reinterpret_cast<intptr_t>(whole.data()));
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_FALSE(log.bodyAtDone) << "the body goes before done, which may send the next request";
    MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_ERROR, 702);
    EXPECT_EQ(log.calls.back(), "error:702");
    channel.storage = nullptr;
    MeshChannelRelease(&channel);
  }
}

// At completion, what the body events did not hand on goes to finish, when
// the source has one, and its result to done.
TEST(MeshChannel, FinishTakesTheRemainder) {
  const std::string a = meshtest::record("first");
  MeshChannel channel{};
  Log log;
  log.channel = &channel;
  MeshChannelHooks hooks = {sRun, nullptr, nullptr, nullptr, nullptr, sDone, nullptr, 0};
  hooks.finish = [](void* user, const uint8_t* data) {
    sLog(user)->calls.push_back(std::string("finish:") + static_cast<char>('0' + data[0]));
    return -1;
  };
  MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_STATUS, static_cast<intptr_t>(a.size()));
  MeshChannelEvent(&channel, &hooks, &log, NETSTORAGE_EVENT_COMPLETE, reinterpret_cast<intptr_t>(a.data()));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"finish:1", "done:-1"}));
}

int sListed(void* user, uint64_t id, uint8_t scale) {
  const auto* ids = static_cast<const std::vector<uint64_t>*>(user);
  for (uint64_t x : *ids)
    if (x == id && scale == 3) return 1;
  return 0;
}

// A mesh left out again and again waits 0, first, 2 x first, ... up to the cap.
TEST(MeshChannel, MissPausesGrowToTheirCap) {
  MeshMisses misses{};
  misses.firstPauseMs = 100;
  misses.maxPauseMs = 350;
  const uint64_t id = 0x0000000700000009ull;
  const uint8_t scale = 3;
  std::vector<uint64_t> lacking{id};
  const uint32_t expected[] = {0, 100, 200, 350, 350};
  uint32_t now = 1000;
  for (uint32_t pause : expected) {
    MeshMissesRequested(&misses, &id, &scale, 1);
    EXPECT_EQ(MeshMissesCount(&misses, sListed, &lacking, now), 1);
    EXPECT_EQ(misses.requestedCount, 0u);
    EXPECT_EQ(MeshMissesWait(&misses, id, scale, now), pause);
    EXPECT_EQ(MeshMissesWait(&misses, id, scale, now + pause), 0u);
    now += pause;
  }
  // A mesh no longer lacking counts no miss; one the list no longer holds is forgotten.
  const uint64_t other = id + 1;
  MeshMissesRequested(&misses, &other, &scale, 1);
  EXPECT_EQ(MeshMissesCount(&misses, sListed, &lacking, now), 1);
  EXPECT_EQ(MeshMissesFind(&misses, other, scale), nullptr);
  std::vector<uint64_t> none;
  MeshMissesKeepListed(&misses, sListed, &none);
  EXPECT_EQ(misses.missCount, 0u);
}

TEST(MeshChannel, AFullMissTableSaysSo) {
  MeshMisses misses{};
  std::vector<uint64_t> ids(MESHMISS_CAPACITY + 1);
  std::vector<uint8_t> scales(ids.size(), 3);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = i;
  MeshMissesRequested(&misses, ids.data(), scales.data(), MESHMISS_CAPACITY);
  EXPECT_EQ(MeshMissesCount(&misses, sListed, &ids, 0), 1);
  EXPECT_EQ(misses.missCount, uint32_t(MESHMISS_CAPACITY));
  MeshMissesRequested(&misses, &ids.back(), &scales.back(), 1);
  EXPECT_EQ(MeshMissesCount(&misses, sListed, &ids, 0), 0);
  MeshMissesDrop(&misses, ids[0], 3);
  EXPECT_EQ(misses.missCount, uint32_t(MESHMISS_CAPACITY - 1));
}

}  // namespace
