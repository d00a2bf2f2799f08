// The controller's application callbacks: each turns its event and data into
// Java values and calls one static method of an adapter class.
#include <string>

#include "jni/app_records.h"
#include "jni/friend_facade.h"
#include "jni/jni_call.h"
#include "platform/jni_bridge.h"

namespace {

constexpr const char* kPkg = "com/quorbel/sdk/mapnavictrl/";
constexpr const char* kPositionSig = "Lcom/quorbel/sdk/mapnavictrl/Position;";

// Gives the slash-separated class name that JNI expects. At the call sites the string is a
// temporary, so its c_str() is valid only until that call returns.
std::string sAdapter(const char* name) { return std::string(kPkg) + name; }

}  // namespace

// Copies the record's texts into a new Java object and leaves the record itself to the caller,
// which still has to release it. A null record and a failed creation both give null. The result is
// a local reference that callers here wrap in a LocalRef.
jobject getFriendInfo(JNIEnv* env, const _FriendInfo* info) {
  if (!info) return nullptr;
  jobject o = jnib::newObject(env, "com/quorbel/sdk/mapnavictrl/FriendInfo");
  if (!o) return nullptr;
  jnib::setString(env, o, "pAid", info->aid);
  jnib::setString(env, o, "pHeadPath", info->headPath);
  jnib::setString(env, o, "pFuid", info->fuid);
  jnib::setString(env, o, "pTelphone", info->telephone);
  jnib::setString(env, o, "pNickName", info->nickName);
  jnib::setString(env, o, "pAddrName", info->addrName);
  return o;
}

namespace {
// A Java array with one element per list node; make gives a node's element
// (null leaves the slot null). Null for an empty list.
template <typename Node, typename Make>
jobjectArray sListArray(JNIEnv* env, const Node* list, const char* elementClass, Make make) {
  // Counts first, because a Java array's length is fixed when it is created.
  jsize n = 0;
  for (const Node* l = list; l; l = l->next) ++n;
  if (n == 0) return nullptr;
  jclass cls = jnib::findClass(env, elementClass);
  if (!cls) return nullptr;
  jobjectArray a = env->NewObjectArray(n, cls, nullptr);
  if (jnib::failed(env) || !a) return nullptr;
  jsize i = 0;
  for (const Node* l = list; l; l = l->next, ++i) {
    jnib::LocalRef e(env, make(l));
    // A null element is skipped but the index still advances, so slots stay in step with nodes: if
    // the second of three nodes gives null, the array is [a, null, c].
    if (!e.get()) continue;
    env->SetObjectArrayElement(a, i, e.get());
    // The result is ignored on purpose of the loop's contract: one element that cannot be stored
    // does not stop the rest.
    jnib::failed(env);
  }
  return a;
}
}  // namespace

// An empty list gives a null array and not one of length 0, so the Java reader of the field has to
// expect null.
jobjectArray getFriends(JNIEnv* env, const _FriendList* list) {
  return sListArray(env, list, "com/quorbel/sdk/mapnavictrl/FriendInfo",
                    [env](const _FriendList* l) { return getFriendInfo(env, l->info); });
}

// A deleted friend is passed as its fuid string alone, hence a String array where getFriends makes
// FriendInfo objects.
jobjectArray getDelFriends(JNIEnv* env, const _FriendDelList* list) {
  return sListArray(env, list, "java/lang/String",
                    [env](const _FriendDelList* l) { return static_cast<jobject>(jnib::newString(env, l->fuid)); });
}

