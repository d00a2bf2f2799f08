#include "services/search/search_client.h"

#include <jansson.h>

#include "platform/codec/base64.h"
#include "platform/codec/sha1.h"
#include "platform/http/http_resume.h"
#include "platform/ov_api.h"
#include "platform/service_settings.h"

namespace {

constexpr const char kOutput[] = "output=json";
constexpr const char kUserId[] = "userid=sdk";
// "&key=" and the 28-character signature.
constexpr int32_t kSignatureRoom = 33;
constexpr int kKeyPieces = 6;
constexpr int kKeyPieceLength = 4;
constexpr const char* kKeySettings[kKeyPieces] = {SERVICE_SETTING_SEARCH_KEY1, SERVICE_SETTING_SEARCH_KEY2, SERVICE_SETTING_SEARCH_KEY3,
                                                  SERVICE_SETTING_SEARCH_KEY4, SERVICE_SETTING_SEARCH_KEY5, SERVICE_SETTING_SEARCH_KEY6};

// What a query keeps from its start to its last event.
struct SearchContext {
  bool reverse;
  search_result_callback callback;
  void* user;
  search_user_release release;
  char* query;  // the signed query
  double lat, lng;
  int32_t bodyLength;  // announced at the header event; -1 when not announced
  int32_t received;    // body bytes stored so far
  HttpResume* request;
};

// Key material must not linger in freed or stack memory.
void sWipe(void* p, size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
}

void sReleaseUser(void* user, search_user_release release) {
  if (release) release(user);
}

// A new text formatted to its exact length, with room for the signature behind.
char* sFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* sFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = ov_vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* text = nullptr;
  if (n >= 0 && n < INT32_MAX - kSignatureRoom - 1) {
    text = static_cast<char*>(ov_malloc(n + 1 + kSignatureRoom));
    if (text) ov_vsnprintf(text, n + 1, format, again);
  }
  va_end(again);
  return text;
}

void sFinish(SearchContext* c) {
  // Destroying the request from inside its own event is allowed; no later
  // event reaches this context.
  HttpResumeDestroy(c->request);
  sReleaseUser(c->user, c->release);
  ov_free(c->query);
  ov_free(c);
}

void sDeliver(SearchContext* c, const char* text) {
  json_error_t error;
  json_t* root = json_loads(text, 0, &error);
  if (!root) {
    ov_dbgprintf("error: on line %d: %s\n", error.line, error.text);
    return;
  }
  void* cell[2] = {nullptr, c->user};
  if (c->reverse) {
    reverse_geocode_result* r = reverse_geocode_result_new();
    if (r && (r->location = lat_lng_new())) {
      r->location->lat = c->lat;
      r->location->lng = c->lng;
      if (parse_reverse_geocode_result_json(root, r) == 1) {
        cell[0] = r;
        c->callback(cell);
      }
    }
    json_decref(root);
    reverse_geocode_result_destroy(r);
  } else {
    poi_search_result* r = poi_search_result_new();
    if (r && parse_poi_search_result_json(root, r) == 1) {
      cell[0] = r;
      c->callback(cell);
    }
    json_decref(root);
    poi_search_result_destroy(r);
  }
}

void sNotify(SearchContext* c, int event, intptr_t data) {
  if (!c) return;
  switch (event) {
    case NETSTORAGE_EVENT_STATUS:
      c->bodyLength = static_cast<int32_t>(data);
      return;
    case NETSTORAGE_EVENT_BODY:
      c->received = static_cast<int32_t>(data);
      return;
    case NETSTORAGE_EVENT_COMPLETE: {
      const int32_t length = c->bodyLength >= 0 ? c->bodyLength : c->received;
      const char* body = reinterpret_cast<const char*>(data);
      char* copy = static_cast<char*>(ov_calloc(length + 1, 1));
      if (copy && body) {
        // A zero byte ends the text.
        for (int32_t i = 0; i < length && body[i]; ++i) copy[i] = body[i];
        ov_dbgprintf("%s\n", "new_body");
        ov_dbgprintf("%s\n", copy);
        if (c->callback) sDeliver(c, copy);
      }
      ov_free(copy);
      return sFinish(c);
    }
    case NETSTORAGE_EVENT_ERROR:
      ov_dbgprintf("search: query failed (%d), no answer\n", static_cast<int>(data));
      return sFinish(c);
    default:
      return;
  }
}

