// The natives of GpsCtrl (last position and GPS listeners through
// "lua/location.lua"), PoiCtrl (position descriptions through
// "lua/positiondescription.lua") and Lua (a window onto the engine).
//
// States are handle-table ids of the scheduler natives' Lua-state family;
// lua_open's states join it, and only those may be closed here. Listeners are
// held by global references whose script user ids go into the texts; the
// callbacks the scripts call back are ids of commlib's locationnotify and
// universalnotifyFun shapes. Every run is protected and leaves the stack as it
// was; key texts go in as quoted literals.
#include "jni/script_natives.h"

#include <jni.h>
#include <string.h>

#include <mutex>
#include <set>
#include <vector>

#include "jni/jni_call.h"
#include "mapcore/saturate.h"
#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/ov_debug.h"
#include "scripthost/orvaxclib.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_text.h"

#define JBIND_GPS(Op) Java_com_quorbel_sdk_gps_GpsCtrl_##Op
#define JBIND_POI(Op) Java_com_quorbel_sdk_poi_PoiCtrl_##Op
#define JBIND_LUA(Op) Java_com_quorbel_sdk_lua_Lua_##Op

namespace {

namespace ox = orvaxclib;

constexpr const char* kGpsAdapter = "com/quorbel/sdk/gps/GpsAdapter";
constexpr const char* kGpsSig = "(Lcom/quorbel/sdk/gps/GpsListener;DDDDDD)V";
constexpr const char* kPoiAdapter = "com/quorbel/sdk/poi/PoiAdapter";
constexpr const char* kPoiSig = "(Ljava/lang/String;Lcom/quorbel/sdk/poi/PoiListener;IILjava/lang/String;)V";

// The scheduler natives' family of script states.
constexpr int kLuaStateFamily = 221;

constexpr const char* kLastPositionFile =
    "dofile('lua/location.lua'); local lon, lat, speed, course, altitude, raidus =  "
    "orvax.location.lkgetlastposition_file() return lon, lat, speed, course, altitude, raidus;";
constexpr const char* kLastPositionMem =
    "dofile('lua/location.lua'); local lon, lat, speed, course, altitude, raidus = "
    "orvax.location.lkgetlastposition_mem() return lon, lat, speed, course, altitude, raidus;";

// A held listener: its global reference, the script user id that stands for
// it, and for a description request its key (heap copy).
struct Held {
  jobject ref;
  uint32_t user;
  char* key;
};

std::mutex gLock;
std::vector<Held> gGpsListeners;
std::vector<Held> gPoiListeners;
// Ids of the states lua_open made.
std::set<uint32_t> gOwnStates;

ox::lua_State* sState(jint id) {
  if (id == 0) return nullptr;
  return static_cast<ox::lua_State*>(HandleTableGet(static_cast<uint32_t>(id), kLuaStateFamily));
}

// Loads and runs text; on success *results values are left above *base. On
// failure the stack is as before, with one debug line.
bool sRun(ox::lua_State* L, const char* text, int* base, int* results) {
  *base = ox::lua_gettop(L);
  *results = 0;
  if (!text) return false;
  if (ox::luaL_loadstring(L, text) != 0 || ox::lua_pcall(L, 0, ox::MULTRET, 0) != 0) {
    const char* why = ox::lua_tolstring(L, -1, nullptr);
    ov_dbgprintf("script native: run failed: %s\n", why ? why : "?");
    ox::lua_settop(L, *base);
    return false;
  }
  *results = ox::lua_gettop(L) - *base;
  return true;
}

// Runs text and drops what it returns.
void sRunText(ox::lua_State* L, char* text) {
  int base, results;
  if (sRun(L, text, &base, &results)) ox::lua_settop(L, base);
  ov_free(text);
}

// Takes the held record of the listener (or of the user id, listener null)
// out of the list; false when there is none.
bool sTake(JNIEnv* env, std::vector<Held>& list, jobject listener, uint32_t user, Held* out) {
  std::lock_guard<std::mutex> hold(gLock);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (listener ? env->IsSameObject(it->ref, listener) : it->user == user) {
      *out = *it;
      list.erase(it);
      return true;
    }
  }
  return false;
}

