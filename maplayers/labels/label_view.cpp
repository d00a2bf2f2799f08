// The label view record: creation, destruction, the icon sheets, the GL
// buffers and the upload of a finished build on the GL thread.
#include "maplayers/labels/label_view.h"

#include <math.h>

#include <initializer_list>

#include "glpainter/argb_pixels.h"
#include "glpainter/gl_rect_primitive.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

// Entries and quads per kind, and also the bound of the slot loops. For kinds 0 to 3 each value
// equals the number of label images that fit the atlas sized in sGroupSizes, so the two must
// change together.
constexpr uint16_t kCapacity[LABEL_KINDS] = {64, 128, 64, 16, LABEL_ICON_CAPACITY};
// Slots of kinds 0, 1, 2 below these keep their images between builds (kind 3 none).
constexpr uint16_t kKeptSlots[4] = {8, 16, 32, 0};

// Turns the font zoom percentage into a whole pixel factor, which comes out as 1 or 2. 149 gives
// 1.49 and so 1; 200 becomes 175 and rounds to 2. From 250 up the terms cancel to 200: 300 - (50 /
// 50 + 1) * 50 = 200, again 2. The lower clamp keeps tiny ratios from giving zero-sized images.
uint16_t sLabelScale() {
  double a = ScaleMapFontZoomRatio();
  if (a >= 150 && a < 250)
    a -= 25;
  else if (a >= 250)
    a = trunc(a - ((a - 250) / 50.0 + 1) * 50);
  const int k = ov_round(a / 100.0);
  return static_cast<uint16_t>(k < 1 ? 1 : k);
}

// The factor scales label and atlas alike, so the number of places stays the same: kind 0 has 2
// columns by 32 rows = 64, kind 1 has 4 by 32 = 128, kind 2 has 8 by 8 = 64. Kind 3 ignores the
// factor and has 2 by 8 = 16.
void sGroupSizes(uint8_t kind, uint16_t k, LabelImageGroup* g) {
  switch (kind) {
    case 0:
      g->width = 256 * k, g->height = 32 * k, g->atlasWidth = 512 * k, g->atlasHeight = 1024 * k;
      break;
    case 1:
      g->width = 128 * k, g->height = 32 * k, g->atlasWidth = 512 * k, g->atlasHeight = 1024 * k;
      break;
    case 2:
      g->width = 32 * k, g->height = 32 * k, g->atlasWidth = 256 * k, g->atlasHeight = 256 * k;
      break;
    default:
      g->width = 256, g->height = 64, g->atlasWidth = 512, g->atlasHeight = 512;
      break;
  }
}

// May return false with the group half made. Nothing is undone here: the caller must still pass
// the group to sFreeGroup, which tests the cairo and image members before releasing them.
bool sMakeGroup(LabelImageGroup* g, uint8_t kind, uint16_t k) {
  g->kind = kind;
  sGroupSizes(kind, k, g);
  g->image = ov_imgcreate(g->width, g->height);
  if (!g->image) return false;
  g->pixels = static_cast<uint32_t*>(ov_imglock(g->image));
  if (!g->pixels) return false;
  // Cairo draws straight into the locked image memory without a copy, so the image stays locked
  // for the life of the group. The stride of width * 4 relies on rows without padding.
  g->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(g->pixels), CAIRO_FORMAT_ARGB32,
                                                   g->width, g->height, g->width * 4);
  if (cairo_surface_status(g->surface) != CAIRO_STATUS_SUCCESS) return false;
  g->cairo = cairo_create(g->surface);
  if (cairo_status(g->cairo) != CAIRO_STATUS_SUCCESS) return false;
  g->atlas = gltexCreate(nullptr, g->atlasWidth, g->atlasHeight);
  return g->atlas != nullptr;
}

void sFreeSlot(LabelImageSlot* s) {
  ov_free(s->pixels);
  s->pixels = nullptr;
}

