// Starts the Java side as an Android process would have it: a JVM with the host
// jar, the virtual roots mapped to real folders, and the library loaded through
// System.load so that the VM itself calls JNI_OnLoad.
#pragma once
#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qhost {

struct LaunchOptions {
  std::string classPath;                  // host jar (and anything else)
  std::filesystem::path rootsBase;        // fs0 .. fs4 are made under it
  bool checkJni = false;                  // -Xcheck:jni
  std::vector<std::string> extraOptions;  // more -D or -X options
};

// Creates the JVM (once per process); returns null and prints why on failure.
JavaVM* launchJvm(const LaunchOptions& options, JNIEnv** env);
// System.load(path); false (exception described) on failure.
bool loadLibrary(JNIEnv* env, const std::string& path);

// Runs the events queued on the host's main looper; with waitMs > 0 it first
// waits up to that long for one. Returns how many ran.
int pumpMainLooper(JNIEnv* env, long waitMs);

}  // namespace qhost
