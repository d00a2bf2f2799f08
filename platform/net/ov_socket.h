// Event-driven sockets: every request goes to the host's socket object and
// every outcome comes back as an event to the socket's callback.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_skt_s ov_skt;

// Socket kinds; any other kind (the sync client's 2) goes to the host as it is.
enum {
  OV_SKT_STREAM = 0,   // connect, then ov_sktsend
  OV_SKT_DATAGRAM = 1  // ov_sktsendto with a destination
};

// Events: (user, event, data, length).
enum {
  OV_SKT_RESOLVED = 0,  // data: the address text, valid during the call (null when the host gave none)
  OV_SKT_CONNECTED = 1,
  OV_SKT_SENT = 2,      // data: the number of bytes sent, in the pointer value itself
  OV_SKT_RECEIVED = 3,  // data: the bytes, valid during the call; length: their count (may be 0)
  OV_SKT_FAILED = 4     // data: the host's failure code (0, 1 or 2), in the pointer value itself
};

typedef void (*ov_sktcallback)(void* user, int32_t event, void* data, int32_t length);

ov_skt* ov_sktopen(int32_t kind, ov_sktcallback callback, void* user);
void ov_sktconnect(ov_skt* skt, const char* host, uint16_t port);
int ov_sktbind(ov_skt* skt, uint16_t port);
void ov_sktobtainip(ov_skt* skt, const char* host);
void ov_sktsend(ov_skt* skt, const void* data, int32_t length);
void ov_sktsendto(ov_skt* skt, const char* host, uint16_t port, const void* data, int32_t length);
void ov_sktshutdown(ov_skt* skt);
int ov_sktisbusy(ov_skt* skt);
void ov_sktclose(ov_skt* skt);

ov_skt* sys_sktopen(int32_t kind, ov_sktcallback callback, void* user);
void sys_sktconnect(ov_skt* skt, const char* host, uint16_t port);
int sys_sktbind(ov_skt* skt, uint16_t port);
void sys_sktobtainip(ov_skt* skt, const char* host);
void sys_sktsend(ov_skt* skt, const void* data, int32_t length);
void sys_sktsendto(ov_skt* skt, const char* host, uint16_t port, const void* data, int32_t length);
void sys_sktshutdown(ov_skt* skt);
int sys_sktisbusy(ov_skt* skt);
void sys_sktclose(ov_skt* skt);

#ifdef __cplusplus
}
#endif
