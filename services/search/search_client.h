// The online search client: reverse geocoding and POI search (in a rectangle,
// a city or around a point) as signed GETs through the buffered HTTP request.
// Each reply is parsed into the records of search_records.h and handed to the
// query's callback once; a query that fails is never answered.
#pragma once
#include <stdint.h>

#include "services/search/search_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// cell[0] is the result record (reverse_geocode_result* or
// poi_search_result*), cell[1] the request's user pointer; both, and all the
// result's texts, are valid only during the call.
typedef void (*search_result_callback)(void** cell);
// Called once when a query ends, answered or not (also when it is never
// sent), to release the request's user pointer.
typedef void (*search_user_release)(void* user);

typedef struct reverse_geocode_request {
  double lat;
  double lng;
  search_result_callback callback;
  void* user;
  search_user_release release;
} reverse_geocode_request;

typedef struct search_in_bound_request {
  lat_lng_bounds* bounds;
  const char* keyword;  // UTF-8
  int32_t pagecap, start, sorttype, orderby;
  search_result_callback callback;
  void* user;
  search_user_release release;
} search_in_bound_request;

typedef struct search_in_city_request {
  const char* city;     // UTF-8
  const char* keyword;  // UTF-8
  int32_t pagecap, start, sorttype, orderby;
  search_result_callback callback;
  void* user;
  search_user_release release;
} search_in_city_request;

typedef struct search_nearby_request {
  lat_lng* point;
  int32_t radius;
  const char* keyword;  // UTF-8
  int32_t pagecap, start, sorttype, orderby;
  search_result_callback callback;
  void* user;
  search_user_release release;
} search_nearby_request;

// The request records are read during the call only.
void begin_reverse_geocode(reverse_geocode_request* request);
void begin_search_in_bound(search_in_bound_request* request);
void begin_search_in_city(search_in_city_request* request);
void begin_search_nearby(search_nearby_request* request);
// Signs and sends a POI search query (an ov_malloc text the client takes over).
void begin_poi_search(char* query, search_result_callback callback);
// begin_poi_search with the user pointer and its release.
void begin_poi_search_for(char* query, search_result_callback callback, void* user, search_user_release release);

// Synchronous forms: not offered, they return 0.
int reverse_geocode(void);
int search_in_bound(void);
int search_in_city(void);
int search_nearby(void);
int poi_search(void);

// Appends "&key=" and the 28-character signature to the query, which must
// have room for 33 more characters; returns the query, or null (the query
// unchanged) when the signing key is not configured.
char* query_authorize(char* query);

// A new ov_malloc text: letters, digits and "-._~" kept, a space as "+", any
// other byte as "%xx" (lowercase); null when memory runs out.
char* urlencode(const char* text);
// Decodes the first length characters of buffer in place and terminates the
// output; returns the bytes written.
int32_t urldecode(char* buffer, int32_t length);
// Non-overlapping occurrences of a non-empty part, left to right.
int32_t _count_string(const char* text, const char* part);
// A new ov_malloc text with every occurrence of from replaced by to (null when
// memory runs out); a non-zero release frees text in either case.
char* malloc_replace(char* text, const char* from, const char* to, int release);
// The same written back into text (the caller guarantees the room); text is
// left alone when memory runs out.
char* normal_replace(char* text, const char* from, const char* to);
char i2a(int n);

// Notify functions of the buffered requests (context, event, value).
void reverse_geocode_notify(void* context, int event, intptr_t data);
void poi_search_notify(void* context, int event, intptr_t data);

#ifdef __cplusplus
}
#endif
