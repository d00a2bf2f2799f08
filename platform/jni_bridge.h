// Rules every backend function follows to reach the Java host: attach, find
// the class, call, check for a pending exception, clean up.
#pragma once
#include <jni.h>
#include <stdint.h>

#include "platform/handle_table.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// The one Java VM reference, set at library load.
extern JavaVM* jvm;
// The search callbacks' name for it: the same variable, never a second copy
// that could be left unset.
#define gVm jvm

// Text conversions shared with the binding layer. Results are ov_malloc'ed.
char* jstringTochar(JNIEnv* env, jstring string);
ov_wchar* jstringTowchar(JNIEnv* env, jstring string);
int32_t jni_wcslen(const ov_wchar* text);
ov_wchar* jni_wcsncpy(ov_wchar* destination, const ov_wchar* source, int32_t count);

// Registers the natives of the eight platform classes in their fixed order;
// 0 on success, -1 at the first failure.
int sys_RegisterPlatformNatives(JNIEnv* env);
void sys_UnregisterPlatformNatives(JNIEnv* env);

#ifdef __cplusplus
}

namespace jnib {

// The JNI version every environment is asked for (1.6).
constexpr jint kJniVersion = JNI_VERSION_1_6;

// The calling thread's environment. A thread the VM has not seen is attached
// and stays attached while it runs; it is detached when the thread ends, so a
// native worker never leaves a live Java thread behind. Null when there is no
// VM or attaching failed.
JNIEnv* env();
// Whether env() attached the calling thread (and will detach it at its end).
bool attachedHere();
// Global class reference, cached by name; null (exception cleared) when
// missing.
jclass findClass(JNIEnv* env, const char* name);
// Drops every cached class reference (at unload).
void releaseClasses(JNIEnv* env);
// True when a Java exception was pending; it is described and cleared, so the
// caller can return its family's failure value.
bool failed(JNIEnv* env);
// A Java string from 8-bit text, made valid modified UTF-8 first; null for
// null.
jstring newString(JNIEnv* env, const char* text);
// A Java string from 16-bit text with an explicit length; null for null.
jstring newString16(JNIEnv* env, const ov_wchar* text, int32_t length);
// A new host object through its no-argument constructor: a local reference,
// or a global one; null (exception cleared) on failure.
jobject newObject(JNIEnv* env, const char* className);
jobject newGlobalObject(JNIEnv* env, const char* className);
// Undoes newHostObject: forgets the id (id may be null) and drops the
// reference; both are cleared.
void releaseHostObject(JNIEnv* env, jobject* ref, uint32_t* id);
// The host object behind a native record, made one way everywhere: a global
// reference to a new className, a handle id for record in family (none when
// family is 0; id may then be null), then create(ref, id), the host's own
// create call, true when it took. A step that fails frees what the steps
// before it made and the result is false (*ref null, *id 0); the caller then
// frees its record.
template <typename Create>
bool newHostObject(JNIEnv* env, const char* className, void* record, int family, jobject* ref, uint32_t* id,
                   Create&& create) {
  uint32_t none = 0;
  if (!id) id = &none;
  *ref = newGlobalObject(env, className);
  *id = *ref && family ? HandleTableAdd(record, family) : 0;
  if (*ref && (!family || *id) && create(*ref, static_cast<jint>(*id))) return true;
  releaseHostObject(env, ref, id);
  return false;
}
// A byte array holding a copy of data (null when data is null and size > 0).
jbyteArray newBytes(JNIEnv* env, const void* data, int32_t size);
// Copies at most size bytes of a Java array; returns the count copied.
int32_t copyBytes(JNIEnv* env, jbyteArray array, void* dst, int32_t size);

// Calls on an object whose class is looked up from the object itself.
jmethodID method(JNIEnv* env, jobject obj, const char* name, const char* sig);
jmethodID staticMethod(JNIEnv* env, jclass cls, const char* name, const char* sig);

// Instance calls that check the lookup and the pending exception.
// callVoid: false when the method is missing or threw.
bool callVoid(JNIEnv* env, jobject obj, const char* name, const char* sig, ...);
// callInt / callBool: the failure value (0 / false) when missing or threw.
jint callInt(JNIEnv* env, jobject obj, const char* name, const char* sig, jint failure, ...);
bool callBool(JNIEnv* env, jobject obj, const char* name, const char* sig, ...);

// Deletes a local reference when it goes out of scope.
class LocalRef {
 public:
  LocalRef(JNIEnv* env, jobject ref) : env_(env), ref_(ref) {}
  ~LocalRef() {
    if (ref_) env_->DeleteLocalRef(ref_);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  jobject get() const { return ref_; }

 private:
  JNIEnv* env_;
  jobject ref_;
};

// A heap copy of a Java string for the length of one call; null stays null.
class Text {
 public:
  Text(JNIEnv* env, jstring s) : text_(jstringTochar(env, s)) {}
  ~Text() { ov_free(text_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  char* get() const { return text_; }

 private:
  char* text_;
};

// Modified UTF-8 of arbitrary bytes: valid sequences pass, 4-byte sequences
// become surrogate pairs, anything else becomes U+FFFD. Exposed for tests.
char* sanitiseModifiedUtf8(const char* text);

}  // namespace jnib
#endif