void sRelease(JNIEnv* env, Held& h) {
  ScriptUserRelease(h.user);
  if (h.ref && env) env->DeleteGlobalRef(h.ref);
  ov_free(h.key);
  h = Held{};
}

// Holds listener; false (nothing held) when it cannot.
bool sHold(JNIEnv* env, std::vector<Held>& list, jobject listener, const char* key, Held* out) {
  if (!listener) return false;
  Held h{env->NewGlobalRef(listener), 0, nullptr};
  if (jnib::failed(env) || !h.ref) return false;
  h.user = ScriptUserRegister(h.ref);
  h.key = key ? ov_strdup(key) : nullptr;
  if (!h.user || (key && !h.key)) {
    sRelease(env, h);
    return false;
  }
  std::lock_guard<std::mutex> hold(gLock);
  list.push_back(h);
  *out = h;
  return true;
}

// The location script's answer: six numbers.
jdoubleArray sLastPosition(JNIEnv* env, jint state, const char* text) {
  double v[6] = {0, 0, 0, 0, 0, 0};
  ox::lua_State* L = sState(state);
  int base, results;
  if (L && sRun(L, text, &base, &results)) {
    ScriptNativesReadLastPosition(L, base, results, v);
    ox::lua_settop(L, base);
  }
  jdoubleArray a = env->NewDoubleArray(6);
  if (jnib::failed(env) || !a) return nullptr;
  env->SetDoubleArrayRegion(a, 0, 6, v);
  if (jnib::failed(env)) return nullptr;
  return a;
}

uint32_t sGpsCallbackId();
uint32_t sPoiCallbackId();

// --- Lua window checks -----------------------------------------------------

bool sRoom(ox::lua_State* L, int n, const char* what) {
  if (ox::lua_checkstack(L, n)) return true;
  ov_dbgprintf("Lua.%s: no stack room\n", what);
  return false;
}

// An index that names a value on the stack (or a pseudo-index of the
// registry or the globals). Compared against -top, never negated: -INT_MIN
// does not exist.
bool sIndexOk(ox::lua_State* L, jint index, const char* what) {
  const int top = ox::lua_gettop(L);
  if ((index > 0 && index <= top) || (index < 0 && index >= -top) || index == ox::REGISTRYINDEX ||
      index == ox::GLOBALSINDEX)
    return true;
  ov_dbgprintf("Lua.%s: index %d outside a stack of %d\n", what, static_cast<int>(index), top);
  return false;
}

int sGetGlobal(ox::lua_State* L) {
  ox::lua_getfield(L, ox::GLOBALSINDEX, ox::lua_tolstring(L, 1, nullptr));
  return 1;
}

int sOpenLibs(ox::lua_State* L) {
  ox::luaL_openlibs(L);
  return 0;
}

}  // namespace

void ScriptNativesReadLastPosition(orvaxclib::lua_State* L, int base, int results, double values[6]) {
  for (int i = 0; i < 6; ++i) values[i] = 0;
  if (!L || results <= 0) return;
  const int first = results > 6 ? base + results - 5 : base + 1;
  const int count = results > 6 ? 6 : results;
  for (int i = 0; i < count; ++i) values[i] = ox::lua_tonumber(L, first + i);
}

void ScriptNativesLoad(JNIEnv* env) {
  for (const char* name : {kGpsAdapter, kPoiAdapter}) {
    jclass probe = env->FindClass(name);
    if (!probe) {
      env->ExceptionClear();  // an app without the class hears none of its callbacks
      continue;
    }
    env->DeleteLocalRef(probe);
    jnib::findClass(env, name);
  }
}

