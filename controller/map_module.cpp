/*
 * Carries the view state of one record to the map object and decides when the engine may run. A
 * refresh pauses the module, passes centre, scale, zoom and angles to MapGetImage, reports the
 * status, then asks for a start, which usually waits on the start timer. Two flags steer this:
 * paused marks a start as still due, and appStopped blocks refreshes until a start clears it. In
 * the other direction the map object's notifications arrive in one callback, which turns them into
 * browse events, sets the first-draw flags or hands HTTP errors to the retry record.
 */
#include "controller/map_module.h"

#include <string.h>

#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "mapcore/geo_convert.h"
#include "maplayers/basemap/base_map.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_gateway.h"

namespace {

constexpr _Mercator kDefaultCentre{129579213, 48267555};
constexpr uint8_t kDefaultScaleId = 12;
constexpr int32_t kStartDelayMs = 500;
constexpr int32_t kRetryDelayMs = 3000;
constexpr int kDefaultFlingDivisor = 30;

// The map engine is started by the delayed start at most once in the life of the process.
int gStartCounter = 1;

void sStartEngineOnce(Map* map) {
  // Later delayed starts only clear paused; MNCMap_MapRealStartNow and MNCMap_MapSizeRefresh call
  // MapStart directly and bypass this counter.
  if (gStartCounter != 1) return;
  MapStart(map);
  ++gStartCounter;
}

int sReport(MNCMap* m, uint16_t message, MNCWord a1 = 0, MNCWord a2 = 0, MNCWord a3 = 0) {
  return MNCMap_ManagerCallback(m, message, a1, a2, a3, 0, 0);
}

void sBrowseEvent(MNCMap* m, int event, void* data = nullptr) {
  sReport(m, MNC_MAP_MSG_BROWSE, event, reinterpret_cast<MNCWord>(data));
}

// Both download checks of notification 7, then the offer in the main view.
void sDownloadCheck(MNCMap* m, const MNCMapDownloadCheck* check) {
  if (!check || check->cityCode == 0) return;
  // Both checks are called before the test, so a positive city answer does not skip the real-scene
  // one.
  const int cityOffered = ScriptGateway_CityMapOffered(check->cityCode, check->citySubCode);
  const int sceneOffered = ScriptGateway_RealSceneOffered(check->realSceneCode);
  if (!(cityOffered || sceneOffered) || m->currentView != 1) return;
  // The dates are saved even when offer is 0 and no event goes out.
  if (check->offer) sBrowseEvent(m, MNC_BROWSE_DOWNLOAD_OFFER, check->offerData);
  ScriptGateway_SaveOfferDates(check->cityCode, check->realSceneCode);
}

}  // namespace

extern "C" {

MNCMap* MNCMap_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager, int width, int height) {
  if (!map || !managerCallback || !manager) return nullptr;
  auto* m = static_cast<MNCMap*>(ov_calloc(1, sizeof(MNCMap)));
  if (!m) return nullptr;
  m->gestureTimer = ov_tmrcreate();
  m->startTimer = ov_tmrcreate();
  m->header.map = map;
  m->header.type = MNC_MODULE_MAP;
  m->header.Command = MNCMap_Command;
  m->header.Event = MNCMap_Event;
  m->header.InitView = MNCMap_InitView;
  m->header.BackGround = MNCMap_BackGround;
  m->header.managerCallback = managerCallback;
  m->header.manager = manager;
  // Integer halves: 1080 x 1920 gives (540, 960), and an odd 1081 also gives 540.
  m->screenCentre = _Point{static_cast<int16_t>(static_cast<uint16_t>(width) / 2),
                           static_cast<int16_t>(static_cast<uint16_t>(height) / 2)};
  m->flingDivisor = kDefaultFlingDivisor;

  m->centreMercator = kDefaultCentre;
  m->centrePosition = MercatorToPosition(&m->centreMercator);
  m->scaleId = kDefaultScaleId;
  m->zoom = 100;
  m->centrePixel = MNCCommon_GetMapPtCenter(map);

  // Made before the notifications are registered, because MNCHttperr__ErrorThrow drops errors
  // while the record is null.
  m->retry = MNCHttperr_Create(m, sMNCMap_RetryMapStart);
  m->moveTargetZoom = 100;
  MNCMap_MapNotify(m);
  MNCMap_CreateLayers(m, width, height);
  m->gestures = MNCGestureEnables{1, 1, 1, 1, 1, 1};
  return m;
}

