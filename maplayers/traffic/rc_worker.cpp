// The traffic layer's worker: paints one traffic image per run.
#include "maplayers/slotcache/slot_worker.h"
#include "maplayers/traffic/rc_layer.h"

namespace {

using Lock = ov_ScopedLock;

// Passed as the user pointer to all three callbacks of one run: the stitch gets a pointer to
// dataTime and sDrawn stores that value with the finished image.
struct Run {
  MapRoadCondition* layer;
  uint32_t dataTime;  // of the meshes the stitch took
};

int sStitch(void* user, ImageMesh* job) {
  auto* run = static_cast<Run*>(user);
  MapRoadCondition* l = run->layer;
  const _Mercator m = MapConfigPixelMeshIDToMercator(l->config, job->scaleId, job->meshId);
  const RCViewStitchArgs args{l->view, l->meshOptions, job->scaleId, m.x, m.y, ReadyRoadConditionGetRCtime(l->provider),
                              &run->dataTime};
  return RCViewStitchMesh(&args);
}

int sPaint(void* user, ImageMesh*, cairo_surface_t* surface) {
  MapRoadCondition* l = static_cast<Run*>(user)->layer;
  RCViewPaintImage(l->view, surface, l->linePreview, MapGetGlobalCairoMutex(l->map));
  return 1;
}

void sDrawn(void* user, ImageMesh* slot) {
  auto* run = static_cast<Run*>(user);
  slot->needDraw = RCViewNeedDraw(run->layer->view);
  BitMapMemorySetRCtime(slot, run->dataTime);
  // Read by MapRoadConditionActiveComplete to decide whether the layer handles an event after the
  // run.
  run->layer->rendered = 1;
}

}  // namespace

extern "C" {

void MapRoadConditionActiveDataProcess(void* user) {
  auto* l = static_cast<MapRoadCondition*>(user);
  if (!l) return;
  Run run{l, 0};
  for (;;) {
    ImageMesh* slot = nullptr;
    ImageMesh job{};
    {
      // The claim and the step of workIndex share one lock. It is released before RasterSlotDraw,
      // which is handed the same mutex.
      Lock lock(l->mutex);
      if (l->bitmaps && l->view) slot = RasterSlotClaim(l->bitmaps, &l->workIndex, &job);
      if (!slot) {
        // Without a slot nothing is painted, so the flag left by an earlier run is cleared.
        l->rendered = 0;
        return;
      }
      ++l->workIndex;
    }
    const RasterSlotWorker worker{l->bitmaps, l->mutex, CAIRO_FORMAT_ARGB32, l->meshOptions->edgeWidth,
                                  l->meshOptions->edgeHeight, sStitch, sPaint, sDrawn, &run};
    // Only an unstitched mesh lets the loop try another slot; any other result ends the run.
    if (RasterSlotDraw(&worker, slot, &job) == RASTER_SLOT_NOT_STITCHED) continue;
    return;
  }
}

void MapRoadConditionActiveComplete(void* user) {
  auto* l = static_cast<MapRoadCondition*>(user);
  if (!l) return;
  MapControlCallback(l->map, static_cast<uint32_t>(l->controlId), 2, nullptr);
  uint8_t rendered;
  {
    Lock lock(l->mutex);
    // Copied under the lock so that the event handler runs without holding it.
    rendered = l->rendered;
  }
  if (rendered) MapRoadConditionHandleTestEvent(l);
}

}  // extern "C"
