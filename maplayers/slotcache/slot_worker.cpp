/*
 * Moves wanted slots through drawing to drawn. A worker calls RasterSlotClaim under the layer
 * mutex, releases it, then passes the same slot and job to RasterSlotDraw, which locks that mutex
 * itself. The job's key later shows whether the slot still holds the picture.
 */
#include "maplayers/slotcache/slot_worker.h"

extern "C" {

ImageMesh* RasterSlotClaim(ImageMemory* images, uint16_t* index, ImageMesh* job) {
  if (!images || !index || !job) return nullptr;
  const uint16_t n = ImageMemoryGetImageMaxCount(images);
  for (; *index < n; ++*index) {
    ImageMesh* s = ImageMemoryGetImageMesh(images, *index);
    if (s && s->inScreen == 1 && !s->drawing && !s->drawn) {
      // Set before the caller unlocks, so another worker's scan skips this slot.
      s->drawing = 1;
      *job = ImageMesh{};
      job->scaleId = s->scaleId;
      job->meshId = s->meshId;
      return s;
    }
  }
  return nullptr;
}

int RasterSlotDraw(const RasterSlotWorker* w, ImageMesh* slot, ImageMesh* job) {
  if (!w || !slot || !job) return RASTER_SLOT_FAILED;
  if (!w->stitch || !w->stitch(w->user, job)) {
    ov_ScopedLock lock(w->mutex);
    slot->drawing = 0;
    return RASTER_SLOT_NOT_STITCHED;
  }
  cairo_surface_t* surface;
  {
    ov_ScopedLock lock(w->mutex);
    if (!slot->surface) {
      cairo_surface_t* s = cairo_image_surface_create(w->format, w->width, w->height);
      // Cairo reports failure through an error surface, not null, so the status decides;
      // slot->surface stays null and the draw fails.
      if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        slot->surface = s;
      else
        cairo_surface_destroy(s);
    }
    surface = slot->surface;
  }
  const bool ok = surface && w->paint && w->paint(w->user, job, surface);
  ov_ScopedLock lock(w->mutex);
  slot->drawing = 0;
  // A slot taken for another image meanwhile keeps its own state.
  if (!ok || slot->scaleId != job->scaleId || slot->meshId != job->meshId) return RASTER_SLOT_FAILED;
  slot->drawn = 1;
  if (w->drawn) w->drawn(w->user, slot);
  return RASTER_SLOT_DRAWN;
}

}  // extern "C"