extern "C" {

// (event, text) to an adapter: browse map and map click.
static void sEventText(const char* adapter, const char* method, int event, const void* data) {
  // With no JNIEnv to be had for this thread the event is dropped. Otherwise data is read as a C
  // string, so only events that carry text may come through here.
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jnib::LocalRef text(env, jnib::newString(env, static_cast<const char*>(data)));
  jnib::callAdapter(env, sAdapter(adapter).c_str(), method, "(ILjava/lang/String;)V", event, text.get());
}

void MapNotify_CallBack(void*, int event, void* data) {
  sEventText("AppBrowseMapNotifyAdapter", "AppBrowseMapNotifyCallBack", event, data);
}

void AppMapClick_CallBack(void*, int event, void* data) {
  sEventText("AppMapClickNotifyAdapter", "AppMapClickNotifyCallBack", event, data);
}

// Only the event number goes to Java; the data pointer is not read.
void AppLocation_CallBack(void*, int event, const void*) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jnib::callAdapter(env, sAdapter("AppLocationNotifyAdapter").c_str(), "AppLocationNotifyCallBack", "(I)V", event);
}

void AppMapStatusChange_CallBack(void*, int event, void* data) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  // Stays null when there is no record or the object cannot be made. Java is called in both cases,
  // so the adapter has to accept a null status.
  jobject status = nullptr;
  if (const auto* r = static_cast<const AppMapStatusRecord*>(data)) {
    jclass cls = jnib::findClass(env, "com/quorbel/sdk/mapshell/MKBaseMapStatus");
    // The signature asks for one float and six ints, which the 0.0f and six zeros below supply.
    // NewObject is variadic and checks none of them, so signature and arguments have to change
    // together. The zeros are only starting values; zoom and rotation are set afterwards.
    jmethodID ctor = cls ? env->GetMethodID(cls, "<init>", "(FIIIIII)V") : nullptr;
    if (!jnib::failed(env) && ctor) {
      status = env->NewObject(cls, ctor, 0.0f, 0, 0, 0, 0, 0, 0);
      if (jnib::failed(env)) status = nullptr;
    }
    if (status) {
      jnib::setFloat(env, status, "mZoom", r->level);
      jnib::setInt(env, status, "mRotate", r->rotation);
      // The two nested points are independent: if one cannot be made, its field is left as the
      // constructor set it and the rest of the status is still delivered.
      jnib::LocalRef geo(env, jnib::allocObject(env, "com/quorbel/sdk/mapshell/BaseGeoPoint"));
      if (geo.get()) {
        jnib::setInt(env, geo.get(), "lon", r->centre.longitude);
        jnib::setInt(env, geo.get(), "lat", r->centre.latitude);
        jnib::setObject(env, status, "mTargetGeo", "Lcom/quorbel/sdk/mapshell/BaseGeoPoint;", geo.get());
      }
      jnib::LocalRef pixel(env, jnib::allocObject(env, "com/quorbel/sdk/mapnavictrl/Point"));
      if (pixel.get()) {
        jnib::setInt(env, pixel.get(), "x", r->centrePixel.x);
        jnib::setInt(env, pixel.get(), "y", r->centrePixel.y);
        jnib::setObject(env, status, "mTargetScreen", "Lcom/quorbel/sdk/mapnavictrl/Point;", pixel.get());
      }
    }
  }
  // Holds the reference in status until the function returns, so it outlives the call below. The
  // raw pointer is passed on because status may also be null.
  jnib::LocalRef keep(env, status);
  jnib::callAdapter(env, sAdapter("AppMapStatusChangeNotifyAdapter").c_str(), "AppMapStatusChangeNotifyCallBack",
                    "(ILcom/quorbel/sdk/mapshell/MKBaseMapStatus;)V", event, status);
}

