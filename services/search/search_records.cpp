#include "services/search/search_records.h"

#include "platform/ov_api.h"

namespace {

template <typename T>
T* sNew() {
  return static_cast<T*>(ov_calloc(1, sizeof(T)));
}

// One scan over space-separated tokens with the position held by the caller.
char* sToken(char* text, char** position) {
  char* p = text ? text : *position;
  if (!p) return nullptr;
  while (*p == ' ') ++p;
  if (!*p) {
    *position = nullptr;
    return nullptr;
  }
  char* start = p;
  while (*p && *p != ' ') ++p;
  if (*p) {
    *p = 0;
    *position = p + 1;
  } else {
    *position = nullptr;
  }
  return start;
}

char* sScanPosition = nullptr;

json_t* sObject(json_t* parent, const char* key) {
  json_t* o = json_object_get(parent, key);
  return json_is_object(o) ? o : nullptr;
}

admin_region* sAdminRegion(json_t* o, const char* const keys[7]) {
  admin_region* a = admin_region_new();
  if (!a) return nullptr;
  const char** fields[7] = {&a->country,  &a->provcode, &a->provname, &a->citycode,
                            &a->cityname, &a->distcode, &a->distname};
  for (int i = 0; i < 7; ++i)
    if (keys[i]) *fields[i] = parse_string(o, keys[i]);
  return a;
}

constexpr const char* kAdminKeys[7] = {"country",  "provcode", "provname", "citycode",
                                       "cityname", "distcode", "distname"};
// A found POI's region: no country, and its own member names.
constexpr const char* kPoiAdminKeys[7] = {nullptr, "proadcode", "proadname", "citycode", "cityname", "code", "name"};

poi_info* sPoiInfo(json_t* o) {
  poi_info* p = poi_info_new();
  if (!p) return nullptr;
  p->id = parse_string(o, "id");
  p->name = parse_string(o, "name");
  p->py = parse_string(o, "py");
  p->address = parse_string(o, "address");
  p->postcode = parse_string(o, "postcode");
  p->distance = parse_double(o, "distance");
  p->telphone = parse_string(o, "telphone");
  p->rpst = static_cast<uint8_t>(parse_int(o, "rpst") & 0xFF);
  const int32_t flag = parse_int(o, "flag");
  p->flag = flag <= 6 ? flag : 0;
  p->rem = parse_string(o, "rem");
  p->relpid = parse_string(o, "relpid");
  p->tran = parse_string(o, "tran");
  p->datas = parse_string(o, "datas");
  if (json_t* k = sObject(o, "kind")) {
    if ((p->kind = kind_new())) {
      p->kind->code = parse_string(k, "code");
      p->kind->name = parse_string(k, "name");
    }
  }
  if (json_t* g = sObject(o, "geo")) {
    if ((p->geo = geo_new())) {
      p->geo->type = parse_int(g, "type");
      p->geo->value = parse_string(g, "value");
    }
  }
  if (json_t* a = sObject(o, "adminregion")) p->adminregion = sAdminRegion(a, kPoiAdminKeys);
  return p;
}

// One polyline value from p (not past end); false when the text ends inside it.
bool sReadValue(const char** p, const char* end, int32_t* value) {
  uint32_t result = 0;
  int shift = 0;
  int c;
  do {
    if (*p >= end) return false;
    c = static_cast<unsigned char>(*(*p)++) - 63;
    if (shift < 32) result |= static_cast<uint32_t>(c & 31) << shift;
    shift += 5;
  } while (c > 31);
  const int32_t half = static_cast<int32_t>(result >> 1);
  *value = (result & 1) ? ~half : half;
  return true;
}

}  // namespace

