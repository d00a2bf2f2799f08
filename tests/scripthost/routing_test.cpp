// Messages between the page, the scripts and the application; the web
// library's lists; the speech state.
#include <gtest/gtest.h>

#include "platform/ov_stdlib.h"
#include "scripthost/orvax_weblib.h"
#include "tests/scripthost/scripthost_support.h"

using namespace sht;

namespace {

// An array, not a pointer, so sizeof counts its bytes plus the closing zero; the speech test
// relies on that when it copies the word into a writable buffer.
const char kWake[] = "\xE5\xA5\x8E\xE7\x8E\x9B\xE5\xB0\x94";

// Fixture for messages sent through a running scheduler. The tests call the Scheduler functions
// directly or go through api, the table of library operations, then read the result from app
// (application side), takePageScripts (page side) or eval (script side).
class Routing : public SchedulerTest {
 protected:
  // The order matters: the base set-up comes first, the scripts must be installed before require
  // can find lua/login, and the page function name must be set before a message can reach the
  // page. If the ASSERT fails, gtest skips the test body, so no test runs with a null api.
  void SetUp() override {
    SchedulerTest::SetUp();
    installScripts();
    api = static_cast<OrvaxWebLibApi*>(SchedulerGetWebLib());
    ASSERT_NE(api, nullptr);
    api->setMsgFunName(api->lib, "page.onNative");
    SchedulerRun0("require'lua/login'");
  }
  void SchedulerRun0(const char* text) { eval(L(), text); }
  OrvaxWebLibApi* api = nullptr;
};

TEST_F(Routing, MessagesToThePageAreEscapedJavaScript) {
  // A null text yields a call with the code as its one argument, not with an empty string as the
  // second.
  SchedulerNative2WebMessage(512, nullptr);
  // The literal is split before "end" because a hex escape takes in all hex digits that follow, so
  // \xA9 would swallow the "e".
  char text[] = "it's a \\ path\r\nline\xE2\x80\xA8sep\xE2\x80\xA9" "end\x01\x7f";
  SchedulerNative2WebMessage(513, text);
  // Other multi-byte characters pass through as raw UTF-8, so escaping does not apply to
  // everything outside ASCII.
  SchedulerNative2WebMessage(514, const_cast<char*>("\xE4\xB8\xAD"));
  EXPECT_EQ(takePageScripts(), (std::vector<std::string>{
                                   "page.onNative(512);",
                                   "page.onNative(513,'it\\'s a \\\\ path\\r\\nline\\u2028sep\\u2029end\\u0001\\u007f');",
                                   "page.onNative(514,'\xE4\xB8\xAD');",
                               }));
  // Without a function name nothing reaches the page.
  api->setMsgFunName(api->lib, nullptr);
  SchedulerNative2WebMessage(512, nullptr);
  // takePageScripts hands over the collected calls and empties the list; otherwise the three calls
  // from above would show up here again.
  EXPECT_TRUE(takePageScripts().empty());
}

TEST_F(Routing, PageEventsReachTheApplicationOrTheScripts) {
  char text[] = "payload";
  // Code 150 goes to the application with code, argument and text unchanged.
  api->web2NativeEvent(api->lib, 150, 3, text);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{150}));
  EXPECT_EQ(app.events[0].argument, 3);
  EXPECT_EQ(app.events[0].text, "payload");

  // Version check: the scripts answer through the registered callback and
  // the page receives the answer as message 512.
  api->web2NativeEvent(api->lib, 121, 0, nullptr);
  EXPECT_EQ(takePageScripts(), (std::vector<std::string>{"page.onNative(512,'{\"version\":\"4.7.0\",\"update\":0}');"}));
  // The list still holds just the 150 from above, so event 121 was used up by the scripts and not
  // passed on as well.
  EXPECT_EQ(app.codes(), (std::vector<unsigned>{150}));

  // Script text from the page runs and leaves the stack as it was.
  const int top = ox::lua_gettop(L());
  // Success is 0 even though the chunk returns two values; they are dropped, as the stack check
  // below shows. The syntax error in the next call returns 1, and its message is dropped in the
  // same way.
  EXPECT_EQ(api->luaDoString(api->lib, "pagevalue = 5; return 1, 2"), 0);
  EXPECT_EQ(api->luaDoString(api->lib, "return +"), 1);
  EXPECT_EQ(ox::lua_gettop(L()), top);
  EXPECT_EQ(eval(L(), "return pagevalue"), "5");
}

