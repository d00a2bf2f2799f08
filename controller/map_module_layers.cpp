// The map module's data layers. The layer families come from the map-data
// layers library; a family that is not part of this build is referenced
// weakly, so the module creates what exists and a family joins in its fixed
// place as soon as its objects are linked.
#include <stdint.h>

#include "controller/map_module.h"
#include "platform/ov_debug.h"

extern "C" {
#define MNC_WEAK __attribute__((weak))
MNC_WEAK MapControl* GenTmStampControlCreate(Map* map, uint32_t id, int group, int enabled);
MNC_WEAK void GenTmStampControlDestroy(MapControl* control);
MNC_WEAK void* GenTmStampControlGetSelf(MapControl* control);
MNC_WEAK void* ReadyRoadConditionCreate(Map* map);
MNC_WEAK void ReadyRoadConditionDestroy(void* source);
MNC_WEAK MapControl* MapRoadConditionControlCreate(Map* map, void* source, uint32_t id, int group, int a, int b);
MNC_WEAK void MapRoadConditionControlDestroy(MapControl* control);
MNC_WEAK MapControl* VMapControlCreate(Map* map, uint32_t id, int group, int enabled);
MNC_WEAK void VMapControlDestroy(MapControl* control);
MNC_WEAK void* VMapControlGetSelf(MapControl* control);
MNC_WEAK MapControl* McBaseMapControlCreate(Map* map, void* vectorSource, uint32_t id, int group, void* timeStamp);
MNC_WEAK void McBaseMapControlDestroy(MapControl* control);
MNC_WEAK int McBaseMap_timeup(MapControl* control, int ms);
MNC_WEAK int McBaseMap_redrawCount(MapControl* control, int count);
MNC_WEAK MapControl* BackgroundControlCreate(Map* map, uint32_t id);
MNC_WEAK void BackgroundControlDestroy(MapControl* control);
MNC_WEAK MapControl* MapLabelControlCreate(Map* map, uint32_t id, void* vectorSource);
MNC_WEAK void MapLabelControlDestroy(MapControl* control);
MNC_WEAK void* LabelControlGetSelf(MapControl* control);
MNC_WEAK MapControl* BuildingNetParserControlCreate(Map* map, uint32_t id, int group, int enabled);
MNC_WEAK void BuildingNetParserControlDestroy(MapControl* control);
MNC_WEAK void* BuildingNetParserControlGetSelf(MapControl* control);
MNC_WEAK MapControl* BuildingControlCreate(Map* map, uint32_t id, void* buildingSource, void* timeStamp);
MNC_WEAK void BuildingControlDestroy(MapControl* control);
#undef MNC_WEAK
}

namespace {

constexpr int kLayerGroup = 2;

template <typename Fn>
void* sSelf(Fn getSelf, MapControl* control) {
  return (getSelf && control) ? getSelf(control) : nullptr;
}

// Unregisters first, so the map never holds a control its owner freed.
template <typename Fn>
void sDrop(Map* map, MapControl*& control, Fn destroy) {
  if (!control) return;
  if (map) MapControlRegisterCancel(map, control);
  if (destroy) destroy(control);
  control = nullptr;
}

}  // namespace

extern "C" {

void MNCMap_CreateLayers(MNCMap* module, int width, int height) {
  Map* map = module->header.map;
  void* timeStampSource = nullptr;
  if (GenTmStampControlCreate) {
    module->timeStamp = GenTmStampControlCreate(map, MapApplyControlID(map), kLayerGroup, 1);
    timeStampSource = sSelf(GenTmStampControlGetSelf, module->timeStamp);
  }
  if (ReadyRoadConditionCreate) module->trafficSource = ReadyRoadConditionCreate(map);
  if (MapRoadConditionControlCreate) {
    module->trafficLayer =
        MapRoadConditionControlCreate(map, module->trafficSource, MapApplyControlID(map), kLayerGroup, 50, 200);
    MapApplyControlID(map);  // one id stays reserved beside the traffic layer
    if (module->trafficLayer) Map_Control(map, module->trafficLayer);
  }
  if (VMapControlCreate) module->vmapSource = VMapControlCreate(map, MapApplyControlID(map), kLayerGroup, 1);
  void* vectorSource = sSelf(VMapControlGetSelf, module->vmapSource);
  if (module->vmapSource && McBaseMapControlCreate) {
    uint16_t meshWidth = 0, meshHeight = 0;
    MapOptionsMatchMeshEdge(static_cast<uint16_t>(width), static_cast<uint16_t>(height), &meshWidth, &meshHeight);
    MapOptionsCalMemoryCount(static_cast<uint16_t>(width), static_cast<uint16_t>(height), meshWidth, meshHeight);
    module->baseMap = McBaseMapControlCreate(map, vectorSource, MapApplyControlID(map), kLayerGroup, timeStampSource);
    if (module->baseMap && Map_Control(map, module->baseMap)) {
      if (McBaseMap_timeup) McBaseMap_timeup(module->baseMap, 20);
      if (McBaseMap_redrawCount) McBaseMap_redrawCount(module->baseMap, 1);
    }
  }
  if (BackgroundControlCreate) {
    module->background = BackgroundControlCreate(map, MapApplyControlID(map));
    if (module->background) Map_Control(map, module->background);
  }
  if (MapLabelControlCreate) {
    module->label = MapLabelControlCreate(map, MapApplyControlID(map), vectorSource);
    if (module->label && Map_Control(map, module->label)) module->labelView = sSelf(LabelControlGetSelf, module->label);
  }
  if (BuildingNetParserControlCreate)
    module->buildingSource = BuildingNetParserControlCreate(map, MapApplyControlID(map), kLayerGroup, 1);
  if (module->buildingSource && BuildingControlCreate) {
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
  if (module->trafficSource && ReadyRoadConditionDestroy) ReadyRoadConditionDestroy(module->trafficSource);
  module->trafficSource = nullptr;
  sDrop(map, module->buildingSource, BuildingNetParserControlDestroy);
  sDrop(map, module->building, BuildingControlDestroy);
  sDrop(map, module->timeStamp, GenTmStampControlDestroy);
  sDrop(map, module->vmapSource, VMapControlDestroy);
}

}  // extern "C"
