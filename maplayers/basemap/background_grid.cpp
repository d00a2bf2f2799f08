// The background grid: a c x c grid of textured cells over one vertex buffer
// and one index buffer, drawn with a single call, moved with the view.
#include "maplayers/basemap/background_grid.h"

#include <string.h>

#include "glpainter/gl_rect_primitive.h"
#include "mapcore/map_config.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/basemap/basemap_layer.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

constexpr const char* kPackage = "res/map/vmap.rs";
// Vertices of the grid are indexed with 16 bits: 4 per cell.
constexpr uint32_t kMaxCells = 0xFFFF / 4;

int32_t sItemNumber(ResourcePackage* package, int32_t id) {
  char* text = UniversalTool_ResourceStr(package, id);
  if (!text) return 0;
  const int32_t value = ov_strtoi(text, nullptr, 10);
  ov_free(text);
  return value;
}

// The image's pixels (cairo's premultiplied ARGB32 words) as RGBA bytes for
// the texture; an opaque grid image is unchanged by premultiplication.
uint8_t* sImageRgba(ov_img* image, int32_t w, int32_t h) {
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto* out = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(count * 4)));
  if (!out) return nullptr;
  const auto* words = static_cast<const uint32_t*>(ov_imglock(image));
  if (!words) {
    ov_free(out);
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = words[i];
    out[4 * i] = static_cast<uint8_t>(v >> 16);
    out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(v);
    out[4 * i + 3] = static_cast<uint8_t>(v >> 24);
  }
  ov_imgunlock(image);
  return out;
}

void sReleaseGl(Background* r) {
  glbufDestroy(r->indices);
  glbufDestroy(r->vertices);
  gltexDestroy(r->texture);
  MapCoordinateConvertDestroy(r->converter);
  r->indices = nullptr;
  r->vertices = nullptr;
  r->texture = nullptr;
  r->converter = nullptr;
  r->indexCount = 0;
  r->initialised = 0;
}

// Reads the package into the record; false when the package or its image is missing.
bool sReadPackage(Background* r) {
  if (!(ov_fexist(kPackage) & 0xFF)) return false;
  ResourcePackage* package = UniversalTool_ResourceOpen(kPackage);
  if (!package) return false;
  r->values[2] = static_cast<uint8_t>(sItemNumber(package, BACKGROUND_ITEM_VALUE1));
  r->values[1] = static_cast<uint8_t>(sItemNumber(package, BACKGROUND_ITEM_VALUE2));
  r->values[0] = static_cast<uint8_t>(sItemNumber(package, BACKGROUND_ITEM_VALUE3));
  r->imageWidth = sItemNumber(package, BACKGROUND_ITEM_WIDTH);
  r->imageHeight = sItemNumber(package, BACKGROUND_ITEM_HEIGHT);
  r->image = UniversalTool_ResourceImage(package, BACKGROUND_ITEM_IMAGE);
  UniversalTool_ResourceClose(package);
  if (r->image && (ov_imggetwidth(r->image) == 0 || ov_imggetheight(r->image) == 0)) {
    ov_imgdestroy(r->image);
    r->image = nullptr;
  }
  if (!r->image) return false;
  // The texture is loaded from the decoded pixels, so its size must be theirs:
  // a package whose size items disagree would make the upload read past them.
  const int32_t w = ov_imggetwidth(r->image), h = ov_imggetheight(r->image);
  if (r->imageWidth != w || r->imageHeight != h) {
    ov_dbgprintf("BackgroundControlCreate: image is %dx%d, items say %dx%d; using the image's size\n", w, h,
                 r->imageWidth, r->imageHeight);
    r->imageWidth = w;
    r->imageHeight = h;
  }
  return true;
}

}  // namespace

extern "C" {

uint16_t BackgroundGridWidth(uint16_t screenWidth, uint16_t screenHeight, uint16_t edge) {
  if (edge == 0) return 0;
  const auto d = static_cast<uint32_t>(ov_hypot(screenWidth, screenHeight));
  return static_cast<uint16_t>(d / edge + (d % edge == 0 ? 2 : 3));
}

MapControl* BackgroundControlCreate(Map* map, uint32_t controlId) {
  auto* control = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!control) return nullptr;
  control->controlId = controlId;
  control->group = 0;
  control->kindBits = 2;
  control->handler = BackgroundControlProc;
  control->enabled = 1;
  control->drawOrder = 5;
  MapOptions* options = MapGetMapOptions(map);
  if (!options) return control;
  auto* r = static_cast<Background*>(ov_calloc(1, sizeof(Background)));
  if (!r) return control;
  r->map = map;
  r->mapOptions = options;
  r->canvasOptions = MapOptionsGetCanvsOptions(options);
  r->screenOptions = MapOptionsGetScreenOptions(options);
  r->meshOptions = MapOptionsGetMeshOptions(options);
  r->controlId = controlId;
  r->offsetX = static_cast<int16_t>((r->canvasOptions->canvasWidth - r->screenOptions->screenWidth) / 2);
  r->offsetY = static_cast<int16_t>((r->canvasOptions->canvasHeight - r->screenOptions->screenHeight) / 2);
  if (!sReadPackage(r)) {
    ov_dbgprintf("BackgroundControlCreate: no background image in %s\n", kPackage);
    ov_free(r);
    return control;
  }
  control->owner = r;
  return control;
}

