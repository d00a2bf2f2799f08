/*
 * Builds the controller behind one manager handle and routes calls between its callers and a
 * linked list of modules. The expected order is create, create controls, then init, which picks
 * view 1 and tells the modules about it. Two lists work together: one owns the modules that exist,
 * the other holds just the type numbers wanted in the current view, and a view change rebuilds the
 * second without touching the first. Commands and view notices go down through the function
 * pointers in the module header, while messages from modules come back up through the callback
 * stored there. The remaining functions read the shared map, with a null manager passed on as a
 * null map.
 */
#include "controller/module_manager.h"

#include <string.h>

#include "controller/map_module.h"
#include "controller/mnc_common.h"
#include "controller/mypos_bubble.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_module.h"
#include "controller/prompt_queue.h"
#include "controller/resource_manager.h"
#include "controller/resource_update.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "platform/ov_stdlib.h"

namespace {

// The index is the view number, so the upper bound 11 in MNCManager_ViewString has to move with
// this table. Each name must match an entry of kModuleNames exactly, because an unknown name
// resolves to the map type without any error. No view lists "mypositionbubble", so
// MNCManager_InitView reports that module as out of view in all of them.
constexpr const char* kViewStrings[] = {
    "",
    "poilist@myposition@theme@poibubble@location@sensor@map",
    "poilist@myposition@poibubble@location@sensor@map",
    "mapclickselect@location@sensor@map@myposition",
    "location@sensor@map@navi@myposition",
    "navi@location@map@myposition@headlist",
    "chauffeur@location@myposition@sensor@map",
    "location@myposition@theme@sensor@map",
    "headlist@location@myposition@map",
    "showdest@location@myposition@map",
    "busroutedetail@location@myposition@map@navi",
    "trafficroute@location@myposition@map@navi",
};

struct NamedType {
  const char* name;
  int type;
};
// Searched by name from the top, so the order is free and the gap at type 13 does no harm; the
// index is not the type number.
constexpr NamedType kModuleNames[] = {
    {"map", MNC_MODULE_MAP},
    {"navi", MNC_MODULE_NAVI},
    {"location", MNC_MODULE_LOCATION},
    {"sensor", MNC_MODULE_SENSOR},
    {"myposition", MNC_MODULE_MYPOSITION},
    {"mapclickselect", MNC_MODULE_MAPCLICKSELECT},
    {"poibubble", MNC_MODULE_POIBUBBLE},
    {"poilist", MNC_MODULE_POILIST},
    {"theme", MNC_MODULE_THEME},
    {"chauffeur", MNC_MODULE_CHAUFFEUR},
    {"headlist", MNC_MODULE_HEADLIST},
    {"showdest", MNC_MODULE_SHOWDEST},
    {"mypositionbubble", MNC_MODULE_MYPOSITIONBUBBLE},
    {"busroutedetail", MNC_MODULE_BUSROUTEDETAIL},
    {"trafficroute", MNC_MODULE_TRAFFICROUTE},
};

// Frees the type nodes only; the modules belong to the other list and survive a view change. The
// head moves on before its node is freed, so the list ends up null and can be refilled at once.
void sFreeViewModules(MNCManager* manager) {
  while (MNCViewModule* node = manager->viewModules) {
    manager->viewModules = node->next;
    ov_free(node);
  }
}

bool sInView(const MNCManager* manager, int type) {
  for (const MNCViewModule* v = manager->viewModules; v; v = v->next)
    if (v->type == type) return true;
  return false;
}

// The cast holds only while the header is the first member of the map module's record, which is
// the layout rule for module records in general.
MNCMap* sMapModule(MNCManager* manager) {
  for (MNCModuleNode* n = manager->modules; n; n = n->next)
    if (n->module && n->module->type == MNC_MODULE_MAP) return reinterpret_cast<MNCMap*>(n->module);
  return nullptr;
}

// Modules are destroyed by their type; a type without a destroy is left alone.
void sDestroyModule(MNCModule* module) {
  // A new module type that owns memory needs its own case here, since the default branch releases
  // nothing and the caller then frees just the list node.
  switch (module->type) {
    case MNC_MODULE_MAP:
      MNCMap_Destroy(reinterpret_cast<MNCMap*>(module));
      break;
    case MNC_MODULE_MYPOSITION:
      MCMyposition_Destroy(reinterpret_cast<MCMyposition*>(module));
      break;
    case MNC_MODULE_NAVI:
      MNCNavi_Destroy(reinterpret_cast<MNCNavi*>(module));
      break;
    case MNC_MODULE_MYPOSITIONBUBBLE:
      MNCMypositionbubble_Destroy(reinterpret_cast<MCMypositionbubble*>(module));
      break;
    default:
      // The location and sensor modules are destroyed here by their own
      // destroy functions as they join.
      break;
  }
}

}  // namespace

