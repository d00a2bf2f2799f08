/*
 * Starts a Java VM inside this process and drives the host's Java classes through JNI. launchJvm
 * comes first: the env it fills in is valid on the launching thread only. The two other functions
 * clear an exception thrown by the Java method they call, so the caller can go on using JNI.
 */
#include "host/launcher/jvm_launcher.h"

#include <cstdio>

namespace qhost {

JavaVM* launchJvm(const LaunchOptions& options, JNIEnv** env) {
  std::vector<std::string> opts = {
      "-Djava.class.path=" + options.classPath,
      "-Djava.awt.headless=true",
      "-Xmx512m",
      "-XX:+UseSerialGC",
  };
  if (options.checkJni) opts.push_back("-Xcheck:jni");
  for (int i = 0; i <= 4; ++i) {
    auto dir = options.rootsBase / ("fs" + std::to_string(i));
    // The folder exists before the VM starts; for i = 2 it is rootsBase/fs2, passed as
    // -Dquorbel.fs2.
    std::filesystem::create_directories(dir);
    opts.push_back("-Dquorbel.fs" + std::to_string(i) + "=" + dir.string());
  }
  // Appended last, so that a repeated option such as -Xmx overrides the default above on HotSpot.
  opts.insert(opts.end(), options.extraOptions.begin(), options.extraOptions.end());
  std::vector<JavaVMOption> jopts;
  // Each JavaVMOption points into a string of opts, so opts must not change or go away until the
  // VM is created.
  for (auto& o : opts) jopts.push_back(JavaVMOption{const_cast<char*>(o.c_str()), nullptr});
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(jopts.size());
  args.options = jopts.data();
  // An option the VM does not know makes the launch fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(env), &args) != JNI_OK) {
    fprintf(stderr, "cannot create the Java VM\n");
    return nullptr;
  }
  return vm;
}

bool loadLibrary(JNIEnv* env, const std::string& path) {
  // From a class of the app's class path: System.load called straight from
  // native code would give the library to the boot loader, and the VM would
  // not find natives bound by their exported names.
  jclass loader = env->FindClass("com/quorbel/sdk/host/LibraryLoader");
  if (!loader) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    return false;
  }
  jmethodID load = env->GetStaticMethodID(loader, "load", "(Ljava/lang/String;)V");
  jstring jpath = env->NewStringUTF(path.c_str());
  env->CallStaticVoidMethod(loader, load, jpath);
  bool ok = !env->ExceptionCheck();
  if (!ok) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  env->DeleteLocalRef(jpath);
  env->DeleteLocalRef(loader);
  return ok;
}

int pumpMainLooper(JNIEnv* env, long waitMs) {
  jclass looper = env->FindClass("com/quorbel/sdk/host/MainLooper");
  // Without the looper class there is nothing to run, which counts as 0 events and not as an
  // error.
  if (!looper) {
    env->ExceptionClear();
    return 0;
  }
  jint n = 0;
  if (waitMs > 0) {
    jmethodID wait = env->GetStaticMethodID(looper, "waitAndPump", "(J)I");
    n = env->CallStaticIntMethod(looper, wait, static_cast<jlong>(waitMs));
  } else {
    jmethodID pump = env->GetStaticMethodID(looper, "pump", "()I");
    n = env->CallStaticIntMethod(looper, pump);
  }
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  env->DeleteLocalRef(looper);
  return n;
}

}  // namespace qhost