void ShowPoi_CallBack(void*, int event, void* data) {
  // Only events 1, 2, 3 and 6 read data as an AppShowPoiRecord. Without data those are dropped,
  // while another event, say 4, goes to Java with a null PoiData and its data untouched.
  const bool needsRecord = event == 1 || event == 2 || event == 3 || event == 6;
  if (needsRecord && !data) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jobject poi = nullptr;
  if (needsRecord) {
    const auto* r = static_cast<const AppShowPoiRecord*>(data);
    poi = jnib::newObject(env, "com/quorbel/sdk/mapnavictrl/PoiData");
    // Unlike a map status change, a POI event whose object cannot be made is dropped, so for these
    // events the adapter does not get null.
    if (!poi) return;
    jnib::setString(env, poi, "pJansonStr", r->json);
    jnib::setString(env, poi, "pTelphone", r->telephone);
    // Name and address go through setString16 and the other texts through setString. The setter
    // has to fit the way the record stores the field, so they are not interchangeable.
    jnib::setString16(env, poi, "pName", r->name);
    jnib::setString16(env, poi, "pAdress", r->address);
    jnib::setString(env, poi, "pGid", r->gid);
    jnib::setBool(env, poi, "bMyPosition", r->myPosition != 0);
    jnib::LocalRef pos(env, jnib::newPosition(env, &r->position));
    jnib::setObject(env, poi, "nPosition", kPositionSig, pos.get());
  }
  jnib::LocalRef keep(env, poi);
  jnib::callAdapter(env, sAdapter("AppShowPoiNotifyAdapter").c_str(), "AppShowPoiNotifyCallBack",
                    "(ILcom/quorbel/sdk/mapnavictrl/PoiData;)V", event, poi);
}

// What a and b hold depends on the event. For 2, a points to two int32 values, longitude then
// latitude, and b to a text; for 3, 4 and 8, a points to a text; otherwise neither is read. The
// signature string selects between two Java overloads of the same method name.
void AppThemeClick_CallBack(void*, int event, uintptr_t a, uintptr_t b) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  const char* adapter = "com/quorbel/sdk/mapnavictrl/AppThemeClickNotifyAdapter";
  if (event == 2) {
    const auto* lonLat = reinterpret_cast<const int32_t*>(a);
    jnib::LocalRef pos(env, jnib::newObject(env, "com/quorbel/sdk/mapnavictrl/Position"));
    // With a null pointer in a, the Position is still sent, with its coordinates as newObject left
    // them.
    if (pos.get() && lonLat) {
      jnib::setInt(env, pos.get(), "lon", lonLat[0]);
      jnib::setInt(env, pos.get(), "lat", lonLat[1]);
    }
    jnib::LocalRef text(env, jnib::newString(env, reinterpret_cast<const char*>(b)));
    jnib::callAdapter(env, adapter, "AppThemeClickCallBack",
                      "(ILcom/quorbel/sdk/mapnavictrl/Position;Ljava/lang/String;)V", event, pos.get(), text.get());
    return;
  }
  // For other events a may be a plain number, so it must not be followed as a pointer: event 5
  // sends a null text.
  const bool hasText = event == 3 || event == 4 || event == 8;
  jnib::LocalRef text(env, hasText ? jnib::newString(env, reinterpret_cast<const char*>(a)) : nullptr);
  jnib::callAdapter(env, adapter, "AppThemeClickCallBack", "(ILjava/lang/String;)V", event, text.get());
}

