// The my-position module (module type 4, view name "myposition"): draws the
// device's own position on the map as a blinking direction icon with a
// translucent accuracy circle, and two point markers the navigation side
// places. It keeps its own copy of the latest GPS record, answers the position
// of its icon and asks the manager for a position bubble when the icon is hit.
// It joins the map as a control of layer 1 and draws in the map's draw pass.
//
// Threading: no lock is taken. Manager commands, the map's draw pass (GL calls)
// and the redraw timer all reach the module on the host's main queue, one at a
// time, with the map's GL context current; the host must keep them so.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "controller/resource_manager.h"
#include "glpainter/gl_objects.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// A drawn point; also the layout commands 5 and 6 take. A block whose x or y
// is 0 is unset and not drawn; of the markers only the Mercator point is used.
typedef struct MypositionMark {
  int32_t x;       // Mercator
  int32_t y;       // Mercator
  int32_t radius;  // accuracy, metres
  double heading;  // degrees
  double speed;
  uint32_t state;
} MypositionMark;

// A position bubble request (messages 2 and 3). The sender frees the four
// strings after the message: the receiver must copy what it keeps.
typedef struct PoiBubbleInfo {
  ov_wchar* name;
  MNCWord word1;
  ov_wchar* title;
  ov_wchar* text;
  ov_wchar* address;
  int32_t longitude;  // _Position units
  int32_t latitude;
  int32_t kind;
  MNCWord word8;
  int32_t radius;  // accuracy, metres
  MNCWord word10;
  MNCWord word11;
} PoiBubbleInfo;

// The my-position module's commands (MCMyposition_Command); 7, 8, 11 and
// numbers above the last have no effect.
enum {
  MCMYPOS_CMD_DRAW_TYPE_FROM_LOCATION = 0,  // a1, a2: the location state
  MCMYPOS_CMD_DRAW_TYPE = 1,
  MCMYPOS_CMD_GPS_INFO = 2,  // a2 record (copied), a3 follow
  MCMYPOS_CMD_HEADING = 3,
  MCMYPOS_CMD_NAVI_POSITION = 4,  // a2 record, a3 follow
  MCMYPOS_CMD_MARKER1 = 5,
  MCMYPOS_CMD_MARKER2 = 6,
  MCMYPOS_CMD_NAVI_DIRECTION = 7,
  MCMYPOS_CMD_LOCATE_CANCELLED = 8,
  MCMYPOS_CMD_POSITION = 9,  // a5 out position
  MCMYPOS_CMD_SHOW_BUBBLE = 10,
  MCMYPOS_CMD_LOCATION_NOTICE = 11,  // from the location module; nothing
  MCMYPOS_CMD_START = 12,
  MCMYPOS_CMD_STOP = 13
};

// Texture slots: the icon with heading and its blink phase, the icon without
// heading and its blink phase, the two markers, the navigation-view icon and
// the navigation-view icon's second slot (nothing loads it).
enum {
  MCMYPOS_TEX_ICON = 0,        // 3000
  MCMYPOS_TEX_ICON_BLINK = 1,  // 3001
  MCMYPOS_TEX_DOT = 2,         // 3002
  MCMYPOS_TEX_DOT_BLINK = 3,   // 3003
  MCMYPOS_TEX_MARKER1 = 4,     // 2003
  MCMYPOS_TEX_MARKER2 = 5,     // 2004
  MCMYPOS_TEX_NAVI = 6,        // 2043
  MCMYPOS_TEX_NAVI_SPARE = 7,
  MCMYPOS_TEX_COUNT = 8
};

enum { MCMYPOS_REDRAW_MS = 40, MCMYPOS_BLINK_MS = 800, MCMYPOS_BUBBLE_HALF = 40 };

typedef struct MCMyposition {
  MNCModule header;
  MapControl control;  // registered with the map; unregistered on destroy
  MNCResTexture* textures[MCMYPOS_TEX_COUNT];
  MypositionMark own;
  MypositionMark marker1;
  MypositionMark marker2;
  uint32_t drawType;  // 0, 1: rotated icon; 2: unrotated; other: none
  uint8_t showCircle;
  uint8_t showIcon;
  uint8_t showMarker1;
  uint8_t showMarker2;
  uint8_t showNaviIcon;
  uint8_t bubbleOnUpdate;
  double pixelRadius;
  GLBuffer* circleBuffer;
  _GpsDetailInfo gpsInfo;  // the module's own copy of the latest record
  uint8_t hasGpsInfo;
  uint32_t view;
  ov_tmr* redrawTimer;
  uint8_t blinkPhase;
  uint32_t lastBlink;
  uint8_t redraw;
  uint8_t initialised;
} MCMyposition;

MCMyposition* MCMyposition_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager);
// Unregisters the control, releases GL resources still held, frees the module.
void MCMyposition_Destroy(MCMyposition* module);

// Module header operations.
int MCMyposition_Command(MNCModule* module, uint16_t command, MNCWord a, MNCWord p, MNCWord n, MNCWord buf, MNCWord m);
int MCMyposition_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3,
                       MNCWord a4);
int MCMyposition_InitView(MNCModule* module, int view, uint8_t inView);
int MCMyposition_BackGround(MNCModule* module, uint8_t flag);

int MCMyposition_ManagerCallback(MCMyposition* module, uint16_t message, MNCWord a, MNCWord b, MNCWord c, MNCWord d,
                                 MNCWord e);
// The map control handler: 3 draw, 5 update, 7 init, 8 fini.
int MCMyposition_Mapcallback(void* module, uint32_t message, void* argument);
void MCMyposition_MapInit(MCMyposition* module);
void MCMyposition_MapFini(MCMyposition* module);
void MCMyposition_Draw(MCMyposition* module);

// The record is read, never kept: the caller still owns it.
int MCMyposition_SetMypositionGPSInfo(MCMyposition* module, const _GpsDetailInfo* info);
uint16_t MCMyposition_GetMCMyposHeight(MCMyposition* module);
void MCMyposition_SetMyposDrawType(MCMyposition* module, uint32_t type);
// 1 when a bubble request went out: point must lie within 40 pixels of the icon.
int MCMyposition_ShowMypositionBubble(MCMyposition* module, const _Point* point, int flag);
void MCMyposition_ClickLocationBtnShowBubble(MCMyposition* module);
void MCMyposition_sTimerFn(void* module);

#ifdef __cplusplus
}
#endif
