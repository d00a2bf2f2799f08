// Each application callback reaches its adapter with the right values and
// objects; null data gives null Java values; a throwing adapter is cleared.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jni/app_records.h"
#include "jni/friend_facade.h"
#include "jni/jni_call.h"
#include "tests/jni/jni_support.h"

namespace {

// Calls the native application callbacks directly and checks the text the Java adapters recorded
// for them. jnitest::takeCalls() returns that record and empties it, so the fixture drains it
// before a test and a check sees just the calls made since the last drain. The main test is a
// table of callbacks with their expected lines; the others cover the record converters, a throwing
// adapter and a callback on a native thread. Friend records given to a callback are built with the
// ov_ allocators and are not freed here.
const ov_wchar kName[] = {0x5317, 0x4eac, 'A', 0};  // "北京A"
const ov_wchar kAddress[] = {'S', 't', 0};

// The copy includes the terminator, so "u1" takes 3 bytes, and it comes from the same ov_
// allocator family as the records that hold it. Null stays null, which lets a caller leave a field
// missing.
char* dup(const char* s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* r = static_cast<char*>(ov_malloc(static_cast<int32_t>(n)));
  memcpy(r, s, n);
  return r;
}

// ov_calloc zeroes the fields not set here, so they reach Java as null. The caller owns the
// result; the cases below hand it to a callback and do not free it.
_FriendInfo* friendInfo(const char* aid, const char* fuid, const char* nick) {
  auto* f = static_cast<_FriendInfo*>(ov_calloc(1, sizeof(_FriendInfo)));
  f->aid = dup(aid);
  f->fuid = dup(fuid);
  f->nickName = dup(nick);
  return f;
}

// An empty expected list means that the adapter must not be called at all; otherwise the lines
// must match in number and order.
struct Case {
  const char* name;
  std::function<void()> call;
  std::vector<std::string> expected;
};

class AppNotify : public ::testing::Test {
 protected:
  void SetUp() override { jnitest::takeCalls(); }
};

}  // namespace

