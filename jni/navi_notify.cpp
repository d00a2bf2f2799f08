// The engine's navigation reports as Java NaviMatchInfo objects. Each report
// code has its converter, which fills only the part of the object that
// belongs to the code. Cue reports come with every position, so each class's
// constructor and field IDs are looked up once; every object made and the
// adapter call are checked, so a failing Java side never leaves an exception
// pending.
#include "jni/navi_notify.h"

#include <android/log.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "jni/jni_call.h"
#include "navi/engine/navi_engine.h"
#include "platform/jni_bridge.h"

#define NAVI_CLASS(name) "com/quorbel/sdk/mapnavictrl/" name
#define NAVI_SIG(name) "Lcom/quorbel/sdk/mapnavictrl/" name ";"

namespace {

constexpr const char* kAdapter = NAVI_CLASS("AppNaviResponeNotifyAdapter");
constexpr const char* kMethod = "AppNaviResponeNotifyCallBack";
constexpr const char* kMethodSig = "(ILcom/quorbel/sdk/mapnavictrl/NaviMatchInfo;I)V";
// Above the named Android priorities; the start-and-end line has always used it.
constexpr int kStartEndLogPriority = 9;

// How a record member becomes a Java field: the member's C type decides the
// conversion (unsigned words and bytes keep their bits, signed ones their
// sign). A part is an object the converter makes and sets itself.
enum class As : uint8_t { kWord, kUByte, kShort, kByte, kDouble, kWide, kText, kPart };

struct Field {
  const char* name;
  const char* sig;
  As as;
  size_t offset;
};

#define NAVI_INT(record, member, name, as) \
  Field { name, "I", As::as, offsetof(record, member) }
#define NAVI_BYTE(record, member, name) \
  Field { name, "B", As::kByte, offsetof(record, member) }
#define NAVI_DOUBLE(record, member, name) \
  Field { name, "D", As::kDouble, offsetof(record, member) }
#define NAVI_STRING(record, member, name, as) \
  Field { name, "Ljava/lang/String;", As::as, offsetof(record, member) }
#define NAVI_PART(name, sig) \
  Field { name, sig, As::kPart, 0 }

constexpr Field kMatchInfoFields[] = {
    NAVI_PART("pRouteData", NAVI_SIG("NaviRouteData")),
    NAVI_PART("stBasicData", NAVI_SIG("NaviBasicData")),
    NAVI_PART("stCueData", NAVI_SIG("NaviCueData")),
    NAVI_PART("stNaviDrawPoint", NAVI_SIG("NaviDrawPoint")),
    NAVI_PART("pNaviDetour", NAVI_SIG("NaviDetourInfo")),
    NAVI_PART("pNaviStartEndInfo", NAVI_SIG("NaviStartEndInfo")),
    NAVI_PART("stNaviShareInfo", NAVI_SIG("NaviShareInfo")),
};
constexpr Field kRouteDataFields[] = {
    NAVI_INT(NaviRouteData, uCount, "uRouteCount", kUByte),
    NAVI_PART("pInfoArray", "[" NAVI_SIG("NaviRouteInfo")),
};
constexpr Field kRouteInfoFields[] = {
    NAVI_INT(NaviRouteDataItem, iRouteType, "iRouteType", kWord),
    NAVI_INT(NaviRouteDataItem, dwDistance, "dwDistance", kWord),
    NAVI_INT(NaviRouteDataItem, dwTotalDuration, "dwTotalDuration", kWord),
};
constexpr Field kBasicFields[] = {
    NAVI_INT(NaviBasicData, iNaviStatus, "iNaviStatus", kWord),
    NAVI_INT(NaviBasicData, dwOnceDistance, "dwOnceDistance", kWord),
    NAVI_INT(NaviBasicData, dwSumDistance, "dwSumDistance", kWord),
    NAVI_INT(NaviBasicData, dwSurplusDistance, "dwSurplusDistance", kWord),
    NAVI_INT(NaviBasicData, dwSurplusTime, "dwSurplusTime", kWord),
    NAVI_STRING(NaviBasicData, pRouteName, "pRouteName", kWide),
    NAVI_STRING(NaviBasicData, pNextRouteName, "pNextRouteName", kWide),
    NAVI_DOUBLE(NaviBasicData, dDirectionToEnd, "dDirectionToEnd"),
};
constexpr Field kDrawFields[] = {
    NAVI_DOUBLE(NaviDrawPoint, dSpeed, "dSpeed"),
    NAVI_DOUBLE(NaviDrawPoint, dDirection, "dDirection"),
};
// The engine's cue and detour texts are 8-bit: what is not UTF-8 becomes U+FFFD.
constexpr Field kCueFields[] = {
    NAVI_STRING(NaviCueData, pCueMsg, "pCueMsg", kText),
    NAVI_PART("pOtherCuePoint", NAVI_SIG("NaviCueOtherPoint")),
    NAVI_PART("pVoiceCuePoint", NAVI_SIG("NaviCueVoicePoint")),
    NAVI_PART("pNaviCueGuidePoint", NAVI_SIG("NaviCueGuidePoint")),
};
constexpr Field kOtherFields[] = {
    NAVI_INT(NaviCueOtherPoint, iCueType, "iCueType", kUByte),
    NAVI_INT(NaviCueOtherPoint, dwCueValueDistance, "dwCueValueDistance", kWord),
    NAVI_INT(NaviCueOtherPoint, dwCueDistance, "dwCueDistance", kWord),
};
constexpr Field kVoiceFields[] = {
    NAVI_INT(NaviCueVoicePoint, iCueType, "iCueType", kWord),
    NAVI_INT(NaviCueVoicePoint, dwNaviSizeWavData, "dwNaviSizeWavData", kWord),
    NAVI_PART("pNaviWavData", "[B"),
};
constexpr Field kGuideFields[] = {
    NAVI_INT(NaviCueGuidePoint, uType, "uType", kUByte),
    NAVI_INT(NaviCueGuidePoint, uScale, "uScale", kUByte),
    NAVI_INT(NaviCueGuidePoint, dwDistance, "dwDistance", kWord),
    NAVI_INT(NaviCueGuidePoint, dwCityID, "dwCityID", kWord),
    NAVI_INT(NaviCueGuidePoint, dwBackID, "dwBackID", kWord),
    NAVI_INT(NaviCueGuidePoint, dwArrowID, "dwArrowID", kWord),
};
constexpr Field kDetourFields[] = {
    NAVI_STRING(NaviDetourInfo, pDetourMsg, "pDetourMsg", kText),
    NAVI_PART("pDetourVoice", NAVI_SIG("NaviCueVoicePoint")),
    NAVI_PART("stDetourStart", NAVI_SIG("Mercator")),
    NAVI_PART("stDetourEnd", NAVI_SIG("Mercator")),
};
constexpr Field kMercatorFields[] = {
    NAVI_INT(_Mercator, x, "ix", kWord),
    NAVI_INT(_Mercator, y, "iy", kWord),
};
constexpr Field kStartEndFields[] = {
    NAVI_BYTE(NaviStartEndInfo, uType, "uType"),         NAVI_INT(NaviStartEndInfo, wDir, "wDir", kShort),
    NAVI_PART("stStartPosition", NAVI_SIG("Position")),  NAVI_PART("stEndPosition", NAVI_SIG("Position")),
    NAVI_INT(NaviStartEndInfo, dwTime, "dwTime", kWord),
};
constexpr Field kShareFields[] = {
    NAVI_INT(NaviShareInfo, dwTime, "dwTime", kWord),
    NAVI_INT(NaviShareInfo, dwDistance, "dwDistance", kWord),
    NAVI_BYTE(NaviShareInfo, uOffRoute, "uOffRoute"),
};
#undef NAVI_INT
#undef NAVI_BYTE
#undef NAVI_DOUBLE
#undef NAVI_STRING
#undef NAVI_PART

constexpr size_t kMaxFields = 8;

// A Java class of the package with its fields. The class itself comes from the
// binding's class cache at every use (an unload and load renews it); its
// constructor and field IDs are looked up once, as they last as long as the
// class. A field the class lacks is skipped.
struct JavaClass {
  const char* name;
  const Field* fields;
  size_t count;
  std::atomic<bool> ready{false};
  jmethodID ctor = nullptr;
  jfieldID ids[kMaxFields] = {};
};

template <size_t N>
constexpr size_t sFieldCount(const Field (&)[N]) {
  static_assert(N <= kMaxFields, "a class with more fields than JavaClass holds");
  return N;
}

#define NAVI_JAVA_CLASS(var, name, fields) \
  JavaClass var { NAVI_CLASS(name), fields, sFieldCount(fields) }
NAVI_JAVA_CLASS(gMatchInfo, "NaviMatchInfo", kMatchInfoFields);
NAVI_JAVA_CLASS(gRouteData, "NaviRouteData", kRouteDataFields);
NAVI_JAVA_CLASS(gRouteInfo, "NaviRouteInfo", kRouteInfoFields);
NAVI_JAVA_CLASS(gBasic, "NaviBasicData", kBasicFields);
NAVI_JAVA_CLASS(gDraw, "NaviDrawPoint", kDrawFields);
NAVI_JAVA_CLASS(gCue, "NaviCueData", kCueFields);
NAVI_JAVA_CLASS(gOther, "NaviCueOtherPoint", kOtherFields);
NAVI_JAVA_CLASS(gVoice, "NaviCueVoicePoint", kVoiceFields);
NAVI_JAVA_CLASS(gGuide, "NaviCueGuidePoint", kGuideFields);
NAVI_JAVA_CLASS(gDetour, "NaviDetourInfo", kDetourFields);
NAVI_JAVA_CLASS(gMercator, "Mercator", kMercatorFields);
NAVI_JAVA_CLASS(gStartEnd, "NaviStartEndInfo", kStartEndFields);
NAVI_JAVA_CLASS(gShare, "NaviShareInfo", kShareFields);
#undef NAVI_JAVA_CLASS

std::mutex gResolveLock;

// The class, its IDs looked up at the first use; null when it is missing (and
// then tried again next time).
jclass sResolve(JNIEnv* env, JavaClass& c) {
  jclass cls = jnib::findClass(env, c.name);
  if (!cls || c.ready.load(std::memory_order_acquire)) return cls;
  std::lock_guard<std::mutex> g(gResolveLock);
  if (c.ready.load(std::memory_order_relaxed)) return cls;
  jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
  if (jnib::failed(env) || !ctor) return nullptr;
  for (size_t i = 0; i < c.count; ++i) {
    c.ids[i] = env->GetFieldID(cls, c.fields[i].name, c.fields[i].sig);
    if (jnib::failed(env)) c.ids[i] = nullptr;
  }
  c.ctor = ctor;
  c.ready.store(true, std::memory_order_release);
  return cls;
}

template <typename T>
T sRead(const void* record, size_t offset) {
  T v;
  memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
  return v;
}

// Sets an object field to value and releases value; null leaves the field.
void sSetObject(JNIEnv* env, jobject o, jfieldID id, jobject value) {
  jnib::LocalRef keep(env, value);
  if (value) env->SetObjectField(o, id, value);
}

// A valid field ID with a value of its type: the setters cannot throw.
void sSet(JNIEnv* env, jobject o, jfieldID id, const void* record, const Field& f) {
  switch (f.as) {
    case As::kWord:
      env->SetIntField(o, id, sRead<int32_t>(record, f.offset));
      return;
    case As::kUByte:
      env->SetIntField(o, id, sRead<uint8_t>(record, f.offset));
      return;
    case As::kShort:
      env->SetIntField(o, id, sRead<int16_t>(record, f.offset));
      return;
    case As::kByte:
      env->SetByteField(o, id, sRead<int8_t>(record, f.offset));
      return;
    case As::kDouble:
      env->SetDoubleField(o, id, sRead<double>(record, f.offset));
      return;
    case As::kWide: {
      const auto* text = sRead<const ov_wchar*>(record, f.offset);
      if (text) sSetObject(env, o, id, jnib::newString16(env, text, jni_wcslen(text)));
      return;
    }
    case As::kText:
      sSetObject(env, o, id, jnib::newString(env, sRead<const char*>(record, f.offset)));
      return;
    case As::kPart:
      return;
  }
}

// A new object of the class with the members of record (null: the object
// alone); null when the class or the object cannot be made.
jobject sMake(JNIEnv* env, JavaClass& c, const void* record) {
  jclass cls = sResolve(env, c);
  if (!cls) return nullptr;
  jobject o = env->NewObject(cls, c.ctor);
  if (jnib::failed(env) || !o) return nullptr;
  for (size_t i = 0; record && i < c.count; ++i) {
    if (c.ids[i]) sSet(env, o, c.ids[i], record, c.fields[i]);
  }
  return o;
}

// Sets the part field of o and releases part; a null part leaves the field.
void sSetPart(JNIEnv* env, jobject o, const JavaClass& c, const char* field, jobject part) {
  jnib::LocalRef keep(env, part);
  if (!o || !part) return;
  for (size_t i = 0; i < c.count; ++i) {
    if (c.ids[i] && strcmp(c.fields[i].name, field) == 0) {
      env->SetObjectField(o, c.ids[i], part);
      return;
    }
  }
}

jobject sVoicePoint(JNIEnv* env, const NaviCueVoicePoint* v) {
  if (!v) return nullptr;
  jobject o = sMake(env, gVoice, v);
  // A size no Java array can hold is a broken record: the bytes stay out.
  if (o && v->pNaviWavData && v->dwNaviSizeWavData <= INT32_MAX) {
    sSetPart(env, o, gVoice, "pNaviWavData",
             jnib::newBytes(env, v->pNaviWavData, static_cast<int32_t>(v->dwNaviSizeWavData)));
  }
  return o;
}

// An object of the class from a record that may be absent (null then).
jobject sMakeFrom(JNIEnv* env, JavaClass& c, const void* record) { return record ? sMake(env, c, record) : nullptr; }

jobject sCueData(JNIEnv* env, const NaviCueData& c) {
  jobject o = sMake(env, gCue, &c);
  sSetPart(env, o, gCue, "pOtherCuePoint", sMakeFrom(env, gOther, c.pOtherCuePoint));
  sSetPart(env, o, gCue, "pVoiceCuePoint", sVoicePoint(env, c.pVoiceCuePoint));
  sSetPart(env, o, gCue, "pNaviCueGuidePoint", sMakeFrom(env, gGuide, c.pNaviCueGuidePoint));
  return o;
}

jobject sRouteData(JNIEnv* env, const NaviRouteData& r) {
  jobject o = sMake(env, gRouteData, &r);
  jclass cls = o ? sResolve(env, gRouteInfo) : nullptr;
  if (!cls) return o;
  jobjectArray a = env->NewObjectArray(r.uCount, cls, nullptr);
  if (jnib::failed(env) || !a) return o;
  // Without the item array the count stands and the slots stay null.
  for (jsize i = 0; r.pItems && i < r.uCount; ++i) {
    jnib::LocalRef e(env, sMake(env, gRouteInfo, &r.pItems[i]));
    if (!e.get()) continue;
    env->SetObjectArrayElement(a, i, e.get());
    jnib::failed(env);
  }
  sSetPart(env, o, gRouteData, "pInfoArray", a);
  return o;
}

jobject sDetour(JNIEnv* env, const NaviDetourInfo& d) {
  jobject o = sMake(env, gDetour, &d);
  sSetPart(env, o, gDetour, "pDetourVoice", sVoicePoint(env, d.pDetourVoice));
  sSetPart(env, o, gDetour, "stDetourStart", sMake(env, gMercator, &d.stDetourStart));
  sSetPart(env, o, gDetour, "stDetourEnd", sMake(env, gMercator, &d.stDetourEnd));
  return o;
}

jobject sStartEnd(JNIEnv* env, const NaviStartEndInfo& s) {
  jobject o = sMake(env, gStartEnd, &s);
  sSetPart(env, o, gStartEnd, "stStartPosition", jnib::newPosition(env, &s.stStartPosition));
  sSetPart(env, o, gStartEnd, "stEndPosition", jnib::newPosition(env, &s.stEndPosition));
  return o;
}

// Calls the adapter once with (code, object or null, value).
void sCall(JNIEnv* env, int code, jobject info, int value) {
  jnib::callAdapter(env, kAdapter, kMethod, kMethodSig, static_cast<jint>(code), info, static_cast<jint>(value));
}

// (code, null, value) on the calling thread's environment.
void sCallEmpty(int code, int value) {
  if (JNIEnv* env = jnib::callbackEnv()) sCall(env, code, nullptr, value);
}

// (code, a NaviMatchInfo that fill completed, 0); nothing when Java is out of
// reach or the object cannot be made.
template <typename Fill>
void sCallWith(int code, Fill fill) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jnib::LocalRef info(env, sMake(env, gMatchInfo, nullptr));
  if (!info.get()) return;
  fill(env, info.get());
  sCall(env, code, info.get(), 0);
}

}  // namespace

