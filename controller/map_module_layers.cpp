// The map module's data layers. Every family is reached through its wing's
// public header and created in its fixed place.
#include <stdint.h>

#include "controller/map_module.h"
#include "maplayers/basemap/base_map.h"
#include "maplayers/buildings/buildings.h"
#include "maplayers/labels/map_labels.h"
#include "maplayers/traffic/road_condition.h"
#include "maplayers/vectorsource/vector_source.h"
#include "platform/ov_debug.h"

namespace {

constexpr int kLayerGroup = 2;

// The object behind a control; null without the control.
template <typename T>
T* sSelf(T* (*getSelf)(MapControl*), MapControl* control) {
  return control ? getSelf(control) : nullptr;
}

// Unregisters first, so the map never holds a control its owner freed.
void sDrop(Map* map, MapControl*& control, void (*destroy)(MapControl*)) {
  if (!control) return;
  if (map) MapControlRegisterCancel(map, control);
  destroy(control);
  control = nullptr;
}

}  // namespace

extern "C" {

void MNCMap_CreateLayers(MNCMap* module, int width, int height) {
  Map* map = module->header.map;
  module->timeStamp = GenTmStampControlCreate(map, MapApplyControlID(map), kLayerGroup);
  GenTmStamp* timeStampSource = sSelf(GenTmStampControlGetSelf, module->timeStamp);
  module->trafficSource = ReadyRoadConditionCreate(map);
  module->trafficLayer =
      MapRoadConditionControlCreate(map, module->trafficSource, MapApplyControlID(map), kLayerGroup, 50, 200);
  MapApplyControlID(map);  // one id stays reserved beside the traffic layer
  if (module->trafficLayer) Map_Control(map, module->trafficLayer);
  module->vmapSource = VMapControlCreate(map, MapApplyControlID(map), kLayerGroup);
  VMap* vectorSource = sSelf(VMapControlGetSelf, module->vmapSource);
  if (module->vmapSource) {
    uint16_t meshWidth = 0, meshHeight = 0;
    MapOptionsMatchMeshEdge(static_cast<uint16_t>(width), static_cast<uint16_t>(height), &meshWidth, &meshHeight);
    MapOptionsCalMemoryCount(static_cast<uint16_t>(width), static_cast<uint16_t>(height), meshWidth, meshHeight);
    module->baseMap = McBaseMapControlCreate(map, vectorSource, MapApplyControlID(map), kLayerGroup, timeStampSource);
    if (module->baseMap && Map_Control(map, module->baseMap)) {
      McBaseMap_timeup();
      McBaseMap_redrawCount(module->baseMap, 1);
    }
  }
  module->background = BackgroundControlCreate(map, MapApplyControlID(map));
  if (module->background) Map_Control(map, module->background);
  module->label = MapLabelControlCreate(map, MapApplyControlID(map), vectorSource);
  if (module->label && Map_Control(map, module->label)) module->labelView = sSelf(LabelControlGetSelf, module->label);
  module->buildingSource = BuildingNetParserControlCreate(map, MapApplyControlID(map), kLayerGroup);
  if (module->buildingSource) {
    module->building = BuildingControlCreate(
        map, MapApplyControlID(map), sSelf(BuildingNetParserControlGetSelf, module->buildingSource), timeStampSource);
    if (module->building) Map_Control(map, module->building);
  }
  // Traffic starts switched off; registering again re-applies the enabled byte.
  if (module->trafficLayer) {
    module->trafficLayer->enabled = 0;
    if (Map_Control(map, module->trafficLayer)) MapOptionsSetRoadCondition(MapGetMapOptions(map), 0);
  }
}

void MNCMap_DestroyLayers(MNCMap* module) {
  Map* map = module->header.map;
  sDrop(map, module->baseMap, McBaseMapControlDestroy);
  sDrop(map, module->background, BackgroundControlDestroy);
  sDrop(map, module->trafficLayer, MapRoadConditionControlDestroy);
  sDrop(map, module->label, MapLabelControlDestroy);
  module->labelView = nullptr;
  ReadyRoadConditionDestroy(module->trafficSource);
  module->trafficSource = nullptr;
  // The building layer tells its source it goes, so it goes first.
  sDrop(map, module->building, BuildingControlDestroy);
  sDrop(map, module->buildingSource, BuildingNetParserControlDestroy);
  sDrop(map, module->timeStamp, GenTmStampControlDestroy);
  sDrop(map, module->vmapSource, VMapControlDestroy);
}

}  // extern "C"