extern "C" {

// The location scripts' fixes for a listener (locationnotify's shape; n unused).
JNIEXPORT void GpsCallBack(void* user, double lon, double lat, double speed, double course, double altitude,
                           double radius, int32_t) {
  if (!user) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jnib::callAdapter(env, kGpsAdapter, "GpsCallBack", kGpsSig, static_cast<jobject>(user), lon, lat, speed, course,
                    altitude, radius);
}

// A position description (universalnotifyFun's shape); the listener's
// reference goes once it has been delivered.
JNIEXPORT void PoiCallBack(const char* key, void* user, int32_t first, int32_t second, const char* text) {
  if (!user) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jstring k = jnib::newString(env, key);
  jstring t = jnib::failed(env) ? nullptr : jnib::newString(env, text);
  if (!jnib::failed(env))
    jnib::callAdapter(env, kPoiAdapter, "PoiCallBack", kPoiSig, k, static_cast<jobject>(user), static_cast<jint>(first),
                      static_cast<jint>(second), t);
  if (k) env->DeleteLocalRef(k);
  if (t) env->DeleteLocalRef(t);
  // The user is the reference held for this one request.
  Held done{};
  {
    std::lock_guard<std::mutex> hold(gLock);
    for (auto it = gPoiListeners.begin(); it != gPoiListeners.end(); ++it) {
      if (it->ref == static_cast<jobject>(user)) {
        done = *it;
        gPoiListeners.erase(it);
        break;
      }
    }
  }
  if (done.ref) sRelease(env, done);
}

JNIEXPORT jdoubleArray JNICALL JBIND_GPS(lkgetlastposition_1file)(JNIEnv* env, jclass, jint state) {
  return sLastPosition(env, state, kLastPositionFile);
}

JNIEXPORT jdoubleArray JNICALL JBIND_GPS(lkgetlastposition_1mem)(JNIEnv* env, jclass, jint state) {
  return sLastPosition(env, state, kLastPositionMem);
}

JNIEXPORT void JNICALL JBIND_GPS(registerGpsListener)(JNIEnv* env, jclass, jint state, jint kind, jobject listener) {
  ox::lua_State* L = sState(state);
  const uint32_t callback = sGpsCallbackId();
  Held h;
  if (!L || !callback || !sHold(env, gGpsListeners, listener, nullptr, &h)) return;
  sRunText(L, ScriptFormat("dofile('lua/location.lua'); orvax.location.lkstart(%d,%u,%u)", static_cast<int>(kind),
                           callback, h.user));
}

JNIEXPORT void JNICALL JBIND_GPS(removeGpsListener)(JNIEnv* env, jclass, jint state, jobject listener) {
  ox::lua_State* L = sState(state);
  Held h;
  if (!L || !listener || !sTake(env, gGpsListeners, listener, 0, &h)) return;
  sRunText(L,
           ScriptFormat("dofile('lua/location.lua'); orvax.location.lkdelmonitor(%u,%u);", sGpsCallbackId(), h.user));
  sRelease(env, h);
}

JNIEXPORT jboolean JNICALL JBIND_POI(requestPositionDescription)(JNIEnv* env, jclass, jint state, jstring key,
                                                                 jint first, jint second, jobject listener) {
  ox::lua_State* L = sState(state);
  const uint32_t callback = sPoiCallbackId();
  if (!L || !callback) return JNI_FALSE;
  jnib::Text k(env, key);
  Held h;
  if (!sHold(env, gPoiListeners, listener, k.get() ? k.get() : "", &h)) return JNI_FALSE;
  const uint32_t user = h.user;
  char* quoted = ScriptQuoteLua(k.get());
  char* text = quoted ? ScriptFormat(
                            "dofile('lua/positiondescription.lua'); "
                            "orvax.PSTdescription.positiondescriptionforc(%s,%u,%d,%d,%u)",
                            quoted, callback, static_cast<int>(first), static_cast<int>(second), user)
                      : nullptr;
  ov_free(quoted);
  int base, results;
  const bool ran = sRun(L, text, &base, &results);
  ov_free(text);
  // The request text returns nothing of its own: only a value the run left
  // counts, otherwise the answer is false.
  const jboolean answer = ran && results > 0 && ox::lua_toboolean(L, -1) ? JNI_TRUE : JNI_FALSE;
  if (ran) ox::lua_settop(L, base);
  // A request that did not run can never be answered.
  if (!ran && sTake(env, gPoiListeners, nullptr, user, &h)) sRelease(env, h);
  return answer;
}

JNIEXPORT void JNICALL JBIND_POI(abortPositionDescription)(JNIEnv* env, jclass, jint state, jstring key) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  jnib::Text k(env, key);
  char* quoted = ScriptQuoteLua(k.get());
  if (quoted)
    sRunText(L, ScriptFormat("dofile('lua/positiondescription.lua'); "
                             "orvax.PSTdescription.positiondescriptionabort(%s);",
                             quoted));
  ov_free(quoted);
  // The aborted requests of that key will not be answered.
  const char* wanted = k.get() ? k.get() : "";
  std::vector<Held> done;
  {
    std::lock_guard<std::mutex> hold(gLock);
    for (auto it = gPoiListeners.begin(); it != gPoiListeners.end();) {
      if (it->key && strcmp(it->key, wanted) == 0) {
        done.push_back(*it);
        it = gPoiListeners.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Held& h : done) sRelease(env, h);
}

// --- Lua --------------------------------------------------------------------

JNIEXPORT jint JNICALL JBIND_LUA(lua_1open)(JNIEnv*, jclass) {
  ox::lua_State* L = ox::luaL_newstate();
  if (!L) return 0;
  const uint32_t id = HandleTableAdd(L, kLuaStateFamily);
  if (!id) {
    ox::lua_close(L);
    return 0;
  }
  std::lock_guard<std::mutex> hold(gLock);
  gOwnStates.insert(id);
  return static_cast<jint>(id);
}

JNIEXPORT void JNICALL JBIND_LUA(luaL_1openlibs)(JNIEnv*, jclass, jint state) {
  ox::lua_State* L = sState(state);
  if (L && ox::lua_cpcall(L, sOpenLibs, nullptr) != 0) {
    ov_dbgprintf("Lua.luaL_openlibs failed\n");
    ox::lua_settop(L, -2);
  }
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1close)(JNIEnv*, jclass, jint state) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gOwnStates.erase(static_cast<uint32_t>(state))) {
      ov_dbgprintf("Lua.lua_close: state %d was not made by lua_open; not closed\n", static_cast<int>(state));
      return;
    }
  }
  HandleTableRemove(static_cast<uint32_t>(state));
  ox::lua_close(L);
}