extern "C" {

void processNaviError(int code, const _NaviMatchInfo*, int value) { sCallEmpty(code, value); }

void processOtherNotify(int code, const _NaviMatchInfo*) { sCallEmpty(code, 0); }

void processBrowseFinish(int code, const _NaviMatchInfo* info) {
  if (!info || !info->pRouteData) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "pRouteData", sRouteData(env, *info->pRouteData));
  });
}

void processNaviDefault(int code, const _NaviMatchInfo* info) {
  if (!info) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "stBasicData", sMake(env, gBasic, &info->stBasicData));
    sSetPart(env, m, gMatchInfo, "stNaviDrawPoint", sMake(env, gDraw, &info->stNaviDrawPoint));
  });
}

void processNaviCue(int code, const _NaviMatchInfo* info) {
  if (!info) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "stBasicData", sMake(env, gBasic, &info->stBasicData));
    sSetPart(env, m, gMatchInfo, "stCueData", sCueData(env, info->stCueData));
    sSetPart(env, m, gMatchInfo, "stNaviDrawPoint", sMake(env, gDraw, &info->stNaviDrawPoint));
  });
}

void processNaviFinish(int code, const _NaviMatchInfo* info) {
  if (!info) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "stNaviShareInfo", sMake(env, gShare, &info->stNaviShareInfo));
  });
}