// Signs the query (taken over) and sends it to the service's path.
void sSend(char* query, bool reverse, double lat, double lng, search_result_callback callback, void* user,
           search_user_release release) {
  if (!query) return sReleaseUser(user, release);
  if (!query_authorize(query)) {
    ov_free(query);
    return sReleaseUser(user, release);
  }
  char* base = ServiceSettingsDup(SERVICE_SETTING_SEARCH_URL);
  char* url = base ? sFormat("%s%s%s", base, reverse ? "/rgc?" : "/search?", query) : nullptr;
  ov_free(base);
  HttpResume* r = url ? HttpResumeCreate() : nullptr;
  auto* c = r ? static_cast<SearchContext*>(ov_calloc(1, sizeof(SearchContext))) : nullptr;
  if (url) ov_dbgprintf("%s\n", url);
  if (!c || !HttpResume_URL(r, url, reverse ? "application/json" : "")) {
    ov_dbgprintf("search: query not sent (no URL or no memory)\n");
    ov_free(c);
    HttpResumeDestroy(r);
    ov_free(url);
    ov_free(query);
    return sReleaseUser(user, release);
  }
  ov_free(url);
  HttpResumeSetRequestMode(r, 1);
  NetStorage* table = HttpResumeGet(r);
  *c = SearchContext{reverse, callback, user, release, query, lat, lng, 0, 0, r};
  NetStorage_Notify(table, reverse ? reverse_geocode_notify : poi_search_notify, c);
  if (!NetStorageRequest(table, nullptr, 0)) {
    ov_dbgprintf("search: query not sent (the request was refused)\n");
    sFinish(c);
  }
}

// Encodes a text for the query; the input may be null (an empty text).
char* sEncode(const char* text) { return urlencode(text ? text : ""); }

void sPoiQuery(const char* keyword, const char* where, const char* whereValue, const char* extra, int32_t pagecap,
               int32_t start, int32_t sorttype, int32_t orderby, search_result_callback callback, void* user,
               search_user_release release) {
  char* k = sEncode(keyword);
  char* w = sEncode(whereValue);
  char* query = k && w ? sFormat("keyword=%s&%s=%s%s&start=%d&pagecap=%d&sorttype=%d&orderby=%d&%s&%s", k, where, w,
                                 extra, start, pagecap, sorttype, orderby, kOutput, kUserId)
                       : nullptr;
  ov_free(k);
  ov_free(w);
  sSend(query, false, 0, 0, callback, user, release);
}

}  // namespace

extern "C" {

void begin_reverse_geocode(reverse_geocode_request* q) {
  if (!q) return;
  char* query = sFormat("lat=%.10lf&lng=%.10lf&%s&%s", q->lat, q->lng, kOutput, kUserId);
  sSend(query, true, q->lat, q->lng, q->callback, q->user, q->release);
}

void begin_search_in_bound(search_in_bound_request* q) {
  if (!q) return;
  if (!q->bounds || !q->bounds->first || !q->bounds->second) return sReleaseUser(q->user, q->release);
  const lat_lng& a = *q->bounds->first;
  const lat_lng& b = *q->bounds->second;
  char* area = sFormat("RECT(%.10lf %.10lf,%.10lf %.10lf)", b.lng, b.lat, a.lng, a.lat);
  if (!area) return sReleaseUser(q->user, q->release);
  sPoiQuery(q->keyword, "area", area, "", q->pagecap, q->start, q->sorttype, q->orderby, q->callback, q->user,
            q->release);
  ov_free(area);
}

void begin_search_in_city(search_in_city_request* q) {
  if (!q) return;
  sPoiQuery(q->keyword, "city", q->city, "", q->pagecap, q->start, q->sorttype, q->orderby, q->callback, q->user,
            q->release);
}

void begin_search_nearby(search_nearby_request* q) {
  if (!q) return;
  if (!q->point) return sReleaseUser(q->user, q->release);
  char* area = sFormat("POINT(%.10lf %.10lf)", q->point->lng, q->point->lat);
  char* radius = sFormat("&radius=%d", q->radius);
  if (area && radius)
    sPoiQuery(q->keyword, "area", area, radius, q->pagecap, q->start, q->sorttype, q->orderby, q->callback, q->user,
              q->release);
  else
    sReleaseUser(q->user, q->release);
  ov_free(area);
  ov_free(radius);
}

void begin_poi_search(char* query, search_result_callback callback) {
  begin_poi_search_for(query, callback, nullptr, nullptr);
}

void begin_poi_search_for(char* query, search_result_callback callback, void* user, search_user_release release) {
  if (!query) return sReleaseUser(user, release);
  // The caller's buffer may have no room for the signature.
  char* signable = sFormat("%s", query);
  ov_free(query);
  sSend(signable, false, 0, 0, callback, user, release);
}

int reverse_geocode(void) { return 0; }
int search_in_bound(void) { return 0; }
int search_in_city(void) { return 0; }
int search_nearby(void) { return 0; }
int poi_search(void) { return 0; }

char* query_authorize(char* query) {
  if (!query) return nullptr;
  char keyText[kKeyPieces * kKeyPieceLength + 1] = {0};
  bool complete = true;
  for (int i = 0; i < kKeyPieces && complete; ++i) {
    char piece[kKeyPieceLength + 1];
    complete = ServiceSettingsGet(kKeySettings[i], piece, sizeof(piece)) == kKeyPieceLength;
    if (complete) ov_memcpy(keyText + i * kKeyPieceLength, piece, kKeyPieceLength);
    sWipe(piece, sizeof(piece));
  }
  if (!complete) {
    sWipe(keyText, sizeof(keyText));
    ov_dbgprintf("search: the signing key is not configured, nothing sent\n");
    return nullptr;
  }
  unsigned char* decoded = base64_decode(keyText, kKeyPieces * kKeyPieceLength);
  sWipe(keyText, sizeof(keyText));
  if (!decoded) return nullptr;
  uint8_t key[20] = {0};
  // The decoded block is zero-terminated: the copy ends at its first zero byte.
  for (int i = 0; i < 20 && decoded[i]; ++i) key[i] = decoded[i];
  sWipe(decoded, 19);
  ov_free(decoded);
  uint8_t digest[20];
  hmac_sha1(key, sizeof(key), reinterpret_cast<const uint8_t*>(query), ov_strlen(query), digest);
  sWipe(key, sizeof(key));
  char* signature = base64_encode(digest, sizeof(digest));
  if (!signature) return nullptr;
  normal_replace(signature, "+", "-");
  normal_replace(signature, "/", "_");
  ov_strcat(query, "&key=");
  ov_strcat(query, signature);
  ov_free(signature);
  return query;
}

char* urlencode(const char* text) {
  if (!text) return nullptr;
  const int32_t n = ov_strlen(text);
  char* out = static_cast<char*>(ov_malloc(3 * n + 1));
  if (!out) return nullptr;
  char* w = out;
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      *w++ = static_cast<char>(b);
    } else if (b == ' ') {
      *w++ = '+';
    } else {
      *w++ = '%';
      *w++ = i2a(b >> 4);
      *w++ = i2a(b);
    }
  }
  *w = 0;
  return out;
}