extern "C" {

lat_lng* lat_lng_new(void) { return sNew<lat_lng>(); }
void lat_lng_destroy(lat_lng* p) { ov_free(p); }

lat_lng_bounds* lat_lng_bounds_new(void) { return sNew<lat_lng_bounds>(); }
void lat_lng_bounds_destroy(lat_lng_bounds* b) {
  if (!b) return;
  lat_lng_destroy(b->first);
  lat_lng_destroy(b->second);
  ov_free(b);
}

lat_lng_list* lat_lng_list_new(void) { return sNew<lat_lng_list>(); }
void lat_lng_list_destroy(lat_lng_list* l) {
  if (!l) return;
  for (int32_t i = 0; i < l->count && i < SEARCH_LIST_SLOTS; ++i) lat_lng_destroy(l->points[i]);
  ov_free(l);
}

reverse_geocode_result* reverse_geocode_result_new(void) {
  auto* r = sNew<reverse_geocode_result>();
  if (r) r->status = r->detail = -1;
  return r;
}
void reverse_geocode_result_destroy(reverse_geocode_result* r) {
  if (!r) return;
  ac_destroy(r->ac);
  admin_region_destroy(r->adminregion);
  land_destroy(r->land);
  poi_destroy(r->poi);
  road_destroy(r->road);
  lat_lng_destroy(r->location);
  ov_free(r);
}

admin_region* admin_region_new(void) { return sNew<admin_region>(); }
void admin_region_destroy(admin_region* a) { ov_free(a); }
road* road_new(void) { return sNew<road>(); }
void road_destroy(road* r) { ov_free(r); }
land* land_new(void) { return sNew<land>(); }
void land_destroy(land* l) {
  if (!l) return;
  lat_lng_destroy(l->point);
  ov_free(l);
}
ac* ac_new(void) { return sNew<ac>(); }
void ac_destroy(ac* a) { ov_free(a); }
poi* poi_new(void) { return sNew<poi>(); }
void poi_destroy(poi* p) { ov_free(p); }

poi_search_result* poi_search_result_new(void) {
  auto* r = sNew<poi_search_result>();
  if (r) r->status = -1;
  return r;
}
void poi_search_result_destroy(poi_search_result* r) {
  if (!r) return;
  poi_info_list_destroy(r->pois);
  ov_free(r);
}

poi_info_list* poi_info_list_new(void) { return sNew<poi_info_list>(); }
void poi_info_list_destroy(poi_info_list* l) {
  if (!l) return;
  for (int32_t i = 0; i < l->count && i < SEARCH_LIST_SLOTS; ++i) poi_info_destroy(l->pois[i]);
  ov_free(l);
}

poi_info* poi_info_new(void) {
  auto* p = sNew<poi_info>();
  if (p) p->flag = -1;
  return p;
}
void poi_info_destroy(poi_info* p) {
  if (!p) return;
  kind_destroy(p->kind);
  geo_destroy(p->geo);
  admin_region_destroy(p->adminregion);
  ov_free(p);
}

kind* kind_new(void) { return sNew<kind>(); }
void kind_destroy(kind* k) { ov_free(k); }
geo* geo_new(void) { return sNew<geo>(); }
void geo_destroy(geo* g) { ov_free(g); }

int32_t parse_int(json_t* object, const char* key) {
  json_t* v = json_object_get(object, key);
  if (json_is_string(v)) return ov_strtoi(json_string_value(v), nullptr, 10);
  if (json_is_integer(v)) return static_cast<int32_t>(static_cast<uint32_t>(json_integer_value(v)));
  return -1;
}

double parse_double(json_t* object, const char* key) {
  json_t* v = json_object_get(object, key);
  return json_is_string(v) ? ov_strtod(json_string_value(v), nullptr) : 0.0;
}

const char* parse_string(json_t* object, const char* key) { return json_string_value(json_object_get(object, key)); }

lat_lng* parse_lat_lng(json_t* object, const char* key) {
  const char* text = parse_string(object, key);
  if (!text) return nullptr;
  // The tree's text stays whole: the split works on a copy.
  char* copy = ov_strdup(text);
  if (!copy) return nullptr;
  char* position = nullptr;
  char* lng = sToken(copy, &position);
  char* lat = lng ? sToken(nullptr, &position) : nullptr;
  lat_lng* p = lat ? lat_lng_new() : nullptr;
  if (p) {
    p->lng = ov_strtod(lng, nullptr);
    p->lat = ov_strtod(lat, nullptr);
  }
  ov_free(copy);
  return p;
}

int parse_reverse_geocode_result_json(json_t* root, reverse_geocode_result* r) {
  if (!r) return 1;
  r->status = parse_int(root, "status");
  r->detail = parse_int(root, "detail");
  r->address = parse_string(root, "address");
  r->longdescription = parse_string(root, "longdescription");
  r->shortdescription = parse_string(root, "shortdescription");
  if (r->status != 0) return 1;
  if (json_t* o = sObject(root, "adminregion")) r->adminregion = sAdminRegion(o, kAdminKeys);
  if (json_t* o = sObject(root, "road")) {
    if ((r->road = road_new())) {
      r->road->name = parse_string(o, "name");
      r->road->distance = parse_double(o, "distance");
    }
  }
  if (json_t* o = sObject(root, "land")) {
    if ((r->land = land_new())) {
      r->land->name = parse_string(o, "name");
      r->land->direction = parse_string(o, "direction");
      r->land->distance = parse_double(o, "distance");
      if (json_t* pt = sObject(o, "point")) {
        if ((r->land->point = lat_lng_new())) {
          r->land->point->lat = parse_double(pt, "lat");
          r->land->point->lng = parse_double(pt, "lon");
        }
      }
    }
  }
  if (json_t* o = sObject(root, "ac")) {
    if ((r->ac = ac_new())) {
      r->ac->name1 = parse_string(o, "name1");
      r->ac->name2 = parse_string(o, "name2");
      r->ac->direction = parse_string(o, "direction");
      r->ac->distance = parse_double(o, "distance");
    }
  }
  if (json_t* o = sObject(root, "poi")) {
    if ((r->poi = poi_new())) {
      r->poi->name = parse_string(o, "name");
      r->poi->direction = parse_string(o, "direction");
      r->poi->distance = parse_double(o, "distance");
    }
  }
  return 1;
}

int parse_poi_search_result_json(json_t* root, poi_search_result* r) {
  if (!r) return 1;
  r->status = parse_int(root, "status");
  if (r->status != 0) return 1;
  r->time = parse_int(root, "time");
  r->total = parse_int(root, "total");
  json_t* array = json_object_get(sObject(root, "pois"), "poi");
  if (!json_is_array(array)) return 1;
  if (!(r->pois = poi_info_list_new())) return 1;
  size_t size = json_array_size(array);
  if (size > SEARCH_LIST_SLOTS) {
    ov_dbgprintf("search: reply lists %zu POIs, the first %d are kept\n", size, SEARCH_LIST_SLOTS);
    size = SEARCH_LIST_SLOTS;
  }
  r->pois->count = static_cast<int32_t>(size);
  for (size_t i = 0; i < size; ++i) {
    json_t* element = json_array_get(array, i);
    if (element) r->pois->pois[i] = sPoiInfo(element);
  }
  return 1;
}

lat_lng_list* decode_points(const char* text) {
  lat_lng_list* list = lat_lng_list_new();
  if (!list || !text) return list;
  const char* p = text;
  const char* end = text + ov_strlen(text);
  int64_t sumLng = 0, sumLat = 0;
  while (p < end && list->count < SEARCH_LIST_SLOTS) {
    int32_t dLng, dLat;
    if (!sReadValue(&p, end, &dLng) || !sReadValue(&p, end, &dLat)) break;
    sumLng += dLng;
    sumLat += dLat;
    lat_lng* point = lat_lng_new();
    if (!point) break;
    point->lng = static_cast<double>(sumLng) * 0.00001;
    point->lat = static_cast<double>(sumLat) * 0.00001;
    list->points[list->count++] = point;
  }
  return list;
}

char* next_space_token(char* text) { return sToken(text, &sScanPosition); }

}  // extern "C"