// The order matters: the context uses the surface and the surface uses the image pixels, so the
// pixels may be unlocked only after both are gone. The final reset clears the pointers that were
// just released.
void sFreeGroup(LabelImageGroup* g) {
  if (g->cairo) cairo_destroy(g->cairo);
  if (g->surface) cairo_surface_destroy(g->surface);
  if (g->image) {
    if (g->pixels) ov_imgunlock(g->image);
    ov_imgdestroy(g->image);
  }
  for (LabelImageSlot& s : g->slots) sFreeSlot(&s);
  gltexDestroy(g->atlas);
  *g = LabelImageGroup{};
}

LabelQuad* sQuads(uint16_t n) { return static_cast<LabelQuad*>(ov_calloc(n, sizeof(LabelQuad))); }

GLPainter* sPainter(MapLabelView* v) { return v->map ? MapOptionsGetGLPainter(MapGetMapOptions(v->map)) : nullptr; }

// The icon sheet follows the displayed scale, not the stitch scale, so a buffer rebuilt between
// builds matches the quads on show.
GLTexture* sTexture(MapLabelView* v, uint8_t kind) {
  return kind == LABEL_ICON_KIND ? MapLabelDrawGetIconGLText(v->iconDraw, v->displayed.scaleId) : v->groups[kind].atlas;
}

GLBuffer* sBuffer(GLPainter* p, GLTexture* t, const LabelQuad* quads, uint16_t count) {
  return glptCreateBufferOfTexture_label(p, t, reinterpret_cast<const float*>(quads), 8 * count);
}

// The old buffer is released before the new one is made, so a failed creation leaves the kind
// without a buffer.
void sReplaceBuffer(MapLabelView* v, uint8_t kind, GLTexture* t, const LabelQuad* quads, uint16_t count) {
  glbufDestroy(v->buffers[kind]);
  v->buffers[kind] = sBuffer(sPainter(v), t, quads, count);
}

}  // namespace

