// The worker loop of a raster layer (base map, traffic), one image at a
// time: claim a wanted slot, stitch the image's data, make sure the slot has
// a surface, paint into it, and mark it drawn if the slot still holds that
// image. The layer mutex guards the slot flags and surfaces only; stitching
// and painting run outside it, on a copy of the slot's key, so that a reset
// that takes the slot meanwhile cannot change what is painted.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "maplayers/slotcache/image_memory.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RasterSlotWorker {
  ImageMemory* images;
  ov_Mutex* mutex;  // the layer mutex
  cairo_format_t format;
  uint16_t width;
  uint16_t height;
  // The image's data gathered for job (a copy of the slot's key); 1 when
  // there is something to paint.
  int (*stitch)(void* user, ImageMesh* job);
  // Paints job into surface; 1 on success.
  int (*paint)(void* user, ImageMesh* job, cairo_surface_t* surface);
  // The slot was marked drawn (layer mutex held); may be null.
  void (*drawn)(void* user, ImageMesh* slot);
  void* user;
} RasterSlotWorker;

enum {
  RASTER_SLOT_NOT_STITCHED = -1,  // no data yet; the slot waits for a later run
  RASTER_SLOT_FAILED = 0,         // no surface, a failed paint, or the slot changed meanwhile
  RASTER_SLOT_DRAWN = 1,
};

// The first slot from *index on that is wanted and neither drawing nor
// drawn, marked drawing, with *index at it and its key (scale id, mesh id)
// copied into job; null when there is none. Call with the layer mutex held.
ImageMesh* RasterSlotClaim(ImageMemory* images, uint16_t* index, ImageMesh* job);
// Stitches and paints the image of job (a claimed slot's key) and marks
// the slot (RASTER_SLOT_*); the slot is no longer drawing afterwards. Takes
// the layer mutex itself.
int RasterSlotDraw(const RasterSlotWorker* worker, ImageMesh* slot, ImageMesh* job);

#ifdef __cplusplus
}
#endif
