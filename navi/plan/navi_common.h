// Stateless helpers shared by the navigation engine: mesh-id ranges around a
// position or the screen, range tests, distances, bearings and points along
// lines in Mercator and screen space, and the coarse map level. The file
// helpers (Base_ReadFileInfo, Base_Decompression, ...) live with the platform.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options.h"
#include "platform/file/base_file.h"

#ifdef __cplusplus
extern "C" {
#endif

// Mesh ids. levelIndex is 1-based into the configuration's level table; a
// level without scales, or one the table lacks, gives mesh 0.
uint64_t Public_GetPointMeshID(Map* map, uint8_t levelIndex, _Mercator mercator);
// The range of 15 meshes each way around the position; the low word of maxOut.
uint32_t Base_GetMinMaxMeshID(const MapConfig* config, const _Position* position, uint64_t* minOut, uint64_t* maxOut,
                              uint8_t levelIndex);
// The range of the screen enlarged by factor (below 2: the screen itself).
uint32_t Base_GetScreenMinMaxMeshID(const MapConfig* config, MapCoordinateConvert* converter, uint64_t* minOut,
                                    uint64_t* maxOut, uint16_t height, uint16_t width, uint8_t levelIndex,
                                    int32_t factor);
uint32_t Public_GetScreenMeshID(Map* map, uint8_t levelIndex, int32_t factor, uint64_t* maxOut, uint64_t* minOut);
int Base_MeshIDInMinMax(uint64_t id, uint64_t min, uint64_t max);
// The number of the finest scale whose view holds the positions' box, or 0.
uint8_t Base_MatchMapScaleID(const MapConfig* config, const _Position* positions, int32_t count, _Position* centreOut,
                             uint16_t widthPixels, uint16_t heightPixels);

// Geometry (the Mercator distance and the point along a line come with
// navi/guidance/mercator_line.h).
// Seconds on the library's clock source (ov_clock): the host's clock where it
// sets one, so that timed figures follow a paced replay. Only differences count.
int32_t NaviClockSeconds(void);
double Public_GetMercatorPointDirection(_Mercator a, _Mercator b);
float Public_DistanceBetweenFFPoint(float x1, float y1, float x2, float y2);
double NaviEngineLineAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// Screen bearing of a -> b plus the view's turn, degrees; -1 without options.
double Public_GetDirectionByImage(ScreenOptions* screenOptions, _Mercator a, _Mercator b);
// Foot of p3 on the screen line p1 p2 and the line's bearing; 0 when p1 and p2
// meet on screen.
int Public_InsinuateBetweenImage(Map* map, _Mercator p1, _Mercator p2, _Mercator p3, _Mercator* footOut,
                                 double* bearingOut);
// 3 (region and coarser), 6 (city) or 9 (street) for the current scale.
uint8_t Public_GetMapLevel(Map* map);

#ifdef __cplusplus
}
#endif
