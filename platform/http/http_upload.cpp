// Chunked upload over a host HTTP object of its own: one POST per piece, the
// service's reply tells where the next piece starts.
#include "platform/http/http_upload.h"

#include "platform/codec/md5.h"
#include "platform/codec/zlib_buffers.h"
#include "platform/http/http_inflate.h"
#include "platform/http/sys_http.h"
#include "platform/ov_api.h"

namespace {
// Sends a file piece by piece through one host HTTP object, and single raw posts through the same
// object. Pushing a file sends its first piece; from then on the host's events drive the work, as
// a reply moves the acknowledged offset and a completion either sends the next piece from there or
// finishes. Failures and completions without progress share one resend counter. A mode flag picks
// the handler for incoming events, and reports to the client go through one function that copes
// with the uploader being destroyed inside the callback.
constexpr int32_t kPieceSize = 200000;
constexpr int32_t kPathSize = 100;
constexpr int32_t kTypeSize = 20;
constexpr int32_t kZipArea = 65535;
constexpr int32_t kMaxResends = 3;
constexpr const char* kActionHeader = "actionlocation";
constexpr const char* kZipServlet = "/Orvaxdatabase/ZipUpload4xServlet";
// A piece the service acknowledged without moving on counts as a failure, so
// a service that never advances cannot keep the upload going forever.
constexpr int kReasonMalformed = 5;
constexpr int kErrorMalformed = 703;
}  // namespace

// The uploader owns the host object, file, buffers and strings; user is only handed back to the
// callback.
struct HttpUpload {
  sys_http* host;
  HttpUploadCallback callback;
  void* user;
  // Set once a piece is posted, cleared on finish or cancel. Raw posts leave it alone.
  uint8_t busy;
  char* url;
  char* contentType;
  ov_file* file;
  unsigned char* piece;
  char* fileId;
  char picPath[kPathSize];
  char picType[kTypeSize];
  char* actionLocation;
  int32_t fileSize;
  // Offset of the first byte not yet acknowledged, capped at fileSize; the next piece starts here.
  int32_t acked;
  int32_t pieceLength;
  // Attempts in a row without progress; cleared when a piece completes with acked past pieceStart.
  int32_t retries;
  uint8_t raw;
  unsigned char* inflateBuffer;  // one byte more than a piece: the zero behind it
  HttpInflater inflater;
  // Client callbacks currently on the stack. The record may be freed only when this is 0.
  int32_t depth;
  uint8_t dead;
  int32_t pieceStart;  // offset the running piece was sent from
};

namespace {

// Last step of teardown: the host, file and strings must already be released, as their pointers
// are lost here.
void sFree(HttpUpload* u) {
  ov_free(u->piece);
  ov_free(u->inflateBuffer);
  ov_free(u);
}

// Client callback; false when the uploader was destroyed inside it.
bool sClient(HttpUpload* u, int event, int value, intptr_t data) {
  if (u->callback) {
    u->depth++;
    u->callback(u->user, event, value, data);
    u->depth--;
  }
  // With callbacks nested two deep, a destroy in the inner one leaves depth at 1, so the record
  // survives until the outer one returns. After a false result the caller must not touch u.
  if (u->dead) {
    if (u->depth == 0) sFree(u);
    return false;
  }
  return true;
}

void sEndInflater(HttpUpload* u) { HttpInflaterEnd(&u->inflater); }

int sDeliverPart(void* ctx, unsigned char* part, int32_t n) {
  return sClient(static_cast<HttpUpload*>(ctx), 3, n, reinterpret_cast<intptr_t>(part));
}

// Query-safe form of a text the service or the file name supplied: it goes
// into a header value, so controls, spaces and the query's own separators
// are percent-encoded.
void sEscape(const char* in, char* out) {
  // The output can take three times the input plus the zero: 19 type characters need 58 of 60
  // bytes, 99 path characters 298 of 300.
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p; p++) {
    unsigned char c = *p;
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '&' || c == '=' || c == '?' || c == '#' || c == '+') {
      *out++ = '%';
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 15];
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  *out = 0;
}

