// Sync anchors: the last anchor of the previous successful sync, kept in
// "<folder>/anchor", and the next anchor made from the current time. The
// time-based LUID source of the record layer lives here too.
#pragma once
#include <stdint.h>

#include "services/sync/sync_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ANCHOR_PRODUCT_ITEM 300
#define ANCHOR_KEEP_LAST 1
#define ANCHOR_TAKE_NEXT 2

struct Anchor {
  int32_t product;
  char* last;
  char* next;
  int32_t state;  // ANCHOR_KEEP_LAST, or ANCHOR_TAKE_NEXT after AnchorReplace
  char* folder;
};

Anchor* AnchorCreate(const char* folder);
char* AnchorGetLast(Anchor* anchor);
char* AnchorGetNext(Anchor* anchor);
int AnchorReplace(Anchor* anchor);
void AnchorClear(Anchor* anchor);
void AnchorDestroy(Anchor* anchor);
int DestroyAnchor(Anchor* anchor);
char* GetAnchorFilePath(const char* folder, const char* name);
char* TimeToStr(void);
uint32_t LUIDProduct(void);

#ifdef __cplusplus
}
#endif
