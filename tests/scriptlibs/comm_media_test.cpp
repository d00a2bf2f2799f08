// commlib's way back to native code (one callback per notify shape, ids only),
// its bit operations and unzip; mediaplayerlib over the host's player with
// registered stream buffers; the inert speech, font and coordinate libraries.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "scripthost/script_callbacks.h"
#include "scriptlibs/media_lib.h"
#include "scriptlibs/script_binding.h"
#include "tests/scriptlibs/lua_fixture.h"

namespace {

namespace fs = std::filesystem;

int gUser;
std::vector<std::string> gHeard;

std::string sUser(void* u) { return u == &gUser ? "U" : u ? "?" : "0"; }
std::string sText(const char* t) { return t ? t : "<null>"; }
std::string sNum(double d) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", d);
  return b;
}

void onInit(void* u, unsigned code, int arg, void* text) {
  gHeard.push_back("init " + sUser(u) + " " + std::to_string(code) + " " + std::to_string(arg) + " " +
                   sText(static_cast<const char*>(text)));
}
void onHttp(const char* t, void* u, int32_t a, int32_t b, int32_t c) {
  gHeard.push_back("http " + sText(t) + " " + sUser(u) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(c));
}
void onSocket(const char* t, void* u, int32_t a, int32_t b, int32_t c) {
  gHeard.push_back("socket " + sText(t) + " " + sUser(u) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(c));
}
void onTimer(const char* t, void* u) { gHeard.push_back("timer " + sText(t) + " " + sUser(u)); }
void onGps(void* u, double a, double b, double c, double d) {
  gHeard.push_back("gps " + sUser(u) + " " + sNum(a) + " " + sNum(b) + " " + sNum(c) + " " + sNum(d));
}
void onLocation(void* u, double a, double b, double c, double d, double e, double f, int32_t n) {
  gHeard.push_back("location " + sUser(u) + " " + sNum(a) + " " + sNum(b) + " " + sNum(c) + " " + sNum(d) + " " +
                   sNum(e) + " " + sNum(f) + " " + std::to_string(n));
}
void onPlatGps(const char* t, void* u, double a, double b, double c) {
  gHeard.push_back("platgps " + sText(t) + " " + sUser(u) + " " + sNum(a) + " " + sNum(b) + " " + sNum(c));
}
void onUniversal(const char* t, void* u, int32_t a, int32_t b, const char* t2) {
  gHeard.push_back("universal " + sText(t) + " " + sUser(u) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   sText(t2));
}

class CommMedia : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    gHeard.clear();
    ids = {{"initNotifyFun", ScriptCallbackRegister(onInit)},
           {"httpnotify", ScriptHttpNotifyRegister(onHttp)},
           {"socketnotify", ScriptSocketNotifyRegister(onSocket)},
           {"timernotify", ScriptTimerNotifyRegister(onTimer)},
           {"gpsnotify", ScriptGpsNotifyRegister(onGps)},
           {"locationnotify", ScriptLocationNotifyRegister(onLocation)},
           {"platgpsnotify", ScriptPlatGpsNotifyRegister(onPlatGps)},
           {"universalnotifyFun", ScriptUniversalNotifyRegister(onUniversal)}};
    user = ScriptUserRegister(&gUser);
    std::string table = "IDS = {";
    for (const auto& [name, id] : ids) table += name + " = " + std::to_string(id) + ", ";
    ASSERT_EQ(run(table + "}; USER = " + std::to_string(user)), "");
    ASSERT_EQ(runFile("comm_media.lua"), "");
  }
  void TearDown() override {
    for (const auto& [name, id] : ids) ScriptCallbackRelease(id);
    ScriptUserRelease(user);
    slt::LuaFixture::TearDown();
  }
  std::map<std::string, uint32_t> ids;
  uint32_t user = 0;
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(CommMedia, EachShapeReachesOnlyItsOwnCallback) {
  ASSERT_EQ(call("crossShapes"), "");
  std::vector<std::string> heard = gHeard;
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "gps U 1.5 2 3 4",
                       "http h U 1 -2 -1",
                       "init U 5 -6 i",
                       "location U 1 2 3 4 5 6.5 7",
                       "platgps p U 1 2 3",
                       "socket s U 7 8 9",
                       "timer t U",
                       "universal u U 1 2 u2",
                   }));
}

TEST_F(CommMedia, NotifyEdges) {
  ASSERT_EQ(call("notifyEdges"), "");
  EXPECT_EQ(gHeard, (std::vector<std::string>{"timer two 0", "init U 1 2 <null>", "init U 1 2 42",
                                              "universal u 0 1 2 <null>"}));
  // A released callback reaches nothing any more.
  ScriptCallbackRelease(ids["timernotify"]);
  gHeard.clear();
  ASSERT_EQ(call("notifyEdges"), "");
  EXPECT_EQ(gHeard.size(), 3u);
}

