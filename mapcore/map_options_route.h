// Route-line drawing of the map options: the route in its colours, dashed
// legs, bus dashes and the direction arrow, with the textures they are drawn
// with (made on the first drawing that needs them, on the GL thread, and
// released by MapOptionsClose). Polylines are in screen pixels.
#pragma once
#include <stdint.h>

#include "glpainter/route_line_geometry.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_options_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// Route items: first polyline point, first six-vertex group (written by the
// drawing) and colour index 0-6 (0 red, 1 green, 2 yellow on screen).
typedef GLNaviLineSection MapNaviLineItem;

// Copies the points as floats, growing the points block to the point count
// when it is full. 1, or 0 (with capacity 0) for a null argument or no memory.
int32_t GPolylineToGFPolyline(GFPolyline* out, const GPolyline* in);

void MapOptionDrawNaviLine(MapOptions* options, const GPolyline* polyline, int32_t ignored, MapNaviLineItem* items,
                           uint32_t itemCount, float alpha);
void MapOptionDrawDashLine(MapOptions* options, const GFPolyline* line, uint8_t width, float alpha);
void MapOptionBusDrawDashLine(MapOptions* options, const GFPolyline* line, uint8_t width, float alpha, uint8_t second);
void MapOptionDrawNaviLineArrow(MapOptions* options, const GFPolyline* line, uint8_t width, float alpha);

void MapOptionsNaviTexInit(MapOptions* options);
void MapOptionsNaviTexCoordinateInit(MapOptions* options);
void MapOptionDashLineTexInit(MapOptions* options);
void MapOptionsNaviArrowTexInit(MapOptions* options);
void MapOptionBusDashLineRedTexInit(MapOptions* options);
void MapOptionBusDashLineBlueTexInit(MapOptions* options);
// Releases the seven route textures with their cairo contexts and surfaces
// and the seven vertex arrays.
void MapOptionsNaviTexCancle(MapOptions* options);

#ifdef __cplusplus
}
#endif