void sPost(HttpUpload* u, const char* url, const char* contenttype, const void* body, int32_t len) {
  sys_httppost(u->host, contenttype, url, body, len);
}

// State is cleared before the client hears of the end, so the callback may push another file at
// once. For the same reason data must not point into anything the reset clears.
void sFinish(HttpUpload* u, int event, int value, intptr_t data) {
  u->busy = 0;
  HttpUploadReset(u);
  sClient(u, event, value, data);
}

void sOnFileEvent(HttpUpload* u, int event, int value, intptr_t data) {
  switch (event) {
    case 1:
    case 2:
      // Only the first attempt at the first piece is announced; later pieces and resends stay
      // silent, so the client sees one start per file.
      if (u->acked == 0 && u->retries == 0) sClient(u, event, value, data);
      return;
    case 3: {
      auto* reply = reinterpret_cast<const unsigned char*>(data);
      if (reply && value >= 4) {
        // The reply opens with the last stored byte offset, little-endian. 199999 gives a next
        // offset of 200000; the 64-bit sum keeps 0xFFFFFFFF from wrapping to 0 before the cap at
        // fileSize.
        uint32_t last = reply[0] | (reply[1] << 8) | (reply[2] << 16) | (static_cast<uint32_t>(reply[3]) << 24);
        int64_t next = static_cast<int64_t>(last) + 1;
        u->acked = next > u->fileSize ? u->fileSize : static_cast<int32_t>(next);
        if (value >= 5) {
          int32_t len = reply[4];
          // The length byte is bounded by the bytes really received and by the path buffer,
          // leaving room for the zero.
          if (len > value - 5) len = value - 5;
          if (len > kPathSize - 1) len = kPathSize - 1;
          ov_memcpy(u->picPath, reply + 5, len);
          u->picPath[len] = 0;
        }
      }
      sClient(u, 3, u->fileSize, u->acked);
      return;
    }
    case 4:
      if (u->acked < u->fileSize) {
        // Completion without a usable reply also lands here, since acked then still equals
        // pieceStart. Three resends are allowed; the fourth fruitless attempt ends the upload.
        if (u->acked <= u->pieceStart) {
          if (++u->retries > kMaxResends) {
            ov_dbgprintf("HttpUpload: the service acknowledged no progress past byte %d\n", u->acked);
            return sFinish(u, 5, kReasonMalformed, kErrorMalformed);
          }
        } else {
          u->retries = 0;
        }
        HttpUploadSendChunk(u);
        return;
      }
      {
        u->retries = 0;
        // Finishing clears picPath before the callback runs, so the client gets this copy, valid
        // only during the callback.
        char path[kPathSize];
        ov_memcpy(path, u->picPath, kPathSize);
        sFinish(u, 4, value, reinterpret_cast<intptr_t>(path));
      }
      return;
    case 5:
      if (++u->retries <= kMaxResends) return HttpUploadSendChunk(u);
      return sFinish(u, 5, value, data);
    default:
      return;
  }
}

void sOnRawEvent(HttpUpload* u, int event, int value, intptr_t data) {
  switch (event) {
    case 1:
    case 2:
      sClient(u, event, value, data);
      return;
    case 3: {
      // Without event 6 beforehand the body is passed on as received; after it, the bytes go
      // through the inflater and reach the client in parts.
      if (!u->inflater.active) {
        sClient(u, 3, value, data);
        return;
      }
      HttpInflaterFeed(&u->inflater, reinterpret_cast<const unsigned char*>(data), value, u->inflateBuffer, sDeliverPart, u);
      return;
    }
    case 4:
    case 5:
      // The inflater is closed first because the client may destroy the uploader in this callback.
      sEndInflater(u);
      sClient(u, event, value, data);
      return;
    case 6:
      HttpInflaterStart(&u->inflater);
      return;
    default:
      return;
  }
}

// Closes an inflater left over from an earlier response and routes the coming events to the raw
// handler.
void sRawStart(HttpUpload* u, const char* action) {
  sEndInflater(u);
  u->raw = 1;
  sys_httpaddheader(u->host, kActionHeader, action ? action : "");
}

}  // namespace