TEST_F(CommMedia, BitOperationsAndStubs) { EXPECT_EQ(call("bits"), ""); }

TEST_F(CommMedia, UnzipSkipsParentEntries) {
  const fs::path zip = jvm.root(0) / "t.zip";
  zipFile z = zipOpen(zip.string().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const char* name : {"../evil.txt", "ok/a.txt", "ok/../../evil2.txt"}) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, name, static_cast<unsigned>(std::strlen(name))), ZIP_OK);
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  ASSERT_EQ(call("unzip", {"fs0:/t.zip"}), "");
  EXPECT_EQ(eval("UNZIPPED"), "0");
  EXPECT_EQ(qtest::readFile(jvm.root(0) / "ok/a.txt"), "ok/a.txt");
  for (const fs::path& p : {jvm.root(0).parent_path() / "evil.txt", jvm.root(0).parent_path() / "evil2.txt",
                            jvm.root(0) / "evil.txt", jvm.root(0) / "evil2.txt"})
    EXPECT_FALSE(fs::exists(p)) << p;
  // The archive's own path may not step out either.
  ASSERT_EQ(call("unzip", {"fs0:/../t.zip"}), "");
  EXPECT_EQ(eval("UNZIPPED"), "0");
}

// The handle-table id of a media player (ids are never reused and rise).
uint32_t sPlayerId(void* player) {
  int probe;
  const uint32_t top = HandleTableAdd(&probe, 999);
  HandleTableRemove(top);
  for (uint32_t id = top; id > 0; --id)
    if (HandleTableGet(id, HANDLE_MEDIAPLAYER) == player) return id;
  return 0;
}

TEST_F(CommMedia, MediaEventsArriveUnsigned) {
  ASSERT_EQ(call("mediaStart"), "");
  lua_getfield(L, LUA_GLOBALSINDEX, "P");
  auto* handle = static_cast<LuaCallbackHandle*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  ASSERT_NE(handle, nullptr);
  const uint32_t id = sPlayerId(handle->handle);
  ASSERT_NE(id, 0u);
  // The host player's notify native, as a host player calls it.
  JNIEnv* env = jvm.env();
  jclass cls = jvm.cls("com/quorbel/sdk/api/MediaPlay");
  jobject host = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
  jmethodID notify = env->GetMethodID(cls, "sys_meidaplayernotify", "(IIII)V");
  ASSERT_NE(notify, nullptr);
  auto event = [&](jint a, jint b, jint c) { env->CallVoidMethod(host, notify, static_cast<jint>(id), a, b, c); };
  event(-1, 2, 0);
  EXPECT_EQ(eval("EVENTS[1]"), "ctx 4294967295 2 0");

  // A receiver redefined to fail: each failure is popped, the stack stays.
  ASSERT_EQ(run("function onMedia() error('no') end"), "");
  const int top = lua_gettop(L);
  for (int i = 0; i < 50; ++i) event(1, 1, 1);
  EXPECT_EQ(lua_gettop(L), top);

  ASSERT_EQ(call("mediaDestroy"), "");
  event(3, 3, 3);
  EXPECT_EQ(eval("#EVENTS"), "1");
  env->DeleteLocalRef(host);
}

TEST_F(CommMedia, PlaystreamTakesOnlyRegisteredStreams) {
  std::string sound(32000, '\x11');
  const uint32_t stream = ScriptStreamRegister(sound.data(), static_cast<int32_t>(sound.size()));
  ASSERT_NE(stream, 0u);
  const uint32_t gone = ScriptStreamRegister(sound.data(), 10);
  ScriptStreamRelease(gone);
  ASSERT_EQ(call("mediaStart"), "");
  ASSERT_EQ(call("mediaStreams", {std::to_string(stream), std::to_string(gone)}), "");
  jvm.pump();
  // Started with the stream's length (32000 bytes at 16000 a second), then stopped.
  EXPECT_EQ(eval("EVENTS[1]"), "ctx 1 2 2000");
  EXPECT_EQ(eval("#EVENTS >= 4"), "true");
  ASSERT_EQ(call("mediaDestroy"), "");
  ScriptStreamRelease(stream);
  // A released stream and an id of another family play nothing.
  ASSERT_EQ(call("mediaStart"), "");
  for (uint32_t id : {stream, ids["initNotifyFun"], 0u}) {
    ASSERT_EQ(call("playOne", {std::to_string(id)}), "");
    EXPECT_EQ(eval("PLAYED"), "0") << id;
  }
  ASSERT_EQ(call("mediaDestroy"), "");
}

TEST_F(CommMedia, SpeechAndFontLibrariesAreInert) { EXPECT_EQ(call("inert"), ""); }

}  // namespace