extern "C" {

uint16_t MapLabelKindCapacity(uint8_t kind) { return kind < LABEL_KINDS ? kCapacity[kind] : 0; }

MapLabelView* MapLabelViewCreate(Map* map, VMap* vmap, MapConfig* config, VMapPalette* palette, VMeshCache* cache,
                                 BaseMapLocal* baseMap, VMeshDataMemory* labelMemory, uint16_t protocol) {
  // Zeroed memory lets MapLabelViewDestroy run on a view that failed at any step below, since
  // members not yet made are null.
  auto* v = static_cast<MapLabelView*>(ov_calloc(1, sizeof(MapLabelView)));
  if (!v) return nullptr;
  v->map = map;
  v->vmap = vmap;
  v->config = config;
  v->palette = palette;
  v->cache = cache;
  v->baseMap = baseMap;
  v->labelMemory = labelMemory;
  v->protocol = protocol;
  MapOptions* options = map ? MapGetMapOptions(map) : nullptr;
  v->screen = options ? MapOptionsGetScreenOptions(options) : nullptr;
  v->mesh = options ? MapOptionsGetMeshOptions(options) : nullptr;
  v->displayed.zoom = 100;
  v->stitch.zoom = 100;
  v->panX = v->panY = 255.0;
  // Starts as if a build were running, so MapLabelViewConstructLabelImage uploads nothing until
  // MapLabelViewWaitThreadOver is called.
  v->building = 1;
  v->k = sLabelScale();
  v->labelConverter = MapCoordinateConvertCreate(config);
  v->scratch = MapCoordinateConvertCreate(config);
  bool ok = v->screen && v->mesh && v->labelConverter && v->scratch;
  for (uint8_t kind = 0; kind < 4 && ok; ++kind) {
    ok = sMakeGroup(&v->groups[kind], kind, v->k);
    v->entries[kind] = static_cast<LabelEntry*>(ov_calloc(kCapacity[kind], sizeof(LabelEntry)));
    ok = ok && v->entries[kind];
  }
  // Arrays and buffers are checked too: a view without them could not draw.
  for (uint8_t kind = 0; kind < LABEL_KINDS && ok; ++kind) {
    v->build[kind] = sQuads(kCapacity[kind]);
    v->converted[kind] = sQuads(kCapacity[kind]);
    v->raw[kind] = sQuads(kCapacity[kind]);
    v->frame[kind] = sQuads(kCapacity[kind]);
    ok = v->build[kind] && v->converted[kind] && v->raw[kind] && v->frame[kind];
  }
  if (ok) {
    v->ownMemory = VMeshMemoryCreate();
    v->iconDraw = MapLabelDrawCreate(v->screen->image);
    v->mutex = ov_MutexCreate();
    // The icon sheets go into iconDraw, so it must exist first; the icon buffer made further down
    // asks iconDraw for its texture.
    ok = v->ownMemory && v->iconDraw && v->mutex && labelLoadResourceFile(v);
  }
  GLPainter* painter = sPainter(v);
  // Only the four text kinds get a buffer here, at full capacity and from zeroed quads.
  // MapLabelLVIconBufDataInit makes the icon buffer and replaces the icon arrays allocated above.
  for (uint8_t kind = 0; kind < 4 && ok; ++kind) {
    v->buffers[kind] = sBuffer(painter, v->groups[kind].atlas, v->build[kind], kCapacity[kind]);
    ok = v->buffers[kind] != nullptr;
  }
  ok = ok && MapLabelLVIconBufDataInit(v);
  if (ok) {
    v->marks.count = MapOptionsCalMemoryCount(v->screen->screenWidth, v->screen->screenHeight, v->mesh->edgeWidth,
                                              v->mesh->edgeHeight);
    v->marks.marks = MaplabelGrayInit(v->marks.count);
    // With a count of 0 a null table is valid; with any other count it means the allocation
    // failed.
    ok = v->marks.count == 0 || v->marks.marks;
  }
  if (!ok) {
    ov_dbgprintf("labels: the label view cannot be made\n");
    MapLabelViewDestroy(v);
    return nullptr;
  }
  return v;
}

// Accepts null and partly made views. The mutex goes first, so no other thread may still be using
// the view.
void MapLabelViewDestroy(MapLabelView* v) {
  if (!v) return;
  if (v->mutex) ov_MutexDestory(v->mutex);
  MapLabelDataDestroy(v->data);
  if (v->ownMemory) VMeshMemoryDestroy(v->ownMemory);
  MapLabelDrawDestroy(v->iconDraw);
  ViewLabelMapDestoryLabelDraw(v);
  if (v->labelConverter) MapCoordinateConvertDestroy(v->labelConverter);
  if (v->scratch) MapCoordinateConvertDestroy(v->scratch);
  for (LabelImageGroup& g : v->groups) sFreeGroup(&g);
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind) {
    glbufDestroy(v->buffers[kind]);
    ov_free(v->build[kind]);
    ov_free(v->converted[kind]);
    ov_free(v->raw[kind]);
    ov_free(v->frame[kind]);
  }
  for (LabelEntry* e : v->entries) ov_free(e);
  MaplabelGrayCancel(v->marks.marks);
  ov_free(v);
}

void MapLabelView_Notify(MapLabelView* v, MapLabelViewNotifyFn function, void* user) {
  if (!v) return;
  v->notify = function;
  v->notifyUser = user;
}

void MapLabelView_MapConfig(MapLabelView* v, MapConfig* config) {
  if (v) v->config = config;
}

ov_Mutex* MapLabelViewGetMutex(MapLabelView* v) { return v ? v->mutex : nullptr; }
// Takes no lock itself, and neither does its counterpart below; MapLabelViewConstructLabelImage
// reads the flag under the mutex.
void MapLabelViewWaitThread(MapLabelView* v) {
  if (v) v->building = 1;
}
void MapLabelViewWaitThreadOver(MapLabelView* v) {
  if (v) v->building = 0;
}
uint8_t MapLabelViewIsWaitUpdate(MapLabelView* v) { return v ? v->uploading : 0; }

