// Plain records the slot caches share with the map core: screen points,
// Mercator points and the map's configuration and options (opaque here).
#pragma once
#include <stdint.h>

#if __has_include("mapcore/geo_types.h")
#include "mapcore/geo_types.h"
#else
#ifdef __cplusplus
extern "C" {
#endif
typedef struct _Point {
  int16_t x;
  int16_t y;
} _Point;

typedef struct _Mercator {
  int32_t x;
  int32_t y;
} _Mercator;
#ifdef __cplusplus
}
#endif
#endif

typedef struct MapConfig MapConfig;
typedef struct MapOptions MapOptions;
