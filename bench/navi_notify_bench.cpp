// One navigation cue report (code 5: basic data, cue with its other, voice
// and guide points, draw point) converted to Java and handed to the adapter,
// against a bare adapter call that makes the same objects, strings and voice
// bytes by hand through cached lookups, in the same iterations. The "ratio" counter is conversion time
// over bare time (goal <= 6). Both reach the same recording adapter; its log
// is emptied outside the timed batches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "jni/navi_notify.h"
#include "navi/engine/navi_engine.h"
#include "tests/support/jvm_environment.h"

namespace {

// Sends one record through NaviNotify_CallBack and through Bare::report, 32 times each per
// iteration, so that a pair of clock reads spans a whole batch. CueRecord holds the report and the
// points it refers to. Bare::init has to succeed before report runs, because it fills in the
// classes, constructors and field IDs that report uses. Both paths end in a log on the Java side,
// and its count is checked after each iteration before the log is emptied for the next.
constexpr int kBatch = 32;

// UTF-16 units ended by a zero, which units() relies on to find the length: 9 for this name and 3
// for the next.
const ov_wchar kRoad[] = {0x4eac, 0x6d25, 0x516c, 0x8def, ' ', 'N', 'o', '.', '2', 0};
const ov_wchar kNextRoad[] = {0x5efa, 0x56fd, 0x8def, 0};
// The escapes are three-byte UTF-8 sequences, which have the same form in the modified UTF-8 that
// NewStringUTF expects.
char kCue[] = "\xE5\x89\x8D\xE6\x96\xB9 300 m \xE5\x8F\xB3\xE8\xBD\xAC, then keep left";
char kVoice[] = "In three hundred metres turn right, then keep left";

// info points at the three members before it, so a copy of this struct would still refer to the
// points of the original. The record must outlive each call that is given &info.
struct CueRecord {
  NaviCueOtherPoint other{4, 300, 120, 0, 0};
  // sizeof counts the closing zero, so one is taken off: the voice data is the 50 characters of
  // the text.
  NaviCueVoicePoint voice{1, sizeof kVoice - 1, kVoice, 2, 0, 0};
  NaviCueGuidePoint guide{1, 300, 1101, 2201, 3301, 40};
  _NaviMatchInfo info{};

  CueRecord() {
    info.stBasicData = {1,   1200, 15000, 13800, 1260, const_cast<ov_wchar*>(kRoad), const_cast<ov_wchar*>(kNextRoad),
                        87.5};
    info.stCueData = {kCue, &other, &voice, &guide};
    info.stNaviDrawPoint = {12345678, 4567890, 13.9, 92.0, 100, 13, 1, 0};
  }
};

// The adapter's method and every class, constructor and field of the
// report: looked up once. Makes the objects the conversion makes, each field
// set straight from the record.
struct Bare {
  struct Class {
    jclass cls = nullptr;
    jmethodID ctor = nullptr;
  };
  // A JNIEnv is valid only on the thread it belongs to, so init and report have to run on the same
  // one.
  JNIEnv* env = nullptr;
  jclass adapter = nullptr;
  jmethodID call = nullptr;
  Class info, basic, cue, other, voice, guide, draw;
  jfieldID fBasic{}, fCue{}, fDraw{};
  jfieldID basicInts[5]{}, fRoad{}, fNextRoad{}, fToEnd{};
  jfieldID fCueMsg{}, fOther{}, fVoice{}, fGuide{};
  jfieldID otherInts[3]{}, voiceInts[2]{}, fWav{}, guideInts[6]{}, drawDoubles[2]{};

  // Returns false if either the class or its no-argument constructor is missing, since ctor then
  // stays null.
  bool cls(Class* c, const char* name) {
    c->cls = qtest::Jvm::get().cls((std::string("com/quorbel/sdk/mapnavictrl/") + name).c_str());
    if (c->cls) c->ctor = env->GetMethodID(c->cls, "<init>", "()V");
    return c->ctor != nullptr;
  }
  // Writes one ID per name with no bound check, so out needs at least as many elements as there
  // are names. The order of the names fixes the order in which report must list its values.
  void ints(const Class& c, std::initializer_list<const char*> names, jfieldID* out, const char* sig = "I") {
    for (const char* n : names) *out++ = env->GetFieldID(c.cls, n, sig);
  }

