// The sync transport session: socket events become one request/response
// exchange reported to the owner as small event numbers.
#include "services/sync/sync_session.h"

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

void* sNumber(intptr_t value) { return reinterpret_cast<void*>(value); }

// Events are dropped while no owner is registered. Returns 0 once the owner
// destroyed the session from inside the callback: the caller stops at once.
int sReport(SyncSession* s, int32_t event, void* argument) {
  if (s->fn && s->user) {
    ++s->dispatching;
    s->fn(s->user, event, argument);
    --s->dispatching;
  }
  return !s->destroyPending;
}

int sError(SyncSession* s, intptr_t code) { return sReport(s, SESSION_EV_ERROR, sNumber(code)); }

void sRestartTimeout(SyncSession* s) {
  if (s->timer) ov_tmrstart(s->timer, SESSION_TIMEOUT_MS, &TimerEvent, s);
}

void sCancelTimeout(SyncSession* s) {
  if (s->timer) ov_tmrcancel(s->timer);
}

void sFreeBuffers(SyncSession* s) {
  ov_free(s->sendBuffer);
  s->sendBuffer = nullptr;
  ov_free(s->recvBuffer);
  s->recvBuffer = nullptr;
}

// A stream socket ends its life with the connection: the host cannot connect
// a shut-down socket again, so the session takes a fresh one for the next run.
ov_skt* sSocket(SyncSession* s) {
  if (!s->socket) s->socket = ov_sktopen(s->kind, &SessionFn, s);
  return s->socket;
}

void sTransmit(SyncSession* s, const char* data, int32_t length) {
  if (s->kind == OV_SKT_STREAM) {
    ov_sktsend(sSocket(s), data, length);
  } else if (s->kind == OV_SKT_DATAGRAM) {
    ov_sktsendto(sSocket(s), s->host, s->port, data, length);
  }
}

// A length the owner took from the peer's header; refused beyond the cap.
int sLengthAllowed(int32_t length, int32_t least) { return length >= least && length <= SESSION_MAX_REPLY; }

void sTakeReply(SyncSession* s);

void sSent(SyncSession* s, int32_t n) {
  if (!s->sendBuffer) return;  // no exchange under way
  if (n > 0) s->sendCount += n;
  if (s->sendCount < s->sendTotal) {
    sRestartTimeout(s);
    sTransmit(s, s->sendBuffer + s->sendCount, s->sendTotal - s->sendCount);
    return;
  }
  sRestartTimeout(s);
  // A reply may arrive before the host reports the send: it stays buffered.
  ov_free(s->sendBuffer);
  s->sendBuffer = nullptr;
  s->sendTotal = 0;
  s->sendCount = 0;
  s->headerPending = 1;
  if (!sReport(s, SESSION_EV_SENT, &s->headerLength)) return;
  if (s->fn && !sLengthAllowed(s->headerLength, 1)) {
    ov_dbgprintf("sync session: reply header length %d refused", s->headerLength);
    sError(s, SESSION_ERR_MEMORY);
    return;
  }
  if (s->recvCount > 0) sTakeReply(s);
}

void sReceived(SyncSession* s, const char* data, int32_t length) {
  if (!data || length <= 0) {
    sError(s, SESSION_ERR_EMPTY_RECEIVE);
    return;
  }
  // Bytes beyond the reply are never kept: what the header announces bounds
  // the buffer, and before the header is read the largest allowed body does.
  int64_t limit = static_cast<int64_t>(s->headerLength) + (s->headerPending ? SESSION_MAX_REPLY : s->bodyLength);
  int64_t room = limit - s->recvCount;
  int32_t take = room <= 0 ? 0 : (room < length ? static_cast<int32_t>(room) : length);
  if (take > 0) {
    auto* grown = static_cast<char*>(ov_realloc(s->recvBuffer, s->recvCount + take));
    if (!grown) {
      sError(s, SESSION_ERR_MEMORY);
      return;
    }
    ov_memcpy(grown + s->recvCount, data, take);
    s->recvBuffer = grown;
    s->recvCount += take;
  }
  // Until the send is reported the owner has not said how long the header is.
  if (s->sendBuffer) {
    sRestartTimeout(s);
    return;
  }
  sTakeReply(s);
}

