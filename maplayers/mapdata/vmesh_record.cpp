// Record heads, request bodies, the response splitter and the store walk.
#include "maplayers/mapdata/vmesh_record.h"

#include "maplayers/mapdata/mesh_gzip.h"

#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "platform/util/field_codec.h"

namespace {

constexpr uint32_t kMaxDeviceId = 255;
constexpr uint64_t kMaxBody = 0x7FFFFFFF;  // the request API takes an int32 length

// Bytes of the whole records at the start of run (never more than length):
// each record needs its head and its body; 14 + L is summed in 64 bits so a
// huge L cannot wrap into a small record.
// A fixed-size kind counts its own size (its head may be shorter than 14).
uint32_t sWholeRecords(const uint8_t* run, uint32_t length, const MeshRecordSplitter* s = nullptr) {
  uint64_t at = 0;
  const bool fixed = s && s->fixedLength > 0;
  // The subtraction cannot wrap: at grows only by sizes already found to fit, so it stays at or
  // below length. With 40 bytes and a first L of 6, at becomes 20; a second L of 10 needs 24 of
  // the remaining 20, so the loop stops and 20 is returned.
  while (length - at >= 1) {
    uint64_t size;
    // The kind byte is tested before the 14-byte minimum, so a short fixed-size record at the very
    // end of the run still counts.
    if (fixed && run[at] == s->fixedKind) {
      size = s->fixedLength;
    } else {
      if (length - at < MESHRECORD_HEAD_SIZE) break;
      size = MESHRECORD_HEAD_SIZE + static_cast<uint64_t>(readuint32(run + at + 10));
    }
    // Both kinds of size are above zero here, so a record that fits moves the loop forward.
    if (size > length - at) break;
    at += size;
  }
  return static_cast<uint32_t>(at);
}

// Hands [from, end) of data on when it holds whole records.
int sHandOn(MeshRecordSplitter* s, const uint8_t* data, uint32_t from, uint32_t end, MeshRecordRunProc proc,
            void* user) {
  // Also keeps end - from below from wrapping when the position is already at or past the end.
  if (end <= from) return MESHRECORD_SPLIT_NONE;
  uint32_t sum = sWholeRecords(data + from, end - from, s);
  if (sum == 0) return MESHRECORD_SPLIT_NONE;
  if (!proc || !proc(user, data + from, sum)) {
    // With the position forgotten, the next event starts at offset 0, so proc can be given records
    // it has already taken.
    s->positioned = 0;
    s->consumed = 0;
    return MESHRECORD_SPLIT_FAILED;
  }
  s->positioned = 1;
  // sum counts from from, while consumed is an offset from the buffer's start: from 20 with a run
  // of 34 bytes gives 54.
  s->consumed = from + sum;
  return MESHRECORD_SPLIT_STORED;
}

bool sWriteFile(const char* path, const void* bytes, uint32_t length) {
  ov_file* f = ov_fopen(path, OV_FCREATE);
  if (!f) {
    // The first package of its kind may have no folder yet.
    if (const char* slash = ov_strrchr(path, '/')) {
      if (char* folder = ov_strdup(path)) {
        folder[slash - path] = 0;
        ov_fmkdir(folder);
        ov_free(folder);
      }
    }
    f = ov_fopen(path, OV_FCREATE);
  }
  if (!f) return false;
  // A short write counts as failure and leaves the partial file behind; both callers remove it.
  bool ok = length == 0 || ov_fwrite(f, bytes, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
  ov_fclose(f);
  return ok;
}

// A package that the reader accepts: its magic and its whole directory.
bool sReadablePackage(const char* path) {
  ResourcePackage* pkg = Resource_Open(path);
  if (!pkg) return false;
  Resource_Close(pkg);
  return true;
}

}  // namespace

extern "C" {

int MeshRecordReadHead(const void* record, uint32_t size, MeshRecordHead* head) {
  if (!record || size < MESHRECORD_HEAD_SIZE || !head) return 0;
  const auto* r = static_cast<const uint8_t*>(record);
  head->kind = readuint8(r);
  head->level = readuint8(r + 1);
  head->meshIdLow = readuint32(r + 2);
  head->meshIdHigh = readuint32(r + 6);
  head->bodyLength = readuint32(r + 10);
  // Compared by subtraction because 14 + L can wrap: an L of 0xFFFFFFFF would give 13 and seem to
  // fit. size is at least 14 here.
  return head->bodyLength <= size - MESHRECORD_HEAD_SIZE ? 1 : 0;
}

int MeshRecordCheck(const void* record, uint32_t size) {
  MeshRecordHead head;
  // The head check comes first and bounds L, so this sum cannot wrap. Equality then refuses
  // trailing bytes: an L of 20 in 40 bytes fails, since the record is 34.
  if (!MeshRecordReadHead(record, size, &head) || MESHRECORD_HEAD_SIZE + head.bodyLength != size) return 0;
  return head.bodyLength == 0 ||
                 ungzipcheck(static_cast<const uint8_t*>(record) + MESHRECORD_HEAD_SIZE, head.bodyLength)
             ? 1
             : 0;
}

// The type first fixes the entry and trailer sizes, from which the exact body size is summed; the
// writes below must add up to that same size.
uint8_t* MapRequestCreate(const char* deviceId, uint32_t deviceIdLength, uint16_t protocolA, uint16_t protocolB,
                          uint8_t type, uint8_t level, const uint64_t* meshIds, const uint32_t* times, uint32_t count,
                          uint32_t* sizeOut) {
  // Set before any check, so each null return leaves a size of 0.
  if (sizeOut) *sizeOut = 0;
  uint32_t entrySize;
  uint32_t trailer = 0;
  switch (type) {
    case MAPREQUEST_VECTOR:
    case MAPREQUEST_BUILDING:
      entrySize = 8;
      break;
    case MAPREQUEST_TIMESTAMP:
      entrySize = 8;
      // Overrides the caller's count, so the count field and the loop below both see one entry.
      count = 1;
      trailer = 1;
      break;
    case MAPREQUEST_TRAFFIC_POLL:
      if (count != 1) return nullptr;
      entrySize = 12;
      break;
    case MAPREQUEST_TRAFFIC:
      entrySize = 12;
      break;
    default:
      return nullptr;
  }
  // A count of 0 needs no arrays and gives a body without entries.
  bool idsNeeded = type != MAPREQUEST_TIMESTAMP && count > 0;
  if (idsNeeded && !meshIds) return nullptr;
  if (entrySize == 12 && count > 0 && !times) return nullptr;

  uint32_t n = deviceId ? deviceIdLength : 0;
  if (n > kMaxDeviceId) n = kMaxDeviceId;
  // The 10 is the two protocol numbers, type, level and count (2 + 2 + 1 + 1 + 4). A 3-byte device
  // id and two vector meshes give 1 + 3 + 10 + 16 = 30. The 64-bit sum keeps a large count from
  // wrapping before the limit is tested.
  uint64_t size = 1ull + n + 10 + static_cast<uint64_t>(entrySize) * count + trailer;
  if (size > kMaxBody) return nullptr;
  auto* body = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!body) return nullptr;

  uint8_t* p = body;
  writeuint8(p, static_cast<uint8_t>(n));
  p += 1;
  if (n) ov_memcpy(p, deviceId, static_cast<int32_t>(n));
  p += n;
  writeuint16(p, protocolA);
  writeuint16(p + 2, protocolB);
  writeuint8(p + 4, type);
  writeuint8(p + 5, level);
  writeuint32(p + 6, count);
  p += 10;
  for (uint32_t i = 0; i < count; ++i) {
    writeuint64(p, type == MAPREQUEST_TIMESTAMP ? 0 : meshIds[i]);
    if (entrySize == 12) writeuint32(p + 8, times[i]);
    p += entrySize;
  }
  if (trailer) writeuint8(p, 2);
  if (sizeOut) *sizeOut = static_cast<uint32_t>(size);
  return body;
}

int MeshRecordInstallPackage(const char* path, const char* tempPath, const void* bytes, uint32_t length,
                             MeshRecordPackageCheck check, void* user) {
  if (!path || !tempPath || (!bytes && length)) return 0;
  ov_fremove(tempPath);  // a leftover of an interrupted installation
  // The check runs only after a complete write, on a file already closed. A given check takes the
  // place of the reader test instead of adding to it.
  bool ok = sWriteFile(tempPath, bytes, length) && (check ? check(user, tempPath) != 0 : sReadablePackage(tempPath));
  // The rename replaces the old file in one step; until then it stays as it was.
  if (ok && ov_frename(tempPath, path)) return 1;
  ov_fremove(tempPath);
  ov_dbgprintf("vmesh: package %s of %u bytes refused, old one kept", path, length);
  return 0;
}

int MeshRecordReplacePackage(const char* path, const char* tempPath, const void* bytes, uint32_t length) {
  if (!path || !tempPath || (!bytes && length)) return 0;
  bool hadOld = ov_fexist(path) != 0;
  if (hadOld) {
    ov_fremove(tempPath);  // a leftover of an interrupted replacement
    // Nothing has been written yet, so a refused rename can simply return.
    if (!ov_frename(path, tempPath)) return 0;
  }
  if (sWriteFile(path, bytes, length) && sReadablePackage(path)) {
    if (hadOld) ov_fremove(tempPath);
    return 1;
  }
  // The new file goes first to free the name for the old one; without an old file, this leaves
  // nothing at path.
  ov_fremove(path);
  if (hadOld && !ov_frename(tempPath, path)) ov_dbgprintf("vmesh: cannot restore %s from %s", path, tempPath);
  ov_dbgprintf("vmesh: package %s of %u bytes refused, old one kept", path, length);
  return 0;
}

int MeshRecordStoreRun(const MeshRecordStore* store, const void* run, uint32_t length) {
  if (!store || (!run && length)) return MESHRECORD_STORE_FAILED;
  const auto* data = static_cast<const uint8_t*>(run);
  uint32_t whole = sWholeRecords(data, length);
  MeshRecordHead head;
  // The step reads the head that the loop body has just filled. whole covers only complete
  // records, so the head read cannot fail here.
  for (uint32_t at = 0; at < whole; at += MESHRECORD_HEAD_SIZE + head.bodyLength) {
    MeshRecordReadHead(data + at, whole - at, &head);
    const uint8_t* body = data + at + MESHRECORD_HEAD_SIZE;
    // Records ahead of the package have already gone to the sink and stay stored; those behind it
    // are not visited.
    if (store->package && head.kind == store->package->kind) {
      if (!MeshRecordReplacePackage(store->package->path, store->package->tempPath, body, head.bodyLength))
        return MESHRECORD_STORE_FAILED;
      return MESHRECORD_STORE_PACKAGE;
    }
    if (store->sink && !store->sink(store->user, data + at, MESHRECORD_HEAD_SIZE + head.bodyLength))
      return MESHRECORD_STORE_FAILED;
  }
  if (whole < length) ov_dbgprintf("vmesh: %u bytes of a cut record left unstored", length - whole);
  return MESHRECORD_STORE_DONE;
}

void MeshRecordSplitterFixedKind(MeshRecordSplitter* s, uint8_t kind, uint16_t fixedLength) {
  if (!s) return;
  s->fixedKind = kind;
  s->fixedLength = fixedLength;
}

uint32_t MeshRecordSplitterWholeRecords(const MeshRecordSplitter* s, const void* run, uint32_t length) {
  return run ? sWholeRecords(static_cast<const uint8_t*>(run), length, s) : 0;
}

void MeshRecordSplitterHeader(MeshRecordSplitter* s, int32_t totalLength) {
  if (!s) return;
  s->total = totalLength < 0 ? -1 : totalLength;
  s->received = 0;
  s->consumed = 0;
  s->positioned = 0;
}

int MeshRecordSplitterProgress(MeshRecordSplitter* s, const void* buffer, uint32_t received, MeshRecordRunProc proc,
                               void* user) {
  if (!s || !buffer) return MESHRECORD_SPLIT_NONE;
  // Kept for the complete event, which uses it as the end when no length was announced.
  s->received = received;
  if (!s->positioned) {
    s->positioned = 1;
    s->consumed = 0;
  }
  // A position past the data (a caller's mix-up) starts over rather than reads beyond it.
  if (s->consumed > received) s->consumed = 0;
  // received counts from the buffer's start, not just the new bytes: with 50 received and 20
  // consumed, the 30 between are scanned.
  return sHandOn(s, static_cast<const uint8_t*>(buffer), s->consumed, received, proc, user);
}

int MeshRecordSplitterComplete(MeshRecordSplitter* s, const void* data, MeshRecordRunProc proc, void* user) {
  if (!s || !data) return MESHRECORD_SPLIT_NONE;
  // An announced length wins over the received count, so data must hold at least that many bytes.
  uint32_t end = s->total < 0 ? s->received : static_cast<uint32_t>(s->total);
  uint32_t from = s->positioned ? s->consumed : 0;
  // This only logs; whole records ahead of the cut one are still handed on below.
  if (from < end && sWholeRecords(static_cast<const uint8_t*>(data) + from, end - from, s) < end - from)
    ov_dbgprintf("vmesh: response ends inside a record");
  // Gives MESHRECORD_SPLIT_NONE when progress events already took everything, which is a normal
  // end and not a failure.
  return sHandOn(s, static_cast<const uint8_t*>(data), from, end, proc, user);
}

}  // extern "C"
