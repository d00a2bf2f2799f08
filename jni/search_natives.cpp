// The natives of GeoCoder and POISearcher and the two result callbacks that
// turn the search client's records into Java result objects. Each query holds
// a global reference to the searcher that started it, so a result reaches
// that object even when another searcher started a query meanwhile.
#include <jni.h>

#include <cstdint>

#include <cmath>

#include "jni/jni_call.h"
#include "jni/search_classes.h"
#include "platform/jni_bridge.h"
#include "platform/ov_api.h"
#include "services/search/search_client.h"

extern "C" {
void reverseGeoCodeCallback(void** cell);
void poiSearchCallback(void** cell);
// The converters below return a new local reference that the caller must delete or pass on, or
// null for a null record or an object that could not be made.
jobject getAdminRegion(JNIEnv* env, const admin_region* a);
jobject getPoiInfoAdminRegion(JNIEnv* env, const admin_region* a);
jobject getRoad(JNIEnv* env, const road* r);
jobject getLand(JNIEnv* env, const land* l);
jobject getAC(JNIEnv* env, const ac* a);
jobject getPoi(JNIEnv* env, const poi* p);
jobject getGeo(JNIEnv* env, const geo* g);
jobject getKind(JNIEnv* env, const kind* k);
jobject getPOIInfoList(JNIEnv* env, const poi_info_list* l);
jobject getPOIType(JNIEnv* env, int32_t flag);
jobject getPOIGeoType(JNIEnv* env, int32_t type);
void set_string(const char* text, JNIEnv* env, jfieldID field, jobject object);
}

