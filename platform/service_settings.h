// One home for the settings of the remote services: each service's base URL
// and the credentials and keys left to configuration. The host sets entries
// through ServiceSettingsSet before start-up; each entry starts at its
// default. Values of secret entries are never written to the debug output.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Base URL of the vector map data service ("http://host[:port][/path]").
#define SERVICE_SETTING_MAP_URL "map.url"
// Base URL of the real-time traffic service; the traffic package's item 120 is joined to it.
#define SERVICE_SETTING_TRAFFIC_URL "traffic.url"
// Base URL of the route planning service; requests go to it plus "/lbs_rvs".
#define SERVICE_SETTING_ROUTE_URL "route.url"
// Address of the bus plan service (the whole URL). Not an entry of the table
// here: the bus client asks the scripts for item 102 of
// "res/navigation/navi.rs", and they answer from the value the app stored
// under this key in their "settingconfig" profile.
#define SERVICE_SETTING_BUS_URL "bus.url"
// Base URL of the offline city-map download service; packages come from its "/map_download".
#define SERVICE_SETTING_CITYMAP_URL "citymap.url"
// Base URL of the online search service, and the six 4-character pieces of
// its signing key (secret, no default: nothing is signed or sent without them).
#define SERVICE_SETTING_SEARCH_URL "search.url"
#define SERVICE_SETTING_SEARCH_KEY1 "search.key1"
#define SERVICE_SETTING_SEARCH_KEY2 "search.key2"
#define SERVICE_SETTING_SEARCH_KEY3 "search.key3"
#define SERVICE_SETTING_SEARCH_KEY4 "search.key4"
#define SERVICE_SETTING_SEARCH_KEY5 "search.key5"
#define SERVICE_SETTING_SEARCH_KEY6 "search.key6"
// Password of the favourite-sync account (secret, no default).
#define SERVICE_SETTING_SYNC_PASSWORD "sync.password"

// 1 when set; 0 for an unknown key, a URL entry whose value is not http://,
// or out of memory (the old value is kept). A null value restores the default.
int ServiceSettingsSet(const char* key, const char* value);
// Copies the value with its terminator into out; its length, or -1 for an
// unknown key, an entry without a value, or a buffer that is too small.
int ServiceSettingsGet(const char* key, char* out, int size);
// An ov_malloc copy of the value (the caller frees it with ov_free); null for
// an unknown key or an entry without a value.
char* ServiceSettingsDup(const char* key);

#ifdef __cplusplus
}
#endif
