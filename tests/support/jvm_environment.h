// The test host: one real JVM per test binary with the host jar, the library
// loaded through System.load (so the VM calls JNI_OnLoad, as Android does),
// fresh folders behind the virtual roots, the main queue and the virtual clock.
#pragma once
#include <jni.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace qtest {

class Jvm {
 public:
  static Jvm& get();

  JNIEnv* env();
  JavaVM* vm() const { return vm_; }

  // Real folder behind "fsN:/".
  std::filesystem::path root(int n) const;
  // Empties every root folder.
  void clearRoots();

  // Runs the events queued on the main looper; returns how many ran.
  int pump();
  // Switches the host clock (timers and ov_clock) to virtual time starting at 0.
  void useVirtualClock(bool on);
  // Advances virtual time, firing what falls due in order.
  void advance(uint32_t ms);
  // Pumps until cond holds or timeoutMs of real time passed.
  bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000);

  // Global class reference of a host class ("com/quorbel/sdk/...").
  jclass cls(const char* name);
  // Calls a static Java method "()V"-style helpers.
  void callStaticVoid(const char* cls, const char* name, const char* sig, ...);
  int callStaticInt(const char* cls, const char* name, const char* sig, ...);
  std::string callStaticString(const char* cls, const char* name, const char* sig, ...);
  std::string toString(jstring s);
  // The debug lines the library printed through ov_dbgprintf, oldest first.
  std::vector<std::string> debugLines();

 private:
  Jvm();
  void checkException(const char* what);

  JavaVM* vm_ = nullptr;
  std::filesystem::path base_;
};

// Writes a file under a root folder (creating parents) and reads one back.
void writeFile(const std::filesystem::path& p, const std::string& bytes);
std::string readFile(const std::filesystem::path& p);

// A heap text the library handed over, as a string ("<null>" for none), freed.
std::string takeText(char* text);

// Copies the sample app's packages, as the build made them (<build>/app/<path>),
// to the same paths under fs0, where the app ships them.
void installAppPackages(std::initializer_list<const char*> paths = {"res/map/vmap.rs", "res/map/trmap.rs",
                                                                    "res/logic/logic.rs"});

}  // namespace qtest
