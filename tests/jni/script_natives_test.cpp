// The GpsCtrl, PoiCtrl and Lua natives, called from Java through the VM's
// binding of their exported names, against fixture location and
// position-description scripts that answer through commlib.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "jni/script_natives.h"
#include "platform/handle_table.h"
#include "scripthost/orvaxclib.h"
#include "tests/jni/jni_support.h"

namespace {

namespace ox = orvaxclib;

constexpr const char* kGps = "com/quorbel/sdk/gps/GpsCtrl";
constexpr const char* kPoi = "com/quorbel/sdk/poi/PoiCtrl";
constexpr const char* kLua = "com/quorbel/sdk/lua/Lua";
constexpr const char* kSched = "com/quorbel/sdk/scheduler4webnative/Scheduler4WebNativeJni";
// L() passes this family with the Java int to HandleTableGet. Both the states from lua_open and
// the scheduler's state are looked up under it.
constexpr int kLuaStateFamily = 221;

// The location script: last fixes from the globals FILEFIX and MEMFIX,
// monitors kept in MONITORS and fed by feed().
constexpr const char* kLocationLua = R"(
orvax = orvax or {}
orvax.location = orvax.location or {}
local l = orvax.location
MONITORS = MONITORS or {}
function l.lkgetlastposition_file() return unpack(FILEFIX or {}) end
function l.lkgetlastposition_mem() return unpack(MEMFIX or {}) end
function l.lkstart(n, fn, user) MONITORS[#MONITORS + 1] = { n = n, fn = fn, user = user } end
function l.lkdelmonitor(fn, user)
  for i = #MONITORS, 1, -1 do
    if MONITORS[i].fn == fn and MONITORS[i].user == user then table.remove(MONITORS, i) end
  end
end
function feed(lon, lat, speed, course, altitude, radius)
  for _, m in ipairs(MONITORS) do
    commlib.locationnotify(m.fn, m.user, lon, lat, speed, course, altitude, radius, m.n)
  end
end
)";

// The description script: requests kept by key, answered by answer(key).
constexpr const char* kDescriptionLua = R"(
orvax = orvax or {}
orvax.PSTdescription = orvax.PSTdescription or {}
local d = orvax.PSTdescription
PENDING = PENDING or {}
ABORTED = ABORTED or {}
function d.positiondescriptionforc(key, fn, first, second, user)
  LASTKEY = key
  PENDING[key] = { fn = fn, first = first, second = second, user = user }
end
function d.positiondescriptionabort(key) ABORTED[#ABORTED + 1] = key; PENDING[key] = nil end
function answer(key, r)
  r = r or PENDING[key]
  commlib.universalnotifyFun(r.fn, key, r.user, r.first, r.second, 'near ' .. key)
  return r
end
)";

// Runs each native as Java would: the call helpers find the static method by name and signature,
// call it, and let checkJava look for a pending exception before the result is used. L() turns the
// same Java id into the native state, so a test can also push guard values, compare stack heights
// and pop results without going through the natives it is checking.
class ScriptNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    env = jvm.env();
    // Both scripts are written anew for each test, because some tests overwrite them with text
    // that fails to load.
    qtest::writeFile(jvm.root(0) / "lua/location.lua", kLocationLua);
    qtest::writeFile(jvm.root(0) / "lua/positiondescription.lua", kDescriptionLua);
    // The id is a Java int, not a pointer. If it is 0 the ASSERT below ends SetUp and the test
    // body is skipped, but TearDown still runs and passes 0 to lua_close, which has to ignore it.
    state = callInt(kLua, "lua_open", "()I");
    ASSERT_NE(state, 0);
    // The fixture scripts need the standard libraries: they use ipairs, unpack and table.remove,
    // and value() uses tostring.
    callVoid(kLua, "luaL_openlibs", "(I)V", state);
  }
  void TearDown() override {
    // The state closes first, while the listeners and strings it was given are still referenced
    // from here.
    callVoid(kLua, "lua_close", "(I)V", state);
    for (jobject o : objects) env->DeleteGlobalRef(o);
  }

  jmethodID method(jclass c, const char* name, const char* sig) {
    jmethodID m = env->GetStaticMethodID(c, name, sig);
    // A failed lookup leaves a NoSuchMethodError pending, and JNI allows few calls in that
    // condition, so it is dealt with before the id is handed on. The null check is an EXPECT
    // because ASSERT can only return from a void function.
    jnitest::checkJava(env);
    EXPECT_NE(m, nullptr) << name;
    return m;
  }
  template <typename... A>
  void callVoid(const char* cls, const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(cls);
    // The arguments travel as C varargs, so nothing converts them to what sig says. 2.5 is right
    // for a D parameter, but a plain 2 would be passed as an int and read as part of a double.
    env->CallStaticVoidMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
  }
  template <typename... A>
  jint callInt(const char* cls, const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(cls);
    jint r = env->CallStaticIntMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
    return r;
  }
  template <typename... A>
  bool callBool(const char* cls, const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(cls);
    jboolean r = env->CallStaticBooleanMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
    return r != JNI_FALSE;
  }
  template <typename... A>
  double callDouble(const char* cls, const char* name, const char* sig, A... args) {
    jclass c = jvm.cls(cls);
    jdouble r = env->CallStaticDoubleMethod(c, method(c, name, sig), args...);
    jnitest::checkJava(env);
    return r;
  }
  // Lua.lua_tostring; "<null>" for null.
  std::string luaString(jint s, jint index) {
    jclass c = jvm.cls(kLua);
    // lua_tostring may answer null, for a table or a nil for example. Mapping that to "<null>"
    // keeps it apart from an empty string and lets EXPECT_EQ print it.
    auto r = static_cast<jstring>(
        env->CallStaticObjectMethod(c, method(c, "lua_tostring", "(II)Ljava/lang/String;"), s, index));
    jnitest::checkJava(env);
    std::string out = r ? jvm.toString(r) : "<null>";
    // The test is called from C++, so no return to Java frees its local references. They are
    // deleted by hand to keep them from piling up.
    if (r) env->DeleteLocalRef(r);
    return out;
  }
  // The result is a global reference owned by objects and deleted in TearDown, so callers must not
  // delete it. The text passes through c_str() and ends at the first zero byte.
  jstring str(const std::string& s) {
    jstring j = env->NewStringUTF(s.c_str());
    objects.push_back(env->NewGlobalRef(j));
    env->DeleteLocalRef(j);
    return static_cast<jstring>(objects.back());
  }
  // An s of 0 selects the fixture's own state; other ids go to the native as they are.
  void run(const std::string& text, jint s = 0) {
    callVoid(kLua, "luaL_dostring", "(ILjava/lang/String;)V", s ? s : state, str(text));
  }
  // The value of a Lua expression as text, through the Lua natives.
  std::string value(const std::string& expression) {
    // tostring lets booleans and numbers come back as text, so #MONITORS reads "2" and a
    // comparison reads "true". The result goes through the global VALUE because a chunk run this
    // way hands nothing back here. If the expression raises an error, VALUE keeps what it held
    // before.
    run("VALUE = tostring(" + expression + ")");
    callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", state, str("VALUE"));
    std::string v = luaString(state, -1);
    // Setting the top to -2 pops the one value lua_getglobal pushed, so value() leaves the stack
    // height as it was and can be used between two height checks.
    ox::lua_settop(L(), -2);
    return v;
  }
  // The vector takes its length from the Java array, so comparing it with six expected numbers
  // also checks that six came back. A null array gives an empty vector, which matches none of the
  // expectations.
  std::vector<double> lastPosition(const char* which) {
    jclass c = jvm.cls(kGps);
    auto a = static_cast<jdoubleArray>(env->CallStaticObjectMethod(c, method(c, which, "(I)[D"), state));
    jnitest::checkJava(env);
    std::vector<double> v;
    if (!a) return v;
    v.resize(static_cast<size_t>(env->GetArrayLength(a)));
    env->GetDoubleArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    env->DeleteLocalRef(a);
    return v;
  }
  // A recording listener (GpsLog or PoiLog) held for the test's length.
  jobject newLog(const char* cls, const char* name) {
    // The name becomes the first word of what the log records, which tells two listeners apart.
    // The returned global reference belongs to objects.
    jclass c = jvm.cls(cls);
    jobject local = env->NewObject(c, env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V"), str(name));
    jnitest::checkJava(env);
    objects.push_back(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return objects.back();
  }
  // The tests count on this emptying the log: after one take() the next returns "" unless
  // something new has arrived.
  std::string take(jobject log) {
    jclass c = env->GetObjectClass(log);
    auto s = static_cast<jstring>(env->CallObjectMethod(log, env->GetMethodID(c, "take", "()Ljava/lang/String;")));
    jnitest::checkJava(env);
    env->DeleteLocalRef(c);
    std::string all = jvm.toString(s);
    env->DeleteLocalRef(s);
    return all;
  }
  // The id is looked up on each use instead of keeping the pointer, so a closed id gives null.
  // OnlyStatesOfLuaOpenClose relies on that.
  ox::lua_State* L(jint s = 0) {
    return static_cast<ox::lua_State*>(HandleTableGet(static_cast<uint32_t>(s ? s : state), kLuaStateFamily));
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  JNIEnv* env = nullptr;
  jint state = 0;
  // Global references made by str() and newLog(), kept until TearDown so that the raw jobject
  // values stay valid for the whole test.
  std::vector<jobject> objects;
};

TEST_F(ScriptNatives, LastPositionLoadedShortAndFailed) {
  run("FILEFIX = {1, 2, 3, 4, 5, 6}; MEMFIX = {7.5, 8, 9}");
  // A guard value below whatever the native pushes. The height checks show that nothing was left
  // or removed, and the last line shows that the 42 itself survived.
  ox::lua_pushnumber(L(), 42);
  const int top = ox::lua_gettop(L());
  EXPECT_EQ(lastPosition("lkgetlastposition_file"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ox::lua_gettop(L()), top);
  // Three results: the missing three read 0.
  EXPECT_EQ(lastPosition("lkgetlastposition_mem"), (std::vector<double>{7.5, 8, 9, 0, 0, 0}));
  EXPECT_EQ(ox::lua_gettop(L()), top);
  // A value that is no number reads 0.
  run("FILEFIX = {1, 'x', {}, 4, 5, 6}");
  EXPECT_EQ(lastPosition("lkgetlastposition_file"), (std::vector<double>{1, 0, 0, 4, 5, 6}));

  // The functions of the earlier load still sit in orvax.location and FILEFIX is still set. Six
  // zeros therefore show that the file was read again and that the native gave up when it did not
  // compile.
  qtest::writeFile(jvm.root(0) / "lua/location.lua", "this is not lua");
  EXPECT_EQ(lastPosition("lkgetlastposition_file"), (std::vector<double>(6, 0.0)));
  // This text compiles and fails only when it runs, so it takes the other failing path.
  qtest::writeFile(jvm.root(0) / "lua/location.lua", "error('broken')");
  EXPECT_EQ(lastPosition("lkgetlastposition_mem"), (std::vector<double>(6, 0.0)));
  EXPECT_EQ(ox::lua_gettop(L()), top);
  EXPECT_EQ(ox::lua_tonumber(L(), -1), 42);
}

// The natives' fixed text always returns six values: the reading itself,
// with other counts of results above a value the run must not touch.
TEST_F(ScriptNatives, LastPositionReadsTheTopSixResults) {
  // results is the tail of a return statement, and read is what the six slots must then hold. Up
  // to six results fill the slots from the first and the rest read 0; beyond six the earliest are
  // dropped, so 1 to 7 reads as 2 to 7. In the last row the leading 1 is dropped, 'x', nil and {}
  // read 0, and the string '6.5' converts to 6.5.
  struct Case {
    const char* results;
    std::vector<double> read;
  } cases[] = {
      {"", {0, 0, 0, 0, 0, 0}},
      {"1, 2, 3", {1, 2, 3, 0, 0, 0}},
      {"1, 2, 3, 4, 5, 6", {1, 2, 3, 4, 5, 6}},
      {"1, 2, 3, 4, 5, 6, 7", {2, 3, 4, 5, 6, 7}},
      {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10", {5, 6, 7, 8, 9, 10}},
      {"1, 2, 'x', nil, {}, '6.5', 7", {2, 0, 0, 0, 6.5, 7}},
  };
  const int top = ox::lua_gettop(L());
  for (const Case& c : cases) {
    // The reader leaves the results where they are, so the previous case's values are cleared
    // here.
    ox::lua_settop(L(), top);
    // With three results the fourth slot from the top holds this 42, so a reader that took six
    // slots without looking at the count would return it.
    ox::lua_pushnumber(L(), 42);
    const int base = ox::lua_gettop(L());
    ASSERT_EQ(ox::luaL_loadstring(L(), (std::string("return ") + c.results).c_str()), 0) << c.results;
    ASSERT_EQ(ox::lua_pcall(L(), 0, ox::MULTRET, 0), 0) << c.results;
    // base already counts the 42, and MULTRET keeps every returned value, so the difference is the
    // number of results: 0 for the empty row and 10 for the longest.
    const int results = ox::lua_gettop(L()) - base;
    // Filled with -1 so that a slot the reader fails to write shows up; the expected values are
    // never negative.
    std::vector<double> v(6, -1.0);
    ScriptNativesReadLastPosition(L(), base, results, v.data());
    EXPECT_EQ(v, c.read) << c.results;
    EXPECT_EQ(ox::lua_gettop(L()), base + results) << c.results;
  }
  ox::lua_settop(L(), top);
}

TEST_F(ScriptNatives, ListenerReachesGpsAdapterUntilRemoved) {
  jobject a = newLog("com/quorbel/sdk/gps/GpsLog", "a");
  jobject b = newLog("com/quorbel/sdk/gps/GpsLog", "b");
  // The int between the state id and the listener arrives in the script as the monitor's n, which
  // the checks on MONITORS read back.
  const char* sig = "(IILcom/quorbel/sdk/gps/GpsListener;)V";
  callVoid(kGps, "registerGpsListener", sig, state, jint{5}, a);
  callVoid(kGps, "registerGpsListener", sig, state, jint{-1}, b);
  EXPECT_EQ(value("#MONITORS"), "2");
  EXPECT_EQ(value("MONITORS[1].n"), "5");
  EXPECT_EQ(value("MONITORS[2].n"), "-1");
  // The callback is one id for every listener; each listener has its own.
  EXPECT_EQ(value("MONITORS[1].fn == MONITORS[2].fn and MONITORS[1].fn > 0"), "true");
  EXPECT_EQ(value("MONITORS[1].user ~= MONITORS[2].user and MONITORS[1].user > 0"), "true");

  // feed() walks MONITORS, so one call reaches both listeners with the same six numbers. The
  // monitor's n also goes to locationnotify but does not appear in the recorded text.
  run("feed(116.5, 39.25, 10, 90, 50, 8)");
  EXPECT_EQ(take(a), "a 116.5 39.25 10.0 90.0 50.0 8.0");
  EXPECT_EQ(take(b), "b 116.5 39.25 10.0 90.0 50.0 8.0");

  // The location shape only: the same ids through another notify reach nothing.
  run("local m = MONITORS[1]; commlib.gpsnotify(m.fn, m.user, 1, 2, 3, 4);"
      "commlib.initNotifyFun(m.fn, m.user, 1, 2, 'x'); commlib.universalnotifyFun(m.fn, 'k', m.user, 1, 2)");
  EXPECT_EQ(take(a), "");

  // Keeps the table with fn and user alive in the script after lkdelmonitor has taken it out of
  // MONITORS, for the late notify below.
  run("STALE = MONITORS[1]");
  // The script removes a monitor only when both fn and user match. Both listeners share fn, so it
  // is the user number that must pick out a and leave b.
  callVoid(kGps, "removeGpsListener", "(ILcom/quorbel/sdk/gps/GpsListener;)V", state, a);
  EXPECT_EQ(value("#MONITORS"), "1");
  run("feed(1, 2, 3, 4, 5, 6)");
  EXPECT_EQ(take(a), "");
  EXPECT_EQ(take(b), "b 1.0 2.0 3.0 4.0 5.0 6.0");
  // A script that kept the removed listener's number reaches nothing with it.
  run("commlib.locationnotify(STALE.fn, STALE.user, 1, 2, 3, 4, 5, 6, 0)");
  EXPECT_EQ(take(a), "");
  // Removing a listener that is not held does nothing.
  callVoid(kGps, "removeGpsListener", "(ILcom/quorbel/sdk/gps/GpsListener;)V", state, a);
  EXPECT_EQ(value("#MONITORS"), "1");
  // Nothing stays registered when TearDown closes the state and deletes the listener's reference.
  callVoid(kGps, "removeGpsListener", "(ILcom/quorbel/sdk/gps/GpsListener;)V", state, b);
}

TEST_F(ScriptNatives, DescriptionKeyArrivesUnchangedAndIsAnsweredOnce) {
  jobject log = newLog("com/quorbel/sdk/poi/PoiLog", "p");
  const char* sig = "(ILjava/lang/String;IILcom/quorbel/sdk/poi/PoiListener;)Z";
  // A quote, a line break and a backslash would each end or change a quoted Lua string if the key
  // were pasted into script text unescaped.
  const std::string key = "it's a\nkey \\ 'x'";
  ox::lua_pushnumber(L(), 9);
  const int top = ox::lua_gettop(L());
  // False comes back although the request went through; the failing script at the end gives false
  // too. The entry in PENDING is what shows success.
  EXPECT_FALSE(
      callBool(kPoi, "requestPositionDescription", sig, state, str(key), jint{419000000}, jint{-143640000}, log));
  EXPECT_EQ(ox::lua_gettop(L()), top);
  // The comparison runs inside Lua, so the key is written twice escaped: C++ turns \\n into \n,
  // and Lua turns that into the line break. It yields the same characters as key above.
  EXPECT_EQ(value("LASTKEY == " + std::string("'it\\'s a\\nkey \\\\ \\'x\\''")), "true");
  EXPECT_EQ(value("PENDING[LASTKEY].first"), "419000000");
  EXPECT_EQ(value("PENDING[LASTKEY].second"), "-143640000");

  // answer() returns the request it used. KEPT holds it so that the same numbers can be sent a
  // second time.
  run("KEPT = answer(LASTKEY)");
  EXPECT_EQ(take(log), "p \"" + key + "\" 419000000 -143640000 \"near " + key + "\"");
  // Delivered: the listener's reference is gone, a second answer reaches nothing.
  run("answer(LASTKEY, KEPT)");
  EXPECT_EQ(take(log), "");

  // Abort: the script hears the key, and a late answer reaches nothing.
  EXPECT_FALSE(callBool(kPoi, "requestPositionDescription", sig, state, str("k2"), jint{1}, jint{2}, log));
  // Saved before the abort, since positiondescriptionabort clears PENDING['k2'] and answer() would
  // then have no request to read.
  run("KEPT = PENDING['k2']");
  // A different key that merely starts with k2. It is recorded as ABORTED[1], with its line break
  // and quote intact, and the real key follows as ABORTED[2].
  callVoid(kPoi, "abortPositionDescription", "(ILjava/lang/String;)V", state, str("k2\n'"));
  callVoid(kPoi, "abortPositionDescription", "(ILjava/lang/String;)V", state, str("k2"));
  EXPECT_EQ(value("ABORTED[1] == 'k2\\n\\'' and ABORTED[2] == 'k2'"), "true");
  run("answer('k2', KEPT)");
  EXPECT_EQ(take(log), "");
  EXPECT_EQ(ox::lua_gettop(L()), top);

  // A request whose script fails answers false, and holds nothing.
  qtest::writeFile(jvm.root(0) / "lua/positiondescription.lua", "error('down')");
  EXPECT_FALSE(callBool(kPoi, "requestPositionDescription", sig, state, str("k3"), jint{1}, jint{2}, log));
  EXPECT_EQ(ox::lua_gettop(L()), top);
}

// One listener with two requests: answering one leaves the other answerable.
TEST_F(ScriptNatives, EachRequestHoldsItsListenerItself) {
  // The same Java object serves both requests. If they shared a single reference, delivering "one"
  // would release it and "two" would record nothing.
  jobject log = newLog("com/quorbel/sdk/poi/PoiLog", "q");
  const char* sig = "(ILjava/lang/String;IILcom/quorbel/sdk/poi/PoiListener;)Z";
  callBool(kPoi, "requestPositionDescription", sig, state, str("one"), jint{1}, jint{2}, log);
  callBool(kPoi, "requestPositionDescription", sig, state, str("two"), jint{3}, jint{4}, log);
  run("answer('one')");
  run("answer('two')");
  EXPECT_EQ(take(log), "q \"one\" 1 2 \"near one\"\nq \"two\" 3 4 \"near two\"");
}

TEST_F(ScriptNatives, LuaNativesIgnoreStateZeroAndUnknownIds) {
  // Taken before the loop so that the last check shows that no call on a bad id registered or
  // released a handle.
  const uint32_t handles = HandleTableCount();
  for (jint s : {jint{0}, jint{0x7FFFFFF0}}) {
    SCOPED_TRACE(s);
    callVoid(kLua, "luaL_openlibs", "(I)V", s);
    callVoid(kLua, "lua_pushinteger", "(II)V", s, jint{3});
    callVoid(kLua, "lua_pushstring", "(ILjava/lang/String;)V", s, str("x"));
    callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", s, str("print"));
    callVoid(kLua, "lua_call", "(III)V", s, jint{0}, jint{0});
    run("X = 1", s);
    callVoid(kLua, "luaL_dofile", "(ILjava/lang/String;)V", s, str("lua/location.lua"));
    // The pushes above went nowhere, so the top of the stack reads as false, 0, 0.0 and null
    // instead of the 3 or "x" that a working state would give.
    EXPECT_FALSE(callBool(kLua, "lua_toboolean", "(II)Z", s, jint{-1}));
    EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", s, jint{-1}), 0);
    EXPECT_EQ(callDouble(kLua, "lua_tonumber", "(II)D", s, jint{-1}), 0.0);
    EXPECT_EQ(luaString(s, -1), "<null>");
    callVoid(kLua, "lua_close", "(I)V", s);
  }
  EXPECT_EQ(HandleTableCount(), handles);
}

TEST_F(ScriptNatives, LuaNativesReadAndPushCheckedValues) {
  const int top = ox::lua_gettop(L());
  callVoid(kLua, "lua_pushinteger", "(II)V", state, jint{3});
  callVoid(kLua, "lua_pushnumber", "(ID)V", state, 2.5);
  callVoid(kLua, "lua_pushboolean", "(IZ)V", state, JNI_TRUE);
  callVoid(kLua, "lua_pushstring", "(ILjava/lang/String;)V", state, str("s"));
  callVoid(kLua, "lua_pushnil", "(I)V", state);
  run("T = {}");
  callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", state, str("T"));
  // Six values lie above top, since run() leaves none. Counted from the end they are T at -1, nil
  // at -2, "s" at -3, true at -4, 2.5 at -5, and 3 at -6, which is also top + 1.
  EXPECT_EQ(ox::lua_gettop(L()), top + 6);
  EXPECT_EQ(luaString(state, -1), "<null>") << "a table";
  EXPECT_EQ(luaString(state, top + 1), "3");
  EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, jint{top + 1}), 3);
  EXPECT_EQ(callDouble(kLua, "lua_tonumber", "(II)D", state, jint{-5}), 2.5);
  EXPECT_TRUE(callBool(kLua, "lua_toboolean", "(II)Z", state, jint{-4}));
  EXPECT_EQ(luaString(state, -3), "s");
  EXPECT_FALSE(callBool(kLua, "lua_toboolean", "(II)Z", state, jint{-2}));
  // Indexes past either end read nothing.
  EXPECT_FALSE(callBool(kLua, "lua_toboolean", "(II)Z", state, jint{top + 7}));
  EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, jint{-(top + 7)}), 0);
  EXPECT_EQ(luaString(state, 100000), "<null>");
  // The far ends of int: no index arithmetic may overflow into a stack slot.
  for (const jint far : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
    EXPECT_FALSE(callBool(kLua, "lua_toboolean", "(II)Z", state, far)) << far;
    EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, far), 0) << far;
    EXPECT_EQ(callDouble(kLua, "lua_tonumber", "(II)D", state, far), 0.0) << far;
    EXPECT_EQ(luaString(state, far), "<null>") << far;
  }
  EXPECT_EQ(ox::lua_gettop(L()), top + 6);
  // Numbers beyond 32 bits saturate, then keep their low 32 bits.
  callVoid(kLua, "lua_pushnumber", "(ID)V", state, 4294967295.0);
  EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, jint{-1}), -1);
  callVoid(kLua, "lua_pushnumber", "(ID)V", state, 1e300);
  EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, jint{-1}), -1);
  ox::lua_settop(L(), top);
}

