// The map's state record: screen and canvas views, pixel-mesh edges, the scale
// configuration, the pixel meshes the current view needs, the GL side through
// which the layers draw, and the traffic area configuration. The options'
// GL and route parts and the options themselves build on it.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "mapcore/pixel_mesh_memory.h"
#include "mapcore/road_condition_config.h"
#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CanvsOptions {
  _Point centrePoint;
  _Mercator centre;
  uint8_t scaleId;
  uint8_t needFlag;
  uint8_t networkFlag;  // cleared at the start of every frame; set by the data sources
  uint16_t canvasWidth;
  uint16_t canvasHeight;
  ov_img* image;  // not set by the system; released at close when set
  cairo_t* cairo;
  cairo_surface_t* surface;
  MapCoordinateConvert* converter;
} CanvsOptions;

typedef struct MeshOptions {
  int16_t option[2];  // copied into every needed-mesh entry
  uint16_t edgeWidth;
  uint16_t edgeHeight;
  uint16_t edgeWidthCopy;
  uint16_t edgeHeightCopy;
} MeshOptions;

typedef struct ScreenOptions {
  _Point centrePoint;
  _Mercator centre;
  int16_t rotation;
  int16_t overlook;
  int16_t axisScale;
  uint8_t scaleId;
  int32_t zoom;
  uint16_t screenWidth;
  uint16_t screenHeight;
  ov_img* image;             // not set by the system; released at close when set
  cairo_t* cairo;            // cairo context over the GL surface
  cairo_surface_t* surface;  // cairo GL window surface, canvas side square
  MapCoordinateConvert* converter;
} ScreenOptions;

// Route polyline of the route-line drawing.
typedef struct GFPolyline {
  uint32_t capacity;
  uint32_t count;
  float* points;  // capacity pairs
} GFPolyline;

// Route colours: red, green, yellow, grey, pink, blue, brown.
enum { MAP_NAVI_COLOURS = 7 };

// One route colour's gradient texture with the cairo surface it was drawn on.
typedef struct MapNaviTexture {
  GLTexture* texture;
  cairo_t* cairo;
  cairo_surface_t* surface;
} MapNaviTexture;

// The route vertices of one colour gathered for a draw.
typedef struct MapNaviVertices {
  float* vertices;    // x, y, z each
  uint32_t capacity;  // vertices
  uint32_t count;
  uint8_t colour;
} MapNaviVertices;

typedef struct MapOptions {
  uint8_t roadConditionShown;
  CanvsOptions canvsOptions;
  MeshOptions meshOptions;
  ScreenOptions screenOptions;
  MapConfig* config;
  PixelMeshMemory* pixelMeshMemory;
  PixelMeshMemory* baseMapPixelMeshMemory;  // borrowed
  int16_t screenOffset[2];
  ov_img* screenImage;  // returned by MapGetImage; not set by the system
  void* scratch;
  GLCairoDevice* device;
  GLPainter* painter;
  GLFramebuffer* framebuffer;
  RoadConditionConfig* trafficConfig;
  MapNaviTexture naviTextures[MAP_NAVI_COLOURS];
  MapNaviVertices naviVertices[MAP_NAVI_COLOURS];
  float* naviTexCoords;  // pairs
  uint32_t naviTexCoordCount;
  int16_t naviLineWidth;
  GFPolyline routePolyline;
  GLTexture* dashTexture;
  GLTexture* arrowTexture;
  GLTexture* busDashTexture2;
  GLTexture* busDashTexture1;
  uint8_t routeTexturesReady;
  uint8_t dashTextureReady;
  uint8_t arrowTextureReady;
  uint8_t busDashTexturesReady;
} MapOptions;

uint32_t calCanvsSize(uint16_t width, uint16_t height);

#ifdef __cplusplus
}
#endif