// Moves a finished build to the screen side: textures, buffers, counts and the copies used for
// drawing. It returns 1 in every case, also for a null view or while a build runs, so the result
// does not tell whether anything was uploaded.
int MapLabelViewConstructLabelImage(MapLabelView* v) {
  if (!v) return 1;
  {
    // The lock covers only the test and the flag, not the long upload. From here until uploading
    // is cleared, the stitch values, converted quads, entry counts and slots are read without the
    // lock, so a builder has to check MapLabelViewIsWaitUpdate before changing them.
    ov_ScopedLock lock(v->mutex);
    if (v->building) return 1;
    v->uploading = 1;
  }
  v->displayed.centrePoint = v->stitch.centrePoint;
  v->displayed.centre = v->stitch.centre;
  v->displayed.zoom = v->stitch.zoom;
  v->displayed.scaleId = v->stitch.scaleId;
  v->displayed.rotation = v->stitch.rotation;
  sReplaceBuffer(v, LABEL_ICON_KIND, MapLabelDrawGetIconGLText(v->iconDraw, v->stitch.scaleId),
                 v->converted[LABEL_ICON_KIND], v->iconCount);
  for (uint8_t kind : {2, 1, 0, 3}) {
    LabelImageGroup& g = v->groups[kind];
    for (uint16_t n = 0; n < kCapacity[kind]; ++n) {
      LabelImageSlot& s = g.slots[n];
      // A slot without pixels has nothing to load, and its place in the atlas keeps what was
      // loaded earlier.
      if (!s.pixels) continue;
      gltexLoadArgb32(g.atlas, s.pixels, s.width * 4u, static_cast<int16_t>(s.atlasX), static_cast<int16_t>(s.atlasY),
                      s.width, s.height);
      s.dirty = 0;
      // The atlas now holds the image, so the memory copy can go. For kind 0, slots 0 to 7 stay
      // and 8 to 63 are freed; for kind 3 all are freed.
      if (n >= kKeptSlots[kind]) sFreeSlot(&s);
    }
    sReplaceBuffer(v, kind, g.atlas, v->converted[kind], v->entryCounts[kind]);
  }
  v->drawn[LABEL_ICON_KIND] = v->iconCount;
  for (uint8_t kind = 0; kind < 4; ++kind) v->drawn[kind] = v->entryCounts[kind];
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind) {
    // The next build may overwrite build and converted, so the shown state gets its own copies.
    // Whole arrays are copied, and the drawn counts above tell how many quads are valid.
    ov_memcpy(v->raw[kind], v->build[kind], kCapacity[kind] * static_cast<int32_t>(sizeof(LabelQuad)));
    ov_memcpy(v->frame[kind], v->converted[kind], kCapacity[kind] * static_cast<int32_t>(sizeof(LabelQuad)));
  }
  MapLabelRoadBakCountSetInit(v);
  ov_memcpy(v->drawnSets, v->buildSets, sizeof v->drawnSets);
  v->displayedOrigin = v->origin;
  // The callback runs without the mutex held but with uploading still set, so it sees
  // MapLabelViewIsWaitUpdate return 1.
  if (v->notify) v->notify(v->notifyUser, 1, nullptr);
  ov_ScopedLock lock(v->mutex);
  v->uploading = 0;
  return 1;
}

// Clearing the pointers lets mapLabelViewdateToBuffer or a later upload replace the buffers
// without destroying them twice. Atlases and quads stay.
void mapLabelViewdestroyLabelBuffer(MapLabelView* v) {
  if (!v) return;
  for (GLBuffer*& b : v->buffers) {
    glbufDestroy(b);
    b = nullptr;
  }
}

// Rebuilds the buffers from the frame copies and drawn counts, so it does not depend on a build in
// progress. It uses the painter passed in, not the one of the map.
void mapLabelViewdateToBuffer(MapLabelView* v, GLPainter* painter) {
  if (!v) return;
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind) {
    glbufDestroy(v->buffers[kind]);
    v->buffers[kind] = sBuffer(painter, sTexture(v, kind), v->frame[kind], v->drawn[kind]);
  }
}

void MapLabelViewIsAn(MapLabelView* v, uint8_t value) {
  if (v) ov_memset(v->fade, value, sizeof v->fade);
}

void MapLabelRoadCountSetInit(MapLabelView* v) {
  if (v) ov_memset(v->buildSets, 0, sizeof v->buildSets);
}

void MapLabelRoadBakCountSetInit(MapLabelView* v) {
  if (v) ov_memset(v->drawnSets, 0, sizeof v->drawnSets);
}

