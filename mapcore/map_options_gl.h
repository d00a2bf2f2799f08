// The GL side of the map options: the cairo GL device with the global GL
// dispatch, the drawing painter of the canvas, the cairo GL window surface with
// its context and the GL frame buffer. Made on the GL thread by MapOptionsInit,
// released by MapOptionsClose. Implemented beside the painter (glpainter/);
// painter_standin.cpp holds a GL-free form while that folder is absent.
#pragma once
#include "mapcore/map_options.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when every GL member was made; 0 leaves the options valid with no painter.
int MapOptionsGLSetUp(MapOptions* options);
// Releases the members MapOptionsGLSetUp made and clears them; safe to repeat.
void MapOptionsGLTearDown(MapOptions* options);

#ifdef __cplusplus
}
#endif