extern "C" {

// The record is zeroed, so the lists, callback pairs, prompt queue and bridge ids start empty, and
// MNCManager_Destroy can run on a half-built manager. Width and height are cut to 16 bits for the
// map but reach the map module as given.
MNCManager* MNCManager_Create(int width, int height) {
  auto* manager = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
  if (!manager) return nullptr;
  manager->resourceMgr = MNCResourceMgr_Instance();
  uint16_t meshWidth = 0, meshHeight = 0;
  MapOptionsMatchMeshEdge(static_cast<uint16_t>(width), static_cast<uint16_t>(height), &meshWidth, &meshHeight);
  manager->map = MapCreate(static_cast<uint16_t>(width), static_cast<uint16_t>(height), meshWidth, meshHeight);
  MNCMap* mapModule = manager->map ? MNCMap_Create(manager->map, MNCManager_Callback, manager, width, height) : nullptr;
  if (!mapModule || !MNCManager_AddModule(manager, &mapModule->header)) {
    // A map module that could not be listed is unknown to the manager, so it is destroyed
    // separately. It goes first because MNCManager_Destroy also destroys the map it was created
    // on.
    MNCMap_Destroy(mapModule);
    MNCManager_Destroy(manager);
    return nullptr;
  }
  // View 0 differs from the view 1 that MNCManager_Init asks for, so that first MNCManager_SetView
  // passes its same-view check and builds the list.
  manager->currentView = 0;
  manager->touchTimer = ov_tmrcreate();
  MNCResourceMgr_UpdateRequest(manager->resourceMgr);
  return manager;
}

// On null nothing was stored and the module still belongs to the caller, who must destroy it. On
// success MNCManager_Destroy disposes of it. Duplicates are not checked: with two modules of one
// type, the newer one is found first.
MNCModuleNode* MNCManager_AddModule(MNCManager* manager, MNCModule* module) {
  if (!manager || !module) return nullptr;
  auto* node = static_cast<MNCModuleNode*>(ov_calloc(1, sizeof(MNCModuleNode)));
  if (!node) return nullptr;
  node->module = module;
  node->next = manager->modules;
  manager->modules = node;
  return node;
}

// Returns the node of the position module as the sign of success. That module is mandatory: if it
// cannot be made or listed, the whole manager is destroyed, so after null the caller must not use
// or destroy the handle again.
MNCModuleNode* MNCManager_CreateControls(MNCManager* manager) {
  if (!manager) return nullptr;
  // Made first: modules that speak take the queue when they are made. Without
  // one the controller still works, silently.
  if (!manager->promptMgr) manager->promptMgr = PromptManager_Create();
  MCMyposition* position = MCMyposition_Create(manager->map, MNCManager_Callback, manager);
  MNCModuleNode* node = position ? MNCManager_AddModule(manager, &position->header) : nullptr;
  if (!node) {
    MCMyposition_Destroy(position);
    MNCManager_Destroy(manager);
    return nullptr;
  }
  // Without a navi module the controller still works.
  MNCMap* mapModule = sMapModule(manager);
  // The navi module borrows the map module's traffic source, so the map module has to be in the
  // list already; MNCManager_Create sees to that.
  MNCNavi* navi =
      MNCNavi_Create(manager->map, MNCManager_Callback, manager, mapModule ? mapModule->trafficSource : nullptr);
  // An unlisted module would have no owner, so it is released here and the controller goes on
  // without it.
  if (navi && !MNCManager_AddModule(manager, &navi->header)) MNCNavi_Destroy(navi);
  return node;
}

int MNCManager_Init(MNCManager* manager) {
  if (!manager) return 0;
  MNCManager_SetView(manager, 1);
  return MNCManager_InitView(manager);
}

// The order matters: modules were created with pointers to the map and may hold the prompt queue,
// so they go before both. The script bridge ids are withdrawn first, while the manager is still
// whole.
void MNCManager_Destroy(MNCManager* manager) {
  if (!manager) return;
  MNCManager_ReleaseScriptBridge(manager);
  sFreeViewModules(manager);
  while (MNCModuleNode* node = manager->modules) {
    // Unlinked before it is destroyed, so a lookup made during the destroy cannot find a module
    // that is half gone.
    manager->modules = node->next;
    if (node->module) sDestroyModule(node->module);
    ov_free(node);
  }
  ov_free(manager->scaleInfo);
  if (manager->touchTimer) ov_tmrdestroy(manager->touchTimer);
  MNCResourceMgr_Destory(manager->resourceMgr);
  PromptManager_Destory(static_cast<PromptManager*>(manager->promptMgr));
  if (manager->map) MapDestroy(manager->map);
  ov_free(manager);
}

// Only the first module of the type gets the command, and its own result is returned. Without a
// match the answer is 1, so 1 does not prove that a module handled it; 0 can mean no manager, an
// empty list or a module without a handler.
int MNCManager_Command(MNCManager* manager, int type, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4,
                       MNCWord a5) {
  if (!manager || !manager->modules) return 0;
  for (MNCModuleNode* node = manager->modules; node; node = node->next)
    if (node->module && node->module->type == type) return Module_Command(node->module, command, a1, a2, a3, a4, a5);
  return 1;
}

const char* MNCManager_ViewString(int view) {
  if (view < 0 || view > 11) view = 1;
  return kViewStrings[view];
}

int MNCManager_ModuleTypeOfName(const char* name) {
  if (!name) return MNC_MODULE_MAP;
  for (const NamedType& entry : kModuleNames)
    if (strcmp(entry.name, name) == 0) return entry.type;
  return MNC_MODULE_MAP;
}

// Changes only the record of which types are in view. Modules learn of it when MNCManager_InitView
// runs, so callers follow up with that call, as MNCManager_Init does.
int MNCManager_SetView(MNCManager* manager, int view) {
  if (!manager) return 0;
  if (view == manager->currentView) return 1;
  manager->currentView = view;
  sFreeViewModules(manager);
  char** names = MNCCommon_StringSplit(MNCManager_ViewString(view), "@");
  if (!names) return 1;  // view 0: no module
  // Pieces start at element 1, and each node is pushed at the front, so walking backwards keeps
  // the string's order. For view 3, i = 5 pushes "myposition" first and i = 1 pushes
  // "mapclickselect" last, leaving it at the head.
  for (int i = MNCCommon_SplitCount(names); i >= 1; --i) {
    auto* node = static_cast<MNCViewModule*>(ov_calloc(1, sizeof(MNCViewModule)));
    if (!node) {
      // A partial view would hide modules silently: keep none.
      sFreeViewModules(manager);
      break;
    }
    node->type = MNCManager_ModuleTypeOfName(names[i]);
    node->next = manager->viewModules;
    manager->viewModules = node;
  }
  MNCCommon_FreeSplittedString(names);
  return 1;
}

// Modules outside the view are called too, with inView 0, so they can react to leaving it. Calls
// follow the module list, newest first, not the order of names in the view string.
int MNCManager_InitView(MNCManager* manager) {
  if (!manager || !manager->modules) return 0;
  for (MNCModuleNode* node = manager->modules; node; node = node->next)
    if (node->module) Module_InitView(node->module, manager->currentView, sInView(manager, node->module->type) ? 1 : 0);
  return 1;
}

int MNCManager_GetCurrentView(MNCManager* manager) { return manager ? manager->currentView : 0; }

// This and the next three wrappers treat an unset handler as a result of 0, so a module may leave
// out handlers it does not need.
int Module_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  return module && module->Command ? module->Command(module, command, a1, a2, a3, a4, a5) : 0;
}

