// Small geometry of positions, Mercator points, screen lines, rectangles and
// 2D vectors. Integer members work on screen pixels; the F twins on floats.
// Truth values come in the low byte of an int. Results that leave an integer
// range saturate.
#pragma once
#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Positions (metres on a sphere of radius 6371229) and Mercator points.
double DistanceBetweenPosition(const _Position* a, const _Position* b);
double DistanceBetweenMercator(const _Mercator* a, const _Mercator* b);
// Compass bearing from a to b: 0 north, 90 east.
double DirectionBetweenPosition(const _Position* a, const _Position* b);
int ParallelBetweenPosition(const _Position* a, const _Position* b);
int ParallelBetweenMercator(const _Mercator* a, const _Mercator* b);
int VerticalBetweenPosition(const _Position* a, const _Position* b);
int VerticalBetweenMercator(const _Mercator* a, const _Mercator* b);
double SlopeBetweenPosition(const _Position* a, const _Position* b);
double SlopeBetweenMercator(const _Mercator* a, const _Mercator* b);
FPosition PositionMinus(const FPosition* u, const FPosition* v);
FMercator MercatorMinus(const FMercator* u, const FMercator* v);
int32_t PositionMultiplyCross(const FPosition* u, const FPosition* v);
int32_t MercatorMultiplyCross(const FMercator* u, const FMercator* v);
int IncludeBetweenPosition(const _Position* p, const _Position* a, const _Position* b);
int IncludeBetweenMercator(const _Mercator* p, const _Mercator* a, const _Mercator* b);
// The point of segment a-b nearest to p.
_Position InsinuateBetweenPosition(const _Position* p, const _Position* a, const _Position* b);
_Mercator InsinuateBetweenMercator(const _Mercator* p, const _Mercator* a, const _Mercator* b);
FMercator MercatorToFMercator(const _Mercator* m);

// Lines.
int LineParallel(const _Line* l);
int FLineParallel(const FLine* l);
int LineVertical(const _Line* l);
int FLineVertical(const FLine* l);
double LineSlope(const _Line* l);
double FLineSlope(const FLine* l);
int LineIntersect(const _Line* l1, const _Line* l2);
int FLineIntersect(const FLine* l1, const FLine* l2);
_Point LineIntersection(const _Line* l1, const _Line* l2);
FPoint FLineIntersection(const FLine* l1, const FLine* l2);
uint32_t LineLength(const _Line* l);
double FLineLength(const FLine* l);
int LineIncludeV(const _Line* l, const _Point* p);
int FLineIncludeV(const FLine* l, const FPoint* p);

// Rectangles: edges, containment, overlap, clipping.
_Line RectangleLeft(const _Rectangle* r);
_Line RectangleRight(const _Rectangle* r);
_Line RectangleTop(const _Rectangle* r);
_Line RectangleBottom(const _Rectangle* r);
FLine FRectangleLeft(const FRectangle* r);
FLine FRectangleRight(const FRectangle* r);
FLine FRectangleTop(const FRectangle* r);
FLine FRectangleBottom(const FRectangle* r);
int RectangleIncludeV(const _Rectangle* r, const _Point* p);
int FRectangleIncludeV(const FRectangle* r, const FPoint* p);
int RectangleIncludeL(const _Rectangle* r, const _Line* l);
int FRectangleIncludeL(const FRectangle* r, const FLine* l);
int RectangleIncludeR(const _Rectangle* outer, const _Rectangle* inner);
int FRectangleIncludeR(const FRectangle* outer, const FRectangle* inner);
int RectangleOverlap(const _Rectangle* a, const _Rectangle* b);
int FRectangleOverlap(const FRectangle* a, const FRectangle* b);
int RectangleOverlapLine(const _Rectangle* r, const _Line* l);
int FRectangleOverlapLine(const FRectangle* r, const FLine* l);
// 1 and l clipped in place to r, or 0 (nothing to clip or no crossing).
int RectangleClipLine(const _Rectangle* r, _Line* l);
int FRectangleClipLine(const FRectangle* r, FLine* l);
// 1 and b replaced by the common part of a and b, or 0 when they do not overlap.
int RectangleClip(const _Rectangle* a, _Rectangle* b);
int FRectangleClip(const FRectangle* a, FRectangle* b);

// Vectors (two doubles each).
uint32_t VectorDistance(const FPoint* u, const FPoint* v);
double FVectorDistance(const FPoint* u, const FPoint* v);
FPoint VectorMinus(const FPoint* u, const FPoint* v);
FPoint FVectorMinus(const FPoint* u, const FPoint* v);
FPoint VectorMultiply(const FPoint* v, int32_t k);
FPoint FVectorMultiply(const FPoint* v, int32_t k);
int32_t VectorMultiplyCross(const FPoint* u, const FPoint* v);
double FVectorMultiplyCross(const FPoint* u, const FPoint* v);

// Pieces of the polyline inside the rectangle (list owned by the caller), or null.
GPolylinePiece* RectClipPolyline(const GPolyline* polyline, const _Rectangle* rect);
// Frees a list made by RectClipPolyline.
void RectClipPolylineFree(GPolylinePiece* pieces);

#ifdef __cplusplus
}
#endif
