// The records in which search results reach the caller, their constructors
// and destructors, the member readers and the two reply parsers. Texts are
// borrowed from the reply's jansson tree: a result lives as long as its tree.
#pragma once
#include <jansson.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Lists hold at most this many entries.
#define SEARCH_LIST_SLOTS 100

typedef struct lat_lng {
  double lat;
  double lng;
} lat_lng;

typedef struct lat_lng_bounds {
  lat_lng* first;
  lat_lng* second;
} lat_lng_bounds;

typedef struct lat_lng_list {
  lat_lng* points[SEARCH_LIST_SLOTS];
  int32_t count;
} lat_lng_list;

typedef struct admin_region {
  const char* country;
  const char* provcode;
  const char* provname;
  const char* citycode;
  const char* cityname;
  const char* distcode;
  const char* distname;
} admin_region;

typedef struct road {
  double distance;
  const char* name;
} road;

typedef struct land {
  const char* name;
  double distance;
  const char* direction;
  lat_lng* point;
} land;

typedef struct ac {
  const char* name1;
  const char* name2;
  double distance;
  const char* direction;
} ac;

typedef struct poi {
  const char* name;
  const char* direction;
  double distance;
} poi;

typedef struct reverse_geocode_result {
  int32_t status;  // -1 until parsed
  int32_t detail;  // -1 until parsed
  const char* longdescription;
  const char* shortdescription;
  const char* address;
  admin_region* adminregion;
  road* road;
  land* land;
  ac* ac;
  poi* poi;
  lat_lng* location;  // the queried point
} reverse_geocode_result;

typedef struct kind {
  const char* code;
  const char* name;
} kind;

typedef struct geo {
  int32_t type;  // 0 point, 1 polyline, 2 polygon
  const char* value;
} geo;

typedef struct poi_info {
  const char* id;
  const char* name;
  const char* py;
  const char* address;
  const char* postcode;
  double distance;
  const char* telphone;
  uint8_t rpst;
  int32_t flag;  // 0-6; -1 when the reply has none
  const char* rem;
  const char* relpid;
  const char* tran;
  const char* datas;
  kind* kind;
  geo* geo;
  admin_region* adminregion;
} poi_info;

typedef struct poi_info_list {
  poi_info* pois[SEARCH_LIST_SLOTS];
  int32_t count;
} poi_info_list;

typedef struct poi_search_result {
  int32_t status;  // -1 until parsed
  int32_t time;
  int32_t total;
  poi_info_list* pois;
} poi_search_result;

lat_lng* lat_lng_new(void);
void lat_lng_destroy(lat_lng* p);
lat_lng_bounds* lat_lng_bounds_new(void);
void lat_lng_bounds_destroy(lat_lng_bounds* b);
lat_lng_list* lat_lng_list_new(void);
void lat_lng_list_destroy(lat_lng_list* l);
reverse_geocode_result* reverse_geocode_result_new(void);
void reverse_geocode_result_destroy(reverse_geocode_result* r);
admin_region* admin_region_new(void);
void admin_region_destroy(admin_region* a);
road* road_new(void);
void road_destroy(road* r);
land* land_new(void);
void land_destroy(land* l);
ac* ac_new(void);
void ac_destroy(ac* a);
poi* poi_new(void);
void poi_destroy(poi* p);
poi_search_result* poi_search_result_new(void);
void poi_search_result_destroy(poi_search_result* r);
poi_info_list* poi_info_list_new(void);
void poi_info_list_destroy(poi_info_list* l);
poi_info* poi_info_new(void);
void poi_info_destroy(poi_info* p);
kind* kind_new(void);
void kind_destroy(kind* k);
geo* geo_new(void);
void geo_destroy(geo* g);

// Member readers. parse_int: a decimal string or a JSON integer (low 32 bits);
// -1 when missing or of another type. parse_double: a numeric string; 0.0
// otherwise. parse_string: the tree's own text, null when missing or not a
// string.
int32_t parse_int(json_t* object, const char* key);
double parse_double(json_t* object, const char* key);
const char* parse_string(json_t* object, const char* key);
// "lng lat" in a string member: a new point, or null when the member is
// missing, not a string or holds fewer than two numbers. The tree is left as
// it is.
lat_lng* parse_lat_lng(json_t* object, const char* key);

// Fill a result made by the matching constructor; both return 1. A non-zero
// status stops the reading after the status (and, for a reverse geocode, the
// detail and the three texts).
int parse_reverse_geocode_result_json(json_t* root, reverse_geocode_result* result);
int parse_poi_search_result_json(json_t* root, poi_search_result* result);

// An encoded polyline (precision 1e-5, longitude then latitude): a new list
// of at most SEARCH_LIST_SLOTS points; the reading stops at the end of the
// text, so a value cut off by the end, or a point without its latitude, is
// dropped. Null only when memory runs out.
lat_lng_list* decode_points(const char* text);

// Space-separated tokens, cut in place. A non-null text starts a scan, null
// continues the last one (one process-wide position).
char* next_space_token(char* text);

#ifdef __cplusplus
}
#endif