JNIEXPORT void JNICALL JBIND_LUA(luaL_1dofile)(JNIEnv* env, jclass, jint state, jstring name) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  jnib::Text n(env, name);
  if (ox::luaL_loadfile(L, n.get()) == 0 && ox::lua_pcall(L, 0, ox::MULTRET, 0) != 0)
    ov_dbgprintf("Lua.luaL_dofile %s failed\n", n.get() ? n.get() : "<null>");
}

JNIEXPORT void JNICALL JBIND_LUA(luaL_1dostring)(JNIEnv* env, jclass, jint state, jstring text) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  jnib::Text t(env, text);
  if (!t.get()) return;
  if (ox::luaL_loadstring(L, t.get()) == 0 && ox::lua_pcall(L, 0, ox::MULTRET, 0) != 0)
    ov_dbgprintf("Lua.luaL_dostring failed\n");
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1getglobal)(JNIEnv* env, jclass, jint state, jstring name) {
  ox::lua_State* L = sState(state);
  jnib::Text n(env, name);
  if (!L || !n.get() || !sRoom(L, 3, "lua_getglobal")) return;
  // A metamethod of the globals may raise: the lookup runs protected.
  ox::lua_pushcclosure(L, sGetGlobal, 0);
  ox::lua_pushstring(L, n.get());
  if (ox::lua_pcall(L, 1, 1, 0) != 0) {
    ov_dbgprintf("Lua.lua_getglobal %s failed\n", n.get());
    ox::lua_settop(L, -2);
  }
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1call)(JNIEnv*, jclass, jint state, jint nargs, jint nresults) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  const int top = ox::lua_gettop(L);
  if (nargs < 0 || nargs >= top || nresults < ox::MULTRET) {
    ov_dbgprintf("Lua.lua_call: %d arguments, %d results refused on a stack of %d\n", static_cast<int>(nargs),
                 static_cast<int>(nresults), top);
    return;
  }
  if (nresults > 0 && !sRoom(L, nresults, "lua_call")) return;
  if (ox::lua_pcall(L, nargs, nresults, 0) != 0) {
    const char* why = ox::lua_tolstring(L, -1, nullptr);
    ov_dbgprintf("Lua.lua_call failed: %s\n", why ? why : "?");
    // The function and its arguments are gone, no results come.
    ox::lua_settop(L, top - nargs - 1);
  }
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1pushnil)(JNIEnv*, jclass, jint state) {
  ox::lua_State* L = sState(state);
  if (L && sRoom(L, 1, "lua_pushnil")) ox::lua_pushnil(L);
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1pushboolean)(JNIEnv*, jclass, jint state, jboolean flag) {
  ox::lua_State* L = sState(state);
  if (L && sRoom(L, 1, "lua_pushboolean")) ox::lua_pushboolean(L, flag != JNI_FALSE);
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1pushinteger)(JNIEnv*, jclass, jint state, jint value) {
  ox::lua_State* L = sState(state);
  if (L && sRoom(L, 1, "lua_pushinteger")) ox::lua_pushinteger(L, value);
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1pushnumber)(JNIEnv*, jclass, jint state, jdouble value) {
  ox::lua_State* L = sState(state);
  if (L && sRoom(L, 1, "lua_pushnumber")) ox::lua_pushnumber(L, value);
}