// Resets the icon list, then swaps in zeroed arrays and a new buffer all together. If any
// allocation fails, the new pieces are freed, the old arrays and buffer stay and 0 is returned,
// but the icon list has already been emptied.
int MapLabelLVIconBufDataInit(MapLabelView* v) {
  if (!v) return 0;
  ov_memset(v->icons, 0, sizeof v->icons);
  v->iconCount = 0;
  const uint8_t k = LABEL_ICON_KIND;
  LabelQuad* fresh[4] = {sQuads(LABEL_ICON_CAPACITY), sQuads(LABEL_ICON_CAPACITY), sQuads(LABEL_ICON_CAPACITY),
                         sQuads(LABEL_ICON_CAPACITY)};
  GLBuffer* buffer = fresh[0] ? sBuffer(sPainter(v), MapLabelDrawGetIconGLText(v->iconDraw, v->stitch.scaleId),
                                        fresh[0], LABEL_ICON_CAPACITY)
                              : nullptr;
  if (!fresh[0] || !fresh[1] || !fresh[2] || !fresh[3] || !buffer) {
    for (LabelQuad* q : fresh) ov_free(q);
    glbufDestroy(buffer);
    return 0;
  }
  LabelQuad** arrays[4] = {&v->build[k], &v->converted[k], &v->raw[k], &v->frame[k]};
  for (int i = 0; i < 4; ++i) {
    ov_free(*arrays[i]);
    *arrays[i] = fresh[i];
  }
  glbufDestroy(v->buffers[k]);
  v->buffers[k] = buffer;
  return 1;
}

// Sends event 2, while a finished upload sends event 1. The first call after firstImage is set
// notifies whatever the retry count and resets it; later calls notify only while retry is 0 to 3.
// The count is not advanced here.
void MapLabelViewTestLabelImage(MapLabelView* v) {
  if (!v) return;
  if (v->firstImage) {
    v->firstImage = 0;
    v->retry = 0;
    if (v->notify) v->notify(v->notifyUser, 2, nullptr);
  } else if (v->retry <= 3 && v->notify) {
    v->notify(v->notifyUser, 2, nullptr);
  }
}

LabelTrafficMark* MaplabelGrayInit(uint16_t count) {
  return count ? static_cast<LabelTrafficMark*>(ov_calloc(count, sizeof(LabelTrafficMark))) : nullptr;
}

void MaplabelGrayCancel(LabelTrafficMark* table) { ov_free(table); }

int MapLabelView_POIIconList(MapLabelView* v, ov_img* image, uint16_t w, uint16_t h) {
  return v && MapLabelDraw_POIIconList(v->iconDraw, image, w, h) ? 1 : 0;
}

int MapLabelView_POIIconBigList(MapLabelView* v, ov_img* image, uint16_t w, uint16_t h) {
  return v && MapLabelDraw_POIIconBigList(v->iconDraw, image, w, h) ? 1 : 0;
}

// Loads both icon sheets or reports failure, which makes MapLabelViewCreate fail too. The fs1:
// path is preferred, with the relative path used when that file does not exist.
int labelLoadResourceFile(MapLabelView* v) {
  const char* path = ov_fexist("fs1:/res/map/vmap.rs") ? "fs1:/res/map/vmap.rs" : "res/map/vmap.rs";
  ResourcePackage* res = UniversalTool_ResourceOpen(path);
  if (!res) {
    ov_dbgprintf("labels: no map resource package for the icon sheets\n");
    return 0;
  }
  bool ok = false;
  if (ov_img* small = UniversalTool_ResourceImage(res, 210)) {
    uint16_t s = 0, b = 0;
    // The height of the small sheet yields the icon size of both sheets, so the small one must be
    // loaded first. The big sheet is opened only once the small one has been accepted.
    MapLabelDrawIconSizes(ov_imggetheight(small), &s, &b);
    ok = MapLabelView_POIIconList(v, small, s, s);
    ov_imgdestroy(small);
    ov_img* big = ok ? UniversalTool_ResourceImage(res, 220) : nullptr;
    ok = big && MapLabelView_POIIconBigList(v, big, b, b);
    if (big) ov_imgdestroy(big);
  }
  if (!ok) ov_dbgprintf("labels: icon sheets 210 and 220 missing or unreadable\n");
  UniversalTool_ResourceClose(res);
  return ok ? 1 : 0;
}

}  // extern "C"