// Header and body events for what the buffer holds.
void sTakeReply(SyncSession* s) {
  if (s->headerPending && s->recvCount >= s->headerLength) {
    if (!sReport(s, SESSION_EV_HEADER, &s->bodyLength)) return;
    if (s->fn && !sLengthAllowed(s->bodyLength, 0)) {
      ov_dbgprintf("sync session: reply body length %d refused", s->bodyLength);
      s->bodyLength = 0;
      sError(s, SESSION_ERR_MEMORY);
      return;
    }
  }
  if (s->recvBuffer && s->recvCount >= s->headerLength + s->bodyLength) {
    sReport(s, SESSION_EV_COMPLETE, nullptr);  // the time-out keeps running
    return;
  }
  sRestartTimeout(s);
}

void sClosed(SyncSession* s, intptr_t code) {
  sCancelTimeout(s);
  switch (code) {
    case 0:
      sError(s, SESSION_ERR_CLOSED);
      break;
    case 1:
      sError(s, SESSION_ERR_CONNECT);
      break;
    case 2:
      Resetvalue(s);
      sError(s, SESSION_ERR_CONNECTION);
      break;
    default:
      sError(s, code);
      break;
  }
}

void sRelease(SyncSession* s) {
  if (s->timer) {
    ov_tmrcancel(s->timer);
    ov_tmrdestroy(s->timer);
    s->timer = nullptr;
  }
  if (s->bindTimer) {
    ov_tmrcancel(s->bindTimer);
    ov_tmrdestroy(s->bindTimer);
    s->bindTimer = nullptr;
  }
  if (s->socket) ov_sktclose(s->socket);
  s->socket = nullptr;
  sFreeBuffers(s);
  ov_free(s->host);
  s->host = nullptr;
  s->fn = nullptr;
  s->user = nullptr;
}

// Runs one platform event with the dispatch guard; a destroy requested inside
// it frees the record once it unwinds.
template <typename F>
void sDispatch(SyncSession* s, F&& handle) {
  ++s->dispatching;
  handle();
  --s->dispatching;
  if (s->destroyPending && s->dispatching == 0) ov_free(s);
}

}  // namespace