TEST_F(AppNotify, EachCallbackReachesItsAdapter) {
  // These records are static so that the captureless lambdas below can name them. The third value,
  // 45, is the one that must not arrive: the expected text has mOverlooking=0.
  static AppMapStatusRecord status{12.5f, 30, 45, {419000000, 143000000}, {-5, 240}};
  static AppShowPoiRecord poi{"{\"k\":1}", nullptr, kName, kAddress, "g7", {1, 2}, 1};
  static AppShowPoiRecord bare{nullptr, "110", nullptr, nullptr, nullptr, {-3, -4}, 0};
  static int32_t lonLat[2] = {419000001, 143000002};
  static AppChauffeurRecord chauffeur{"driver"};
  static AppChauffeurRecord noText{nullptr};

  // The meaning of a pointer argument depends on the event number. Friend events 1 and 2 carry a
  // flag in the low byte, so 0x101 gives true and 0x100 gives false although it is not null. Theme
  // event 2 takes the address of a position and then a text, while event 4 takes a text in the
  // first place. In the meet row the unsigned 0xFFFFFFFF arrives as the Java int -1.
  const std::vector<Case> cases = {
      {"browse map with text", [] { MapNotify_CallBack(nullptr, 8, const_cast<char*>("offer")); },
       {"AppBrowseMapNotifyCallBack(8, \"offer\")"}},
      {"browse map without data is a null String", [] { MapNotify_CallBack(nullptr, 2, nullptr); },
       {"AppBrowseMapNotifyCallBack(2, null)"}},
      {"map click", [] { AppMapClick_CallBack(nullptr, 3, const_cast<char*>("{\"x\":1}")); },
       {"AppMapClickNotifyCallBack(3, \"{\"x\":1}\")"}},
      {"location", [] { AppLocation_CallBack(nullptr, 4, nullptr); }, {"AppLocationNotifyCallBack(4)"}},
      {"map status: overlook stays 0",
       [] { AppMapStatusChange_CallBack(nullptr, 0, &status); },
       {"AppMapStatusChangeNotifyCallBack(0, MKBaseMapStatus{mZoom=12.5, mRotate=30, mOverlooking=0, "
        "mTargetGeo=BaseGeoPoint{lon=419000000, lat=143000000}, mTargetScreen=Point{x=-5, y=240}})"}},
      {"show POI with a record, UTF-16 name and address",
       [] { ShowPoi_CallBack(nullptr, 2, &poi); },
       {"AppShowPoiNotifyCallBack(2, PoiData{pJansonStr=\"{\"k\":1}\", pTelphone=null, pName=\"\xE5\x8C\x97\xE4\xBA\xAC"
        "A\", pAdress=\"St\", pGid=\"g7\", bMyPosition=true, nPosition=Position{lon=1, lat=2}})"}},
      {"show POI leaves missing texts null",
       [] { ShowPoi_CallBack(nullptr, 6, &bare); },
       {"AppShowPoiNotifyCallBack(6, PoiData{pJansonStr=null, pTelphone=\"110\", pName=null, pAdress=null, "
        "pGid=null, bMyPosition=false, nPosition=Position{lon=-3, lat=-4}})"}},
      {"show POI event 2 without a record calls nothing", [] { ShowPoi_CallBack(nullptr, 2, nullptr); }, {}},
      {"show POI event 5 without a record passes null", [] { ShowPoi_CallBack(nullptr, 5, nullptr); },
       {"AppShowPoiNotifyCallBack(5, null)"}},
      {"theme event 2: position and text",
       [] { AppThemeClick_CallBack(nullptr, 2, reinterpret_cast<uintptr_t>(lonLat), reinterpret_cast<uintptr_t>("t")); },
       {"AppThemeClickCallBack/position(2, Position{lon=419000001, lat=143000002}, \"t\")"}},
      {"theme event 2 without position: a fresh Position",
       [] { AppThemeClick_CallBack(nullptr, 2, 0, reinterpret_cast<uintptr_t>("t")); },
       {"AppThemeClickCallBack/position(2, Position{lon=0, lat=0}, \"t\")"}},
      {"theme event 4 passes the text of a",
       [] { AppThemeClick_CallBack(nullptr, 4, reinterpret_cast<uintptr_t>("hot"), 0); },
       {"AppThemeClickCallBack/text(4, \"hot\")"}},
      {"theme event 5 passes null",
       [] { AppThemeClick_CallBack(nullptr, 5, reinterpret_cast<uintptr_t>("hot"), 0); },
       {"AppThemeClickCallBack/text(5, null)"}},
      {"friend event 1: low byte 1 is true",
       [] { AppFriend_CallBack(nullptr, 1, 7, reinterpret_cast<void*>(0x101)); },
       {"AppFriendCallBack/flag(1, 7, true)"}},
      {"friend event 2: low byte 0 is false",
       [] { AppFriend_CallBack(nullptr, 2, 7, reinterpret_cast<void*>(0x100)); },
       {"AppFriendCallBack/flag(2, 7, false)"}},
      {"friend event 3: text", [] { AppFriend_CallBack(nullptr, 3, 0, const_cast<char*>("sms")); },
       {"AppFriendCallBack/text(3, 0, \"sms\")"}},
      {"friend event 4: record (released)",
       [] { AppFriend_CallBack(nullptr, 4, 200, friendInfo("a1", "u1", nullptr)); },
       {"AppFriendCallBack/info(4, 200, FriendInfo{pAid=\"a1\", pHeadPath=null, pFuid=\"u1\", pTelphone=null, "
        "pNickName=null, pAddrName=null})"}},
      {"friend event 7 without record", [] { AppFriend_CallBack(nullptr, 7, 1, nullptr); },
       {"AppFriendCallBack/info(7, 1, null)"}},
      {"friend event 0: added and deleted lists",
       [] {
         auto* u = static_cast<_FriendUpdate*>(ov_calloc(1, sizeof(_FriendUpdate)));
         auto* n2 = static_cast<_FriendList*>(ov_calloc(1, sizeof(_FriendList)));
         n2->info = friendInfo(nullptr, "u2", "B");
         auto* n1 = static_cast<_FriendList*>(ov_calloc(1, sizeof(_FriendList)));
         // A node without a record keeps its place as a null array element, so the added list has
         // two elements, not one.
         n1->info = nullptr;
         n1->next = n2;
         u->added = n1;
         _FriendDelList* prev = nullptr;
         // Each node goes in front of the previous one, so d3, null, d1 is read back as d1, null,
         // d3. The cast gives the braced list one element type; a bare nullptr beside string
         // literals would not compile.
         for (const char* id : {"d3", static_cast<const char*>(nullptr), "d1"}) {
           auto* d = static_cast<_FriendDelList*>(ov_calloc(1, sizeof(_FriendDelList)));
           d->fuid = dup(id);
           d->next = prev;
           prev = d;
         }
         u->deleted = prev;
         AppFriend_CallBack(nullptr, 0, 0, u);
       },
       {"AppFriendCallBack/update(0, 0, FriendUpdate{pAddFriends=[null, FriendInfo{pAid=null, pHeadPath=null, "
        "pFuid=\"u2\", pTelphone=null, pNickName=\"B\", pAddrName=null}], pDelFriends=[\"d1\", null, \"d3\"]})"}},
      {"friend event 0 without record", [] { AppFriend_CallBack(nullptr, 0, 5, nullptr); },
       {"AppFriendCallBack/update(0, 5, null)"}},
      {"friend event 9 calls nothing", [] { AppFriend_CallBack(nullptr, 9, 5, nullptr); }, {}},
      {"head list", [] { App_HeadList_CallBack(nullptr, lonLat); },
       {"AppHeadListNotifyCallBack(Position{lon=419000001, lat=143000002})"}},
      {"head list without data calls nothing", [] { App_HeadList_CallBack(nullptr, nullptr); }, {}},
      {"show destination", [] { App_ShowDest_CallBack(nullptr, lonLat); },
       {"AppShowDestNotifyCallBack(Position{lon=419000001, lat=143000002})"}},
      {"chauffeur", [] { AppChauffeur_CallBack(nullptr, &chauffeur); }, {"AppChauffeurCallBack(\"driver\")"}},
      {"chauffeur with a null text", [] { AppChauffeur_CallBack(nullptr, &noText); }, {"AppChauffeurCallBack(null)"}},
      {"chauffeur without record", [] { AppChauffeur_CallBack(nullptr, nullptr); }, {"AppChauffeurCallBack(null)"}},
      {"meet distance", [] { App_Meet2Distance_CallBack(nullptr, 1, 300, 0xFFFFFFFFu); },
       {"AppMeet2DistanceNotifyCallBack(1, 300, -1)"}},
      {"traffic route", [] { AppTrafficRoute_CallBack(nullptr, 2, -7); }, {"AppTrafficRouteCallBack(2, -7)"}},
  };
  for (const Case& c : cases) {
    c.call();
    // Reading the record also empties it, so a stray call shows up under the row that made it.
    EXPECT_EQ(jnitest::takeCalls(), c.expected) << c.name;
    EXPECT_FALSE(qtest::Jvm::get().env()->ExceptionCheck()) << c.name;
  }
}

