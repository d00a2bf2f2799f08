#include "jni/jni_call.h"

#include <math.h>
#include <stdarg.h>

#include "platform/jni_bridge.h"

namespace jnib {
namespace {

jfieldID sField(JNIEnv* env, jobject obj, const char* field, const char* sig) {
  if (!env || !obj) return nullptr;
  jclass cls = env->GetObjectClass(obj);
  jfieldID id = env->GetFieldID(cls, field, sig);
  env->DeleteLocalRef(cls);
  if (failed(env)) return nullptr;
  return id;
}

}  // namespace

JNIEnv* callbackEnv() { return env(); }

bool callAdapter(JNIEnv* env, const char* cls, const char* name, const char* sig, ...) {
  if (!env) return false;
  jclass c = findClass(env, cls);
  jmethodID m = staticMethod(env, c, name, sig);
  if (!m) return false;
  va_list ap;
  va_start(ap, sig);
  env->CallStaticVoidMethodV(c, m, ap);
  va_end(ap);
  return !failed(env);
}

jobject allocObject(JNIEnv* env, const char* cls) {
  jclass c = findClass(env, cls);
  if (!c) return nullptr;
  jobject o = env->AllocObject(c);
  if (failed(env)) return nullptr;
  return o;
}

#define JBIND_SETTER(fn, type, sig, call)                            \
  bool fn(JNIEnv* env, jobject obj, const char* field, type value) { \
    jfieldID id = sField(env, obj, field, sig);                      \
    if (!id) return false;                                           \
    env->call(obj, id, value);                                       \
    return !failed(env);                                             \
  }
JBIND_SETTER(setInt, jint, "I", SetIntField)
JBIND_SETTER(setByte, jbyte, "B", SetByteField)
JBIND_SETTER(setFloat, jfloat, "F", SetFloatField)
JBIND_SETTER(setDouble, jdouble, "D", SetDoubleField)
#undef JBIND_SETTER

bool setBool(JNIEnv* env, jobject obj, const char* field, bool value) {
  jfieldID id = sField(env, obj, field, "Z");
  if (!id) return false;
  env->SetBooleanField(obj, id, value ? JNI_TRUE : JNI_FALSE);
  return !failed(env);
}

bool setObject(JNIEnv* env, jobject obj, const char* field, const char* sig, jobject value) {
  jfieldID id = sField(env, obj, field, sig);
  if (!id) return false;
  env->SetObjectField(obj, id, value);
  return !failed(env);
}

bool setString(JNIEnv* env, jobject obj, const char* field, const char* text) {
  if (!text) return true;
  LocalRef s(env, newString(env, text));
  return s.get() && setObject(env, obj, field, "Ljava/lang/String;", s.get());
}

bool setString16(JNIEnv* env, jobject obj, const char* field, const ov_wchar* text) {
  if (!text) return true;
  LocalRef s(env, newString16(env, text, jni_wcslen(text)));
  return s.get() && setObject(env, obj, field, "Ljava/lang/String;", s.get());
}

jint getInt(JNIEnv* env, jobject obj, const char* field, jint fallback) {
  jfieldID id = sField(env, obj, field, "I");
  if (!id) return fallback;
  jint v = env->GetIntField(obj, id);
  return failed(env) ? fallback : v;
}

bool getBool(JNIEnv* env, jobject obj, const char* field, bool fallback) {
  jfieldID id = sField(env, obj, field, "Z");
  if (!id) return fallback;
  jboolean v = env->GetBooleanField(obj, id);
  return failed(env) ? fallback : v != JNI_FALSE;
}

jdouble getDouble(JNIEnv* env, jobject obj, const char* field, jdouble fallback) {
  jfieldID id = sField(env, obj, field, "D");
  if (!id) return fallback;
  jdouble v = env->GetDoubleField(obj, id);
  return failed(env) ? fallback : v;
}

jobject getObject(JNIEnv* env, jobject obj, const char* field, const char* sig) {
  jfieldID id = sField(env, obj, field, sig);
  if (!id) return nullptr;
  jobject v = env->GetObjectField(obj, id);
  return failed(env) ? nullptr : v;
}

char* getString(JNIEnv* env, jobject obj, const char* field) {
  LocalRef s(env, getObject(env, obj, field, "Ljava/lang/String;"));
  return jstringTochar(env, static_cast<jstring>(s.get()));
}

jobject newPosition(JNIEnv* env, const _Position* position) {
  jobject o = newObject(env, "com/quorbel/sdk/mapnavictrl/Position");
  if (o && position) {
    setInt(env, o, "lon", position->longitude);
    setInt(env, o, "lat", position->latitude);
  }
  return o;
}

_Position readPosition(JNIEnv* env, jobject position) {
  _Position p{};
  p.longitude = getInt(env, position, "lon");
  p.latitude = getInt(env, position, "lat");
  return p;
}

int16_t screenCoordinate(float value) {
  double t = trunc(static_cast<double>(value));
  if (!isfinite(t)) return 0;
  double wrapped = fmod(t, 65536.0);  // exact for every float; keeps the low 16 bits
  if (wrapped < 0) wrapped += 65536.0;
  return static_cast<int16_t>(static_cast<uint16_t>(wrapped));
}

}  // namespace jnib
