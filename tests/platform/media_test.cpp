#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle_table.h"
#include "platform/media/ov_mediaplayer.h"
#include "platform/platform_natives.h"
#include "tests/support/jvm_environment.h"

namespace {
// What the host player reports: (event, state after it, detail).
enum { kIdle = 0, kReady = 1, kPlaying = 2, kPaused = 3 };
enum { kStarted = 1, kPausedEv = 2, kResumed = 3, kStopped = 4, kCompleted = 5 };

struct Note {
  int32_t event, state, detail;
  bool operator==(const Note& o) const { return event == o.event && state == o.state && detail == o.detail; }
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "(" << n.event << "," << n.state << "," << n.detail << ")";
}

struct Notes {
  std::vector<Note> got;
  std::vector<std::thread::id> threads;
};

void sNotify(void* user, int32_t a, int32_t b, int32_t c) {
  auto* n = static_cast<Notes*>(user);
  n->got.push_back({a, b, c});
  n->threads.push_back(std::this_thread::get_id());
}

// A mono 16-bit PCM WAV file of the given length at 8000 frames a second.
std::string sWav(int ms) {
  const uint32_t frames = static_cast<uint32_t>(ms) * 8;
  const uint32_t dataBytes = frames * 2;
  std::string w;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(static_cast<char>(v & 0xFF));
    w.push_back(static_cast<char>(v >> 8));
  };
  w += "RIFF";
  u32(36 + dataBytes);
  w += "WAVEfmt ";
  u32(16);
  u16(1);          // PCM
  u16(1);          // mono
  u32(8000);       // frames a second
  u32(8000 * 2);   // bytes a second
  u16(2);          // bytes a frame
  u16(16);         // bits a sample
  w += "data";
  u32(dataBytes);
  w.append(dataBytes, '\0');
  return w;
}

class Media : public ::testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  void SetUp() override {
    jvm.pump();
    jvm.useVirtualClock(true);
  }
  void TearDown() override {
    jvm.useVirtualClock(false);
    jvm.pump();
  }
  ov_mediaplayer* made(Notes* notes) {
    ov_mediaplayer* mp = ov_mediaplayercreate();
    if (mp) ov_mediaplayerregistnotify(mp, &sNotify, notes);
    return mp;
  }
  int playWav(ov_mediaplayer* mp, int ms) {
    std::string w = sWav(ms);
    return ov_mediaplayer_playstream(mp, w.data(), static_cast<int32_t>(w.size()));
  }
};
}  // namespace

TEST_F(Media, PlayPauseResumeCompleteWithEventsOnMainQueue) {
  Notes n;
  ov_mediaplayer* mp = made(&n);
  ASSERT_NE(mp, nullptr);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kIdle);
  EXPECT_EQ(ov_mediaplayerinit(mp), 1);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kReady);

  ASSERT_EQ(playWav(mp, 1000), 1);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kPlaying);
  EXPECT_TRUE(n.got.empty()) << "notifications come through the main queue";
  jvm.pump();
  ASSERT_EQ(n.got, (std::vector<Note>{{kStarted, kPlaying, 1000}}));
  EXPECT_EQ(n.threads[0], std::this_thread::get_id());

  jvm.advance(400);
  EXPECT_EQ(ov_mediaplayer_pause(mp), 1);
  EXPECT_EQ(ov_mediaplayer_pause(mp), 0) << "already paused";
  EXPECT_EQ(ov_mediaplayergetstate(mp), kPaused);
  jvm.advance(5000);  // a paused sound does not run out
  EXPECT_EQ(ov_mediaplayergetstate(mp), kPaused);
  EXPECT_EQ(ov_mediaplayer_resume(mp), 1);
  EXPECT_EQ(ov_mediaplayer_resume(mp), 0) << "already playing";
  jvm.advance(599);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kPlaying);
  jvm.advance(1);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kReady);
  jvm.pump();
  EXPECT_EQ(n.got, (std::vector<Note>{{kStarted, kPlaying, 1000},
                                      {kPausedEv, kPaused, 400},
                                      {kResumed, kPlaying, 400},
                                      {kCompleted, kReady, 1000}}));
  // Nothing plays now: these are refused.
  EXPECT_EQ(ov_mediaplayer_pause(mp), 0);
  EXPECT_EQ(ov_mediaplayer_resume(mp), 0);
  EXPECT_EQ(ov_mediaplayer_stop(mp), 0);
  ov_mediaplayerdestory(mp);
}

