// The traffic layer's worker: paints one traffic image per run.
#include "maplayers/traffic/rc_layer.h"

namespace {

using Lock = ov_ScopedLock;

}  // namespace

extern "C" {

void MapRoadConditionActiveDataProcess(void* user) {
  auto* l = static_cast<MapRoadCondition*>(user);
  if (!l) return;
  for (;;) {
    ImageMesh* slot = nullptr;
    uint8_t scaleId = 0;
    uint64_t meshId = 0;
    {
      Lock lock(l->mutex);
      const uint16_t n = l->bitmaps && l->view ? ImageMemoryGetImageMaxCount(l->bitmaps) : 0;
      for (; l->workIndex < n; ++l->workIndex) {
        ImageMesh* s = ImageMemoryGetImageMesh(l->bitmaps, l->workIndex);
        if (s && s->inScreen == 1 && !s->drawing && !s->drawn) {
          s->drawing = 1;
          slot = s;
          scaleId = s->scaleId;
          meshId = s->meshId;
          break;
        }
      }
      if (!slot) {
        l->rendered = 0;
        return;
      }
      ++l->workIndex;
    }
    const _Mercator m = MapConfigPixelMeshIDToMercator(l->config, scaleId, meshId);
    uint32_t outTime = 0;
    const RCViewStitchArgs args{l->view, l->meshOptions, scaleId, m.x, m.y, ReadyRoadConditionGetRCtime(l->provider),
                                &outTime};
    if (!RCViewStitchMesh(&args)) {
      Lock lock(l->mutex);
      slot->drawing = 0;
      continue;
    }
    cairo_surface_t* surface;
    {
      Lock lock(l->mutex);
      if (!slot->surface) {
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l->meshOptions->edgeWidth, l->meshOptions->edgeHeight);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
          slot->surface = s;
        else
          cairo_surface_destroy(s);
      }
      surface = slot->surface;
    }
    if (surface) RCViewPaintImage(l->view, surface, l->linePreview, MapGetGlobalCairoMutex(l->map));
    Lock lock(l->mutex);
    slot->drawing = 0;
    // A slot taken for another image meanwhile keeps its own state.
    if (surface && slot->scaleId == scaleId && slot->meshId == meshId) {
      slot->drawn = 1;
      slot->needDraw = RCViewNeedDraw(l->view);
      BitMapMemorySetRCtime(slot, outTime);
      l->rendered = 1;
    }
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
    rendered = l->rendered;
  }
  if (rendered) MapRoadConditionHandleTestEvent(l);
}

}  // extern "C"