  bool init() {
    env = qtest::Jvm::get().env();
    if (!env) return false;
    adapter = qtest::Jvm::get().cls("com/quorbel/sdk/mapnavictrl/AppNaviResponeNotifyAdapter");
    // The chain stops at the first class that is missing, so no field is looked up on a null
    // class.
    if (!adapter || !cls(&info, "NaviMatchInfo") || !cls(&basic, "NaviBasicData") || !cls(&cue, "NaviCueData") ||
        !cls(&other, "NaviCueOtherPoint") || !cls(&voice, "NaviCueVoicePoint") || !cls(&guide, "NaviCueGuidePoint") ||
        !cls(&draw, "NaviDrawPoint"))
      return false;
    // The descriptor reads as int, NaviMatchInfo, int, returning void; the call in report has to
    // pass its arguments in that order and with those types.
    call = env->GetStaticMethodID(adapter, "AppNaviResponeNotifyCallBack",
                                  "(ILcom/quorbel/sdk/mapnavictrl/NaviMatchInfo;I)V");
    fBasic = env->GetFieldID(info.cls, "stBasicData", "Lcom/quorbel/sdk/mapnavictrl/NaviBasicData;");
    fCue = env->GetFieldID(info.cls, "stCueData", "Lcom/quorbel/sdk/mapnavictrl/NaviCueData;");
    fDraw = env->GetFieldID(info.cls, "stNaviDrawPoint", "Lcom/quorbel/sdk/mapnavictrl/NaviDrawPoint;");
    ints(basic, {"iNaviStatus", "dwOnceDistance", "dwSumDistance", "dwSurplusDistance", "dwSurplusTime"}, basicInts);
    fRoad = env->GetFieldID(basic.cls, "pRouteName", "Ljava/lang/String;");
    fNextRoad = env->GetFieldID(basic.cls, "pNextRouteName", "Ljava/lang/String;");
    fToEnd = env->GetFieldID(basic.cls, "dDirectionToEnd", "D");
    fCueMsg = env->GetFieldID(cue.cls, "pCueMsg", "Ljava/lang/String;");
    fOther = env->GetFieldID(cue.cls, "pOtherCuePoint", "Lcom/quorbel/sdk/mapnavictrl/NaviCueOtherPoint;");
    fVoice = env->GetFieldID(cue.cls, "pVoiceCuePoint", "Lcom/quorbel/sdk/mapnavictrl/NaviCueVoicePoint;");
    fGuide = env->GetFieldID(cue.cls, "pNaviCueGuidePoint", "Lcom/quorbel/sdk/mapnavictrl/NaviCueGuidePoint;");
    ints(other, {"iCueType", "dwCueValueDistance", "dwCueDistance"}, otherInts);
    ints(voice, {"iCueType", "dwNaviSizeWavData"}, voiceInts);
    fWav = env->GetFieldID(voice.cls, "pNaviWavData", "[B");
    ints(guide, {"uType", "uScale", "dwDistance", "dwCityID", "dwBackID", "dwArrowID"}, guideInts);
    ints(draw, {"dSpeed", "dDirection"}, drawDoubles, "D");
    return call && !env->ExceptionCheck();
  }

  jobject make(const Class& c) { return env->NewObject(c.cls, c.ctor); }
  // Sets the object field and drops the local reference.
  void part(jobject o, jfieldID f, jobject value) {
    env->SetObjectField(o, f, value);
    // One report makes 11 local references, 352 in a batch. Without this they would pile up, as
    // local references outside a Java-called method last until they are deleted or the thread
    // detaches.
    env->DeleteLocalRef(value);
  }
  // Length in 16-bit units without the closing zero. There is no null check, so both road names
  // must be set.
  static jsize units(const ov_wchar* t) {
    jsize n = 0;
    while (t[n]) ++n;
    return n;
  }