TEST_F(Media, PlayLocalFileTakesItsLengthFromTheFile) {
  jvm.clearRoots();
  qtest::writeFile(jvm.root(1) / "voice" / "prompt.wav", sWav(250));
  // Not a format Java reads: its length is taken from its size (16000 bytes a second).
  qtest::writeFile(jvm.root(0) / "ding.mp3", std::string(8000, '\x55'));
  Notes n;
  ov_mediaplayer* mp = made(&n);
  ov_mediaplayerinit(mp);
  EXPECT_EQ(ov_mediaplayer_playlocalfile(mp, "fs1:/voice/prompt.wav"), 1);
  jvm.advance(250);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kReady);
  EXPECT_EQ(ov_mediaplayer_playlocalfile(mp, "fs0:/ding.mp3"), 1);
  jvm.advance(499);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kPlaying);
  jvm.advance(1);
  jvm.pump();
  EXPECT_EQ(n.got, (std::vector<Note>{{kStarted, kPlaying, 250},
                                      {kCompleted, kReady, 250},
                                      {kStarted, kPlaying, 500},
                                      {kCompleted, kReady, 500}}));
  // Nothing to play: refused, no event, state kept.
  EXPECT_EQ(ov_mediaplayer_playlocalfile(mp, "fs1:/voice/missing.wav"), 0);
  EXPECT_EQ(ov_mediaplayer_playlocalfile(mp, nullptr), 0);
  EXPECT_EQ(ov_mediaplayer_playlocalfile(mp, "fs1:/voice"), 0);
  const char empty = 0;
  EXPECT_EQ(ov_mediaplayer_playstream(mp, &empty, 0), 0);
  jvm.pump();
  EXPECT_EQ(n.got.size(), 4u);
  EXPECT_EQ(ov_mediaplayergetstate(mp), kReady);
  ov_mediaplayerdestory(mp);
}

TEST_F(Media, NewSoundStopsTheOldAndStopAllStopsEveryPlayer) {
  Notes a, b;
  ov_mediaplayer* pa = made(&a);
  ov_mediaplayer* pb = made(&b);
  ov_mediaplayerinit(pa);
  ov_mediaplayerinit(pb);
  ASSERT_EQ(playWav(pa, 1000), 1);
  jvm.advance(100);
  ASSERT_EQ(playWav(pa, 300), 1);  // replaces the first sound
  ASSERT_EQ(playWav(pb, 2000), 1);
  jvm.advance(50);
  ASSERT_EQ(ov_mediaplayer_pause(pb), 1);
  EXPECT_EQ(ov_mediaplayer_stopall(pa), 1);
  EXPECT_EQ(ov_mediaplayergetstate(pa), kReady);
  EXPECT_EQ(ov_mediaplayergetstate(pb), kReady);
  jvm.advance(3000);  // the stopped sounds never complete
  jvm.pump();
  EXPECT_EQ(a.got, (std::vector<Note>{{kStarted, kPlaying, 1000},
                                      {kStopped, kReady, 100},
                                      {kStarted, kPlaying, 300},
                                      {kStopped, kReady, 50}}));
  EXPECT_EQ(b.got, (std::vector<Note>{{kStarted, kPlaying, 2000}, {kPausedEv, kPaused, 50}, {kStopped, kReady, 50}}));
  ov_mediaplayerdestory(pa);
  ov_mediaplayerdestory(pb);
}

TEST_F(Media, NotificationsNeedARegisteredLivePlayer) {
  Notes n;
  ov_mediaplayer* mp = ov_mediaplayercreate();
  ASSERT_NE(mp, nullptr);
  ov_mediaplayerinit(mp);
  ASSERT_EQ(playWav(mp, 100), 1);
  jvm.pump();  // the start event finds no callback yet
  ov_mediaplayerregistnotify(mp, &sNotify, &n);
  jvm.advance(100);
  jvm.pump();
  EXPECT_EQ(n.got, (std::vector<Note>{{kCompleted, kReady, 100}}));

  // Events still queued when the player goes away are dropped, and so are
  // events for ids that name no player.
  ASSERT_EQ(playWav(mp, 100), 1);
  uint32_t live = HandleTableCount();
  ov_mediaplayerdestory(mp);
  EXPECT_EQ(HandleTableCount(), live - 1);
  jvm.advance(200);
  jvm.pump();
  int socketRecord = 0;
  uint32_t other = HandleTableAdd(&socketRecord, HANDLE_SOCKET);
  for (jint id : {0, -1, 0x7FFFFFF0, static_cast<jint>(other)}) {
    Java_com_quorbel_sdk_api_MediaPlay_sys_1meidaplayernotify(jvm.env(), nullptr, id, 1, 2, 3);
  }
  HandleTableRemove(other);
  EXPECT_EQ(n.got.size(), 1u);
}

TEST_F(Media, NullHandleAndNullData) {
  EXPECT_EQ(ov_mediaplayerinit(nullptr), 1);
  EXPECT_EQ(ov_mediaplayergetstate(nullptr), 0);
  EXPECT_EQ(ov_mediaplayer_playlocalfile(nullptr, "fs0:/a.wav"), 0);
  EXPECT_EQ(ov_mediaplayer_playstream(nullptr, "x", 1), 0);
  EXPECT_EQ(ov_mediaplayer_pause(nullptr), 0);
  EXPECT_EQ(ov_mediaplayer_resume(nullptr), 0);
  EXPECT_EQ(ov_mediaplayer_stop(nullptr), 0);
  EXPECT_EQ(ov_mediaplayer_stopall(nullptr), 0);
  ov_mediaplayerregistnotify(nullptr, &sNotify, nullptr);
  ov_mediaplayerdestory(nullptr);

  Notes n;
  ov_mediaplayer* mp = made(&n);
  ov_mediaplayerinit(mp);
  EXPECT_EQ(ov_mediaplayer_playstream(mp, nullptr, 100), 0);
  EXPECT_EQ(ov_mediaplayer_playstream(mp, "abc", -3), 0);
  jvm.pump();
  EXPECT_TRUE(n.got.empty());
  EXPECT_EQ(ov_mediaplayergetstate(mp), kReady);
  ov_mediaplayerdestory(mp);
}
