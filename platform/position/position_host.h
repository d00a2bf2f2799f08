// Process-wide records of the position backend, shared with library load and unload.
#pragma once
#include <jni.h>

#include "platform/position/ov_position.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_gpslistener_s ov_gpslistener;

// The GPS listener while GPS is started, else null.
extern ov_gpslistener* gps;
// The network-location handle made last, until it is destroyed.
extern ov_llocation* sys_llocation;
// The one SensorDetector host object, made by the first sensor start; the
// library unload deletes this global reference.
extern jobject sensorobject;

// Deletes the sensor object's global reference (library unload); a later
// sensor start makes a new host object.
void sys_sensorrelease(JNIEnv* env);

#ifdef __cplusplus
}
#endif
