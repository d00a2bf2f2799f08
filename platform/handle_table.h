// Process-wide table of handle ids: what crosses to Java or to scripts as a
// 32-bit number is an id from here, never a native address.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum HandleFamily {
  HANDLE_ANY = 0,
  HANDLE_TIMER = 1,
  HANDLE_THREAD = 2,
  HANDLE_HTTP = 3,
  HANDLE_SOCKET = 4,
  HANDLE_MEDIAPLAYER = 5,
  HANDLE_LLOCATION = 6,
  HANDLE_FONT = 7,
  HANDLE_IMAGE = 8,
  HANDLE_TAPI = 9,
  HANDLE_FILE = 10,
  HANDLE_SENSOR = 11,
  // Later layers (controller, overlays, script libraries) take numbers from here up:
  // the script host holds 200 (callbacks) and 201 (their user data), the Java
  // binding 210 (controllers) and 220-222 (scheduler, its Lua state, its web
  // library table).
  HANDLE_FAMILY_USER = 100
};

// Returns a fresh non-zero id for the record, or 0 when record is null.
uint32_t HandleTableAdd(void* record, int family);
// The record of a live id of that family (HANDLE_ANY matches every family); null otherwise.
void* HandleTableGet(uint32_t id, int family);
// Forgets the id; later lookups of it find nothing. Ids are never reused.
void HandleTableRemove(uint32_t id);
// Number of live ids (for leak checks in tests).
uint32_t HandleTableCount(void);

#ifdef __cplusplus
}
#endif