// Here b is a pointer to a record, a text or a flag, depending on the event. The records of events
// 0, 4, 5 and 7 are owned by this function, which destroys them after the Java call.
void AppFriend_CallBack(void*, int event, unsigned a, void* b) {
  // The range check also protects the default case below, which would otherwise take b of an
  // unknown event for a _FriendInfo and destroy it.
  if (event < 0 || event > 7) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) {
    // The records of these events are ours to release even when Java is out of reach.
    if (event == 0) orvaxclib::MapNaviCtrl_DestroyFriendUpdate(static_cast<_FriendUpdate*>(b));
    if (event == 4 || event == 5 || event == 7) orvaxclib::MapNaviCtrl_DestroyFriendInfo(static_cast<_FriendInfo*>(b));
    return;
  }
  const char* adapter = "com/quorbel/sdk/mapnavictrl/AppFriendNotifyAdapter";
  // The bits are kept, so an unsigned 0xFFFFFFFF reaches Java as -1.
  const jint code = static_cast<jint>(a);
  switch (event) {
    case 0: {
      auto* update = static_cast<_FriendUpdate*>(b);
      jnib::LocalRef obj(env, update ? jnib::newObject(env, "com/quorbel/sdk/mapnavictrl/FriendUpdate") : nullptr);
      // Java is called even when the update is null or its object could not be made; it then gets
      // a null object together with the event and code.
      if (update && obj.get()) {
        jnib::LocalRef added(env, getFriends(env, update->added));
        jnib::LocalRef deleted(env, getDelFriends(env, update->deleted));
        jnib::setObject(env, obj.get(), "pAddFriends", "[Lcom/quorbel/sdk/mapnavictrl/FriendInfo;", added.get());
        jnib::setObject(env, obj.get(), "pDelFriends", "[Ljava/lang/String;", deleted.get());
      }
      jnib::callAdapter(env, adapter, "AppFriendCallBack", "(IILcom/quorbel/sdk/mapnavictrl/FriendUpdate;)V", event,
                        code, obj.get());
      // Released only here, since both arrays are built from the record's lists. This does not
      // depend on the Java object having been created.
      if (update) orvaxclib::MapNaviCtrl_DestroyFriendUpdate(update);
      return;
    }
    case 1:
    case 2:
    case 6: {
      // For these events b is a value and not a pointer, and only its low byte counts: 0x100 is
      // false, 0x101 is true. It must not be dereferenced or released.
      const bool flag = (reinterpret_cast<uintptr_t>(b) & 0xFF) != 0;
      jnib::callAdapter(env, adapter, "AppFriendCallBack", "(IIZ)V", event, code, flag ? JNI_TRUE : JNI_FALSE);
      return;
    }
    case 3: {
      // The text is only read; unlike the records of events 0, 4, 5 and 7, it is not released
      // here.
      jnib::LocalRef text(env, jnib::newString(env, static_cast<const char*>(b)));
      jnib::callAdapter(env, adapter, "AppFriendCallBack", "(IILjava/lang/String;)V", event, code, text.get());
      return;
    }
    default: {  // 4, 5, 7
      auto* info = static_cast<_FriendInfo*>(b);
      jnib::LocalRef obj(env, getFriendInfo(env, info));
      jnib::callAdapter(env, adapter, "AppFriendCallBack", "(IILcom/quorbel/sdk/mapnavictrl/FriendInfo;)V", event, code,
                        obj.get());
      // The Java object was filled from this record, so the release has to stay behind
      // getFriendInfo.
      if (info) orvaxclib::MapNaviCtrl_DestroyFriendInfo(info);
      return;
    }
  }
}

// (Position) to an adapter; nothing is called without data.
static void sPositionOnly(const char* adapter, const char* method, const void* data) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env || !data) return;
  // data must point to two int32 values, longitude first, the same layout as in event 2 of
  // AppThemeClick_CallBack.
  const auto* lonLat = static_cast<const int32_t*>(data);
  _Position p{lonLat[0], lonLat[1]};
  jnib::LocalRef pos(env, jnib::newPosition(env, &p));
  // A Position that cannot be made ends the event here, so the adapter is not called with null.
  if (!pos.get()) return;
  jnib::callAdapter(env, sAdapter(adapter).c_str(), method, "(Lcom/quorbel/sdk/mapnavictrl/Position;)V", pos.get());
}

void App_HeadList_CallBack(void*, void* data) {
  sPositionOnly("AppHeadListNotifyAdapter", "AppHeadListNotifyCallBack", data);
}

void App_ShowDest_CallBack(void*, void* data) {
  sPositionOnly("AppShowDestNotifyAdapter", "AppShowDestNotifyCallBack", data);
}

void AppChauffeur_CallBack(void*, void* data) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  const auto* r = static_cast<const AppChauffeurRecord*>(data);
  // A missing record does not drop the event: the text is then made from a null pointer and the
  // adapter is still called.
  jnib::LocalRef text(env, jnib::newString(env, r ? r->text : nullptr));
  jnib::callAdapter(env, sAdapter("AppChauffeurNotifyAdapter").c_str(), "AppChauffeurCallBack", "(Ljava/lang/String;)V",
                    text.get());
}

