// WGS-84 to GCJ-02 offset of GPS positions, in units of 1/3,600,000 degree.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result codes written into both outputs when the position is refused.
enum {
  GPS_OFFSET_WEST = 1,      // longitude below 72.004 degrees
  GPS_OFFSET_EAST = 2,      // longitude above 137.8347 degrees
  GPS_OFFSET_SOUTH = 3,     // latitude below 0.8293 degrees
  GPS_OFFSET_NORTH = 4,     // latitude above 55.8271 degrees
  GPS_OFFSET_OVERFLOW = 5,  // the shifted position does not fit 32 bits
};

// Writes the shifted position, or one result code into both outputs. Returns
// 0 for a shifted position, else the code.
int encryption_gps(int32_t longitude, int32_t latitude, int32_t* outLongitude, int32_t* outLatitude);

double offset_lon_series(double x, double y);
double offset_lat_series(double x, double y);
double offset_lon_degrees(double latitude, double d);
double offset_lat_degrees(double latitude, double d);
double offset_sin(double x);

#ifdef __cplusplus
}
#endif
