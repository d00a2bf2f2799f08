// Java ids of the map-shell controllers and overlays. Each id's record
// remembers the id of the controller it was made from; once that controller
// is gone the record (which borrowed its map) is freed at the next lookup and
// the call sees no object.
#pragma once
#include <stdint.h>

#include "jni/jni_call.h"
#include "platform/handle_table.h"
#include "platform/ov_stdlib.h"

namespace shellh {

enum { kMapControllerFamily = 230, kMarkerOverlayFamily = 231, kGraphicsOverlayFamily = 232 };

struct Record {
  uint32_t controllerId;
  void* object;
  void (*release)(void* object);
};

inline ::_MapNaviCtrl* controller(jint id) {
  return static_cast<::_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(id), jnib::kControllerHandleFamily));
}

// A new id for an object made from controller id; the object is released when no id can be had.
inline jint add(jint controllerId, void* object, void (*release)(void*), int family) {
  if (!object) return 0;
  auto* r = static_cast<Record*>(ov_malloc(sizeof(Record)));
  uint32_t id = r ? HandleTableAdd(r, family) : 0;
  if (id == 0) {
    if (r) ov_free(r);
    release(object);
    return 0;
  }
  *r = Record{static_cast<uint32_t>(controllerId), object, release};
  return static_cast<jint>(id);
}

inline void drop(jint id, Record* r, bool releaseObject) {
  HandleTableRemove(static_cast<uint32_t>(id));
  if (releaseObject) r->release(r->object);
  ov_free(r);
}

// The live object of an id, or null (an id whose controller is gone is freed here).
inline void* get(jint id, int family) {
  auto* r = static_cast<Record*>(HandleTableGet(static_cast<uint32_t>(id), family));
  if (!r) return nullptr;
  if (!controller(static_cast<jint>(r->controllerId))) {
    drop(id, r, true);
    return nullptr;
  }
  return r->object;
}

// A float field by name; 0 for a null object or a missing field.
inline jfloat getFloat(JNIEnv* env, jobject obj, const char* field) {
  if (!obj) return 0.0f;
  jclass k = env->GetObjectClass(obj);
  jfieldID f = env->GetFieldID(k, field, "F");
  env->DeleteLocalRef(k);
  if (!f) {
    env->ExceptionClear();
    return 0.0f;
  }
  return env->GetFloatField(obj, f);
}

}  // namespace shellh