namespace {

// These must match the Java field types exactly. GetFieldID finds nothing on a mismatch, sField
// then returns null and the value is left out without an error.
constexpr const char kStringSig[] = "Ljava/lang/String;";
constexpr const char kGeoPointSig[] = "Lcom/quorbel/sdk/platform/comapi/basestruct/GeoPoint;";
constexpr const char kAdminRegionSig[] = "Lcom/quorbel/sdk/mapapi/search/core/AdminRegion;";
constexpr const char kPOITypeSig[] = "Lcom/quorbel/sdk/mapapi/search/core/POIType;";
constexpr const char kPOIGeoTypeSig[] = "Lcom/quorbel/sdk/mapapi/search/core/POIGeoType;";

// A Java text as real UTF-8 (surrogate pairs joined, lone surrogates as
// U+FFFD), ov_malloc'ed; null for null.
char* sUtf8(JNIEnv* env, jstring s) {
  if (!s) return nullptr;
  const jsize n = env->GetStringLength(s);
  // Three bytes a unit at most; a text whose count would wrap is refused.
  if (n < 0 || n > (INT32_MAX - 1) / 3) return nullptr;
  // The UTF-16 units are read and encoded by hand because GetStringUTFChars gives modified UTF-8,
  // which writes a character above U+FFFF as two three-byte surrogates instead of one four-byte
  // sequence.
  const jchar* units = env->GetStringChars(s, nullptr);
  if (!units) {
    jnib::failed(env);
    return nullptr;
  }
  // With the limit above, 3 * n + 1 is at most 2147483647 and still fits an int. A surrogate pair
  // takes four bytes for two units, so it stays below the three bytes a unit reserved here.
  char* out = static_cast<char*>(ov_malloc(3 * n + 1));
  if (out) {
    char* w = out;
    for (jsize i = 0; i < n; ++i) {
      uint32_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        // The inner ++i consumes the low half, so the loop does not see it again. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        // Whatever surrogate gets here has no partner: a high one at the end or before another
        // unit, or a low one with no high one ahead of it.
        u = 0xFFFD;
      }
      if (u < 0x80) {
        *w++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *w++ = static_cast<char>(0xC0 | (u >> 6));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (u >> 12));
        *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        *w++ = static_cast<char>(0xF0 | (u >> 18));
        *w++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    *w = 0;
  }
  // Reached after a failed allocation too, so the units are given back on that path as well and
  // the caller gets null.
  env->ReleaseStringChars(s, units);
  return out;
}

// Degrees to the 1/3,600,000-degree unit, truncated toward zero (saturating).
jint sUnits(double degrees) {
  // 39.9 degrees become 143640000. The int range ends near 596.5 degrees, so real coordinates fit
  // and the limits below only catch bad input.
  const double v = std::trunc(degrees * 3600000.0);
  // NaN compares false with both limits and would reach the cast, which is undefined for it, so it
  // is turned into 0 first.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<jint>(v);
}

// Makes an object through its constructor without arguments and returns a local reference. An
// empty class slot gives null, so a class that was not loaded leads to a missing object and not to
// a JNI call on null.
jobject sNew(JNIEnv* env, jclass cls) {
  if (!cls) return nullptr;
  jmethodID init = env->GetMethodID(cls, "<init>", "()V");
  jobject o = init ? env->NewObject(cls, init) : nullptr;
  return jnib::failed(env) ? nullptr : o;
}

// Looks the field up on the object's own class. A missing field clears the exception and gives
// null, so the setters below skip that one value and the rest of the object is still filled.
jfieldID sField(JNIEnv* env, jobject o, const char* name, const char* sig) {
  if (!o) return nullptr;
  jclass cls = env->GetObjectClass(o);
  jfieldID f = env->GetFieldID(cls, name, sig);
  env->DeleteLocalRef(cls);
  return jnib::failed(env) ? nullptr : f;
}

// A null text is written as a Java null, not skipped.
void sString(JNIEnv* env, jobject o, const char* name, const char* text) {
  if (jfieldID f = sField(env, o, name, kStringSig)) set_string(text, env, f, o);
}
void sInt(JNIEnv* env, jobject o, const char* name, jint v) {
  if (jfieldID f = sField(env, o, name, "I")) env->SetIntField(o, f, v);
}
void sDouble(JNIEnv* env, jobject o, const char* name, jdouble v) {
  if (jfieldID f = sField(env, o, name, "D")) env->SetDoubleField(o, f, v);
}
// Stores a sub-object and deletes its local reference; null leaves the field null.
void sObject(JNIEnv* env, jobject o, const char* name, const char* sig, jobject value) {
  if (!value) return;
  // The reference is deleted even when the field was not found, so a caller can pass a freshly
  // made object straight in and must not use it afterwards.
  if (jfieldID f = sField(env, o, name, sig)) env->SetObjectField(o, f, value);
  env->DeleteLocalRef(value);
}

jobject sGeoPoint(JNIEnv* env, const lat_lng* p) {
  if (!p || !g_jcls_LatLng) return nullptr;
  // The constructor takes two ints, latitude first, both in the unit made by sUnits.
  jmethodID init = env->GetMethodID(g_jcls_LatLng, "<init>", "(II)V");
  jobject o = init ? env->NewObject(g_jcls_LatLng, init, sUnits(p->lat), sUnits(p->lng)) : nullptr;
  return jnib::failed(env) ? nullptr : o;
}

// Uses value as an index into names and reads the static field of that name. A value outside 0 to
// count - 1 gives null, and sObject then leaves the Java field unset.
jobject sEnum(JNIEnv* env, jclass cls, const char* sig, const char* const* names, int count, int32_t value) {
  if (!cls || value < 0 || value >= count) return nullptr;
  jfieldID f = env->GetStaticFieldID(cls, names[value], sig);
  jobject o = f ? env->GetStaticObjectField(cls, f) : nullptr;
  return jnib::failed(env) ? nullptr : o;
}

// The environment of a result callback, through the one attach policy: a
// thread the VM did not know is attached here and detached when it ends.
JNIEnv* sCallbackEnv() {
  if (!gVm) return nullptr;
  // Has to be read before jnib::env(), which may attach the thread and so change the answer.
  const bool known = jnib::attachedHere();
  JNIEnv* env = jnib::env();
  // Returns quietly for a thread that was attached before. One attached just now falls through,
  // logs both the "failed to get" and the "success" line and still returns its environment, so the
  // first line alone is no error.
  if (env && (known || !jnib::attachedHere())) return env;
  ov_dbgprintf("callback_handler: failed to get JNI environment, assuming native thread\n");
  if (!env) {
    ov_dbgprintf("callback_handler: failed to attach current thread\n");
    return nullptr;
  }
  ov_dbgprintf("callback_handler: success to attach current thread\n");
  return env;
}

// Takes over the result: its local reference is deleted whether or not the method was found or
// called, so callers must not touch it after this. A null searcher only drops the result.
void sDeliver(JNIEnv* env, jobject searcher, const char* method, const char* sig, jobject result) {
  if (searcher && result) {
    jclass cls = env->GetObjectClass(searcher);
    jmethodID m = env->GetMethodID(cls, method, sig);
    env->DeleteLocalRef(cls);
    if (!jnib::failed(env) && m) {
      env->CallVoidMethod(searcher, m, result);
      // Clears what the Java callback may have thrown, so that no exception stays pending when
      // control goes back to the search client.
      jnib::failed(env);
    }
  }
  if (result) env->DeleteLocalRef(result);
}

// The query's reference to its searcher, released when the query ends.
void sReleaseSearcher(void* user) {
  if (!user) return;
  // The environment is fetched here because a JNIEnv belongs to one thread, while the global
  // reference may be deleted from whichever thread ends the query.
  if (JNIEnv* env = jnib::callbackEnv()) env->DeleteGlobalRef(static_cast<jobject>(user));
}

// Keeps the latest searcher of a kind in its slot, as the exported globals promise.
void sHoldLatest(JNIEnv* env, jobject* slot, jobject searcher) {
  // The new reference is taken before the old one is deleted. The slot's reference is separate
  // from the one each query holds, so replacing it does not affect queries still running.
  jobject held = env->NewGlobalRef(searcher);
  if (*slot) env->DeleteGlobalRef(*slot);
  *slot = held;
}

}  // namespace