void MNCMap_Destroy(MNCMap* m) {
  if (!m) return;
  // The timers go first, since their callbacks work on this record and its layers.
  if (m->gestureTimer) ov_tmrdestroy(m->gestureTimer);
  if (m->startTimer) ov_tmrdestroy(m->startTimer);
  MNCMap_DestroyLayers(m);
  MNCHttperr_Destroy(m->retry);
  // The map object must not call back into a freed module.
  if (m->header.map && m->header.map->notifyUser == m) Map_Notify(m->header.map, nullptr, nullptr);
  ov_free(m);
}

void MNCMap_MapNotify(MNCMap* m) {
  if (m && m->header.map) Map_Notify(m->header.map, sMNCMap_MapNotifyFn, m);
}

int MNCMap_Refresh(MNCMap* m) {
  if (!m || !m->header.map || m->appStopped) return 0;
  // Cancels a start still pending from an earlier refresh and sets paused, without which
  // sMNCMap_DoMapStart would later return at once.
  MNCMap_MapStop(m);
  MapGetImage(m->header.map, &m->centreMercator, &m->centrePixel, m->scaleId, m->zoom, m->rotation, m->overlook,
              static_cast<int16_t>(m->viewWord));
  _Position centre = MercatorToPosition(&m->centreMercator);
  m->status.rotation = m->rotation;
  m->status.overlook = m->overlook;
  m->status.pixelX = m->centrePixel.x;
  m->status.pixelY = m->centrePixel.y;
  m->status.lon = centre.longitude;
  m->status.lat = centre.latitude;
  // Scale id 12 with zoom 100 gives 12.0, with zoom 150 it gives 12.5.
  m->status.level = static_cast<float>(m->scaleId + m->zoom / 100.0 - 1.0);
  sReport(m, MNC_MAP_MSG_STATUS, 0, reinterpret_cast<MNCWord>(&m->status));
  MNCMap_MapStart(m);
  return 1;
}

void MNCMap_MapStart(MNCMap* m) {
  if (!m) return;
  m->appStopped = 0;
  if (m->currentView == 4 || m->currentView == 5) {
    // Without a navi module in its browse-map state the map starts at once.
    uint8_t browsing = 0;
    // The answer is written through the address of a local, so it must arrive before the call
    // returns; with no answer the value stays 0.
    sReport(m, MNC_MAP_MSG_NAVI_BROWSE_STATE, reinterpret_cast<MNCWord>(&browsing));
    if (!browsing) {
      sMNCMap_DoMapStart(m);
      return;
    }
  }
  // Restarting the timer merges a burst of refreshes: with refreshes at 0 and 300 ms the start
  // comes at 800 ms.
  ov_tmrcancel(m->startTimer);
  ov_tmrstart(m->startTimer, kStartDelayMs, sMNCMap_DoMapStart, m);
}

void sMNCMap_DoMapStart(void* module) {
  auto* m = static_cast<MNCMap*>(module);
  // A timer left running by MNCMap_MapStartNow ends here, because that call has already cleared
  // paused.
  if (!m || !m->header.map || !m->paused) return;
  m->paused = 0;
  sStartEngineOnce(m->header.map);
}

void MNCMap_MapStartNow(MNCMap* m) {
  if (!m || !m->header.map) return;
  m->appStopped = 0;
  m->paused = 0;
  sStartEngineOnce(m->header.map);
}

void MNCMap_MapRealStartNow(MNCMap* m) {
  if (!m || !m->header.map) return;
  m->appStopped = 0;
  m->paused = 0;
  MapStart(m->header.map);
}

void MNCMap_AppMapStart(MNCMap* m) { MNCMap_MapRealStartNow(m); }

void MNCMap_MapStop(MNCMap* m) {
  if (!m) return;
  ov_tmrcancel(m->startTimer);
  // A running animation keeps its timer: its steps end in a refresh, which comes through here and
  // would otherwise cancel the animation's next step.
  if (!m->animating) ov_tmrcancel(m->gestureTimer);
  m->paused = 1;
}

void MNCMap_MapRealStop(MNCMap* m) {
  if (!m) return;
  // Read before MNCMap_MapStop overwrites it; MapStop is called only when the module was not
  // paused already.
  bool wasPaused = m->paused;
  MNCMap_MapStop(m);
  if (!wasPaused && m->header.map) MapStop(m->header.map);
  m->paused = 1;
}

void MNCMap_AppMapStop(MNCMap* m) {
  if (!m) return;
  // From here MNCMap_Refresh and MNCMap_MapSizeRefresh return 0 until one of the start functions,
  // or command 24, clears the flag.
  m->appStopped = 1;
  MNCMap_MapRealStop(m);
}

int MNCMap_MapSizeRefresh(MNCMap* m) {
  if (!m || !m->header.map || m->appStopped) return 0;
  m->paused = 0;
  MapStart(m->header.map);
  return 1;
}

