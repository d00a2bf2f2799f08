#include "platform/jni_bridge.h"

#include <stdarg.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/ov_debug.h"

JavaVM* jvm = nullptr;

namespace jnib {
namespace {
std::mutex sClassLock;
std::map<std::string, jclass>& sClasses() {
  static auto* m = new std::map<std::string, jclass>();
  return *m;
}

void sPutUnit(std::string& out, uint32_t u) {
  // Modified UTF-8: every unit (surrogates too) is 1 to 3 bytes, never a 0
  // byte.
  if (u != 0 && u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Detaches, at thread end, a thread that env() attached.
struct Detacher {
  JavaVM* vm = nullptr;
  ~Detacher() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local Detacher tDetacher;
}  // namespace

JNIEnv* env() {
  if (!jvm) return nullptr;
  JNIEnv* e = nullptr;
  const jint state = jvm->GetEnv(reinterpret_cast<void**>(&e), kJniVersion);
  if (state == JNI_OK) return e;
  if (state != JNI_EDETACHED) return nullptr;
  if (jvm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
  tDetacher.vm = jvm;
  return e;
}

bool attachedHere() { return tDetacher.vm != nullptr; }

bool failed(JNIEnv* e) {
  if (!e->ExceptionCheck()) return false;
  e->ExceptionDescribe();
  e->ExceptionClear();
  return true;
}

jclass findClass(JNIEnv* e, const char* name) {
  if (!e || !name) return nullptr;
  {
    std::lock_guard<std::mutex> g(sClassLock);
    auto it = sClasses().find(name);
    if (it != sClasses().end()) return it->second;
  }
  jclass local = e->FindClass(name);
  if (failed(e) || !local) return nullptr;
  auto global = static_cast<jclass>(e->NewGlobalRef(local));
  e->DeleteLocalRef(local);
  std::lock_guard<std::mutex> g(sClassLock);
  auto [it, inserted] = sClasses().emplace(name, global);
  if (!inserted) e->DeleteGlobalRef(global);
  return it->second;
}

void releaseClasses(JNIEnv* e) {
  std::lock_guard<std::mutex> g(sClassLock);
  for (auto& [name, cls] : sClasses()) e->DeleteGlobalRef(cls);
  sClasses().clear();
}

char* sanitiseModifiedUtf8(const char* text) {
  if (!text) return nullptr;
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  auto cont = [&](size_t k) { return (s[k] & 0xC0) == 0x80; };
  while (s[i]) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
      uint32_t u = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      sPutUnit(out, u < 0x80 && u != 0 ? 0xFFFD : u);  // overlong forms (but C0 80 is a valid 0)
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      uint32_t u = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      sPutUnit(out, u < 0x800 ? 0xFFFD : u);
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      uint32_t u = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      if (u < 0x10000 || u > 0x10FFFF) {
        sPutUnit(out, 0xFFFD);
      } else {
        u -= 0x10000;
        sPutUnit(out, 0xD800 + (u >> 10));
        sPutUnit(out, 0xDC00 + (u & 0x3FF));
      }
      i += 4;
    } else {
      sPutUnit(out, 0xFFFD);
      i += 1;
    }
  }
  char* r = static_cast<char*>(ov_malloc(static_cast<int32_t>(out.size() + 1)));
  if (!r) return nullptr;
  ov_memcpy(r, out.data(), static_cast<int32_t>(out.size()));
  r[out.size()] = 0;
  return r;
}

jstring newString(JNIEnv* e, const char* text) {
  if (!text) return nullptr;
  char* clean = sanitiseModifiedUtf8(text);
  if (!clean) return nullptr;
  jstring s = e->NewStringUTF(clean);
  ov_free(clean);
  if (failed(e)) return nullptr;
  return s;
}

jstring newString16(JNIEnv* e, const ov_wchar* text, int32_t length) {
  if (!text) return nullptr;
  if (length < 0) length = 0;
  jstring s = e->NewString(reinterpret_cast<const jchar*>(text), length);
  if (failed(e)) return nullptr;
  return s;
}

jobject newObject(JNIEnv* e, const char* className) {
  jclass cls = findClass(e, className);
  if (!cls) return nullptr;
  jmethodID ctor = e->GetMethodID(cls, "<init>", "()V");
  if (failed(e) || !ctor) return nullptr;
  jobject local = e->NewObject(cls, ctor);
  return failed(e) ? nullptr : local;
}

jobject newGlobalObject(JNIEnv* e, const char* className) {
  jobject local = newObject(e, className);
  if (!local) return nullptr;
  jobject global = e->NewGlobalRef(local);
  e->DeleteLocalRef(local);
  return global;
}

void releaseHostObject(JNIEnv* e, jobject* ref, uint32_t* id) {
  if (id && *id) HandleTableRemove(*id);
  if (id) *id = 0;
  if (*ref) e->DeleteGlobalRef(*ref);
  *ref = nullptr;
}

jbyteArray newBytes(JNIEnv* e, const void* data, int32_t size) {
  if (size < 0) size = 0;
  jbyteArray a = e->NewByteArray(size);
  if (failed(e) || !a) return nullptr;
  if (size > 0 && data) {
    e->SetByteArrayRegion(a, 0, size, static_cast<const jbyte*>(data));
    if (failed(e)) {
      e->DeleteLocalRef(a);
      return nullptr;
    }
  }
  return a;
}

int32_t copyBytes(JNIEnv* e, jbyteArray array, void* dst, int32_t size) {
  if (!array || !dst || size <= 0) return 0;
  jsize len = e->GetArrayLength(array);
  int32_t n = size < len ? size : len;  // never trust a length beyond the array
  e->GetByteArrayRegion(array, 0, n, static_cast<jbyte*>(dst));
  if (failed(e)) return 0;
  return n;
}

jmethodID method(JNIEnv* e, jobject obj, const char* name, const char* sig) {
  if (!obj) return nullptr;
  jclass cls = e->GetObjectClass(obj);
  jmethodID m = e->GetMethodID(cls, name, sig);
  e->DeleteLocalRef(cls);
  if (failed(e)) return nullptr;
  return m;
}

jmethodID staticMethod(JNIEnv* e, jclass cls, const char* name, const char* sig) {
  if (!cls) return nullptr;
  jmethodID m = e->GetStaticMethodID(cls, name, sig);
  if (failed(e)) return nullptr;
  return m;
}

}  // namespace jnib

extern "C" char* jstringTochar(JNIEnv* env, jstring string) {
  if (!env || !string) return nullptr;
  jsize len = env->GetStringUTFLength(string);
  char* r = static_cast<char*>(ov_malloc(len + 1));
  if (!r) return nullptr;
  jsize chars = env->GetStringLength(string);
  env->GetStringUTFRegion(string, 0, chars, r);
  if (jnib::failed(env)) {
    ov_free(r);
    return nullptr;
  }
  r[len] = 0;
  return r;
}

extern "C" ov_wchar* jstringTowchar(JNIEnv* env, jstring string) {
  if (!env || !string) return nullptr;
  jsize len = env->GetStringLength(string);
  auto* r = static_cast<ov_wchar*>(ov_malloc((len + 1) * static_cast<int32_t>(sizeof(ov_wchar))));
  if (!r) return nullptr;
  env->GetStringRegion(string, 0, len, reinterpret_cast<jchar*>(r));
  if (jnib::failed(env)) {
    ov_free(r);
    return nullptr;
  }
  r[len] = 0;
  return r;
}

extern "C" int32_t jni_wcslen(const ov_wchar* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

extern "C" ov_wchar* jni_wcsncpy(ov_wchar* destination, const ov_wchar* source, int32_t count) {
  int32_t i = 0;
  for (; i < count && source[i]; ++i) destination[i] = source[i];
  for (; i < count; ++i) destination[i] = 0;
  return destination;
}

namespace jnib {

bool callVoid(JNIEnv* env, jobject obj, const char* name, const char* sig, ...) {
  jmethodID m = method(env, obj, name, sig);
  if (!m) return false;
  va_list ap;
  va_start(ap, sig);
  env->CallVoidMethodV(obj, m, ap);
  va_end(ap);
  return !failed(env);
}

jint callInt(JNIEnv* env, jobject obj, const char* name, const char* sig, jint failure, ...) {
  jmethodID m = method(env, obj, name, sig);
  if (!m) return failure;
  va_list ap;
  va_start(ap, failure);
  jint r = env->CallIntMethodV(obj, m, ap);
  va_end(ap);
  return failed(env) ? failure : r;
}

bool callBool(JNIEnv* env, jobject obj, const char* name, const char* sig, ...) {
  jmethodID m = method(env, obj, name, sig);
  if (!m) return false;
  va_list ap;
  va_start(ap, sig);
  jboolean r = env->CallBooleanMethodV(obj, m, ap);
  va_end(ap);
  return !failed(env) && r;
}

}  // namespace jnib
