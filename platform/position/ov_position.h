// Satellite positioning, the host's network location and motion sensors.
// Each has one process-wide listener; fixes and readings come from the host
// on its main thread and are handed on unchanged.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A fix: the host's four values, in the order it reported them.
typedef struct ov_gpsfix {
  double value[4];
} ov_gpsfix;

// A network location: the host's three values, in its order.
typedef struct ov_llocationfix {
  double value[3];
} ov_llocationfix;

typedef struct ov_llocation_s ov_llocation;

typedef void (*ov_gpscallback)(void* user, ov_gpsfix* fix);
typedef void (*ov_llocationcallback)(void* user, ov_llocationfix* location);
// (sensor kind, reading index, reading truncated toward zero as 32 bits, user value).
// A negative reading arrives as the two's complement bits of its integer part.
typedef void (*ov_sensorcallback)(int32_t kind, int32_t index, uint32_t reading, int32_t user);

// Starting again replaces the callback and keeps the one host listener.
void ov_gpsstart(ov_gpscallback callback, void* user);
void ov_gpsstop(void);
int ov_gpsisbusy(void);

ov_llocation* ov_llocationcreate(void);
// Registers with the current handle (the one made last) and returns it; null for a null handle.
ov_llocation* ov_llocationregist(ov_llocation* loc, ov_llocationcallback callback, void* user);
void ov_llocationstart(ov_llocation* loc);
void ov_llocationstop(ov_llocation* loc);
int ov_llocationisbusy(ov_llocation* loc);
void ov_llocationdestory(ov_llocation* loc);

// The number that stands for a sensor callback where the host expects its
// address (the second integer of ov_sensorstart); the same callback always
// gets the same number. 0 for a null callback.
int32_t ov_sensorcallbackid(ov_sensorcallback callback);
// (kind, callback number, user value) go to the host unchanged; the result is
// the host's identifier of the started sensor, -1 on failure.
int32_t ov_sensorstart(int32_t kind, int32_t callback, int32_t user);
void ov_sensorstop(int16_t sensor);

void sys_gpsstart(ov_gpscallback callback, void* user);
void sys_gpsstop(void);
int sys_gpsisbusy(void);
ov_llocation* sys_llocationcreate(void);
ov_llocation* sys_llocationregist(ov_llocation* loc, ov_llocationcallback callback, void* user);
void sys_llocationstart(ov_llocation* loc);
void sys_llocationstop(ov_llocation* loc);
int sys_llocationisbusy(ov_llocation* loc);
void sys_llocationdestory(ov_llocation* loc);
int32_t sys_sensorcallbackid(ov_sensorcallback callback);
int32_t sys_sensorstart(int32_t kind, int32_t callback, int32_t user);
void sys_sensorstop(int16_t sensor);

#ifdef __cplusplus
}
#endif