extern "C" {

void set_string(const char* text, JNIEnv* env, jfieldID field, jobject object) {
  // A null text stores null in the field. The local string is deleted at once, since a result list
  // creates many of them within one callback.
  jstring s = text ? jnib::newString(env, text) : nullptr;
  env->SetObjectField(object, field, s);
  if (s) env->DeleteLocalRef(s);
}

jobject getAdminRegion(JNIEnv* env, const admin_region* a) {
  if (!a) return nullptr;
  jobject o = sNew(env, g_jcls_AdminRegion);
  if (!o) return nullptr;
  sString(env, o, "country", a->country);
  sString(env, o, "provcode", a->provcode);
  sString(env, o, "provname", a->provname);
  sString(env, o, "citycode", a->citycode);
  sString(env, o, "cityname", a->cityname);
  sString(env, o, "distcode", a->distcode);
  sString(env, o, "distname", a->distname);
  return o;
}

// A separate exported name for the region inside a list entry; the conversion is the same.
jobject getPoiInfoAdminRegion(JNIEnv* env, const admin_region* a) { return getAdminRegion(env, a); }

jobject getRoad(JNIEnv* env, const road* r) {
  jobject o = r ? sNew(env, g_jcls_Road) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "name", r->name);
  sDouble(env, o, "distance", r->distance);
  return o;
}

jobject getLand(JNIEnv* env, const land* l) {
  jobject o = l ? sNew(env, g_jcls_Land) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "name", l->name);
  sDouble(env, o, "distance", l->distance);
  sString(env, o, "direction", l->direction);
  // sGeoPoint gives null for a missing point and sObject then leaves the field as the constructor
  // set it.
  sObject(env, o, "point", kGeoPointSig, sGeoPoint(env, l->point));
  return o;
}

jobject getAC(JNIEnv* env, const ac* a) {
  jobject o = a ? sNew(env, g_jcls_AC) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "name1", a->name1);
  sString(env, o, "name2", a->name2);
  sDouble(env, o, "distance", a->distance);
  sString(env, o, "direction", a->direction);
  return o;
}

jobject getPoi(JNIEnv* env, const poi* p) {
  jobject o = p ? sNew(env, g_jcls_POI) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "name", p->name);
  sDouble(env, o, "distance", p->distance);
  sString(env, o, "direction", p->direction);
  return o;
}

jobject getPOIType(JNIEnv* env, int32_t flag) {
  // The position is the value: flag 3 gives ADMIN_REGION and 6 gives ROAD, while -1 or 7 gives
  // null. A new name goes at the index of its flag, and the count passed below must grow with the
  // array.
  static const char* const kNames[] = {"GENERAL",     "PLACEHOLDER_1", "PLACEHOLDER_2", "ADMIN_REGION",
                                       "BUS_STATION", "BUS_LINE",      "ROAD"};
  return sEnum(env, g_jcls_enum_POIType, kPOITypeSig, kNames, 7, flag);
}

jobject getPOIGeoType(JNIEnv* env, int32_t type) {
  // Indexed by the record's type, so 0 is POINT and 2 is POLYGON; the order must not change.
  static const char* const kNames[] = {"POINT", "POLYLINE", "POLYGON"};
  return sEnum(env, g_jcls_enum_POIGeoType, kPOIGeoTypeSig, kNames, 3, type);
}

jobject getGeo(JNIEnv* env, const geo* g) {
  jobject o = g ? sNew(env, g_jcls_Geo) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "value", g->value);
  sObject(env, o, "type", kPOIGeoTypeSig, getPOIGeoType(env, g->type));
  return o;
}

jobject getKind(JNIEnv* env, const kind* k) {
  jobject o = k ? sNew(env, g_jcls_Kind) : nullptr;
  if (!o) return nullptr;
  sString(env, o, "code", k->code);
  sString(env, o, "name", k->name);
  return o;
}

