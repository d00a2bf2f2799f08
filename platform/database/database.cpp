// The one database connection, held by the host's DBHelper object.
#include <mutex>

#include "platform/database/ov_db.h"
#include "platform/jni_bridge.h"

using jnib::LocalRef;

namespace {
constexpr const char* kHelperClass = "com/quorbel/sdk/api/DBHelper";

// Global reference to the DBHelper object, null while no database is open.
jobject dbHelper = nullptr;
// Open and close may come from another thread than the statements.
std::mutex sLock;

}  // namespace

extern "C" {

void ov_dbopen(void) {
  JNIEnv* env = jnib::env();
  if (!env) return;
  std::lock_guard<std::mutex> guard(sLock);
  if (!dbHelper) dbHelper = jnib::newGlobalObject(env, kHelperClass);
  if (!dbHelper) return;
  jnib::callVoid(env, dbHelper, "ov_dbopen", "()V");
}

int ov_dbexecSQL(const char* sql) {
  if (!sql) return 0;
  std::lock_guard<std::mutex> guard(sLock);
  if (!dbHelper) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, dbHelper, "ov_dbexecSQL", "(Ljava/lang/String;)Z");
  if (!m) return 0;
  LocalRef text(env, jnib::newString(env, sql));
  if (!text.get()) return 0;
  jboolean ok = env->CallBooleanMethod(dbHelper, m, text.get());
  if (jnib::failed(env)) return 0;
  return ok ? 1 : 0;
}

char* ov_dbQuery(const char* sql) {
  if (!sql) return nullptr;
  std::lock_guard<std::mutex> guard(sLock);
  if (!dbHelper) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  jmethodID m = jnib::method(env, dbHelper, "ov_dbQuery", "(Ljava/lang/String;)Ljava/lang/String;");
  if (!m) return nullptr;
  LocalRef text(env, jnib::newString(env, sql));
  if (!text.get()) return nullptr;
  LocalRef answer(env, env->CallObjectMethod(dbHelper, m, text.get()));
  if (jnib::failed(env)) return nullptr;
  return jstringTochar(env, static_cast<jstring>(answer.get()));
}

void ov_dbclose(void) {
  std::lock_guard<std::mutex> guard(sLock);
  if (!dbHelper) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  jnib::callVoid(env, dbHelper, "ov_dbclose", "()V");
  env->DeleteGlobalRef(dbHelper);
  dbHelper = nullptr;
}

}  // extern "C"