JNIEXPORT void JNICALL JBIND_LUA(lua_1pushstring)(JNIEnv* env, jclass, jint state, jstring text) {
  ox::lua_State* L = sState(state);
  if (!L) return;
  jnib::Text t(env, text);
  if (sRoom(L, 1, "lua_pushstring")) ox::lua_pushstring(L, t.get());
}

JNIEXPORT jboolean JNICALL JBIND_LUA(lua_1toboolean)(JNIEnv*, jclass, jint state, jint index) {
  ox::lua_State* L = sState(state);
  if (!L || !sIndexOk(L, index, "lua_toboolean")) return JNI_FALSE;
  return ox::lua_toboolean(L, index) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL JBIND_LUA(lua_1tointeger)(JNIEnv*, jclass, jint state, jint index) {
  ox::lua_State* L = sState(state);
  if (!L || !sIndexOk(L, index, "lua_tointeger")) return 0;
  // Saturating, then the low 32 bits (the engine's own cast is undefined out of range).
  return static_cast<jint>(static_cast<uint32_t>(mapcore::saturate<int64_t>(ox::lua_tonumber(L, index))));
}

JNIEXPORT jdouble JNICALL JBIND_LUA(lua_1tonumber)(JNIEnv*, jclass, jint state, jint index) {
  ox::lua_State* L = sState(state);
  if (!L || !sIndexOk(L, index, "lua_tonumber")) return 0.0;
  return ox::lua_tonumber(L, index);
}

JNIEXPORT jstring JNICALL JBIND_LUA(lua_1tostring)(JNIEnv* env, jclass, jint state, jint index) {
  ox::lua_State* L = sState(state);
  if (!L || !sIndexOk(L, index, "lua_tostring")) return nullptr;
  const int type = ox::lua_type(L, index);
  if (type != ox::TSTRING && type != ox::TNUMBER) return nullptr;
  // lua_tolstring turns a number into a string in place; the value stays a
  // number for the engine's arithmetic either way.
  jstring s = jnib::newString(env, ox::lua_tolstring(L, index, nullptr));
  if (jnib::failed(env)) return nullptr;
  return s;
}

}  // extern "C"

namespace {

uint32_t sGpsCallbackId() {
  static const uint32_t id = ScriptLocationNotifyRegister(GpsCallBack);
  return id;
}

uint32_t sPoiCallbackId() {
  static const uint32_t id = ScriptUniversalNotifyRegister(PoiCallBack);
  return id;
}

}  // namespace