  // Builds the object tree from the record and makes one adapter call. Each part is filled before
  // part() attaches it, because its local reference is gone afterwards. All the cue's pointers are
  // followed unchecked, so the record must carry the other, voice and guide points. Returns false
  // if the outer object cannot be made or an exception is pending after the call.
  bool report(const _NaviMatchInfo& r) {
    jobject m = make(info);
    if (!m) {
      env->ExceptionClear();
      return false;
    }
    const NaviBasicData& b = r.stBasicData;
    jobject bo = make(basic);
    // Listed in the order of the names given to init. Java's int is signed, so an unsigned
    // distance or time above 2147483647 would arrive negative.
    const int32_t bi[5] = {b.iNaviStatus, static_cast<int32_t>(b.dwOnceDistance), static_cast<int32_t>(b.dwSumDistance),
                           static_cast<int32_t>(b.dwSurplusDistance), static_cast<int32_t>(b.dwSurplusTime)};
    for (int i = 0; i < 5; ++i) env->SetIntField(bo, basicInts[i], bi[i]);
    part(bo, fRoad, env->NewString(reinterpret_cast<const jchar*>(b.pRouteName), units(b.pRouteName)));
    part(bo, fNextRoad, env->NewString(reinterpret_cast<const jchar*>(b.pNextRouteName), units(b.pNextRouteName)));
    env->SetDoubleField(bo, fToEnd, b.dDirectionToEnd);
    part(m, fBasic, bo);

    const NaviCueData& c = r.stCueData;
    jobject co = make(cue);
    part(co, fCueMsg, env->NewStringUTF(c.pCueMsg));
    jobject oo = make(other);
    const int32_t oi[3] = {c.pOtherCuePoint->iCueType, static_cast<int32_t>(c.pOtherCuePoint->dwCueValueDistance),
                           static_cast<int32_t>(c.pOtherCuePoint->dwCueDistance)};
    for (int i = 0; i < 3; ++i) env->SetIntField(oo, otherInts[i], oi[i]);
    part(co, fOther, oo);
    jobject vo = make(voice);
    env->SetIntField(vo, voiceInts[0], c.pVoiceCuePoint->iCueType);
    env->SetIntField(vo, voiceInts[1], static_cast<int32_t>(c.pVoiceCuePoint->dwNaviSizeWavData));
    const auto size = static_cast<jsize>(c.pVoiceCuePoint->dwNaviSizeWavData);
    jbyteArray wav = env->NewByteArray(size);
    // Copies the bytes into the Java array, so the Java object does not depend on the record's
    // buffer.
    env->SetByteArrayRegion(wav, 0, size, reinterpret_cast<const jbyte*>(c.pVoiceCuePoint->pNaviWavData));
    part(vo, fWav, wav);
    part(co, fVoice, vo);
    jobject go = make(guide);
    const NaviCueGuidePoint& g = *c.pNaviCueGuidePoint;
    const int32_t gi[6] = {g.uType,
                           g.uScale,
                           static_cast<int32_t>(g.dwDistance),
                           static_cast<int32_t>(g.dwCityID),
                           static_cast<int32_t>(g.dwBackID),
                           static_cast<int32_t>(g.dwArrowID)};
    for (int i = 0; i < 6; ++i) env->SetIntField(go, guideInts[i], gi[i]);
    part(co, fGuide, go);
    part(m, fCue, co);

    // Speed and direction are the only draw point values carried over; the record's position, zoom
    // and scale are not read here.
    jobject d = make(draw);
    env->SetDoubleField(d, drawDoubles[0], r.stNaviDrawPoint.dSpeed);
    env->SetDoubleField(d, drawDoubles[1], r.stNaviDrawPoint.dDirection);
    part(m, fDraw, d);

    // The same code 5 and closing 0 as the converted call gets, so the adapter is called alike
    // from both sides.
    env->CallStaticVoidMethod(adapter, call, 5, m, 0);
    env->DeleteLocalRef(m);
    if (!env->ExceptionCheck()) return true;
    // Cleared so that the next report can make JNI calls again.
    env->ExceptionClear();
    return false;
  }
};

int sLogCount() { return qtest::Jvm::get().callStaticInt("com/quorbel/sdk/mapnavictrl/AdapterLog", "count", "()I"); }

void sClearLog() {
  qtest::Jvm::get().callStaticString("com/quorbel/sdk/mapnavictrl/AdapterLog", "take", "()Ljava/lang/String;");
}

void BM_NaviCueToJavaVsBareAdapterCall(benchmark::State& state) {
  Bare bare;
  if (!bare.init()) {
    state.SkipWithError("no JVM or host classes");
    return;
  }
  CueRecord record;
  // Entries left from earlier use would upset the exact count checked in the loop.
  sClearLog();
  using Clock = std::chrono::steady_clock;
  double convertSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) NaviNotify_CallBack(nullptr, 5, &record.info, 0);
    auto t1 = Clock::now();
    bool ok = true;
    // The call stands left of && so that it runs even after a failure; the other way round, the
    // remaining reports would be skipped and the bare time cut short.
    for (int i = 0; i < kBatch; ++i) ok = bare.report(record.info) && ok;
    auto t2 = Clock::now();
    // 32 converted and 32 bare reports must have left 64 entries.
    if (!ok || sLogCount() != 2 * kBatch) {
      state.SkipWithError("a report did not reach the adapter");
      break;
    }
    sClearLog();
    const double convert = std::chrono::duration<double>(t1 - t0).count();
    convertSeconds += convert;
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    // Divided by the batch size, so the reported time is that of one conversion.
    state.SetIterationTime(convert / kBatch);
  }
  if (bareSeconds > 0) state.counters["ratio"] = convertSeconds / bareSeconds;
  // Each iteration makes 32 bare reports: 100 iterations taking 0.032 s in total give 3200 reports
  // of 10 us.
  const double reports = static_cast<double>(state.iterations()) * kBatch;
  state.counters["bare_us"] = reports > 0 ? bareSeconds * 1e6 / reports : 0.0;
}
BENCHMARK(BM_NaviCueToJavaVsBareAdapterCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