TEST_F(AppNotify, FriendListsAsJavaArrays) {
  JNIEnv* env = qtest::Jvm::get().env();
  EXPECT_EQ(getFriends(env, nullptr), nullptr);
  EXPECT_EQ(getDelFriends(env, nullptr), nullptr);
  EXPECT_EQ(getFriendInfo(env, nullptr), nullptr);
  // This record lives on the stack and points at literals, so the converter must only read it and
  // release nothing, unlike the records given to the friend callbacks.
  _FriendInfo info{const_cast<char*>("a"), nullptr, nullptr, nullptr, nullptr, const_cast<char*>("book")};
  jobject o = getFriendInfo(env, &info);
  EXPECT_EQ(jnitest::describe(o),
            "FriendInfo{pAid=\"a\", pHeadPath=null, pFuid=null, pTelphone=null, pNickName=null, pAddrName=\"book\"}");
  env->DeleteLocalRef(o);
}

TEST_F(AppNotify, ThrowingAdapterIsClearedAndTheNextCallArrives) {
  // Arms the adapter to throw once. The first call is still in the expected list, so it has to be
  // recorded before the exception leaves the adapter.
  qtest::Jvm::get().callStaticVoid("com/quorbel/sdk/mapnavictrl/AdapterLog", "throwOnNextCall", "()V");
  AppTrafficRoute_CallBack(nullptr, 1, 1);
  // JNI allows few calls while an exception is pending, so the callback has to clear it before it
  // returns; the second call depends on that.
  EXPECT_FALSE(qtest::Jvm::get().env()->ExceptionCheck());
  AppTrafficRoute_CallBack(nullptr, 1, 2);
  EXPECT_EQ(jnitest::takeCalls(),
            (std::vector<std::string>{"AppTrafficRouteCallBack(1, 1)", "AppTrafficRouteCallBack(1, 2)"}));
}

// A worker thread the VM has never seen is attached for the callback and
// detached when it ends: its Java thread does not outlive it.
TEST_F(AppNotify, NativeThreadIsAttachedForTheCallbackAndDetachedAtItsEnd) {
  // Written by the worker and read after join(), which orders the accesses, so no lock is needed.
  jobject javaThread = nullptr;
  bool attached = false;
  std::thread worker([&] {
    // The callback must come first: it is what attaches this thread, and the lines after it
    // observe the result.
    AppLocation_CallBack(nullptr, 9, nullptr);
    attached = jnib::attachedHere();
    JNIEnv* env = jnib::callbackEnv();
    jclass t = env->FindClass("java/lang/Thread");
    jmethodID current = env->GetStaticMethodID(t, "currentThread", "()Ljava/lang/Thread;");
    jobject self = env->CallStaticObjectMethod(t, current);
    jnitest::checkJava(env);
    // A local reference is valid on its own thread and ends with the detach; the global one lets
    // the main thread ask about the Java thread later.
    javaThread = env->NewGlobalRef(self);
    env->DeleteLocalRef(self);
    env->DeleteLocalRef(t);
  });
  worker.join();
  EXPECT_TRUE(attached);
  EXPECT_EQ(jnitest::takeCalls(), std::vector<std::string>{"AppLocationNotifyCallBack(9)"});
  JNIEnv* env = qtest::Jvm::get().env();
  jclass t = env->FindClass("java/lang/Thread");
  jmethodID alive = env->GetMethodID(t, "isAlive", "()Z");
  jmethodID join = env->GetMethodID(t, "join", "(J)V");
  // The wait is limited to 2000 ms, so a thread left attached fails the isAlive check below and
  // does not hang the test.
  env->CallVoidMethod(javaThread, join, static_cast<jlong>(2000));
  jnitest::checkJava(env);
  EXPECT_FALSE(env->CallBooleanMethod(javaThread, alive));
  jnitest::checkJava(env);
  env->DeleteGlobalRef(javaThread);
  env->DeleteLocalRef(t);
  // The main thread was attached by the VM itself; it stays as it is.
  EXPECT_FALSE(jnib::attachedHere());
}