int MNCMap_FirtDrawMap(MNCMap* m) {
  if (!m || !m->header.map) return 0;
  // Hands over the view as MNCMap_Refresh does, but ignores appStopped, reports no status and
  // leaves the timers and paused alone.
  MapGetImage(m->header.map, &m->centreMercator, &m->centrePixel, m->scaleId, m->zoom, m->rotation, m->overlook,
              static_cast<int16_t>(m->viewWord));
  return 1;
}

int MNCMap_MapRedraw(MNCMap* m) {
  if (!m || !m->header.map) return 0;
  MapShow(m->header.map);
  return 1;
}

int MNCMap_MapInit(MNCMap* m) {
  if (!m || !m->header.map) return 0;
  MapInit(m->header.map);
  return 1;
}

int MNCMap_MapUpdate(MNCMap* m) {
  if (!m || !m->header.map) return 0;
  MapUpdate(m->header.map);
  return 1;
}

int MNCMap_MapFini(MNCMap* m) {
  if (!m || !m->header.map) return 0;
  // The base map stops its start timer and job before any layer closes.
  if (m->baseMap) McBaseMapQuiesce(McBaseMapControlGetSelf(m->baseMap));
  MapFini(m->header.map);
  return 1;
}

int MNCMap_SendGpsMessageToApp(MNCMap*) { return 1; }

int MNCMap_ManagerCallback(MNCMap* m, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  return m ? Module_Callback(&m->header, message, a1, a2, a3, a4, a5) : 0;
}

void sMNCMap_RetryMapStart(void* module) {
  auto* m = static_cast<MNCMap*>(module);
  if (m && !m->paused) MNCMap_MapStart(m);
}

int sMNCMap_MapNotifyFn(void* module, uint32_t kind, void* data) {
  auto* m = static_cast<MNCMap*>(module);
  if (!m) return 0;
  switch (kind) {
    case MAP_HOST_ANIMATE:
      sBrowseEvent(m, MNC_BROWSE_ANIMATE);
      break;
    case MAP_HOST_REDRAW:
      sBrowseEvent(m, MNC_BROWSE_REDRAW);
      // Set after the event, so a location reset made while the first redraw is being reported
      // still does nothing.
      m->firstRedrawSeen = 1;
      break;
    case MAP_HOST_HTTP_ERROR:
      // The status code travels in the pointer value itself; data is not an address here.
      MNCHttperr__ErrorThrow(m->retry, static_cast<int>(reinterpret_cast<intptr_t>(data)));
      break;
    case MAP_HOST_DOWNLOAD:
      sDownloadCheck(m, static_cast<const MNCMapDownloadCheck*>(data));
      break;
    case MAP_HOST_INITIALISED:
      // From now on MNCMap_MapSize recomputes the centre from the screen instead of keeping the
      // stored one.
      m->firstFullDraw = 1;
      break;
    default:
      break;
  }
  return 1;
}

int MNCMap_BackGround(MNCModule* module, uint8_t) {
  if (!module) return 0;
  // Only pauses the module and cancels its timers; MapStop is not called, and the flag is not
  // used.
  MNCMap_MapStop(reinterpret_cast<MNCMap*>(module));
  return 1;
}

MNCHttperr* MNCHttperr_Create(void* owner, void (*retry)(void* owner)) {
  // Refusing a null callback here lets MNCHttperr__ErrorThrow call it without a check.
  if (!retry) return nullptr;
  auto* record = static_cast<MNCHttperr*>(ov_calloc(1, sizeof(MNCHttperr)));
  if (!record) return nullptr;
  record->owner = owner;
  record->retry = retry;
  record->timer = ov_tmrcreate();
  return record;
}

void MNCHttperr_Destroy(MNCHttperr* record) {
  if (!record) return;
  if (record->timer) ov_tmrdestroy(record->timer);
  ov_free(record);
}

void MNCHttperr__ErrorThrow(MNCHttperr* record, int status) {
  // Status 200 returns before the cancel, so a retry already waiting stays armed.
  if (!record || status == 200) return;
  // Another error restarts the wait: errors at 0 and 2000 ms lead to one retry at 5000 ms. Codes
  // 700 and 701 drop the wait and call back at once.
  ov_tmrcancel(record->timer);
  if (status == 700 || status == 701) {
    record->retry(record->owner);
    return;
  }
  ov_tmrstart(record->timer, kRetryDelayMs, MNCHttperr_TimerExpried, record);
}

void MNCHttperr_ErrorCancel(MNCHttperr* record) {
  if (record) ov_tmrcancel(record->timer);
}

void MNCHttperr_TimerExpried(void* record) {
  auto* r = static_cast<MNCHttperr*>(record);
  if (r && r->retry) r->retry(r->owner);
}

}  // extern "C"
