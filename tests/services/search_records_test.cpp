// Reply parsing into the search result records: member readers, both reply
// shapes, list caps, and the coordinate text decoders.
#include "services/search/search_records.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

namespace {

struct Json {
  explicit Json(const char* text) : root(json_loads(text, 0, nullptr)) { EXPECT_NE(root, nullptr) << text; }
  ~Json() { json_decref(root); }
  json_t* root;
};

TEST(SearchReaders, IntDoubleString) {
  struct Case {
    const char* json;
    int32_t integer;
  } ints[] = {{R"({"status":"12"})", 12},      {R"({"status":7})", 7},     {R"({"status":true})", -1}, {R"({})", -1},
              {R"({"status":4294967297})", 1}, {R"({"status":"-3x"})", -3}};
  for (const Case& c : ints) EXPECT_EQ(parse_int(Json(c.json).root, "status"), c.integer) << c.json;
  EXPECT_EQ(parse_double(Json(R"({"distance":"12.5"})").root, "distance"), 12.5);
  EXPECT_EQ(parse_double(Json(R"({"distance":12.5})").root, "distance"), 0.0);
  EXPECT_EQ(parse_double(Json("{}").root, "distance"), 0.0);
  EXPECT_STREQ(parse_string(Json(R"({"a":"x"})").root, "a"), "x");
  EXPECT_EQ(parse_string(Json(R"({"a":1})").root, "a"), nullptr);
}

TEST(SearchReaders, LatLngFromTextLeavesTheTreeAlone) {
  Json j(R"({"p":"116.4 39.9","one":"116.4","none":"  ","n":5})");
  lat_lng* p = parse_lat_lng(j.root, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->lat, 39.9);
  EXPECT_EQ(p->lng, 116.4);
  lat_lng_destroy(p);
  EXPECT_STREQ(parse_string(j.root, "p"), "116.4 39.9");
  for (const char* key : {"one", "none", "n", "missing"}) EXPECT_EQ(parse_lat_lng(j.root, key), nullptr) << key;
}

TEST(SearchReaders, SpaceTokensAndTheirPosition) {
  char text[] = "  a bb  c ";
  EXPECT_STREQ(next_space_token(text), "a");
  // parse_lat_lng in between keeps its own position.
  Json j(R"({"p":"1 2"})");
  lat_lng_destroy(parse_lat_lng(j.root, "p"));
  EXPECT_STREQ(next_space_token(nullptr), "bb");
  EXPECT_STREQ(next_space_token(nullptr), "c");
  EXPECT_EQ(next_space_token(nullptr), nullptr);
  EXPECT_EQ(next_space_token(nullptr), nullptr);
}

struct Reverse {
  explicit Reverse(const char* text) : json(text), r(reverse_geocode_result_new()) {
    EXPECT_EQ(parse_reverse_geocode_result_json(json.root, r), 1);
  }
  ~Reverse() { reverse_geocode_result_destroy(r); }
  Json json;
  reverse_geocode_result* r;
};

TEST(SearchReplies, ReverseGeocode) {
  {
    Reverse a(R"({"status":"3","detail":"1","address":"x","road":{"name":"r"}})");
    EXPECT_EQ(a.r->status, 3);
    EXPECT_EQ(a.r->detail, 1);
    EXPECT_STREQ(a.r->address, "x");
    EXPECT_EQ(a.r->road, nullptr) << "nothing beyond the texts for a non-zero status";
  }
  {
    Reverse a(R"({"status":"0","land":{"name":"L","distance":"3.5"},"road":[]})");
    ASSERT_NE(a.r->land, nullptr);
    EXPECT_STREQ(a.r->land->name, "L");
    EXPECT_EQ(a.r->land->distance, 3.5);
    EXPECT_EQ(a.r->land->point, nullptr);
    EXPECT_EQ(a.r->road, nullptr) << "an array is not a road object";
    EXPECT_EQ(a.r->detail, -1);
  }
  {
    Reverse a(R"({"status":0,"adminregion":{"country":"C","distname":"D"},"ac":{"name1":"A","name2":"B",
      "direction":"north","distance":"7"},"poi":{"name":"P","distance":"2"},"land":{"point":{"lat":"1.5","lon":"2.5"}}})");
    ASSERT_NE(a.r->adminregion, nullptr);
    EXPECT_STREQ(a.r->adminregion->country, "C");
    EXPECT_STREQ(a.r->adminregion->distname, "D");
    EXPECT_EQ(a.r->adminregion->provcode, nullptr);
    EXPECT_STREQ(a.r->ac->name2, "B");
    EXPECT_EQ(a.r->ac->distance, 7.0);
    EXPECT_EQ(a.r->poi->distance, 2.0);
    EXPECT_EQ(a.r->land->point->lat, 1.5);
    EXPECT_EQ(a.r->land->point->lng, 2.5);
  }
  reverse_geocode_result* fresh = reverse_geocode_result_new();
  EXPECT_EQ(fresh->status, -1);
  EXPECT_EQ(fresh->detail, -1);
  reverse_geocode_result_destroy(fresh);
  reverse_geocode_result_destroy(nullptr);
}

