// Junction pictures and bus routes of the navi module. The module keeps one
// scene record (background picture, arrow picture and arrow points) read from
// a local real-scene package or from the pair of files the online client
// caches; a kind-5 cue naming a new junction asks for it, the app fetches it
// (navi command 34). The bus operations start bus planning from the web page's
// settings in the script module data, hand the engine's bus texts back to the
// bus script and pass traffic-route line data to the engine.
//
// Threading: no lock; engine reports and commands arrive on the host's main
// queue one at a time.
#pragma once
#include <stdint.h>

#include "controller/navi/navi_module.h"
#include "navi/guidance/navi_records.h"
#include "platform/ov_file.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NAVI_REALSCENE_FOLDER "fs1:/quilmar/realscene"
#define NAVI_REALSCENE_PACKAGE "fs1:/quilmar/realscene/%u"
#define NAVI_REALSCENE_ONLINE_B "fs1:/quilmar/onlinerealscene/%u/B%u"
#define NAVI_REALSCENE_ONLINE_A "fs1:/quilmar/onlinerealscene/%u/A%u"
// The largest picture or point block read from a file (a bigger announced size
// is refused rather than allocated).
#define NAVI_REALSCENE_MAX_BYTES (8u << 20)

// Opens the local package of the id (closing the one open before): 1 when it
// opened. A missing folder is created; a missing folder or file, or a failed
// open, empties the scene record and gives 0.
int MNCNavi_OpenRealSceneFile(MNCNavi* module, uint32_t id);
// Reads background a and arrow b (numbers from 1; 0 leaves that half as it
// was) from the open package into the scene record and returns it; null when
// no package is open. A number beyond the package's counts or a record that
// does not fit the file empties the record.
NaviRealScene* MNCNavi_GetRealSceneData(MNCNavi* module, int reserved, uint32_t background, uint32_t arrow);
// Fills the scene record from the online client's cache files of junction id
// when both exist and both heads match (B: flag bit 0, A: flag bit 1); a head
// mismatch or a damaged file empties it.
void MNCNavi_GetRealSceneDataByOnlineRealSceneFile(MNCNavi* module, uint32_t id, uint32_t background, uint32_t arrow);
// Reads the 9-byte head: true when id, flag bit and number all match.
int sMNCNavi_CheckOnlineSceneHead(ov_file* file, uint32_t id, uint32_t number, uint8_t flag);
// Frees the three buffers of the scene record, clears their references and
// forgets the junction last asked for (the module is done with pictures).
void sMNCNavi_ClearSceneData(MNCNavi* module);

// A kind-5 cue's guide point: when its junction (city, back and arrow id)
// differs from the one last asked for, the pictures are read: local package,
// else the online files, else an online request. While the record stays empty
// the next cue or MNCNavi_GetRealScene reads again. Null changes nothing.
void MNCNavi_RealSceneGuide(MNCNavi* module, const NaviCueGuidePoint* guide);
// The scene for the app (navi command 34): reads again when still pending;
// null while the record is empty.
NaviRealScene* MNCNavi_GetRealScene(MNCNavi* module);

// The bus plan settings a web page leaves in the module data, a JSON text:
// plan type, time and the trip's ends ("slon", "slat", "elon", "elat"; a
// missing or non-integer value reads 0). 0 for anything but a JSON object.
int MNCNavi_ReadBusSettings(const char* text, int32_t* planType, int32_t* time, int32_t positions[4]);
// Starts bus planning from the module data 'web' 'busplansetting_ptp'.
int MNCNavi_BusStart(MNCNavi* module, int start);
int MNCNavi_BusGetDetails(MNCNavi* module, const char* text);
// Kind 0: bus plan data, kind 1: bus details; stored in the module data and
// announced to the bus script.
void sSendBusDataToLua(int kind, const char* text);
// Sets a bus or traffic route from JSON and tells the traffic-route module.
int MNCNavi_SendTrafficRouteLineData(MNCNavi* module, const char* json);

#ifdef __cplusplus
}
#endif
