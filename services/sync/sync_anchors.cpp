// Sync anchors and their file.
#include "services/sync/sync_anchors.h"

#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "platform/util/field_codec.h"
#include "services/sync/sync_database.h"

namespace {
constexpr const char* kFile = "/anchor";
constexpr const char* kTempFile = "/anchor-old";
constexpr int32_t kTextOffset = 6;  // product byte, reserved word, length byte

// The stored anchor text, or null for a missing or damaged file.
char* sReadLast(const char* folder) {
  char* path = GetAnchorFilePath(folder, kFile);
  int32_t size = 0;
  char* bytes = syncfile::readWhole(path, &size);
  char* text = nullptr;
  if (bytes && size >= kTextOffset) {
    int32_t n = readuint8(bytes + 5);
    // The length byte must agree with the file size. A 14-character time text makes a file of 6 +
    // 14 = 20 bytes; with only 19 bytes it is rejected.
    if (kTextOffset + n <= size) {
      text = static_cast<char*>(ov_malloc(n + 1));
      if (text) {
        ov_memcpy(text, bytes + kTextOffset, n);
        text[n] = 0;
      }
    }
  }
  if (bytes && !text) ov_dbgprintf("sync anchor: %s is damaged", path);
  ov_free(bytes);
  ov_free(path);
  return text;
}

// The pointers are set to null because the anchor lives on after AnchorClear, and AnchorDestroy
// looks at them again.
void sFreeTexts(Anchor* anchor) {
  ov_free(anchor->last);
  anchor->last = nullptr;
  ov_free(anchor->next);
  anchor->next = nullptr;
}
}  // namespace

extern "C" {

Anchor* AnchorCreate(const char* folder) {
  if (!folder) return nullptr;
  int32_t product = 0;
  if (!syncfile::productValue(ANCHOR_PRODUCT_ITEM, &product)) return nullptr;
  auto* anchor = static_cast<Anchor*>(ov_calloc(1, sizeof(Anchor)));
  if (!anchor) return nullptr;
  anchor->product = product;
  anchor->state = ANCHOR_KEEP_LAST;
  anchor->folder = ov_strdup(folder);
  if (!anchor->folder) {
    ov_free(anchor);
    return nullptr;
  }
  // A null here is no failure: the anchor simply has no last text.
  anchor->last = sReadLast(folder);
  return anchor;
}

char* AnchorGetLast(Anchor* anchor) { return anchor ? anchor->last : nullptr; }

// The anchor owns the returned text, and the next call frees it. The state is not changed, so the
// new text is stored only if AnchorReplace is called as well.
char* AnchorGetNext(Anchor* anchor) {
  if (!anchor) return nullptr;
  char* text = TimeToStr();
  if (!text) return nullptr;
  ov_free(anchor->next);
  anchor->next = text;
  return text;
}

// Only marks the choice; the file is written in AnchorDestroy.
int AnchorReplace(Anchor* anchor) {
  if (!anchor) return 0;
  anchor->state = ANCHOR_TAKE_NEXT;
  return 1;
}

void AnchorClear(Anchor* anchor) {
  if (!anchor) return;
  sFreeTexts(anchor);
  char* path = GetAnchorFilePath(anchor->folder, kFile);
  if (path && ov_fexist(path)) ov_fremove(path);
  ov_free(path);
}

void AnchorDestroy(Anchor* anchor) {
  if (!anchor) return;
  // With neither text present, as after AnchorClear in the keep state, nothing is written and no
  // file comes back.
  const char* text = anchor->state == ANCHOR_TAKE_NEXT ? anchor->next : anchor->last;
  int32_t n = text ? ov_strlen(text) : 0;
  // The length is stored in one byte, so 255 characters is the limit, and image is sized for
  // exactly that.
  if (text && n <= 255) {
    uint8_t image[kTextOffset + 255];
    writeuint8(image, static_cast<uint8_t>(anchor->product & 0xFF));
    writeuint32(image + 1, 0);
    writeuint8(image + 5, static_cast<uint8_t>(n));
    ov_memcpy(image + kTextOffset, text, n);
    char* path = GetAnchorFilePath(anchor->folder, kFile);
    char* temp = GetAnchorFilePath(anchor->folder, kTempFile);
    if (!path || !temp || !syncfile::writeReplacing(temp, path, image, kTextOffset + n)) {
      ov_dbgprintf("sync anchor: could not write the anchor file of %s", anchor->folder);
    }
    ov_free(path);
    ov_free(temp);
  }
  DestroyAnchor(anchor);
}

// Frees the anchor without writing the file, unlike AnchorDestroy, which saves first and then ends
// here.
int DestroyAnchor(Anchor* anchor) {
  if (!anchor) return 0;
  sFreeTexts(anchor);
  ov_free(anchor->folder);
  ov_free(anchor);
  return 1;
}

char* GetAnchorFilePath(const char* folder, const char* name) { return syncfile::joinPath(folder, name); }

char* TimeToStr(void) {
  _DateTime dt{};
  ov_time(&dt);  // its result is the second, not a success flag
  // Four digits for the year and two for each of the five other parts make 14, plus the
  // terminator. Padding keeps the width fixed: month 3 becomes 03.
  auto* text = static_cast<char*>(ov_malloc(15));
  if (!text) return nullptr;
  ov_snprintf(text, 15, "%04d%02d%02d%02d%02d%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second);
  return text;
}

uint32_t LUIDProduct(void) { return ov_clock(); }

}  // extern "C"