// Builds an ArrayList of POIInfo objects in the order of the records. A null list record gives
// null, while an empty one gives an empty list.
jobject getPOIInfoList(JNIEnv* env, const poi_info_list* l) {
  jobject list = l ? sNew(env, g_jcls_List) : nullptr;
  if (!list) return nullptr;
  jmethodID add = env->GetMethodID(g_jcls_List, "add", "(Ljava/lang/Object;)Z");
  // Without the add method the list is returned empty rather than null.
  if (jnib::failed(env) || !add) return list;
  // The count comes with the record, so it is also held to the size of the slot array.
  for (int32_t i = 0; i < l->count && i < SEARCH_LIST_SLOTS; ++i) {
    const poi_info* p = l->pois[i];
    // Empty slots are skipped, so the Java list can be shorter than count and its positions need
    // not match the slots.
    if (!p) continue;
    jobject o = sNew(env, g_jcls_POIInfo);
    if (!o) continue;
    // Some Java names differ from the record's: adminregion goes to ar, datas to data and telphone
    // to telephone. The strings here must follow the Java class, not the struct.
    sString(env, o, "address", p->address);
    sObject(env, o, "ar", kAdminRegionSig, getPoiInfoAdminRegion(env, p->adminregion));
    sString(env, o, "data", p->datas);
    sDouble(env, o, "distance", p->distance);
    sObject(env, o, "flag", kPOITypeSig, getPOIType(env, p->flag));
    sObject(env, o, "geo", "Lcom/quorbel/sdk/mapapi/search/core/Geo;", getGeo(env, p->geo));
    sString(env, o, "id", p->id);
    sObject(env, o, "kind", "Lcom/quorbel/sdk/mapapi/search/core/Kind;", getKind(env, p->kind));
    sString(env, o, "name", p->name);
    sString(env, o, "postcode", p->postcode);
    sString(env, o, "py", p->py);
    sString(env, o, "relpid", p->relpid);
    sString(env, o, "rem", p->rem);
    if (jfieldID f = sField(env, o, "rpst", "Z")) env->SetBooleanField(o, f, p->rpst ? JNI_TRUE : JNI_FALSE);
    sString(env, o, "telephone", p->telphone);
    sString(env, o, "tran", p->tran);
    env->CallBooleanMethod(list, add, o);
    // An exception from add is cleared before the next round, because most JNI functions must not
    // be called while one is pending.
    jnib::failed(env);
    // The list now holds the object itself. Deleting the local reference here keeps the number of
    // live references constant, however long the list is.
    env->DeleteLocalRef(o);
  }
  return list;
}

// cell[0] is the result record and cell[1] the searcher's global reference that the query was
// started with. A missing record or environment ends the call without telling the searcher. The
// record is only read here, and all Java objects are built from it before the searcher is called.
void reverseGeoCodeCallback(void** cell) {
  if (!cell || !cell[0]) return;
  const auto* r = static_cast<const reverse_geocode_result*>(cell[0]);
  JNIEnv* env = sCallbackEnv();
  if (!env) return;
  if (jobject o = sNew(env, g_jcls_ReverseGeoCodeResult)) {
    sInt(env, o, "status", r->status);
    sInt(env, o, "detail", r->detail);
    sString(env, o, "address", r->address);
    sString(env, o, "longdescription", r->longdescription);
    sString(env, o, "shortdescription", r->shortdescription);
    sObject(env, o, "location", kGeoPointSig, sGeoPoint(env, r->location));
    // Status, detail, texts and location are passed on for a failed query too. The nested parts
    // are converted only for status 0 and otherwise stay as the constructor left them.
    if (r->status == 0) {
      sObject(env, o, "adminregion", kAdminRegionSig, getAdminRegion(env, r->adminregion));
      sObject(env, o, "road", "Lcom/quorbel/sdk/mapapi/search/core/Road;", getRoad(env, r->road));
      sObject(env, o, "land", "Lcom/quorbel/sdk/mapapi/search/core/Land;", getLand(env, r->land));
      sObject(env, o, "ac", "Lcom/quorbel/sdk/mapapi/search/core/AC;", getAC(env, r->ac));
      sObject(env, o, "poi", "Lcom/quorbel/sdk/mapapi/search/core/POI;", getPoi(env, r->poi));
    }
    // The method name and signature must match the Java class, as a mismatch means that the result
    // is dropped.
    sDeliver(env, static_cast<jobject>(cell[1]), "getReverseGeoCodeResultCallback",
             "(Lcom/quorbel/sdk/mapapi/search/geocode/ReverseGeoCodeResult;)V", o);
  }
}

