// Request/response exchange over one platform socket: one whole message goes
// out, one reply made of a header and a body (whose length only the header
// tells) comes back. Every wait is watched by one 100 s time-out.
#pragma once
#include <stdint.h>

#include "platform/net/ov_socket.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Events to the owner: fn(user, event, argument). The argument is a pointer
// for events 2 and 3 (int32_t* to the length the owner writes) and the text
// for event 0; a number in the pointer value otherwise.
enum {
  SESSION_EV_RESOLVED = 0,
  SESSION_EV_CONNECTED = 1,
  SESSION_EV_SENT = 2,    // argument: int32_t* header length of the reply
  SESSION_EV_HEADER = 3,  // argument: int32_t* body length of the reply
  SESSION_EV_COMPLETE = 4,
  SESSION_EV_ERROR = 5,  // argument: error code below
  SESSION_EV_BOUND = 6
};

// Error codes of event 5; other values are platform close codes passed on.
enum {
  SESSION_ERR_NO_ADDRESS = 0,
  SESSION_ERR_MEMORY = 1,  // also a reply length beyond SESSION_MAX_REPLY
  SESSION_ERR_CLOSED = 2,
  SESSION_ERR_BIND = 3,
  SESSION_ERR_CONNECT = 4,
  SESSION_ERR_NO_DATA = 5,
  SESSION_ERR_EMPTY_RECEIVE = 6,
  SESSION_ERR_CONNECTION = 7,
  SESSION_ERR_TIMEOUT = 8
};

#define SESSION_TIMEOUT_MS 100000
#define SESSION_DEFAULT_HEADER 512
// The largest header or body length an owner may ask for. Lengths come from
// the peer, so anything beyond this is refused at header time and the receive
// buffer never holds more than header + body.
#define SESSION_MAX_REPLY 65536

typedef void (*SessionCallback)(void* user, int32_t event, void* argument);

typedef struct SyncSession {
  uint8_t headerPending;
  int32_t sendTotal;
  int32_t sendCount;
  char* sendBuffer;
  int32_t headerLength;
  int32_t bodyLength;
  char* recvBuffer;
  int32_t recvCount;
  ov_skt* socket;
  SessionCallback fn;
  void* user;
  ov_tmr* timer;
  int32_t kind;
  char* host;
  uint16_t port;
  ov_tmr* bindTimer;
  uint8_t bindResult;
  // Dispatch guard: a destroy from inside an owner callback is finished when
  // the event that called it unwinds.
  int32_t dispatching;
  uint8_t destroyPending;
} SyncSession;

SyncSession* sessioncreate(int32_t kind);
int sessionnotify(SyncSession* session, SessionCallback fn, void* user);
void sessionobtainip(SyncSession* session, const char* name);
void sessionconnect(SyncSession* session, const char* host, uint16_t port);
void sessionbind(SyncSession* session, uint16_t port);
void sessionsend(SyncSession* session, const void* data, int32_t length);
int32_t sessiongetrecvdata(SyncSession* session, char** out);
void sessionclose(SyncSession* session);
void sessiondestroy(SyncSession* session);
void Resetvalue(SyncSession* session);
void SessionFn(void* session, int32_t event, void* data, int32_t length);
void TimerEvent(void* session);
void BideEvent(void* session);

#ifdef __cplusplus
}
#endif