TEST_F(ScriptNatives, FailingCallLeavesNoResultsAndTheProcessRuns) {
  run("function boom(x) error('boom ' .. x) end; function twice(x) return x * 2 end");
  const int top = ox::lua_gettop(L());
  callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", state, str("boom"));
  callVoid(kLua, "lua_pushinteger", "(II)V", state, jint{1});
  callVoid(kLua, "lua_call", "(III)V", state, jint{1}, jint{1});
  // The function and its argument are used up, and neither the requested result nor the error
  // message takes their place.
  EXPECT_EQ(ox::lua_gettop(L()), top);
  // More arguments than the stack holds: refused, nothing popped.
  callVoid(kLua, "lua_pushinteger", "(II)V", state, jint{1});
  // Four arguments and a function need five slots, but only one integer was pushed for this call.
  // The height check shows that this integer is still there.
  callVoid(kLua, "lua_call", "(III)V", state, jint{4}, jint{0});
  EXPECT_EQ(ox::lua_gettop(L()), top + 1);
  ox::lua_settop(L(), top);
  // The same state must still work after the error and the refused call: function and argument are
  // replaced by one result, 21 * 2 = 42.
  callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", state, str("twice"));
  callVoid(kLua, "lua_pushinteger", "(II)V", state, jint{21});
  callVoid(kLua, "lua_call", "(III)V", state, jint{1}, jint{1});
  EXPECT_EQ(ox::lua_gettop(L()), top + 1);
  EXPECT_EQ(callInt(kLua, "lua_tointeger", "(II)I", state, jint{-1}), 42);
  ox::lua_settop(L(), top);
}