int BackGroundControlHandleInitEvent(Background* r) {
  if (!r || !r->image) return 0;
  if (r->initialised) return 1;
  sReleaseGl(r);  // what a failed attempt left
  r->painter = MapOptionsGetGLPainter(r->mapOptions);
  // Cells are pixel meshes (the images' edge less their 4-pixel overlap), so
  // the grid keeps its place when the smallest needed mesh changes.
  const MapConfig* config = MapOptionsGetMapConfig(r->mapOptions);
  const uint16_t w = config ? config->pixelMeshWidth : 0, h = config ? config->pixelMeshHeight : 0;
  const uint16_t c = BackgroundGridWidth(r->screenOptions->screenWidth, r->screenOptions->screenHeight, w);
  const uint32_t n = static_cast<uint32_t>(c) * c;
  if (!r->painter || h == 0 || n == 0 || n > kMaxCells) return 0;

  uint8_t* pixels = sImageRgba(r->image, r->imageWidth, r->imageHeight);
  if (!pixels) return 0;
  r->texture = gltexCreate(nullptr, r->imageWidth, r->imageHeight);
  if (r->texture) gltexLoad(r->texture, pixels, 0, 0, static_cast<uint16_t>(r->imageWidth),
                            static_cast<uint16_t>(r->imageHeight));
  ov_free(pixels);
  r->converter = r->texture ? MapCoordinateConvertCreate(MapOptionsGetMapConfig(r->mapOptions)) : nullptr;
  auto* cells = static_cast<float*>(ov_malloc(static_cast<int32_t>(n * 8 * sizeof(float))));
  auto* indices = static_cast<uint16_t*>(ov_malloc(static_cast<int32_t>(n * 6 * sizeof(uint16_t))));
  if (r->converter && cells && indices) {
    for (uint32_t i = 0; i < n; ++i) {
      float* cell = cells + 8 * i;
      cell[0] = static_cast<float>(w * (i % c));
      cell[1] = static_cast<float>(h * (i / c));
      cell[2] = w;
      cell[3] = h;
      cell[4] = 0;
      cell[5] = 0;
      cell[6] = w;
      cell[7] = h;
      const auto base = static_cast<uint16_t>(4 * i);
      const uint16_t six[6] = {base, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                               static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 3)};
      memcpy(indices + 6 * i, six, sizeof(six));
    }
    r->vertices = glptCreateBufferOfTexture(r->painter, r->texture, cells, static_cast<int32_t>(8 * n));
    if (r->vertices)
      r->indices = glbufCreate(2, indices, static_cast<int32_t>(12 * n), 1);
  }
  ov_free(cells);
  ov_free(indices);
  if (!r->indices) {
    sReleaseGl(r);
    return 0;
  }
  r->gridWidth = c;
  r->indexCount = static_cast<int32_t>(6 * n);
  r->glThread = pthread_self();
  r->initialised = 1;
  return 1;
}

void BackgroundControlHandleFiniEvent(Background* r) {
  if (r) sReleaseGl(r);
}

int BackgroundControlProc(void* owner, uint32_t event, void*) {
  auto* r = static_cast<Background*>(owner);
  if (!r) return 0;
  if (event == MAP_EVENT_FINI) {
    BackgroundControlHandleFiniEvent(r);
    return 1;
  }
  if (event != MAP_EVENT_DRAW) return 0;
  if (!r->initialised && !BackGroundControlHandleInitEvent(r)) return 0;
  // Under opaque base-map images over the whole screen the grid cannot show.
  if (McBaseMapCoversMapScreen(r->map)) return 1;

  const ScreenOptions* s = r->screenOptions;
  const CanvsOptions* canvas = r->canvasOptions;
  MapConfig* config = MapOptionsGetMapConfig(r->mapOptions);
  // The converter works in canvas pixels around the canvas centre; the
  // painter draws in screen pixels, the screen lying at the offset inside.
  MapCoordinateConvert_Param(r->converter, s->scaleId, 100, &s->centre, &canvas->centrePoint, 0, 0, 0);
  uint64_t minId = 0;
  PixelMeshMemoryGetMinMeshID(MapOptionsGetPixelMeshMemory(r->mapOptions), 0, &minId);
  const _Mercator origin = MapConfigPixelMeshIDToMercator(config, s->scaleId, minId);
  const FPoint f = MapCoordinateConvertMercatorToImageF(r->converter, &origin);
  const auto tx = static_cast<float>(f.x - r->offsetX), ty = static_cast<float>(f.y - r->offsetY);
  const float px = static_cast<float>(s->centrePoint.x) - tx;
  const float py = static_cast<float>(s->centrePoint.y) - ty;
  const float zoom = static_cast<float>(s->zoom) / 100.0f;

  glptPushMatrix(r->painter);
  glptTranslate(r->painter, tx, ty);
  glptScale(r->painter, zoom, zoom, 1.0f, px, py);
  glptRotate(r->painter, s->rotation, px, py);
  gltexWrap(r->texture, 0);
  glptDrawBackGridWithBufferElement(r->painter, r->texture, r->vertices, r->indices, r->indexCount);
  glptPopMatrix(r->painter);
  return 1;
}

void BackgroundControlDestroy(MapControl* control) {
  if (!control) return;
  if (auto* r = static_cast<Background*>(control->owner)) {
    // GL objects go only on the thread that made them; elsewhere they are left
    // to the context's end rather than deleted from a thread without it.
    if (r->initialised && pthread_equal(r->glThread, pthread_self())) {
      sReleaseGl(r);
    } else if (r->initialised) {
      ov_dbgprintf("BackgroundControlDestroy: GL side not released (no fini on the GL thread)\n");
      MapCoordinateConvertDestroy(r->converter);
      ov_free(r->texture);
      ov_free(r->vertices);
      ov_free(r->indices);
    }
    if (r->image) ov_imgdestroy(r->image);
    ov_free(r);
  }
  ov_free(control);
}

}  // extern "C"
