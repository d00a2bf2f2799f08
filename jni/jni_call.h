// How the binding layer reaches Java: the callback environment, the adapter
// call, and building and reading the SDK's value objects. Every lookup and
// call is checked; a pending Java exception is described, cleared and turned
// into the caller's failure value.
#pragma once
#include <jni.h>
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "platform/jni_bridge.h"
#include "platform/ov_stdlib.h"

// The binding's additions to the platform's Java helpers (platform/jni_bridge.h).
namespace jnib {

// The calling thread's environment for a callback: the platform's env(), with
// its one attach policy (attached when unknown, detached when the thread ends).
JNIEnv* callbackEnv();

// Calls the static void method of an adapter class. False (nothing called or
// the call threw; the exception cleared) when the class or method is missing.
bool callAdapter(JNIEnv* env, const char* cls, const char* name, const char* sig, ...);

// Local reference to a new object allocated without running a constructor.
jobject allocObject(JNIEnv* env, const char* cls);

// Field access by name and JNI type, looked up on the object's class. Setters
// return false when the field is missing; getters leave the fallback for a
// null object or a missing field.
bool setInt(JNIEnv* env, jobject obj, const char* field, jint value);
bool setByte(JNIEnv* env, jobject obj, const char* field, jbyte value);
bool setBool(JNIEnv* env, jobject obj, const char* field, bool value);
bool setFloat(JNIEnv* env, jobject obj, const char* field, jfloat value);
bool setDouble(JNIEnv* env, jobject obj, const char* field, jdouble value);
bool setObject(JNIEnv* env, jobject obj, const char* field, const char* sig, jobject value);
// Sets a String field from 8-bit text; a null text leaves the field alone.
bool setString(JNIEnv* env, jobject obj, const char* field, const char* text);
// Sets a String field from zero-terminated 16-bit text; null leaves it alone.
bool setString16(JNIEnv* env, jobject obj, const char* field, const ov_wchar* text);

jint getInt(JNIEnv* env, jobject obj, const char* field, jint fallback = 0);
bool getBool(JNIEnv* env, jobject obj, const char* field, bool fallback = false);
jdouble getDouble(JNIEnv* env, jobject obj, const char* field, jdouble fallback = 0.0);
// A local reference, null for a null object, a missing field or a null value.
jobject getObject(JNIEnv* env, jobject obj, const char* field, const char* sig);
// A heap copy (ov_malloc) of a String field, null when absent.
char* getString(JNIEnv* env, jobject obj, const char* field);

// SDK value objects (local references, null on failure).
jobject newPosition(JNIEnv* env, const _Position* position);
// A Position object's value; (0, 0) for null.
_Position readPosition(JNIEnv* env, jobject position);

// Java handle ids of controllers (handle-table family 210).
enum { kControllerHandleFamily = 210 };

// Screen coordinate of a Java float: truncated toward zero, kept to its low
// 16 bits (so values outside the 16-bit range wrap); NaN and infinities give 0.
int16_t screenCoordinate(float value);

}  // namespace jnib
