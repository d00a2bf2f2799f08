// The message hub: modules report (source type, message, five words) to the
// manager, which turns a report into commands of other modules or into a call
// of one of the application's pairs. Modules never call each other.
#include "controller/module_manager.h"

namespace {

// Source 0, the map module.
int sFromMap(MNCManager* m, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  switch (message) {
    case 0:
      MNCManager_AppBrowseMap(m, static_cast<int>(a1), reinterpret_cast<void*>(a2));
      return 1;
    case 1:
      MNCManager_AppLocation(m);
      MNCManager_Command(m, MNC_MODULE_MYPOSITION, 0, a1, a2, 0, 0, 0);
      MNCManager_Command(m, MNC_MODULE_MAP, 10, 0, 0, 0, 0, 0);
      return 1;
    case 2:
      return MNCManager_Command(m, MNC_MODULE_LOCATION, 1, 0, 0, 0, 0, 0);
    case 3:
      return MNCManager_Command(m, MNC_MODULE_NAVI, 27, a1, 0, 0, 0, 0);
    case 4:
      return MNCManager_Command(m, MNC_MODULE_MYPOSITION, 1, a1, 0, 0, 0, 0);
    case 5:
      return MNCManager_Command(m, MNC_MODULE_SENSOR, 2, a1, 0, 0, 0, 0);
    case 6:
      return MNCManager_Command(m, MNC_MODULE_MYPOSITION, 2, a1, a2, a3, a4, a5);
    case 7:
      MNCManager_AppMapStatusChange(m, static_cast<int>(a1), reinterpret_cast<void*>(a2));
      return 1;
    default:
      return 1;
  }
}

}  // namespace

extern "C" {

int MNCManager_Callback(MNCManager* manager, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3,
                        MNCWord a4, MNCWord a5) {
  if (!manager) return 0;
  switch (source) {
    case MNC_MODULE_MAP:
      return sFromMap(manager, message, a1, a2, a3, a4, a5);
    // The routes of the other sources join here with their modules.
    case MNC_MODULE_TRAFFICROUTE:
    case 18:
      return 0;
    default:
      return 1;
  }
}

int MNCManager_ResetStyle(MNCManager* manager) {
  if (!manager) return 0;
  // The script bridge publishes its keys here when it joins the hub.
  return MNCManager_Command(manager, MNC_MODULE_THEME, 10, 0, 0, 0, 0, 0);
}

}  // extern "C"