TEST_F(Routing, ShortAddressAndDeviceTokenReachTheScriptsUnchanged) {
  // The quotes, backslash and line break are the characters that would end or alter a script
  // literal if the text were pasted in without escaping.
  char url[] = "http://x/?q='a'\\b\nc";
  // Message 516 takes another route than 512 to 514: it goes to the application and to the
  // scripts, and the page gets nothing, which the last line of this test confirms.
  SchedulerNative2WebMessage(516, url);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{516}));
  EXPECT_EQ(app.events[0].text, url);
  EXPECT_EQ(eval(L(), "return orvax.shorturl.last"), url);
  // With a null text the message is dropped, so the event count stays at 1.
  SchedulerNative2WebMessage(516, nullptr);
  EXPECT_EQ(app.events.size(), 1u);

  // One call has two effects: event 517 to the application and a stored frameworkcfg value for the
  // scripts. A null token causes no event.
  SchedulerSetDeviceToken("tok'en");
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{516, 517}));
  EXPECT_EQ(app.events[1].text, "tok'en");
  EXPECT_EQ(eval(L(), "return orvax.config.getValue('frameworkcfg','devicetoken')"), "tok'en");
  SchedulerSetDeviceToken(nullptr);
  EXPECT_EQ(app.events.size(), 2u);
  EXPECT_TRUE(takePageScripts().empty());
}

TEST_F(Routing, SpeechWaitsForTheWakeWord) {
  char wake[sizeof kWake];
  ov_memcpy(wake, kWake, sizeof kWake);
  SchedulerSpeechSpotResult(wake);  // nothing stored yet
  EXPECT_TRUE(app.speech.empty());

  char hello[] = "navigate home";
  // Event 102 from the page stores the text and leaves speech waiting. Nothing is spoken until the
  // recogniser reports the wake word, which then releases the stored text as speech code 5.
  api->web2NativeEvent(api->lib, 102, 0, hello);
  EXPECT_TRUE(app.speech.empty());
  SchedulerSpeechSpotResult(wake);
  ASSERT_EQ(app.speech.size(), 1u);
  EXPECT_EQ(app.speech[0].code, 5u);
  EXPECT_EQ(app.speech[0].text, "navigate home");

  // No longer waiting: a new text is delivered at once; a recognised text
  // goes to the page while the speech came from the page...
  char other[] = "other";
  SchedulerSpeechSpotResult(other);
  EXPECT_EQ(takePageScripts(), (std::vector<std::string>{"page.onNative(501,'other');"}));
  // ... and to the application once the application owns it.
  char mine[] = "mine";
  // Message 511 passes ownership to the application and speaks the text at once, without a wake
  // word. From here the same recognised text arrives as application event 120 instead of page
  // message 501.
  SchedulerNative2WebMessage(511, mine);
  ASSERT_EQ(app.speech.size(), 2u);
  EXPECT_EQ(app.speech[1].text, "mine");
  SchedulerSpeechSpotResult(other);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{120}));
  EXPECT_EQ(app.events[0].text, "other");

  SchedulerSpeechUpdateSucceed();
  EXPECT_EQ(app.events.back().code, 119u);
  EXPECT_EQ(app.events.back().argument, 10000);
  // The event carries the text last given for speaking, "mine", not the last recognised one,
  // "other".
  EXPECT_EQ(app.events.back().text, "mine");

  SchedulerSpeechFirstStep();
  EXPECT_EQ(app.speech.back().code, 6u);
  EXPECT_EQ(app.speech.back().text, kWake);
  // The text passed with 509 is ignored: speech code 3 carries the wake word, as code 6 does
  // above.
  SchedulerNative2WebMessage(509, other);
  EXPECT_EQ(app.speech.back().code, 3u);
  EXPECT_EQ(app.speech.back().text, kWake);
  // These three messages also ignore the text they are given. In loop order 507, 508 and 510
  // become speech codes 1, 2 and 4, which is how the last three entries are read below.
  for (unsigned code : {507u, 508u, 510u}) {
    SchedulerNative2WebMessage(code, other);
    EXPECT_FALSE(app.speech.back().hasText);
  }
  EXPECT_EQ(app.speech[app.speech.size() - 3].code, 1u);
  EXPECT_EQ(app.speech[app.speech.size() - 2].code, 2u);
  EXPECT_EQ(app.speech[app.speech.size() - 1].code, 4u);
}

