// Telephony and device identity: the mobile id (fixed on first use and kept in
// "fs0:/config/api/mobileid"), subscriber identity, network type, base
// stations, the connected WiFi network, device information, screen density.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_tapi_s ov_tapi;

typedef struct ov_tapibsinfo {
  int32_t lac;             // location area code
  int32_t cellId;
  int32_t mcc;             // mobile country code
  int32_t mnc;             // mobile network code
  int16_t signalStrength;
  uint8_t type;            // network type, low byte of the host's value
  double lat;
  double lon;
} ov_tapibsinfo;

typedef struct ov_tapiwifiinfo {
  char* name;  // each text null when the host gives none
  char* mac;
  char* ip;
  int16_t signalStrength;
} ov_tapiwifiinfo;

typedef struct ov_tapideviceinfo {
  char* manufacturer;
  char* model;
  char* osVersion;
} ov_tapideviceinfo;

ov_tapi* ov_tapicreate(void);
void ov_tapidestroy(ov_tapi* tapi);
// The process-wide id (at most 127 characters); never null, empty when unknown.
const char* ov_tapigetmobileid(ov_tapi* tapi);
// Texts and records below are owned by the handle and live until it is destroyed;
// a record is refilled in place by the next successful query of its kind.
const char* ov_tapigetimsi(ov_tapi* tapi);
int32_t ov_tapigetnettype(ov_tapi* tapi);
int32_t ov_tapigetbscount(ov_tapi* tapi);
ov_tapibsinfo* ov_tapigetbsbyindex(ov_tapi* tapi, int32_t index);
ov_tapiwifiinfo* ov_tapigetconnwifiinfo(ov_tapi* tapi);
ov_tapideviceinfo* ov_tapigetdeviceinfo(ov_tapi* tapi);
float ov_tapigetdensity(ov_tapi* tapi);

ov_tapi* sys_tapicreate(void);
void sys_tapidestroy(ov_tapi* tapi);
// The host's own id, kept by the handle after the first query; null for none.
const char* sys_tapigetmobileid(ov_tapi* tapi);
const char* sys_tapigetimsi(ov_tapi* tapi);
int32_t sys_tapigetnettype(ov_tapi* tapi);
int32_t sys_tapigetbscount(ov_tapi* tapi);
ov_tapibsinfo* sys_tapigetbsbyindex(ov_tapi* tapi, int32_t index);
ov_tapiwifiinfo* sys_tapigetconnwifiinfo(ov_tapi* tapi);
ov_tapideviceinfo* sys_tapigetdeviceinfo(ov_tapi* tapi);
float sys_tapigetdensity(ov_tapi* tapi);

#ifdef __cplusplus
}
#endif
