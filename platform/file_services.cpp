// File and directory services over the host's FileClass and EnumFile objects.
#include "platform/jni_bridge.h"
#include "platform/ov_file.h"

using jnib::LocalRef;

struct ov_file_s {
  jobject hostRef;
};

struct ov_fenum_s {
  char* name;
  jobject hostRef;
};

namespace {
constexpr const char* kFileClass = "com/quorbel/sdk/api/FileClass";
constexpr const char* kEnumClass = "com/quorbel/sdk/api/EnumFile";

// Static FileClass call taking one path and answering an int.
int sPathCall(const char* name, const char* path) {
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jclass cls = jnib::findClass(env, kFileClass);
  jmethodID m = jnib::staticMethod(env, cls, name, "(Ljava/lang/String;)I");
  if (!m) return 0;
  LocalRef jpath(env, jnib::newString(env, path));
  jint r = env->CallStaticIntMethod(cls, m, jpath.get());
  if (jnib::failed(env)) return 0;
  return r;
}

double sPathCallD(const char* name, const char* path) {
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jclass cls = jnib::findClass(env, kFileClass);
  jmethodID m = jnib::staticMethod(env, cls, name, "(Ljava/lang/String;)D");
  if (!m) return 0;
  LocalRef jpath(env, jnib::newString(env, path));
  jdouble r = env->CallStaticDoubleMethod(cls, m, jpath.get());
  if (jnib::failed(env)) return 0;
  return r;
}

uint32_t sToU32(double d) {
  // Saturate: a volume larger than 4 GiB units must not wrap into a small number.
  if (!(d > 0)) return 0;
  if (d >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(d);
}

int32_t sIntCall(ov_file* file, const char* name, const char* sig, jint a, jint b) {
  if (!file || !file->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, file->hostRef, name, sig);
  if (!m) return 0;
  jint r = env->CallIntMethod(file->hostRef, m, a, b);
  if (jnib::failed(env)) return 0;
  return r;
}

void sVoidCall(JNIEnv* env, jobject obj, const char* name) {
  jmethodID m = jnib::method(env, obj, name, "()V");
  if (!m) return;
  env->CallVoidMethod(obj, m);
  jnib::failed(env);
}
}  // namespace

extern "C" {

ov_file* sys_fopen(const char* path, int mode) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* f = static_cast<ov_file*>(ov_malloc(sizeof(ov_file)));
  if (!f) return nullptr;
  if (!jnib::newHostObject(env, kFileClass, f, 0, &f->hostRef, nullptr, [env, path, mode](jobject o, jint) {
        LocalRef jpath(env, jnib::newString(env, path));
        return jnib::callInt(env, o, "sys_fopen", "(Ljava/lang/String;I)I", 0, jpath.get(), static_cast<jint>(mode)) != 0;
      })) {
    ov_free(f);
    return nullptr;
  }
  return f;
}

void sys_fclose(ov_file* file) {
  if (!file) return;
  JNIEnv* env = jnib::env();
  if (env && file->hostRef) {
    sVoidCall(env, file->hostRef, "sys_fclose");
    env->DeleteGlobalRef(file->hostRef);
  }
  ov_free(file);
}

int32_t sys_fread(ov_file* file, void* buffer, int32_t size) {
  if (!file || !file->hostRef || !buffer || size <= 0) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, file->hostRef, "sys_fread", "([BI)I");
  if (!m) return 0;
  LocalRef arr(env, env->NewByteArray(size));
  if (jnib::failed(env) || !arr.get()) return 0;
  jint r = env->CallIntMethod(file->hostRef, m, arr.get(), size);
  if (jnib::failed(env)) return 0;
  if (r > 0) {
    // The whole array is copied, as callers expect, but never more than it holds.
    jnib::copyBytes(env, static_cast<jbyteArray>(arr.get()), buffer, size);
    if (r > size) r = size;
  }
  return r;
}

int32_t sys_fwrite(ov_file* file, const void* data, int32_t size) {
  if (!file || !file->hostRef || !data || size <= 0) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, file->hostRef, "sys_fwrite", "([BI)I");
  if (!m) return 0;
  LocalRef arr(env, jnib::newBytes(env, data, size));
  if (!arr.get()) return 0;
  jint r = env->CallIntMethod(file->hostRef, m, arr.get(), size);
  if (jnib::failed(env)) return 0;
  return r;
}

int32_t sys_fseek(ov_file* file, int origin, int32_t offset) {
  return sIntCall(file, "sys_fseek", "(II)I", origin, offset);
}

int32_t sys_fchsize(ov_file* file, int32_t size) {
  if (!file || !file->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, file->hostRef, "sys_fchsize", "(I)I");
  if (!m) return 0;
  jint r = env->CallIntMethod(file->hostRef, m, size);
  if (jnib::failed(env)) return 0;
  return r;
}

