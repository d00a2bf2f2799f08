// Clipping of building polygons and segments to a mesh rectangle, the coarse
// segment test of the base map and labels, and point and box rotation.
// A clip rectangle comes as two words: origin (x low 16 bits, y high 16 bits,
// signed) and size (width low, height high, unsigned); both bounds belong to it.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sutherland-Hodgman against the four sides. capacity is the size of each of
// the scratch and output arrays; a result that would not fit returns -1 with
// nothing written past them. Otherwise the output vertex count (0 for an empty input).
int32_t clip_polygon(uint32_t origin, uint32_t size, int32_t count, const float* inX, const float* inY, float* tmpX,
                     float* tmpY, float* outX, float* outY, int32_t capacity);
// Liang-Barsky on segment[4] = x0, y0, x1, y1 (clipped in place): 1 when a part
// of positive length remains.
int _rtPruneLB(float* segment, uint32_t origin, uint32_t size);
// The same test in truncated 16-bit arithmetic; lenient by design.
int IsLineInRectangle(const float* segment, uint32_t origin, uint32_t size);
// 1 when any segment of the polyline, shifted by the packed offset, passes IsLineInRectangle.
int testInRange(int32_t count, const _Point* points, uint32_t offset, uint32_t origin, uint32_t size);
// Packed points (x low 16 bits, y high 16 bits); a positive angle (radians) turns
// counter-clockwise on the screen.
uint32_t PointRotate(uint32_t centre, uint32_t point, double angle);
// Bounding box of the rectangle turned by the angle in degrees.
void RetancgleRotate(_Rectangle* rect, double degrees);

#ifdef __cplusplus
}
#endif