extern "C" {

SyncSession* sessioncreate(int32_t kind) {
  if (kind < 0 || kind > 2) return nullptr;
  auto* s = static_cast<SyncSession*>(ov_calloc(1, sizeof(SyncSession)));
  if (!s) return nullptr;
  s->kind = kind;
  s->headerPending = 1;
  s->headerLength = SESSION_DEFAULT_HEADER;
  s->socket = ov_sktopen(kind, &SessionFn, s);
  s->timer = ov_tmrcreate();
  s->bindTimer = ov_tmrcreate();
  if (!s->socket || !s->timer || !s->bindTimer) {
    sRelease(s);
    ov_free(s);
    return nullptr;
  }
  return s;
}

int sessionnotify(SyncSession* session, SessionCallback fn, void* user) {
  if (!session || !fn || !user) return 0;
  session->fn = fn;
  session->user = user;
  return 1;
}

void sessionobtainip(SyncSession* session, const char* name) {
  if (!session) return;
  sDispatch(session, [&] {
    if (!name) {
      sError(session, SESSION_ERR_NO_ADDRESS);
      return;
    }
    sRestartTimeout(session);
    ov_sktobtainip(sSocket(session), name);
  });
}

void sessionconnect(SyncSession* session, const char* host, uint16_t port) {
  if (!session) return;
  sDispatch(session, [&] {
    if (!host) {
      sError(session, SESSION_ERR_NO_ADDRESS);
      return;
    }
    if (session->kind == OV_SKT_STREAM) {
      sRestartTimeout(session);
      ov_sktconnect(sSocket(session), host, port);
    } else if (session->kind == OV_SKT_DATAGRAM) {
      char* copy = ov_strdup(host);
      if (!copy) {
        sError(session, SESSION_ERR_MEMORY);
        return;
      }
      ov_free(session->host);
      session->host = copy;
      session->port = port;
    }
  });
}

void sessionbind(SyncSession* session, uint16_t port) {
  if (!session) return;
  session->port = port;
  sRestartTimeout(session);
  session->bindResult = static_cast<uint8_t>(ov_sktbind(sSocket(session), port) & 0xFF);
  ov_tmrstart(session->bindTimer, 1, &BideEvent, session);
}

void sessionsend(SyncSession* session, const void* data, int32_t length) {
  if (!session) return;
  sDispatch(session, [&] {
    // Refused at once, so an owner that could not frame its reply fails now
    // rather than at the time-out.
    if (!data || length <= 0) {
      sError(session, SESSION_ERR_NO_DATA);
      return;
    }
    sRestartTimeout(session);
    Resetvalue(session);
    session->sendBuffer = static_cast<char*>(ov_malloc(length));
    if (!session->sendBuffer) {
      sError(session, SESSION_ERR_MEMORY);
      return;
    }
    ov_memcpy(session->sendBuffer, data, length);
    session->sendTotal = length;
    sTransmit(session, session->sendBuffer, length);
  });
}

int32_t sessiongetrecvdata(SyncSession* session, char** out) {
  if (!session || !out || !session->recvBuffer || session->recvCount == 0) return 0;
  int32_t offset = 0;
  int32_t n = 0;
  if (session->headerPending) {
    n = session->headerLength;
    if (n <= 0 || session->recvCount < n) return 0;
  } else {
    offset = session->headerLength;
    n = session->bodyLength;
    if (n < 0 || session->recvCount < offset + n) return 0;
  }
  // One zero byte after the copy, so a body can be read as text.
  auto* copy = static_cast<char*>(ov_malloc(n + 1));
  if (!copy) return 0;
  ov_memcpy(copy, session->recvBuffer + offset, n);
  copy[n] = 0;
  if (session->headerPending) {
    session->headerPending = 0;
  } else {
    ov_free(session->recvBuffer);
    session->recvBuffer = nullptr;
    session->recvCount = 0;
  }
  *out = copy;
  return n;
}

void sessionclose(SyncSession* session) {
  if (!session) return;
  sCancelTimeout(session);
  if (session->kind == OV_SKT_STREAM && session->socket) {
    ov_sktshutdown(session->socket);
    ov_sktclose(session->socket);  // what is still queued for it is dropped
    session->socket = nullptr;
  }
  session->fn = nullptr;
  session->user = nullptr;
  sFreeBuffers(session);
  ov_free(session->host);
  session->host = nullptr;
  session->sendTotal = 0;
  session->sendCount = 0;
  session->recvCount = 0;
  session->headerPending = 1;
  session->headerLength = SESSION_DEFAULT_HEADER;
  session->bodyLength = 0;
  session->port = 0;
}

void sessiondestroy(SyncSession* session) {
  if (!session || session->destroyPending) return;
  sRelease(session);
  if (session->dispatching > 0) {
    session->destroyPending = 1;
    return;
  }
  ov_free(session);
}

void Resetvalue(SyncSession* session) {
  if (!session) return;
  sFreeBuffers(session);
  session->sendTotal = 0;
  session->sendCount = 0;
  session->headerPending = 1;
  session->headerLength = SESSION_DEFAULT_HEADER;
  session->bodyLength = 0;
  session->recvCount = 0;
  session->bindResult = 0;
}

void SessionFn(void* user, int32_t event, void* data, int32_t length) {
  auto* s = static_cast<SyncSession*>(user);
  if (!s || s->destroyPending) return;
  sDispatch(s, [&] {
    switch (event) {
      case OV_SKT_RESOLVED:
        sCancelTimeout(s);
        sReport(s, SESSION_EV_RESOLVED, data);
        break;
      case OV_SKT_CONNECTED:
        sCancelTimeout(s);
        sReport(s, SESSION_EV_CONNECTED, nullptr);
        break;
      case OV_SKT_SENT:
        sSent(s, static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
        break;
      case OV_SKT_RECEIVED:
        sReceived(s, static_cast<const char*>(data), length);
        break;
      case OV_SKT_FAILED:
        sClosed(s, reinterpret_cast<intptr_t>(data));
        break;
      default:
        break;
    }
  });
}

void TimerEvent(void* user) {
  auto* s = static_cast<SyncSession*>(user);
  if (!s || s->destroyPending) return;
  sDispatch(s, [&] { sError(s, SESSION_ERR_TIMEOUT); });
}

void BideEvent(void* user) {
  auto* s = static_cast<SyncSession*>(user);
  if (!s || s->destroyPending) return;
  sDispatch(s, [&] {
    if (s->bindResult) {
      sCancelTimeout(s);
      sReport(s, SESSION_EV_BOUND, sNumber(0));
    } else {
      sError(s, SESSION_ERR_BIND);
    }
  });
}

}  // extern "C"
