// The group voice-chat bridge against the sample app's voice-chat script.
#include <gtest/gtest.h>

#include <string>

#include "controller/bridges/friends.h"
#include "tests/controller/bridge_fixture.h"

namespace {

using VoiceChat = bridgetest::BridgeTest;

// Sends numbered messages through MeetManager_SendMessage1 and checks which script function ran
// and with which arguments. After a message, kept() reads back the name stored under "last" and
// the argument text stored under the function's own name. The bridge takes its two arguments as
// const char*, so this helper packs a plain number into the pointer value itself; the result is
// only a carrier and must not be dereferenced. Message 4106 has a test of its own because it
// answers with text where the table rows expect null.
const char* sWord(intptr_t n) { return reinterpret_cast<const char*>(n); }

// Rows sharing an id show how a number is changed on its way to the script: 4102 passes 1 as 1 but
// both 0 and 5 as 2, 4104 turns 7 into 1, and 4109 inverts, so 1 arrives as false. Backslashes,
// quotes and line breaks must arrive unaltered.
TEST_F(VoiceChat, EachMessageCallsItsScriptFunction) {
  const struct {
    int id;
    const char* a;
    const char* b;
    const char* call;
    // The arguments as the script saw them, joined with '|'; a null string shows up as nil.
    const char* args;
  } cases[] = {
      {4097, "group 'g'", sWord(4000000000u), "CreateGroup", "group 'g'|4000000000"},
      {4098, "fr\\iend", nullptr, "AppendNewFriend", "fr\\iend"},
      {4099, sWord(-3), nullptr, "GroupAccept", "-3"},
      {4100, "line\nnext", nullptr, "EditGroupInfo", "line\nnext"},
      {4101, nullptr, nullptr, "ExitGroup", ""},
      {4102, sWord(1), nullptr, "UploadPositionInfo", "1"},
      {4102, sWord(0), nullptr, "UploadPositionInfo", "2"},
      {4102, sWord(5), nullptr, "UploadPositionInfo", "2"},
      {4103, sWord(9), nullptr, "TalkRequest", "9"},
      {4104, sWord(7), nullptr, "NetworkChanged", "1"},
      {4104, sWord(0), nullptr, "NetworkChanged", "0"},
      {4105, nullptr, nullptr, "StopNavi", ""},
      {4107, "rec", nullptr, "VoiceRecordStart", "rec"},
      {4107, nullptr, nullptr, "VoiceRecordStart", "nil"},
      {4108, "r1", "r2", "VoiceRecordResend", "r1|r2"},
      {4108, "r1", nullptr, "VoiceRecordResend", "r1|nil"},
      {4109, sWord(1), nullptr, "VoiceRecordStop", "false"},
      {4109, sWord(0), nullptr, "VoiceRecordStop", "true"},
      {4110, "play", nullptr, "VoiceRecordPlay", "play"},
      {4111, nullptr, nullptr, "VoiceStop", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeetManager_SendMessage1(1, c.id, c.a, c.b), nullptr) << c.id;
    EXPECT_EQ(kept("voxmerle", "last"), c.call) << c.id;
    EXPECT_EQ(kept("voxmerle", c.call), c.args) << c.id;
  }
}

TEST_F(VoiceChat, OutsideIdsNullPlayAndZeroHandleRunNothing) {
  // 4096 and 4112 lie one step outside the handled range. Null is refused for 4110, although 4107
  // hands it on as nil.
  const struct {
    int handle;
    int id;
    const char* a;
  } cases[] = {{1, 4096, "x"}, {1, 4112, "x"}, {0, 4101, nullptr}, {0, 4106, "x"}, {1, 4110, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(MeetManager_SendMessage1(c.handle, c.id, c.a, nullptr), nullptr) << c.id;
    // Nothing may run in the whole loop, so the record has to stay unset from row to row.
    EXPECT_EQ(kept("voxmerle", "last"), "<null>") << c.handle << " " << c.id;
  }
}

TEST_F(VoiceChat, MessageSendReturnsACopyOfTheScriptsText) {
  const char* reply = MeetManager_SendMessage1(1, 4106, "it's \"here\"", "group\\1");
  ASSERT_NE(reply, nullptr);
  // Taken before another script runs, so the later comparison has a text that does not depend on
  // the reply's memory.
  const std::string first = reply;
  EXPECT_EQ(first, "sent:it's \"here\">group\\1");
  // The copy outlives changes of the script stack.
  EXPECT_EQ(text("return 'other'"), "other");
  EXPECT_EQ(std::string(reply), first);
  // Without a second argument the '>' part is left out.
  EXPECT_EQ(std::string(MeetManager_SendMessage1(1, 4106, "solo", nullptr)), "sent:solo");
  // A failing script passes its error message on.
  ASSERT_EQ(MNCScript_Run("require'lua/voxmerlemgr'; orvax.voxmerlemgr.MessageSend = function() error('down') end"), 0);
  const char* error = MeetManager_SendMessage1(1, 4106, "x", nullptr);
  ASSERT_NE(error, nullptr);
  // Lua puts the source position in front of the message, hence the search for a part of the text.
  EXPECT_NE(std::string(error).find("down"), std::string::npos) << error;
}

}  // namespace