struct Pois {
  explicit Pois(const std::string& text) : json(text.c_str()), r(poi_search_result_new()) {
    EXPECT_EQ(parse_poi_search_result_json(json.root, r), 1);
  }
  ~Pois() { poi_search_result_destroy(r); }
  Json json;
  poi_search_result* r;
};

TEST(SearchReplies, PoiSearchShapes) {
  struct Case {
    const char* json;
    int status, time, total, count;
  } cases[] = {
      {R"({"status":"0"})", 0, -1, -1, -1},
      {R"({"status":"5","time":"1","pois":{"poi":[{}]}})", 5, 0, 0, -1},
      {R"({"status":"0","time":"-5","total":"3","pois":{"poi":{}}})", 0, -5, 3, -1},
      {R"({"status":"0","pois":{"poi":[]}})", 0, -1, -1, 0},
      {R"({"status":"0","pois":{"poi":[{},{},{}]}})", 0, -1, -1, 3},
  };
  for (const Case& c : cases) {
    Pois p(c.json);
    EXPECT_EQ(p.r->status, c.status) << c.json;
    EXPECT_EQ(p.r->time, c.time) << c.json;
    EXPECT_EQ(p.r->total, c.total) << c.json;
    EXPECT_EQ(p.r->pois ? p.r->pois->count : -1, c.count) << c.json;
  }
}

TEST(SearchReplies, PoiFields) {
  Pois p(R"({"status":"0","pois":{"poi":[
    {"id":"7","name":"N","telphone":"123","datas":"d","rpst":"257","flag":"9","distance":"4.5",
     "kind":{"code":"k","name":"kn"},"geo":{"type":"1","value":"_p~iF~ps|U"},
     "adminregion":{"proadcode":"45","proadname":"W","citycode":"4501","cityname":"T","code":"450102","name":"O"}},
    {"flag":"6","rpst":1},
    {"name":"no flag"},
    {"flag":-2}]}})");
  ASSERT_EQ(p.r->pois->count, 4);
  poi_info* a = p.r->pois->pois[0];
  EXPECT_STREQ(a->id, "7");
  EXPECT_STREQ(a->telphone, "123");
  EXPECT_STREQ(a->datas, "d");
  EXPECT_EQ(a->rpst, 1);
  EXPECT_EQ(a->flag, 0) << "flags above 6 become 0";
  EXPECT_EQ(a->distance, 4.5);
  EXPECT_STREQ(a->kind->name, "kn");
  EXPECT_EQ(a->geo->type, 1);
  EXPECT_EQ(a->adminregion->country, nullptr);
  EXPECT_STREQ(a->adminregion->provcode, "45");
  EXPECT_STREQ(a->adminregion->distcode, "450102");
  EXPECT_STREQ(a->adminregion->distname, "O");
  EXPECT_EQ(p.r->pois->pois[1]->flag, 6);
  EXPECT_EQ(p.r->pois->pois[1]->kind, nullptr);
  EXPECT_EQ(p.r->pois->pois[2]->flag, -1);
  EXPECT_EQ(p.r->pois->pois[3]->flag, -2) << "the signed comparison keeps negative flags";
}

TEST(SearchReplies, ListsStopAtOneHundred) {
  std::string many = R"({"status":"0","pois":{"poi":[)";
  for (int i = 0; i < 150; ++i) many += std::string(i ? "," : "") + R"({"name":")" + std::to_string(i) + "\"}";
  many += "]}}";
  Pois p(many);
  ASSERT_EQ(p.r->pois->count, SEARCH_LIST_SLOTS);
  EXPECT_STREQ(p.r->pois->pois[99]->name, "99");
}

TEST(SearchPolyline, Decode) {
  struct Case {
    const char* text;
    int count;
    double lng, lat;  // of the last point
  } cases[] = {
      {"_p~iF~ps|U", 1, 38.5, -120.2},
      {"_p~iF~ps|U_ulLnnqC", 2, 40.7, -120.95},
      {"", 0, 0, 0},
      {"_p~iF", 0, 0, 0},  // a point without its second value
      {"_p~iF~ps|U_ulL", 1, 38.5, -120.2},
      {"_p~iF~ps|", 0, 0, 0},  // the text ends inside a value
  };
  for (const Case& c : cases) {
    lat_lng_list* l = decode_points(c.text);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, c.count) << c.text;
    if (c.count > 0) {
      EXPECT_NEAR(l->points[c.count - 1]->lng, c.lng, 1e-9) << c.text;
      EXPECT_NEAR(l->points[c.count - 1]->lat, c.lat, 1e-9) << c.text;
    }
    lat_lng_list_destroy(l);
  }
  std::string longLine;
  for (int i = 0; i < 150; ++i) longLine += "??";  // 150 points at (0, 0)
  lat_lng_list* l = decode_points(longLine.c_str());
  EXPECT_EQ(l->count, SEARCH_LIST_SLOTS);
  lat_lng_list_destroy(l);
}

}  // namespace
