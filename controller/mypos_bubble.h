// The my-position bubble (module type 12, view name "mypositionbubble"): a
// callout above the user's own position with a pressable button, a title with
// a description of the place that a script looks up, and the fix's accuracy.
// The picture is composed once with cairo and the platform font into an
// off-screen image, uploaded as a GL texture and drawn at the position's
// screen point; opening can glide the map so the position comes to the
// centre. The module joins the map as a control of layer 1: its update message
// builds the picture, its draw message draws it.
//
// Threading: no lock but the map's global cairo mutex around the picture
// build (the map's workers draw with cairo too). Commands, touches, timers and
// the map's draw pass arrive on the host's main queue with the GL context current.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "controller/mypos_module.h"
#include "glpainter/gl_objects.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// The seven picture pieces, in their order.
enum {
  MCBUBBLE_BUTTON = 0,
  MCBUBBLE_BUTTON_PRESSED,
  MCBUBBLE_LEFT_CAP,
  MCBUBBLE_RIGHT_CAP,
  MCBUBBLE_FILL,  // its height is the body's
  MCBUBBLE_SEPARATOR,
  MCBUBBLE_POINTER,  // its height is the picture's
  MCBUBBLE_PIECES
};

// Parts of the bubble: placement and hit rectangles.
enum { MCBUBBLE_PART_LEFT = 0, MCBUBBLE_PART_CENTRE, MCBUBBLE_PART_RIGHT, MCBUBBLE_PARTS };

// States.
enum { MCBUBBLE_IDLE = 0, MCBUBBLE_PRESSED = 1, MCBUBBLE_SHOWN = 4 };

enum {
  MCBUBBLE_MARGIN = 8,
  MCBUBBLE_CLOSE_MS = 10000,
  MCBUBBLE_WAIT_IMAGE_MS = 50,
  MCBUBBLE_MOVE_MS = 20,
  MCBUBBLE_GLIDE_STEP = 30,
  MCBUBBLE_GLIDE_MIN = 19  // a distance up to this many pixels glides not at all
};

typedef struct MCBubblePiece {
  uint16_t width;
  uint16_t height;
  ov_img* image;
  void* surface;  // cairo_surface_t over the image's pixels
} MCBubblePiece;

typedef struct MypositionbubbleStrData {
  ov_wchar* title;
  ov_wchar* description;  // from the script, may be absent
  ov_wchar* label;
  ov_wchar* accuracy;  // built from the radius
  ov_wchar* nearUnit;
  ov_wchar* farUnit;
  int32_t longitude;
  int32_t latitude;
} MypositionbubbleStrData;

typedef struct MCMypositionbubble {
  MNCModule header;
  MapControl* control;
  Map* map;
  ov_ft* font;
  MCBubblePiece pieces[MCBUBBLE_PIECES];
  // The picture.
  ov_img* target;
  GLTexture* texture;
  void* cairo;    // cairo_t on surface
  void* surface;  // cairo_surface_t over the target's pixels
  uint16_t targetWidth;
  uint16_t targetHeight;
  uint8_t glReady;  // target, surfaces and texture made on the GL thread
  // Measured text widths and the columns.
  uint16_t titleWidth;
  uint16_t descriptionWidth;
  uint16_t labelWidth;
  uint16_t accuracyWidth;
  uint16_t centreWidth;              // L
  uint16_t rightWidth;               // R
  _Rectangle place[MCBUBBLE_PARTS];  // inside the picture
  _Rectangle hit[MCBUBBLE_PARTS];    // on the screen
  uint16_t drawnWidth;
  uint16_t drawnHeight;
  uint16_t offset;  // subtracted from the position's screen y
  ov_wchar* ellipsis;
  uint32_t state;
  uint16_t margin;
  // Glide to the centre.
  ov_tmr* glideTimer;
  uint8_t glideActive;
  uint8_t rightOfCentre;
  uint8_t belowCentre;
  int32_t glideDx;
  int32_t glideDy;
  int32_t glideLength;
  int16_t glideDone;
  _Point glidePoint;
  _Point savedCentre;
  // Description requests.
  uint8_t requestPending;
  uint8_t descriptionReceived;
  uint8_t textureReady;
  uint8_t ready;
  uint8_t shown;
  ov_tmr* closeTimer;
  uint8_t closeStarted;
  int32_t accuracy;  // metres
  uint8_t autoCentre;
  _GpsDetailInfo gps;
  uint8_t hasGps;
  MypositionbubbleStrData* strings;
  uint8_t stringsLoaded;
  int32_t longitude;  // current position, _Position units
  int32_t latitude;
  int32_t describedLongitude;
  int32_t describedLatitude;
  uint16_t drawWidth;
  uint32_t scriptUser;  // the module as the description script's user id
} MCMypositionbubble;

// Makes the module: the pieces and texts of "res/logic/logic.rs", the font,
// the timers and its map control (layer 1). Null when an argument is null,
// memory runs out or the map refuses the control.
MCMypositionbubble* MNCMypositionbubble_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager);
void MNCMypositionbubble_Destroy(MCMypositionbubble* module);

int MCMypositionbubble_Command(MNCModule* module, uint16_t command, MNCWord a, MNCWord p, MNCWord n, MNCWord unused4,
                               MNCWord unused5);
int MCMypositionbubble_Show(MCMypositionbubble* module);
void MCMypositionbubble_Cancelbubble(MCMypositionbubble* module);
int MCMypositionbubble_TouchDown(MCMypositionbubble* module, const _Point* point);
int MCMypositionbubble_TouchUp(MCMypositionbubble* module, const _Point* point);
// 1 the button, 3 the centre column, 2 the right column, 0 elsewhere.
int MCMypositionbubble_TouchEvent(MCMypositionbubble* module, const _Point* point);
// Builds the picture; the centre column's width.
uint16_t MCMypositionbubble_CreateTextImage(MCMypositionbubble* module);
void MCMypositionbubble_DrawBubble(MCMypositionbubble* module);
// A new PoiBubbleInfo the caller frees with its strings; null for a null module.
PoiBubbleInfo* MCMypositionbubble_Data(MCMypositionbubble* module);
int MCLoadMypositionbubbleStrData(MCMypositionbubble* module);
void MCClearMypositionbubbleStrData(MCMypositionbubble* module);
int MCAbortMypositiondescription(MCMypositionbubble* module);
void MCMypositionbubble_MapFini(MCMypositionbubble* module);
// The map control handler: 3 draw, 5 update (build the picture), 7 init, 8 fini.
int MCMypositionbubble_Mapcallback(void* module, uint32_t message, void* argument);

#ifdef __cplusplus
}
#endif
