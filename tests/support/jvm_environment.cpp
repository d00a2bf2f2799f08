/*
 * Starts one Java VM for the test process, loads the library into it and lets C++ tests call
 * static Java methods. The first Jvm::get() does the whole start-up and later calls return the
 * same object. The call helpers fetch the thread's JNIEnv, take the class from cls(), look up the
 * method and then call it, and a Java exception found by checkException() ends the process. Time
 * is kept on the Java side, and useVirtualClock() points the library's clock at it too. The free
 * functions at the end move files and text between the tests and the root folders.
 */
#include "tests/support/jvm_environment.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <map>
#include <mutex>

#include "platform/ov_stdlib.h"
#include <thread>

#include "host/launcher/jvm_launcher.h"
#include "platform/ov_time.h"

namespace qtest {
namespace {
// The local reference is good only on this thread and until its JNI frame ends, so it is swapped
// for a global one, which cls() can cache and hand to any thread.
jclass sFind(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  if (!local) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    fprintf(stderr, "test host: class %s not found\n", name);
    abort();
  }
  auto g = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return g;
}

// Cuts Java's 64-bit count to 32 bits, so it wraps after 4294967296 ms (about 49.7 days):
// 4294967301 reads as 5.
uint32_t sVirtualClock() {
  JNIEnv* env = Jvm::get().env();
  jclass c = Jvm::get().cls("com/quorbel/sdk/host/HostClock");
  // Looked up once. The ID stays valid because the global reference held by cls() keeps the class
  // from being unloaded.
  static jmethodID now = env->GetStaticMethodID(c, "now", "()J");
  auto ms = static_cast<uint32_t>(env->CallStaticLongMethod(c, now));
  if (env->ExceptionCheck()) env->ExceptionClear();  // -Xcheck:jni wants every call checked
  return ms;
}
}  // namespace

Jvm& Jvm::get() {
  static Jvm* instance = new Jvm();  // lives until exit: the VM cannot be recreated
  return *instance;
}