extern "C" {

HttpUpload* HttpUpload_Create(void) {
  auto* u = static_cast<HttpUpload*>(ov_calloc(1, sizeof(HttpUpload)));
  if (!u) return nullptr;
  u->piece = static_cast<unsigned char*>(ov_malloc(kPieceSize));
  u->inflateBuffer = static_cast<unsigned char*>(ov_malloc(HTTP_INFLATE_PART + 1));
  u->host = sys_httpcreate();
  if (!u->piece || !u->inflateBuffer || !u->host) {
    sys_httpdestroy(u->host);
    sFree(u);
    return nullptr;
  }
  sys_httpregisternotify(u->host, HttpUploadOnEvent, u);
  return u;
}

void HttpUpload_Notify(HttpUpload* u, HttpUploadCallback callback, void* user) {
  if (!u) return;
  u->callback = callback;
  u->user = user;
}

int HttpUpload_SetUrl(HttpUpload* u, const char* url, const char* contenttype) {
  if (!u) return 0;
  ov_free(u->url);
  ov_free(u->contentType);
  u->url = url ? ov_strdup(url) : nullptr;
  u->contentType = contenttype ? ov_strdup(contenttype) : nullptr;
  return 1;
}

int HttpUpload_AddHeader(HttpUpload* u, const char* name, const char* value) {
  if (!u || !name || !value) return 0;
  // This header is kept back as the base text, because each piece appends its own query to it.
  if (ov_strcmp(name, kActionHeader) == 0) {
    ov_free(u->actionLocation);
    u->actionLocation = ov_strdup(value);
    return 1;
  }
  sys_httpaddheader(u->host, name, value);
  return 1;
}

void HttpUpload_RemoveHeader(HttpUpload* u, const char* name) {
  if (u && name) sys_httpremoveheader(u->host, name);
}

void HttpUpload_SetTimeout(HttpUpload* u, int32_t t1, int32_t t2) {
  if (u) sys_httpsettimeout(u->host, t1, t2);
}

int HttpUpload_PushFile(HttpUpload* u, const char* path) {
  if (!u || !path || !(ov_fexist(path) & 0xFF)) return 0;
  // Also empties picType, which stays empty if the path has no dot.
  HttpUploadReset(u);
  u->file = ov_fopen(path, OV_FREAD);
  if (!u->file) return 0;
  u->acked = u->pieceLength = u->retries = 0;
  u->fileSize = ov_fgetsize(path);
  if (u->fileSize < 0) u->fileSize = 0;
  u->fileId = OV_MD5_file(path, 16);
  u->picPath[0] = 0;
  const char* dot = path;
  while (*dot && *dot != '.') dot++;
  if (*dot) {
    int32_t n = ov_strlen(dot + 1);
    if (n > kTypeSize - 1) n = kTypeSize - 1;
    ov_memcpy(u->picType, dot + 1, n);
    u->picType[n] = 0;
  }
  if (u->fileSize == 0) {
    HttpUploadReset(u);  // an empty file sends and reports nothing
    return 1;
  }
  HttpUploadSendChunk(u);
  return 1;
}

void HttpUploadSendChunk(HttpUpload* u) {
  if (!u || !u->file || u->acked >= u->fileSize) return;
  int32_t n = u->fileSize - u->acked;
  if (n > kPieceSize) n = kPieceSize;
  // The seek is needed each time: a resend goes back, and the service may acknowledge only part of
  // a piece.
  ov_fseek(u->file, OV_SEEK_SET, u->acked);
  u->pieceLength = ov_fread(u->file, u->piece, n);
  if (u->pieceLength <= 0) {
    u->pieceLength = 0;
    return sFinish(u, 5, kReasonMalformed, kErrorMalformed);  // the file went away under us
  }
  char type[kTypeSize * 3];
  char pathText[kPathSize * 3];
  sEscape(u->picType, type);
  sEscape(u->picPath, pathText);
  const char* action = u->actionLocation ? u->actionLocation : "";
  const char* fid = u->fileId ? u->fileId : "";
  // The 96 spare bytes cover 38 characters of fixed text, three numbers of up to 10 digits and the
  // zero, 69 in all.
  int32_t size = ov_strlen(action) + ov_strlen(fid) + ov_strlen(type) + ov_strlen(pathText) + 96;
  auto* header = static_cast<char*>(ov_malloc(size));
  if (!header) return sFinish(u, 5, kReasonMalformed, kErrorMalformed);
  // The range end is inclusive: 450000 bytes go out as 0-199999, 200000-399999 and 400000-449999.
  ov_snprintf(header, size, "%s?fid=%s&fsize=%d&range=%d-%d&imgtype=%s&picpath=%s", action, fid, u->fileSize,
              u->acked, u->acked + u->pieceLength - 1, type, pathText);
  sys_httpaddheader(u->host, kActionHeader, header);
  ov_free(header);
  u->raw = 0;
  // Remembered so that completion can tell whether acked moved.
  u->pieceStart = u->acked;
  sPost(u, u->url, u->contentType, u->piece, u->pieceLength);
  u->busy = 1;
}

int HttpUpload_IsBusy(HttpUpload* u) { return u ? u->busy : 0; }

void HttpUpload_Cancel(HttpUpload* u) {
  if (!u || !u->busy) return;
  sys_httpcancel(u->host);
  u->busy = 0;
  HttpUploadReset(u);
}

int HttpUpload_Data(HttpUpload* u, const char* url, const char* contenttype, const void* body, int32_t len) {
  if (!u) return 0;
  sRawStart(u, u->actionLocation);
  sPost(u, url, contenttype, body, len);
  return 0;
}

void HttpUpload_post(HttpUpload* u, const char* url, const char* contenttype, int compress, const void* body,
                     int32_t len) {
  if (!u) return;
  if (!compress) {
    sRawStart(u, kZipServlet);
    sPost(u, url, contenttype, body, len);
    return;
  }
  auto* area = static_cast<unsigned char*>(ov_malloc(kZipArea));
  if (!area) return;
  // Goes in as the room in area and comes back as the compressed length to post.
  uint32_t out = kZipArea;
  if (len > 0 && zcompress(static_cast<const unsigned char*>(body), static_cast<uint32_t>(len), area, &out) == 0) {
    sRawStart(u, kZipServlet);
    sPost(u, url, contenttype, area, static_cast<int32_t>(out));
  }
  ov_free(area);
}

// May be called from inside the client callback: everything but the record and its two buffers
// goes now, and those follow when the outermost callback returns.
void HttpUpload_Destroy(HttpUpload* u) {
  if (!u || u->dead) return;
  sEndInflater(u);
  HttpUpload_Cancel(u);
  sys_httpdestroy(u->host);
  u->host = nullptr;
  HttpUploadReset(u);
  ov_free(u->url);
  ov_free(u->contentType);
  ov_free(u->actionLocation);
  u->url = u->contentType = u->actionLocation = nullptr;
  u->callback = nullptr;
  u->dead = 1;
  if (u->depth == 0) sFree(u);
}

// Drops what belongs to one file. The URL, content type, action text, busy flag and retry count
// are kept, so callers handle those themselves.
void HttpUploadReset(HttpUpload* u) {
  if (!u) return;
  if (u->file) ov_fclose(u->file);
  u->file = nullptr;
  if (u->piece) ov_memset(u->piece, 0, kPieceSize);
  ov_free(u->fileId);
  u->fileId = nullptr;
  u->picPath[0] = 0;
  u->picType[0] = 0;
  u->fileSize = u->acked = u->pieceLength = u->pieceStart = 0;
}

void HttpUploadOnEvent(void* user, int event, int value, intptr_t data) {
  auto* u = static_cast<HttpUpload*>(user);
  if (!u || u->dead) return;
  // In file mode, events arriving after a finish or cancel are dropped because busy is 0.
  if (u->raw)
    sOnRawEvent(u, event, value, data);
  else if (u->busy)
    sOnFileEvent(u, event, value, data);
}

}  // extern "C"