// Uses the same cell layout as reverseGeoCodeCallback. For a status other than 0 the searcher
// still gets an object, but with the status alone filled in.
void poiSearchCallback(void** cell) {
  if (!cell || !cell[0]) return;
  const auto* r = static_cast<const poi_search_result*>(cell[0]);
  JNIEnv* env = sCallbackEnv();
  if (!env) return;
  if (jobject o = sNew(env, g_jcls_POISearchResult)) {
    sInt(env, o, "status", r->status);
    if (r->status == 0) {
      // The Java field is a long, so it needs the signature "J" and a widened value; sInt would
      // not find it.
      if (jfieldID f = sField(env, o, "time", "J")) env->SetLongField(o, f, static_cast<jlong>(r->time));
      sInt(env, o, "total", r->total);
      if (r->pois) sObject(env, o, "pois", "Ljava/util/List;", getPOIInfoList(env, r->pois));
    }
    sDeliver(env, static_cast<jobject>(cell[1]), "getPOISearchResultCallback",
             "(Lcom/quorbel/sdk/mapapi/search/poi/POISearchResult;)V", o);
  }
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_mapapi_search_geocode_GeoCoder_reverseGeoCodeFromJNI(JNIEnv* env,
                                                                                                 jobject self,
                                                                                                 jdouble lat,
                                                                                                 jdouble lng) {
  // self is a local reference that ends with this call, so the slot and the query each take a
  // global one of their own.
  sHoldLatest(env, &g_jo_GeoCoder, self);
  // The request carries the callback, the reference that comes back to it as cell[1], and the
  // function that deletes that reference. The result reaches Java through the callback; the 1
  // returned below says nothing about it.
  reverse_geocode_request q{lat, lng, reverseGeoCodeCallback, env->NewGlobalRef(self), sReleaseSearcher};
  begin_reverse_geocode(&q);
  ov_dbgprintf("%s\n", "free params");
  return 1;
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_mapapi_search_poi_POISearcher_searchInBoundFromJNI(
    JNIEnv* env, jobject self, jstring keyword, jdouble lat1, jdouble lng1, jdouble lat2, jdouble lng2, jint pagecap,
    jint start, jint sorttype, jint orderby) {
  sHoldLatest(env, &g_jo_POISearcher, self);
  char* k = sUtf8(env, keyword);
  // The points, the bounds and the request live on this stack frame and the keyword is freed
  // below, so begin_search_in_bound must be done with these pointers when it returns.
  lat_lng first{lat1, lng1}, second{lat2, lng2};
  lat_lng_bounds bounds{&first, &second};
  search_in_bound_request q{
      &bounds, k, pagecap, start, sorttype, orderby, poiSearchCallback, env->NewGlobalRef(self), sReleaseSearcher};
  begin_search_in_bound(&q);
  ov_free(k);
  return 1;
}

// Like the search in bounds, but with a city text in place of the rectangle.
JNIEXPORT jint JNICALL Java_com_quorbel_sdk_mapapi_search_poi_POISearcher_searchInCityFromJNI(
    JNIEnv* env, jobject self, jstring keyword, jstring city, jint pagecap, jint start, jint sorttype, jint orderby) {
  sHoldLatest(env, &g_jo_POISearcher, self);
  char* k = sUtf8(env, keyword);
  char* c = sUtf8(env, city);
  // The city comes before the keyword here, the reverse of the Java argument order. Both are char
  // pointers, so the compiler would not notice a swap.
  search_in_city_request q{
      c, k, pagecap, start, sorttype, orderby, poiSearchCallback, env->NewGlobalRef(self), sReleaseSearcher};
  begin_search_in_city(&q);
  ov_free(k);
  ov_free(c);
  return 1;
}

// Like the other searches, with a centre and a radius. The radius is passed on unchanged.
JNIEXPORT jint JNICALL Java_com_quorbel_sdk_mapapi_search_poi_POISearcher_searchNearbyFromJNI(
    JNIEnv* env, jobject self, jstring keyword, jdouble lat, jdouble lng, jint radius, jint pagecap, jint start,
    jint sorttype, jint orderby) {
  sHoldLatest(env, &g_jo_POISearcher, self);
  char* k = sUtf8(env, keyword);
  // Lives on the stack and is passed by address, so it is valid only until this native returns.
  lat_lng point{lat, lng};
  search_nearby_request q{
      &point,          radius, k, pagecap, start, sorttype, orderby, poiSearchCallback, env->NewGlobalRef(self),
      sReleaseSearcher};
  begin_search_nearby(&q);
  ov_free(k);
  return 1;
}

}  // extern "C"
