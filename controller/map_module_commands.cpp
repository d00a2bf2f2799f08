// The map module's header operations: commands, input events and view changes.
// The life-cycle commands are handled here; moves, gestures, traffic and label
// lookups join this dispatcher in their numbered places.
#include <stdint.h>

#include "controller/map_module.h"
#include "controller/mnc_common.h"
#include "mapcore/geo_convert.h"

namespace {

MNCMap* sMap(MNCModule* module) { return reinterpret_cast<MNCMap*>(module); }

template <typename T>
void sStore(MNCWord address, T value) {
  if (address) *reinterpret_cast<T*>(address) = value;
}

// New screen size: the centre moves to the middle; after the first full drawing
// the map keeps the position it showed there.
int sMapSize(MNCMap* m, uint16_t width, uint16_t height) {
  Map* map = m->header.map;
  if (!map || !Map_Screen(map, width, height)) return 0;
  m->centrePixel = m->screenCentre = _Point{static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2)};
  if (!m->firstFullDraw) return 1;
  m->centreMercator = MNCCommon_PointToMercator(map, &m->centrePixel);
  m->centrePosition = MercatorToPosition(&m->centreMercator);
  MNCMap_MapSizeRefresh(m);
  return 1;
}

}  // namespace

extern "C" {

int MNCMap_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord, MNCWord, MNCWord a5) {
  MNCMap* m = sMap(module);
  if (!m) return 0;
  switch (command) {
    case 3:
      return MNCMap_Refresh(m);
    case 4:
      return MNCMap_MapRedraw(m);
    case 7:
      m->flingDivisor = static_cast<int>(a1);
      return 1;
    case 9:
      MNCMap_MapStart(m);
      return 1;
    case 10:
      MNCMap_MapStartNow(m);
      return 1;
    case 11:
      MNCMap_MapStop(m);
      return 1;
    case 12:
      MNCMap_AppMapStart(m);
      return 1;
    case 13:
      MNCMap_AppMapStop(m);
      return 1;
    case 18:
      if (m->animating) return 0;
      m->heading = static_cast<int>(a1);
      return 1;
    case 21:
      return sMapSize(m, static_cast<uint16_t>(a1), static_cast<uint16_t>(a2));
    case 22:
      m->reportedLocationState = static_cast<int>(a1);
      return 1;
    case 23:
      sStore<uint8_t>(a1, m->appStopped);
      return 1;
    case 24:
      m->appStopped = static_cast<uint8_t>(a1);
      return 1;
    case 25:
      MNCMap_MapInit(m);
      return 1;
    case 26:
      MNCMap_MapUpdate(m);
      return 1;
    case 27:
      MNCMap_MapFini(m);
      return 1;
    case 30:
      sStore<uint8_t>(a1, 0);
      return 1;
    case 31:
      if (m->currentView == 1) m->reportedLocationState = 3;
      return 1;
    case 36:
      sStore<int>(a1, m->locationMode);
      return 1;
    case 37:
      sStore<uint8_t>(a5, m->header.map ? MapIsStop(m->header.map) : 0);
      return 1;
    case 38:
      m->animating = 0;
      ov_tmrcancel(m->gestureTimer);
      return 1;
    default:
      // 1, 2, 5, 32, 35 and numbers above 38 have no effect.
      return 1;
  }
}

int MNCMap_Event(MNCModule*, int, int, _Point*, MNCWord, MNCWord, MNCWord, MNCWord) {
  // The map acts on touches only in the last pass; its gestures are handled there.
  return 0;
}

int MNCMap_InitView(MNCModule* module, int view, uint8_t) {
  MNCMap* m = sMap(module);
  if (!m) return 0;
  m->viewInitialised = 1;
  // The base map's time-up value has no effect; the call is left out.
  // Leaving view 1 for another view resets the location here (with the map
  // commands: view 3 also re-centres the map).
  m->currentView = view;
  return 1;
}

}  // extern "C"