int32_t urldecode(char* buffer, int32_t length) {
  if (!buffer || length < 0) return 0;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int32_t w = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char c = buffer[i];
    if (c == '+') {
      buffer[w++] = ' ';
    } else if (c == '%' && i + 2 < length && hex(buffer[i + 1]) >= 0 && hex(buffer[i + 2]) >= 0) {
      buffer[w++] = static_cast<char>(hex(buffer[i + 1]) * 16 + hex(buffer[i + 2]));
      i += 2;
    } else {
      buffer[w++] = c;
    }
  }
  buffer[w] = 0;
  return w;
}

int32_t _count_string(const char* text, const char* part) {
  if (!text || !part || !*part) return 0;
  const int32_t n = ov_strlen(part);
  int32_t count = 0;
  for (const char* p = ov_strstr(text, part); p; p = ov_strstr(p + n, part)) ++count;
  return count;
}

char* malloc_replace(char* text, const char* from, const char* to, int release) {
  if (!text || !from || !to) return nullptr;
  const int64_t count = _count_string(text, from);
  const int32_t fromLength = ov_strlen(from), toLength = ov_strlen(to);
  const int64_t size = ov_strlen(text) + (static_cast<int64_t>(toLength) - fromLength) * count + 1;
  char* out = size <= INT32_MAX ? static_cast<char*>(ov_malloc(static_cast<int32_t>(size))) : nullptr;
  if (out) {
    char* w = out;
    const char* r = text;
    for (const char* p = count ? ov_strstr(r, from) : nullptr; p; p = ov_strstr(r, from)) {
      ov_memcpy(w, r, static_cast<int32_t>(p - r));
      w += p - r;
      ov_memcpy(w, to, toLength);
      w += toLength;
      r = p + fromLength;
    }
    ov_strcpy(w, r);
  }
  if (release) ov_free(text);
  return out;
}

char* normal_replace(char* text, const char* from, const char* to) {
  char* replaced = malloc_replace(text, from, to, 0);
  if (replaced) {
    ov_strcpy(text, replaced);
    ov_free(replaced);
  }
  return text;
}

char i2a(int n) { return "0123456789abcdef"[n & 15]; }

void reverse_geocode_notify(void* context, int event, intptr_t data) {
  sNotify(static_cast<SearchContext*>(context), event, data);
}

void poi_search_notify(void* context, int event, intptr_t data) {
  sNotify(static_cast<SearchContext*>(context), event, data);
}

}  // extern "C"