// Records the states one registration receives, in order. The user pointer is the object itself,
// so a single static function can serve several registrations.
struct BackGround {
  std::vector<bool> calls;
  static void cb(void* user, bool b) { static_cast<BackGround*>(user)->calls.push_back(b); }
};

TEST_F(Routing, BackGroundSlots) {
  BackGround one, two;
  EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, &one), 10);
  // A registration is identified by function and user pointer together. Repeating the pair returns
  // 0 and takes no slot, while the same function with another user, even null, gets the next id.
  EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, &one), 0);
  EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, nullptr), 11);
  EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, &two), 12);
  SchedulerSetAppBackGround(true);
  SchedulerSetAppBackGround(false);
  EXPECT_EQ(one.calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(two.calls, (std::vector<bool>{true, false}));
  // The page hears of each change too, as message 515 with the text '1' or '0'.
  EXPECT_EQ(takePageScripts(), (std::vector<std::string>{"page.onNative(515,'1');", "page.onNative(515,'0');"}));
  BackGround more[8];
  // Ids 10 to 12 are in use, so i = 0 gives 13 and i = 6 gives 19. That fills ten slots, and the
  // next registration is refused.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, &more[i]), 13 + i);
  EXPECT_EQ(SchedulerAddAppBackGroundCB(BackGround::cb, &more[7]), SCHEDULER_BACKGROUND_FULL);
}

TEST_F(Routing, PageStackAndCallbackQueue) {
  api->pushWebViewQueue(api->lib, "a");
  api->pushWebViewQueue(api->lib, "b");
  api->pushWebViewQueue(api->lib, "c");
  SchedulerSetCallBackQueueData("first");
  SchedulerSetCallBackQueueData("second");
  // The refused request does not consume the entry: "first" is still there for page "c" right
  // after. Entries come out in the order they were put in.
  EXPECT_EQ(api->getCallBackQueueData(api->lib, "b"), nullptr);  // not the top page
  char* got = api->getCallBackQueueData(api->lib, "c");
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "first");
  // The returned text belongs to the caller and is released with ov_free.
  ov_free(got);

  api->popWebViewQueue(api->lib, "zz");  // not on the stack: nothing
  got = api->getCallBackQueueData(api->lib, "c");
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "second");
  ov_free(got);
  EXPECT_EQ(api->getCallBackQueueData(api->lib, "c"), nullptr);

  // Popping by name removes the pages above the named one and keeps that page, so "c" and "b" go
  // and "a" stays.
  api->popWebViewQueue(api->lib, "a");  // "a" becomes the top
  SchedulerSetCallBackQueueData("third");
  got = api->getCallBackQueueData(api->lib, "a");
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "third");
  ov_free(got);
  char empty[] = "";
  // An empty name takes off just the top page, which here leaves the stack empty.
  EXPECT_EQ(SchedulerPopWebViewQueue(empty), 1);  // pops "a"
  SchedulerSetCallBackQueueData("fourth");
  // With no page on the stack, a request by the former top page gets nothing, although data was
  // just queued.
  EXPECT_EQ(api->getCallBackQueueData(api->lib, "a"), nullptr);
  EXPECT_EQ(SchedulerCleanWebViewQueue(), 1);
  EXPECT_EQ(SchedulerCleanWebViewQueue(), 1);
}

// Runs the library without an application callback. The page, the queued text and the function
// name are left in place so that Destroy has something to release.
TEST(WebLib, NoCallbackNoCrashAndDestroyFreesAll) {
  OrvaxWebLib* lib = OrvaxWebLibCreate(nullptr, nullptr);
  ASSERT_NE(lib, nullptr);
  OrvaxWebLibWeb2NaviveEvent(lib, 5, 0, nullptr);
  OrvaxWebLibPushWebViewQueue(lib, "p");
  OrvaxWebLibSetCallBackQueueData(lib, "q");
  OrvaxWebLibSetMsgFunName(lib, "f");
  // The library keeps ownership of the new state: the getter returns the same pointer, and the
  // test does not close it.
  lua_State* fresh = OrvaxWebLibResetLuaState(lib);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(OrvaxWebLibGetLuaState(lib), fresh);
  OrvaxWebLibDestroy(lib);
}

}  // namespace
