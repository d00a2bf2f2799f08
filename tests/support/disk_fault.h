// A disk fault of the host's file class for the life of one object: below a
// virtual folder (every path when null) writes stop after a number of bytes,
// or, read-only, nothing opens for writing and no entry is made or removed.
#pragma once
#include <jni.h>

#include <cstdint>

#include "tests/support/jvm_environment.h"

namespace qtest {

class DiskFault {
 public:
  static constexpr const char* kClass = "com/quorbel/sdk/api/FileClass";

  DiskFault(const char* folder, int64_t writeBytes, bool readOnly = false) { set(folder, writeBytes, readOnly); }
  ~DiskFault() { clear(); }
  DiskFault(const DiskFault&) = delete;
  DiskFault& operator=(const DiskFault&) = delete;

  static void set(const char* folder, int64_t writeBytes, bool readOnly = false) {
    Jvm& jvm = Jvm::get();
    JNIEnv* env = jvm.env();
    jstring path = folder ? env->NewStringUTF(folder) : nullptr;
    jvm.callStaticVoid(kClass, "setDiskFault", "(Ljava/lang/String;JZ)V", path, static_cast<jlong>(writeBytes),
                       static_cast<jboolean>(readOnly ? JNI_TRUE : JNI_FALSE));
    if (path) env->DeleteLocalRef(path);
  }
  static void clear() { Jvm::get().callStaticVoid(kClass, "clearDiskFault", "()V"); }
};

}  // namespace qtest