Jvm::Jvm() {
  const char* exe = program_invocation_short_name;
  // Program name plus process ID keeps test binaries that run side by side apart: "net_test" as
  // process 812 gets "net_test-812". A folder left by an earlier process with the same ID is
  // removed first.
  base_ = std::filesystem::path(QUORBEL_TEST_ROOTS) / (std::string(exe) + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(base_);
  qhost::LaunchOptions o;
  o.classPath = std::string(QUORBEL_HOST_JAR) + ":/usr/share/java/sqlite-jdbc.jar";
  o.rootsBase = base_;
  // Tests check every JNI call; benchmarks measure the calls as an app makes them.
  o.checkJni = std::getenv("QUORBEL_UNCHECKED_JNI") == nullptr;
  JNIEnv* env = nullptr;
  vm_ = qhost::launchJvm(o, &env);
  if (!vm_) abort();
  // Load the library as the app would: the VM runs JNI_OnLoad.
  if (!qhost::loadLibrary(env, QUORBEL_LIBRARY)) {
    fprintf(stderr, "test host: System.load of the library failed\n");
    abort();
  }
}

// A JNIEnv belongs to one thread, so callers must not pass it to another. A thread the VM does not
// know yet fails GetEnv and is attached here.
JNIEnv* Jvm::env() {
  JNIEnv* e = nullptr;
  if (vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK) return e;
  vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
  return e;
}

void Jvm::checkException(const char* what) {
  JNIEnv* e = env();
  if (e->ExceptionCheck()) {
    e->ExceptionDescribe();
    e->ExceptionClear();
    fprintf(stderr, "test host: Java exception in %s\n", what);
    abort();
  }
}

std::filesystem::path Jvm::root(int n) const { return base_ / ("fs" + std::to_string(n)); }

// Covers fs0 to fs4. Packages copied by installAppPackages() go as well, so clear first and
// install afterwards.
void Jvm::clearRoots() {
  for (int i = 0; i <= 4; ++i) {
    auto dir = root(i);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
}

// The lock is held across the lookup, so two threads asking for the same class share one global
// reference. Lock and map are never destroyed, which keeps them usable for threads still running
// at exit.
jclass Jvm::cls(const char* name) {
  static std::mutex* lock = new std::mutex();
  static auto* cache = new std::map<std::string, jclass>();
  std::lock_guard<std::mutex> g(*lock);
  auto it = cache->find(name);
  if (it != cache->end()) return it->second;
  jclass c = sFind(env(), name);
  cache->emplace(name, c);
  return c;
}

// The variadic arguments reach the VM unconverted, so each must have the exact width that sig
// names: a "J" needs a jlong, and a plain int would be misread. The first check stops on an
// unknown method before its null ID is used, the second on an exception from the method itself.
void Jvm::callStaticVoid(const char* c, const char* name, const char* sig, ...) {
  JNIEnv* e = env();
  jclass k = cls(c);
  jmethodID m = e->GetStaticMethodID(k, name, sig);
  checkException(name);
  va_list ap;
  va_start(ap, sig);
  e->CallStaticVoidMethodV(k, m, ap);
  va_end(ap);
  checkException(name);
}

int Jvm::callStaticInt(const char* c, const char* name, const char* sig, ...) {
  JNIEnv* e = env();
  jclass k = cls(c);
  jmethodID m = e->GetStaticMethodID(k, name, sig);
  checkException(name);
  va_list ap;
  va_start(ap, sig);
  jint r = e->CallStaticIntMethodV(k, m, ap);
  va_end(ap);
  checkException(name);
  return r;
}

// A null reference and an empty Java string both give "". The bytes are modified UTF-8: a
// character beyond U+FFFF takes six bytes, not four.
std::string Jvm::toString(jstring s) {
  if (!s) return {};
  JNIEnv* e = env();
  const char* chars = e->GetStringUTFChars(s, nullptr);
  std::string r(chars);
  e->ReleaseStringUTFChars(s, chars);
  return r;
}

std::string Jvm::callStaticString(const char* c, const char* name, const char* sig, ...) {
  JNIEnv* e = env();
  jclass k = cls(c);
  jmethodID m = e->GetStaticMethodID(k, name, sig);
  checkException(name);
  va_list ap;
  va_start(ap, sig);
  auto s = static_cast<jstring>(e->CallStaticObjectMethodV(k, m, ap));
  va_end(ap);
  checkException(name);
  std::string r = toString(s);
  if (s) e->DeleteLocalRef(s);
  return r;
}

int Jvm::pump() { return qhost::pumpMainLooper(env(), 0); }

void Jvm::useVirtualClock(bool on) {
  callStaticVoid("com/quorbel/sdk/host/HostClock", "setVirtual", "(Z)V", static_cast<jboolean>(on));
  sys_setclocksource(on ? &sVirtualClock : nullptr);
}

void Jvm::advance(uint32_t ms) {
  callStaticVoid("com/quorbel/sdk/host/HostClock", "advance", "(J)V", static_cast<jlong>(ms));
}

// Pumps, then tests cond, then the deadline, so a timeout of 0 still gets one pump and one test.
// The deadline uses the steady clock and runs on even when virtual time stands still.
bool Jvm::waitFor(const std::function<bool()>& cond, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  JNIEnv* e = env();
  jclass k = cls("com/quorbel/sdk/host/MainLooper");
  jmethodID wait = e->GetStaticMethodID(k, "waitAndPump", "(J)I");
  while (true) {
    pump();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    e->CallStaticIntMethod(k, wait, static_cast<jlong>(5));
    checkException("waitAndPump");
  }
}

std::vector<std::string> Jvm::debugLines() {
  JNIEnv* e = env();
  jclass k = cls("com/quorbel/sdk/api/Debug");
  jmethodID m = e->GetStaticMethodID(k, "recent", "()Ljava/util/List;");
  jobject list = e->CallStaticObjectMethod(k, m);
  checkException("Debug.recent");
  jclass lc = e->GetObjectClass(list);
  jmethodID size = e->GetMethodID(lc, "size", "()I");
  jmethodID get = e->GetMethodID(lc, "get", "(I)Ljava/lang/Object;");
  std::vector<std::string> r;
  for (jint i = 0, n = e->CallIntMethod(list, size); i < n; ++i) {
    auto s = static_cast<jstring>(e->CallObjectMethod(list, get, i));
    r.push_back(toString(s));
    // Freed on each pass, so a long list does not pile up local references.
    e->DeleteLocalRef(s);
  }
  e->DeleteLocalRef(lc);
  e->DeleteLocalRef(list);
  return r;
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string takeText(char* text) {
  if (!text) return "<null>";
  std::string s(text);
  ov_free(text);
  return s;
}

void installAppPackages(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    std::filesystem::path to = Jvm::get().root(0) / path;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A file that cannot be opened gives "", the same as an empty one.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace qtest
