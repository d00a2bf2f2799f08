// Search replies: the first byte picks the reader (0 reverse geocode, 1 POI
// search, 2 encoded polyline, 3 a "lng lat" member), the rest is the text.
// Every list stays within its slots and every text of a record is readable.
#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "services/search/search_records.h"

namespace {

// Null counts as an absent text, so optional members can be passed unchecked.
void sRead(const char* text) {
  if (text) (void)std::strlen(text);
}

void sCheckAdmin(const admin_region* a) {
  if (!a) return;
  for (const char* t : {a->country, a->provcode, a->provname, a->citycode, a->cityname, a->distcode, a->distname})
    sRead(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The remainder makes any byte valid, and the ASCII digits 0 to 3 (48 to 51) pick modes 0 to 3.
  const int mode = data[0] % 4;
  // The copy adds the terminating zero that c_str() readers need and the raw input lacks.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (mode == 2) {
    lat_lng_list* l = decode_points(text.c_str());
    if (l && (l->count < 0 || l->count > SEARCH_LIST_SLOTS)) std::abort();
    // The count was checked above, so the index stays within the slots; a null list skips the
    // loop.
    for (int i = 0; l && i < l->count; ++i)
      if (!l->points[i]) std::abort();
    lat_lng_list_destroy(l);
    return 0;
  }
  // With no flags jansson accepts only an array or object at the root; other input ends the run
  // here.
  json_t* root = json_loadb(text.data(), text.size(), 0, nullptr);
  if (!root) return 0;
  if (mode == 0) {
    reverse_geocode_result* r = reverse_geocode_result_new();
    // Any root that loads must give 1, even an array or an object without the expected members.
    if (parse_reverse_geocode_result_json(root, r) != 1) std::abort();
    for (const char* t : {r->address, r->longdescription, r->shortdescription}) sRead(t);
    sCheckAdmin(r->adminregion);
    if (r->road) sRead(r->road->name);
    if (r->land) sRead(r->land->name);
    if (r->ac) sRead(r->ac->name2);
    if (r->poi) sRead(r->poi->direction);
    reverse_geocode_result_destroy(r);
  } else if (mode == 1) {
    poi_search_result* r = poi_search_result_new();
    if (parse_poi_search_result_json(root, r) != 1) std::abort();
    if (r->pois) {
      if (r->pois->count < 0 || r->pois->count > SEARCH_LIST_SLOTS) std::abort();
      for (int i = 0; i < r->pois->count; ++i) {
        const poi_info* p = r->pois->pois[i];
        // An empty slot is tolerated here, whereas a null polyline point aborts.
        if (!p) continue;
        if (p->flag > 6) std::abort();
        for (const char* t : {p->id, p->name, p->py, p->address, p->telphone, p->datas}) sRead(t);
        if (p->geo) sRead(p->geo->value);
        if (p->kind) sRead(p->kind->name);
        sCheckAdmin(p->adminregion);
      }
    }
    poi_search_result_destroy(r);
  } else {
    const char* key = "p";
    // The first member's own name is used, so the input need not contain "p"; an array or empty
    // object keeps the fallback.
    if (json_is_object(root) && json_object_size(root) > 0) key = json_object_iter_key(json_object_iter(root));
    // A copy is needed because jansson returns a pointer into the tree, where an edit in place
    // would change both sides of the comparison.
    std::string before =
        json_string_value(json_object_get(root, key)) ? json_string_value(json_object_get(root, key)) : "";
    lat_lng_destroy(parse_lat_lng(root, key));
    const char* after = json_string_value(json_object_get(root, key));
    if (after && before != after) std::abort();  // the tree's text is left whole
  }
  // Released last, since key and after may point into the tree.
  json_decref(root);
  return 0;
}