TEST_F(ScriptNatives, OnlyStatesOfLuaOpenClose) {
  ASSERT_NE(callInt(kSched, "Scheduler4WebNativeCreate", "()I"), 0);
  const jint scheduler = callInt(kSched, "SchedulerGetLuaState", "()I");
  ASSERT_NE(scheduler, 0);
  ox::lua_State* schedulerState = L(scheduler);
  ASSERT_NE(schedulerState, nullptr);
  // Java may pass any id here, but this state belongs to the scheduler. Closing it would leave the
  // scheduler with a freed state.
  callVoid(kLua, "lua_close", "(I)V", scheduler);
  EXPECT_EQ(L(scheduler), schedulerState) << "the scheduler's state stays";
  // An unchanged pointer only proves that the handle is still there; running a chunk and reading
  // its global back shows that the state still works.
  run("SURVIVED = 'yes'", scheduler);
  callVoid(kLua, "lua_getglobal", "(ILjava/lang/String;)V", scheduler, str("SURVIVED"));
  EXPECT_EQ(luaString(scheduler, -1), "yes");
  ox::lua_settop(schedulerState, -2);
  callVoid(kSched, "Scheduler4WebNativeDestroy", "()V");

  // A state of lua_open closes once; its id is unknown afterwards.
  const jint own = callInt(kLua, "lua_open", "()I");
  ASSERT_NE(own, 0);
  // The fixture's state is still open, so the new one must have an id of its own; otherwise the
  // close below would take the fixture's state away.
  EXPECT_NE(own, state);
  callVoid(kLua, "lua_close", "(I)V", own);
  EXPECT_EQ(L(own), nullptr);
  // The second close and the push after it use an id that no longer resolves, and both must return
  // quietly.
  callVoid(kLua, "lua_close", "(I)V", own);
  callVoid(kLua, "lua_pushnil", "(I)V", own);
}

}  // namespace