void processDetourCue(int code, const _NaviMatchInfo* info) {
  if (!info || !info->pNaviDetour) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "pNaviDetour", sDetour(env, *info->pNaviDetour));
  });
}

void startAndEndInfo(int code, const _NaviMatchInfo* info) {
  __android_log_print(kStartEndLogPriority, "jni--NAVI_STARTANDENDINFO", "NAVI_STARTANDENDINFO  0");
  if (!info || !info->pNaviStartEndInfo) return;
  sCallWith(code, [info](JNIEnv* env, jobject m) {
    sSetPart(env, m, gMatchInfo, "pNaviStartEndInfo", sStartEnd(env, *info->pNaviStartEndInfo));
  });
}

void NaviNotify_CallBack(void*, int code, void* data, int value) {
  const auto* info = static_cast<const _NaviMatchInfo*>(data);
  switch (code) {
    case NAVI_NOTIFY_ERROR:
      processNaviError(code, info, value);
      return;
    case NAVI_NOTIFY_GENERAL_ROUTES:
      processBrowseFinish(code, info);
      return;
    case NAVI_NOTIFY_STATE:
      processNaviDefault(code, info);
      return;
    case NAVI_NOTIFY_STATE_CUE:
      processNaviCue(code, info);
      return;
    case NAVI_NOTIFY_FINISH:
      // A simulation ends without a record: reported like any other code.
      if (info) {
        processNaviFinish(code, info);
      } else {
        processOtherNotify(code, info);
      }
      return;
    case NAVI_NOTIFY_DETOUR:
      processDetourCue(code, info);
      return;
    case NAVI_NOTIFY_START_END:
      startAndEndInfo(code, info);
      return;
    default:
      processOtherNotify(code, info);
      return;
  }
}

}  // extern "C"
