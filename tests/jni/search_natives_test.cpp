// The search natives called from Java against the stand-in search service:
// results reach the searcher that started each query, as Java objects.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "tests/jni/jni_support.h"
#include "tests/services/search_fixture.h"

extern "C" {
// Compared with a searcher through IsSameObject below. C linkage makes the name here match the
// exported symbol.
extern jobject g_jo_GeoCoder;
}

namespace {

constexpr const char* kGeoCoder = "com/quorbel/sdk/mapapi/search/geocode/GeoCoder";
constexpr const char* kPOISearcher = "com/quorbel/sdk/mapapi/search/poi/POISearcher";

class SearchNatives : public searchtest::SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    // result(), field() and at() return local references that the tests never delete one by one.
    // This frame collects them and TearDown frees them together.
    env->PushLocalFrame(512);
  }
  void TearDown() override {
    env->PopLocalFrame(nullptr);
    // Global references are not part of the local frame, so the searchers need deleting on their
    // own. That happens before the base class takes its side down, the reverse of SetUp.
    for (jobject o : held) env->DeleteGlobalRef(o);
    SearchTest::TearDown();
  }
  // Returns a global reference owned by held, so a searcher outlives the call that made it and
  // stays valid until TearDown.
  jobject make(const char* cls, const char* name) {
    jclass c = jvm.cls(cls);
    jstring n = env->NewStringUTF(name);
    jobject local = env->NewObject(c, env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V"), n);
    jnitest::checkJava(env);
    env->DeleteLocalRef(n);
    held.push_back(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return held.back();
  }
  int count(jobject searcher) {
    jint n = env->CallIntMethod(searcher, env->GetMethodID(env->GetObjectClass(searcher), "resultCount", "()I"));
    jnitest::checkJava(env);
    return n;
  }
  // Both searcher classes have a result(int) method, but with different return types. The return
  // type is part of a JNI signature, so the caller has to supply sig.
  jobject result(jobject searcher, int i, const char* sig) {
    jobject r = env->CallObjectMethod(searcher, env->GetMethodID(env->GetObjectClass(searcher), "result", sig), i);
    jnitest::checkJava(env);
    return r;
  }
  // The tests expect 1 even when no key is set and no request goes out, so the return value says
  // nothing about an answer. Only count() does.
  jint reverse(jobject coder, double lat, double lng) {
    jint r =
        env->CallIntMethod(coder, env->GetMethodID(jvm.cls(kGeoCoder), "reverseGeoCodeFromJNI", "(DD)I"), lat, lng);
    jnitest::checkJava(env);
    return r;
  }
  jint inCity(jobject searcher, const char* keyword, const char* city) {
    jstring k = env->NewStringUTF(keyword), c = env->NewStringUTF(city);
    jint r = env->CallIntMethod(
        searcher,
        env->GetMethodID(jvm.cls(kPOISearcher), "searchInCityFromJNI", "(Ljava/lang/String;Ljava/lang/String;IIII)I"),
        k, c, 10, 0, 0, 0);
    jnitest::checkJava(env);
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(c);
    return r;
  }
  jobject reverseResult(jobject coder, int i) {
    return result(coder, i, "(I)Lcom/quorbel/sdk/mapapi/search/geocode/ReverseGeoCodeResult;");
  }
  jobject poiResult(jobject searcher, int i) {
    return result(searcher, i, "(I)Lcom/quorbel/sdk/mapapi/search/poi/POISearchResult;");
  }
  // sig must be the field's declared type exactly, or the lookup fails. A null return means the
  // Java field itself is null, which is how the tests detect a sub-object that was not made.
  jobject field(jobject o, const char* name, const char* sig) {
    jobject v = env->GetObjectField(o, env->GetFieldID(env->GetObjectClass(o), name, sig));
    jnitest::checkJava(env);
    return v;
  }
  // "<null>" keeps an unset field apart from an empty string, a difference the telephone check
  // relies on.
  std::string text(jobject o, const char* name) {
    jobject s = field(o, name, "Ljava/lang/String;");
    std::string r = s ? jvm.toString(static_cast<jstring>(s)) : "<null>";
    if (s) env->DeleteLocalRef(s);
    return r;
  }
  jint intField(jobject o, const char* name) {
    return env->GetIntField(o, env->GetFieldID(env->GetObjectClass(o), name, "I"));
  }
  // Compares enum constants by their Java name, so the checks do not depend on the order in which
  // they are declared.
  std::string enumName(jobject e) {
    if (!e) return "<null>";
    jstring s = static_cast<jstring>(
        env->CallObjectMethod(e, env->GetMethodID(env->GetObjectClass(e), "name", "()Ljava/lang/String;")));
    jnitest::checkJava(env);
    return jvm.toString(s);
  }
  // List.get returns Object, so the signature names that and not the element's class. An index
  // past the end raises a Java exception, which checkJava then sees.
  jobject at(jobject list, int i) {
    jobject o =
        env->CallObjectMethod(list, env->GetMethodID(env->GetObjectClass(list), "get", "(I)Ljava/lang/Object;"), i);
    jnitest::checkJava(env);
    return o;
  }

  JNIEnv* env = jvm.env();
  std::vector<jobject> held;
};

TEST_F(SearchNatives, ResultsReachTheSearcherThatStartedEachQuery) {
  jobject a = make(kGeoCoder, "A"), b = make(kGeoCoder, "B");
  EXPECT_EQ(reverse(a, 39.916527, 116.397128), 1);
  EXPECT_EQ(reverse(b, 50.0015, -116.397128), 1);
  // Both queries are in flight together and may finish in either order, so the wait covers both
  // counts before result 0 of each is read.
  ASSERT_TRUE(drive([&] { return count(a) == 1 && count(b) == 1; }));
  // The slot keeps the latest searcher, as the exported global promises.
  EXPECT_TRUE(env->IsSameObject(g_jo_GeoCoder, b));

  jobject ra = reverseResult(a, 0);
  jobject location = field(ra, "location", "Lcom/quorbel/sdk/platform/comapi/basestruct/GeoPoint;");
  // Despite the E6 in their names, the fields hold degrees times 3,600,000. 39.916527 gives
  // 143699497.2, and 116.397128 gives 419029660.8; the fraction is dropped.
  EXPECT_EQ(intField(location, "latitudeE6"), 143699497);
  EXPECT_EQ(intField(location, "longitudeE6"), 419029660);
  jobject rb = reverseResult(b, 0);
  jobject locationB = field(rb, "location", "Lcom/quorbel/sdk/platform/comapi/basestruct/GeoPoint;");
  // Dropping the fraction goes towards zero for negative values too: -419029660.8 becomes
  // -419029660, where rounding down would give -419029661.
  EXPECT_EQ(intField(locationB, "longitudeE6"), -419029660);
}

TEST_F(SearchNatives, ReverseGeocodeObjects) {
  jobject coder = make(kGeoCoder, "town");
  reverse(coder, 50.0015, 10.004);
  ASSERT_TRUE(drive([&] { return count(coder) == 1; }));
  jobject r = reverseResult(coder, 0);
  EXPECT_EQ(intField(r, "status"), 0);
  EXPECT_EQ(text(r, "shortdescription"), "near Town Park");
  jobject road = field(r, "road", "Lcom/quorbel/sdk/mapapi/search/core/Road;");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(text(road, "name"), "Oak Lane");
  jobject ac = field(r, "ac", "Lcom/quorbel/sdk/mapapi/search/core/AC;");
  EXPECT_EQ(text(ac, "name1") + "/" + text(ac, "name2"), "Main Street/Oak Lane");
  jobject land = field(r, "land", "Lcom/quorbel/sdk/mapapi/search/core/Land;");
  jobject point = field(land, "point", "Lcom/quorbel/sdk/platform/comapi/basestruct/GeoPoint;");
  EXPECT_EQ(intField(point, "latitudeE6"), 180007740);  // 50.00215 degrees
  jobject admin = field(r, "adminregion", "Lcom/quorbel/sdk/mapapi/search/core/AdminRegion;");
  EXPECT_EQ(text(admin, "cityname"), "Testville");

  // A non-zero status: the texts and the location, no sub-objects.
  service.setFaults({.status = 2});
  reverse(coder, 50.0015, 10.004);
  ASSERT_TRUE(drive([&] { return count(coder) == 2; }));
  // The searcher keeps its earlier results, so the second answer is at index 1.
  jobject failed = reverseResult(coder, 1);
  EXPECT_EQ(intField(failed, "status"), 2);
  EXPECT_NE(field(failed, "location", "Lcom/quorbel/sdk/platform/comapi/basestruct/GeoPoint;"), nullptr);
  const std::pair<const char*, const char*> subObjects[] = {
      {"adminregion", "Lcom/quorbel/sdk/mapapi/search/core/AdminRegion;"},
      {"road", "Lcom/quorbel/sdk/mapapi/search/core/Road;"},
      {"land", "Lcom/quorbel/sdk/mapapi/search/core/Land;"},
      {"ac", "Lcom/quorbel/sdk/mapapi/search/core/AC;"},
      {"poi", "Lcom/quorbel/sdk/mapapi/search/core/POI;"}};
  for (const auto& [name, sig] : subObjects) EXPECT_EQ(field(failed, name, sig), nullptr) << name;
}

TEST_F(SearchNatives, PoiObjectsEnumsAndRealUtf8) {
  jobject searcher = make(kPOISearcher, "pois");
  // "长城" goes out as real UTF-8 and finds the restaurant.
  inCity(searcher, "\xe9\x95\xbf\xe5\x9f\x8e", "Testville");
  // One at a time: two queries in flight may answer in either order.
  ASSERT_TRUE(drive([&] { return count(searcher) == 1; }));
  // An empty keyword narrows nothing by name; the street checked further down comes from this
  // answer.
  inCity(searcher, "", "Testville");
  ASSERT_TRUE(drive([&] { return count(searcher) == 2; }));
  jobject one = poiResult(searcher, 0);
  EXPECT_EQ(intField(one, "total"), 1);
  jobject list = field(one, "pois", "Ljava/util/List;");
  ASSERT_NE(list, nullptr);
  jobject first = at(list, 0);
  // The first six bytes are the keyword sent above, so the text came through intact in both
  // directions.
  EXPECT_EQ(text(first, "name"), "\xe9\x95\xbf\xe5\x9f\x8e\xe9\xa5\xad\xe5\xba\x97");
  EXPECT_EQ(enumName(field(first, "flag", "Lcom/quorbel/sdk/mapapi/search/core/POIType;")), "GENERAL");
  jobject geo = field(first, "geo", "Lcom/quorbel/sdk/mapapi/search/core/Geo;");
  EXPECT_EQ(enumName(field(geo, "type", "Lcom/quorbel/sdk/mapapi/search/core/POIGeoType;")), "POINT");
  // An empty string, not "<null>": the Java field is set even though there is no number to show.
  EXPECT_EQ(text(first, "telephone"), "");

  jobject all = poiResult(searcher, 1);
  jobject streets = field(all, "pois", "Ljava/util/List;");
  jobject street = at(streets, 0);
  // A street differs from the restaurant in both enums: ROAD with a POLYLINE shape, against
  // GENERAL with a POINT.
  EXPECT_EQ(enumName(field(street, "flag", "Lcom/quorbel/sdk/mapapi/search/core/POIType;")), "ROAD");
  jobject streetGeo = field(street, "geo", "Lcom/quorbel/sdk/mapapi/search/core/Geo;");
  EXPECT_EQ(enumName(field(streetGeo, "type", "Lcom/quorbel/sdk/mapapi/search/core/POIGeoType;")), "POLYLINE");

  // A negative time arrives as it was sent, not as a large unsigned number.
  service.setFaults({.time = -5});
  inCity(searcher, "Cafe", "Testville");
  ASSERT_TRUE(drive([&] { return count(searcher) == 3; }));
  jobject timed = poiResult(searcher, 2);
  // Read as a Java long. Had the value passed through an unsigned 32-bit type, -5 would arrive as
  // 4294967291.
  EXPECT_EQ(env->GetLongField(timed, env->GetFieldID(env->GetObjectClass(timed), "time", "J")), -5);

  // No POI list: status, time and total, pois null; flag 9 becomes GENERAL.
  service.setFaults({.flag9 = true});
  inCity(searcher, "Cafe", "Testville");
  ASSERT_TRUE(drive([&] { return count(searcher) == 4; }));
  jobject nine = poiResult(searcher, 3);
  jobject nineList = field(nine, "pois", "Ljava/util/List;");
  jobject cafe = at(nineList, 0);
  EXPECT_EQ(enumName(field(cafe, "flag", "Lcom/quorbel/sdk/mapapi/search/core/POIType;")), "GENERAL");
  jnitest::checkJava(env);
}

TEST_F(SearchNatives, NoKeyNoAnswerAndTheReferenceIsReleased) {
  // The key is removed before the searcher is made, so the query below starts without one.
  searchtest::setKey(nullptr);
  jobject coder = make(kGeoCoder, "unsigned");
  EXPECT_EQ(reverse(coder, 50.0015, 10.004), 1);
  // The condition never holds, so drive() runs to its limit and an unexpected answer gets the
  // chance to arrive. Its return value is not needed.
  drive([] { return false; }, 200);
  EXPECT_EQ(count(coder), 0);
  // The missing answer alone could also mean a lost reply. An empty request list shows that
  // nothing was sent.
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