int Module_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4) {
  return module && module->Event ? module->Event(module, kind, pass, point, a1, a2, a3, a4) : 0;
}

int Module_InitView(MNCModule* module, int view, uint8_t inView) {
  return module && module->InitView ? module->InitView(module, view, inView) : 0;
}

int Module_BackGround(MNCModule* module, uint8_t flag) {
  return module && module->BackGround ? module->BackGround(module, flag) : 0;
}

// The upward path: the module's type goes along as the source, which tells the manager's callback
// who is speaking.
int Module_Callback(MNCModule* module, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  if (!module || !module->managerCallback || !module->manager) return 0;
  return module->managerCallback(module->manager, module->type, message, a1, a2, a3, a4, a5);
}

Map* MNCManager_GetMap(MNCManager* manager) { return manager ? manager->map : nullptr; }

MNCResourceMgr* MNCManager_GetResourceMgr(MNCManager* manager) { return manager ? manager->resourceMgr : nullptr; }

void* MNCManager_GetPromptMgr(MNCManager* manager) { return manager ? manager->promptMgr : nullptr; }

void* MNCManager_CloseResourceMgrFile(MNCManager* manager) {
  return manager ? MNCResourceMgr_CloseResourceReader(manager->resourceMgr) : nullptr;
}

uint16_t MNCManager_GetMapScreenWidth(MNCManager* manager) {
  return MNCCommon_GetMapScreenWidth(MNCManager_GetMap(manager));
}