void App_Meet2Distance_CallBack(void*, int event, unsigned a, unsigned b) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  // The casts keep the bits, so values above 2147483647 arrive negative in Java: 4294967295
  // becomes -1.
  jnib::callAdapter(env, sAdapter("AppMeet2DistanceNotifyAdapter").c_str(), "AppMeet2DistanceNotifyCallBack", "(III)V",
                    event, static_cast<jint>(a), static_cast<jint>(b));
}

void AppTrafficRoute_CallBack(void*, int event, int a) {
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jnib::callAdapter(env, sAdapter("AppTrafficRouteNotifyAdapter").c_str(), "AppTrafficRouteCallBack", "(II)V", event,
                    a);
}

}  // extern "C"

// Looks the classes up ahead of the callbacks. It has to run where FindClass sees the app's
// classes, as during JNI_OnLoad: on a thread attached from native code FindClass uses the system
// class loader, which on Android does not find them.
void cacheAppClasses(JNIEnv* env) {
  // Holds the adapters and the value classes that they are passed, in FindClass form with slashes.
  // A class used by a new callback belongs here too, or its first lookup happens on the callback's
  // thread.
  static const char* const kClasses[] = {
      "com/quorbel/sdk/mapnavictrl/AppBrowseMapNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppMapStatusChangeNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppShowPoiNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppLocationNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppThemeClickNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppFriendNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppMapClickNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppHeadListNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppShowDestNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppChauffeurNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppMeet2DistanceNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppTrafficRouteNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/AppNaviResponeNotifyAdapter",
      "com/quorbel/sdk/mapnavictrl/Position",
      "com/quorbel/sdk/mapnavictrl/Point",
      "com/quorbel/sdk/mapnavictrl/FFPoint",
      "com/quorbel/sdk/mapnavictrl/PoiData",
      "com/quorbel/sdk/mapnavictrl/FriendInfo",
      "com/quorbel/sdk/mapnavictrl/FriendUpdate",
      "com/quorbel/sdk/mapnavictrl/GpsDetailInfo",
      "com/quorbel/sdk/mapnavictrl/MapScaleInfo",
      "com/quorbel/sdk/mapnavictrl/NaviRealScene",
      "com/quorbel/sdk/mapnavictrl/NaviMatchInfo",
      "com/quorbel/sdk/mapnavictrl/NaviRouteData",
      "com/quorbel/sdk/mapnavictrl/NaviRouteInfo",
      "com/quorbel/sdk/mapnavictrl/NaviBasicData",
      "com/quorbel/sdk/mapnavictrl/NaviDrawPoint",
      "com/quorbel/sdk/mapnavictrl/NaviCueData",
      "com/quorbel/sdk/mapnavictrl/NaviCueOtherPoint",
      "com/quorbel/sdk/mapnavictrl/NaviCueVoicePoint",
      "com/quorbel/sdk/mapnavictrl/NaviCueGuidePoint",
      "com/quorbel/sdk/mapnavictrl/NaviDetourInfo",
      "com/quorbel/sdk/mapnavictrl/Mercator",
      "com/quorbel/sdk/mapnavictrl/NaviStartEndInfo",
      "com/quorbel/sdk/mapnavictrl/NaviShareInfo",
      "com/quorbel/sdk/mapshell/MKBaseMapStatus",
      "com/quorbel/sdk/mapshell/BaseGeoPoint",
  };
  for (const char* name : kClasses) {
    jclass probe = env->FindClass(name);
    if (!probe) {
      env->ExceptionClear();  // an app without this class gets none of its events
      continue;
    }
    // Dropped in each round, because the list is longer than the 16 local references that JNI
    // guarantees by default.
    env->DeleteLocalRef(probe);
    jnib::findClass(env, name);
  }
}