int sys_fexist(const char* path) { return sPathCall("sys_fexist", path); }
int sys_fremove(const char* path) { return sPathCall("sys_fremove", path); }
int sys_fmkdir(const char* path) { return sPathCall("sys_fmkdir", path); }
int sys_frmdir(const char* path) { return sPathCall("sys_frmdir", path); }
int32_t sys_fgetsize(const char* path) { return sPathCall("sys_fgetsize", path); }
int sys_fdiskexist(const char* path) { return sPathCall("sys_fdiskexist", path); }
uint32_t sys_fgetspace(const char* path) { return sToU32(sPathCallD("sys_fgetspace", path)); }
uint32_t sys_fgetfreespace(const char* path) { return sToU32(sPathCallD("sys_fgetfreespace", path)); }

int sys_frename(const char* oldPath, const char* newPath) {
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jclass cls = jnib::findClass(env, kFileClass);
  jmethodID m = jnib::staticMethod(env, cls, "sys_frename", "(Ljava/lang/String;Ljava/lang/String;)I");
  if (!m) return 0;
  LocalRef a(env, jnib::newString(env, oldPath));
  LocalRef b(env, jnib::newString(env, newPath));
  jint r = env->CallStaticIntMethod(cls, m, a.get(), b.get());
  if (jnib::failed(env)) return 0;
  return r;
}

ov_fenum* sys_fenumstart(const char* dir, int kind) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* e = static_cast<ov_fenum*>(ov_malloc(sizeof(ov_fenum)));
  if (!e) return nullptr;
  e->name = nullptr;
  if (!jnib::newHostObject(env, kEnumClass, e, 0, &e->hostRef, nullptr, [env, dir, kind](jobject o, jint) {
        LocalRef jdir(env, jnib::newString(env, dir));
        return jnib::callVoid(env, o, "sys_fenumstart", "(Ljava/lang/String;Z)V", jdir.get(),
                              static_cast<jboolean>(kind == 1));
      })) {
    ov_free(e);
    return nullptr;
  }
  return e;
}

const char* sys_fenumnext(ov_fenum* e) {
  if (!e || !e->hostRef) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  ov_free(e->name);
  e->name = nullptr;
  jmethodID m = jnib::method(env, e->hostRef, "sys_fenumnext", "()Ljava/lang/String;");
  if (!m) return nullptr;
  LocalRef s(env, env->CallObjectMethod(e->hostRef, m));
  if (jnib::failed(env)) return nullptr;
  e->name = jstringTochar(env, static_cast<jstring>(s.get()));
  return e->name;
}

void sys_fenumend(ov_fenum* e) {
  if (!e) return;
  JNIEnv* env = jnib::env();
  if (env && e->hostRef) {
    sVoidCall(env, e->hostRef, "sys_fenumend");
    env->DeleteGlobalRef(e->hostRef);
  }
  ov_free(e->name);
  ov_free(e);
}

ov_file* ov_fopen(const char* path, int mode) { return sys_fopen(path, mode); }
void ov_fclose(ov_file* file) { sys_fclose(file); }
int32_t ov_fread(ov_file* file, void* buffer, int32_t size) { return sys_fread(file, buffer, size); }
int32_t ov_fwrite(ov_file* file, const void* data, int32_t size) { return sys_fwrite(file, data, size); }
int32_t ov_fseek(ov_file* file, int origin, int32_t offset) { return sys_fseek(file, origin, offset); }
int32_t ov_fchsize(ov_file* file, int32_t size) { return sys_fchsize(file, size); }
int ov_fexist(const char* path) { return sys_fexist(path); }
int ov_fremove(const char* path) { return sys_fremove(path); }
int ov_frename(const char* oldPath, const char* newPath) { return sys_frename(oldPath, newPath); }
int ov_fmkdir(const char* path) { return sys_fmkdir(path); }
int ov_frmdir(const char* path) { return sys_frmdir(path); }
int32_t ov_fgetsize(const char* path) { return sys_fgetsize(path); }
uint32_t ov_fgetspace(const char* path) { return sys_fgetspace(path); }
uint32_t ov_fgetfreespace(const char* path) { return sys_fgetfreespace(path); }
int ov_fdiskexist(const char* path) { return sys_fdiskexist(path); }
ov_fenum* ov_fenumstart(const char* dir, int kind) { return sys_fenumstart(dir, kind); }
const char* ov_fenumnext(ov_fenum* e) { return sys_fenumnext(e); }
void ov_fenumend(ov_fenum* e) { sys_fenumend(e); }

}  // extern "C"