uint16_t MNCManager_GetMapScreenHeight(MNCManager* manager) {
  return MNCCommon_GetMapScreenHeight(MNCManager_GetMap(manager));
}

int32_t MNCManager_GetMapZoomRatio(MNCManager* manager) {
  return MNCCommon_GetMapZoomRatio(MNCManager_GetMap(manager));
}

uint16_t MNCManager_GetMapTopDirection(MNCManager* manager) {
  return MNCCommon_GetMapTopDirection(MNCManager_GetMap(manager));
}

int MNCManager_IsMaxScaleID(MNCManager* manager) { return MNCCommon_IsMaxScaleID(MNCManager_GetMap(manager)); }

int MNCManager_IsMinScaleID(MNCManager* manager) { return MNCCommon_IsMinScaleID(MNCManager_GetMap(manager)); }

_Mercator MNCManager_PointToMercator(MNCManager* manager, const _Point* point) {
  return MNCCommon_PointToMercator(MNCManager_GetMap(manager), point);
}

_Point MNCManager_MercatorToPoint(MNCManager* manager, const _Mercator* mercator) {
  return MNCCommon_MercatorToPoint(MNCManager_GetMap(manager), mercator);
}

_Position MNCManager_PointToPosition(MNCManager* manager, const _Point* point) {
  return MNCCommon_PointToPosition(MNCManager_GetMap(manager), point);
}

_Point MNCManager_PositionToPoint(MNCManager* manager, const _Position* position) {
  return MNCCommon_PositionToPoint(MNCManager_GetMap(manager), position);
}

// Without a map the result is 0, 0, which a caller cannot tell from a real centre there.
_Position MNCManager_GetCenterPosition(MNCManager* manager) {
  Map* map = MNCManager_GetMap(manager);
  if (!map) return _Position{0, 0};
  _Mercator centre = MNCCommon_GetMapPmCenter(map);
  return MercatorToPosition(&centre);
}

// The record is made on first use, reused by later calls and freed with the manager. Callers must
// not free it, and a pointer kept from an earlier call shows the newest values.
MapScaleInfo* MNCManager_GetMapScaleInfo(MNCManager* manager) {
  Map* map = MNCManager_GetMap(manager);
  MapOptions* options = map ? MapGetMapOptions(map) : nullptr;
  MapConfig* config = options ? MapOptionsGetMapConfig(options) : nullptr;
  if (!config) return nullptr;
  uint8_t scaleId = MNCCommon_GetMapScaleID(map);
  const MapScale* level = MapConfigScale(config, scaleId);
  if (!level) return nullptr;
  if (!manager->scaleInfo) {
    manager->scaleInfo = static_cast<MapScaleInfo*>(ov_calloc(1, sizeof(MapScaleInfo)));
    if (!manager->scaleInfo) return nullptr;
  }
  MapScaleInfo* info = manager->scaleInfo;
  info->scaleMeters = level->value;
  // A bar longer than a byte holds saturates instead of wrapping.
  double pixels = level->value2 * (MNCCommon_GetMapZoomRatio(map) / 100.0);
  // The zoom ratio is a percentage: a value2 of 80 at ratio 150 gives 120 pixels, while 200 at 150
  // gives 300 and is stored as 255. Fractions are cut off.
  info->scalePixels = pixels >= 255.0 ? 255 : (pixels <= 0.0 ? 0 : static_cast<uint8_t>(pixels));
  info->scaleid = scaleId;
  uint8_t count = MapConfigScaleCount(config);
  // Stores one less than the number of levels, so 18 levels give 17. The zero test keeps an empty
  // configuration from wrapping to 255.
  info->scalecount = count ? static_cast<uint8_t>(count - 1) : 0;
  return info;
}

}  // extern "C"
