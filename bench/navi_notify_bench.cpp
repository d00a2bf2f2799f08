// One navigation cue report (code 5: basic data, cue with its other, voice
// and guide points, draw point) converted to Java and handed to the adapter,
// against a bare adapter call with an empty NaviMatchInfo made through cached
// lookups, in the same iterations. The "ratio" counter is conversion time
// over bare time (goal <= 6). Both reach the same recording adapter; its log
// is emptied outside the timed batches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "jni/navi_notify.h"
#include "navi/navi_engine.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kBatch = 32;

const ov_wchar kRoad[] = {0x4eac, 0x6d25, 0x516c, 0x8def, ' ', 'N', 'o', '.', '2', 0};
const ov_wchar kNextRoad[] = {0x5efa, 0x56fd, 0x8def, 0};
char kCue[] = "\xE5\x89\x8D\xE6\x96\xB9 300 m \xE5\x8F\xB3\xE8\xBD\xAC, then keep left";
char kVoice[] = "In three hundred metres turn right, then keep left";

struct CueRecord {
  NaviCueOtherPoint other{4, 300, 120, 0, 0};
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

// The adapter class and method, the NaviMatchInfo constructor: looked up once.
struct Bare {
  JNIEnv* env = nullptr;
  jclass adapter = nullptr;
  jmethodID call = nullptr;
  jclass infoClass = nullptr;
  jmethodID ctor = nullptr;

  bool init() {
    env = qtest::Jvm::get().env();
    if (!env) return false;
    adapter = qtest::Jvm::get().cls("com/quorbel/sdk/mapnavictrl/AppNaviResponeNotifyAdapter");
    infoClass = qtest::Jvm::get().cls("com/quorbel/sdk/mapnavictrl/NaviMatchInfo");
    if (!adapter || !infoClass) return false;
    call = env->GetStaticMethodID(adapter, "AppNaviResponeNotifyCallBack",
                                  "(ILcom/quorbel/sdk/mapnavictrl/NaviMatchInfo;I)V");
    ctor = env->GetMethodID(infoClass, "<init>", "()V");
    return call && ctor && !env->ExceptionCheck();
  }

  bool report() {
    jobject info = env->NewObject(infoClass, ctor);
    if (!info) {
      env->ExceptionClear();
      return false;
    }
    env->CallStaticVoidMethod(adapter, call, 5, info, 0);
    env->DeleteLocalRef(info);
    if (!env->ExceptionCheck()) return true;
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
  sClearLog();
  using Clock = std::chrono::steady_clock;
  double convertSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) NaviNotify_CallBack(nullptr, 5, &record.info, 0);
    auto t1 = Clock::now();
    bool ok = true;
    for (int i = 0; i < kBatch; ++i) ok = bare.report() && ok;
    auto t2 = Clock::now();
    if (!ok || sLogCount() != 2 * kBatch) {
      state.SkipWithError("a report did not reach the adapter");
      break;
    }
    sClearLog();
    const double convert = std::chrono::duration<double>(t1 - t0).count();
    convertSeconds += convert;
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(convert / kBatch);
  }
  if (bareSeconds > 0) state.counters["ratio"] = convertSeconds / bareSeconds;
  const double reports = static_cast<double>(state.iterations()) * kBatch;
  state.counters["bare_us"] = reports > 0 ? bareSeconds * 1e6 / reports : 0.0;
}
BENCHMARK(BM_NaviCueToJavaVsBareAdapterCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
