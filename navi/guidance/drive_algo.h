// The route matcher: one fix at a time onto the planned route, the distance
// travelled along it, the matching state, the guidance elements of a matched
// fix and the guidance result; and the guidance handle the engine reaches it
// through, with the voice announcements.
#pragma once
#include <stdint.h>

#include "navi/guidance/navi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NAVI_VOICE_DEFAULT "res/navigation/voicedefault.rs"

typedef struct DriveMismatch {
  uint8_t flag;
  uint8_t count;
  uint32_t clock;
  uint32_t accumulated;  // ms
} DriveMismatch;

typedef struct _DriveAlgo {
  _Position stStart;
  _Position stEnd;
  _Position stRouteFirst;
  _Position stRouteLast;
  uint32_t dwRouteLength;
  DriveRouteMeshNode* pRouteMeshList;
  DrvTipMesh* pTipMeshes;
  uint32_t dwTipMeshCount;
  DrvLineDescription* pLineDescription;
  NaviMatchFix stReference;
  DriveMismatch stNoMatch;
  DriveMismatch stBackward;
  uint32_t dwBackwardDistance;
  DriveMismatch stFarStart;
  uint32_t dwState;
  _Position stSelectedPos;
  double dSelectedSpeed;
  double dSelectedDirection;
  uint8_t uSelectedKind;
  uint32_t dwSelectedMeshDistance;
  double dDirectionToEnd;
  double dEarlierDistance;
  double dTravelled;
  ov_wchar* pRoadName;
  ov_wchar* pNextRoadName;
  NaviCueOtherPoint* pOtherCue;
  NaviCueVoicePoint* pVoiceCue;
  NaviDirectionArrow* pArrow;
  uint8_t bFound;
  DriveRouteMeshNode* pCandidateMesh;
  uint32_t dwCandidateIndex;
  uint32_t dwCandidateDistance;
  double dCandidateAngle;
  _Position stCandidatePoint;
  double dCandidateAlong;
  uint8_t uCandidateKind;
  uint32_t dwCandidateMeshDistance;
  uint8_t bMatchedNow;
  uint8_t bMatchedAny;
  uint8_t bStarted;
  uint8_t bFinishByDistance;
  NaviAlgoResult* pResult;
  double dLastCueDistance;
  uint8_t bVoiceBusy;
  int32_t iLastCueId;
  uint8_t uLastCuePriority;
  uint32_t dwLastOtherCueDistance;
  uint8_t bStartPending;
  double dLastAlong;
  double dLastPerpendicular;
  uint32_t dwStuckCount;
  NaviCueGuidePoint* pGuidePoint;
  const DrvInfo* pVoiceTexts;
  int32_t iVoiceType;
  uint8_t uOffRouteCount;
  char** ppYawVoices;
  uint8_t uYawVoiceCount;
} _DriveAlgo;

_DriveAlgo* DriveAlgoCreate(void);
int DriveInit(_DriveAlgo* algo);
void DriveAlgo_Setting(_DriveAlgo* algo, uint32_t routeLength, const _Position* start, const _Position* end,
                       const _Position* routeFirst, const _Position* routeLast, uint8_t finishByDistance,
                       const DrvInfo* voiceTexts, int32_t voiceType);
NaviAlgoResult* DriveAlgoGetMatch(_DriveAlgo* algo, const NaviMatchFix* fix, DriveRouteMeshNode* routeMeshes,
                                  DrvTipMesh* tipMeshes, uint32_t tipMeshCount, DrvLineDescription* lines);
void DriveAlgo_SetVoiceBusying(_DriveAlgo* algo, uint8_t busy);
uint8_t DriveAlgoGetOffRoute(const _DriveAlgo* algo);
void DriveAlgoContinueNaviReset(_DriveAlgo* algo);
void DriveAlgoStopNaviReset(_DriveAlgo* algo);
void DriveAlgoDestroy(_DriveAlgo* algo);

// Outcomes.
NaviAlgoResult* DriveTranslateOutput(_DriveAlgo* algo);
void DriveYawNextProcess(_DriveAlgo* algo);
void DriveOutRouteNextProcess(_DriveAlgo* algo, const NaviMatchFix* fix);
void DriveFinishNextProcess(_DriveAlgo* algo);
void DriveYawingProcess(_DriveAlgo* algo);

// The guidance handle.
typedef struct NaviAlgo {
  _DriveAlgo* pDrive;
} NaviAlgo;

NaviAlgo* NaviAlgoCreate(void);
void NaviAlgoDestroy(NaviAlgo* handle);
void NaviAlgo_SettingStart(NaviAlgo* handle, uint32_t routeLength, const _Position* start, const _Position* end,
                           const _Position* routeFirst, const _Position* routeLast, uint8_t finishByDistance,
                           const DrvInfo* voiceTexts, int32_t voiceType);
NaviAlgoResult* NaviAlgoGetNaviAlgoInfo(NaviAlgo* handle, const NaviMatchFix* fix, DriveRouteMeshNode* routeMeshes,
                                        DrvTipMesh* tipMeshes, uint32_t tipMeshCount, DrvLineDescription* lines);
void NaviAlgo_SetVoiceBusy(NaviAlgo* handle, int32_t busy);
void NaviAlgoStopResetAlgo(NaviAlgo* handle);
void NaviAlgoContinueResetAlgo(NaviAlgo* handle);
uint8_t NaviAlgoGetOffRoute(const NaviAlgo* handle);

// Voice builders: each fills a voice cue the caller made or emptied.
void NaviAlgoVoiceNaviStart(NaviCueVoicePoint* voice, uint32_t routeLength, const DrvInfo* texts);
void NaviAlgoVoiceNaviFinish(NaviCueVoicePoint* voice, const DrvInfo* texts);
void NaviAlgoVoiceCommon(NaviCueVoicePoint* voice, const DrvInfo* texts, const DrvTip* tip, int flag);
void NaviAlgoVoiceOffRoute(_DriveAlgo* algo, NaviCueVoicePoint* voice);
// The yaw voices of the voice type in a voice file's JSON text; a new
// ov_malloc array of copies (count in *countOut, at most 255) or null.
char** NaviAlgoParseYawVoices(const uint8_t* text, uint32_t length, int32_t voiceType, uint8_t* countOut);

#ifdef __cplusplus
}
#endif
