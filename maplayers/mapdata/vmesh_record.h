// Map data records and requests, shared by every map data channel (vector
// meshes, time stamps, traffic, buildings):
// - MeshRecord heads: {u8 kind, u8 level byte, u64 mesh id, u32 body length L}
//   and L body bytes (a gzip member, or a resource package for kind "d"/"n");
//   records follow each other with no separator;
// - the request body every channel sends;
// - the splitter that cuts a response into runs of whole records while it
//   arrives, and the store walk that acts on each record of a run by kind.
//
// The channel (mesh_channel.h) wires them together:
//   event 1 header    MeshRecordSplitterHeader(&s, contentLength);
//   event 2 progress  MeshRecordSplitterProgress(&s, NetStorageGetCacheData(t), received, proc, user);
//   event 3 complete  MeshRecordSplitterComplete(&s, body, proc, user);
// where proc is the source's run: MeshRecordStoreRun(&store, run, length)
// with the source's package and its mesh sink, answering 1 on success.
// The vector channel's sink saves each record to the disk cache
// (VMeshCacheSaveMesh, vmesh_cache.h) and moves the mesh from the lack list
// to the present list (VMeshMemorySaveMesh); MESHRECORD_STORE_PACKAGE tells
// it a new "vmap.rs" is in place.
// The splitter needs the receive buffer to hold the response from its start
// (HttpResume does unless the client sets the capacity word of event 0,
// which turns it into a ring).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MESHRECORD_HEAD_SIZE = 14,
  MESHRECORD_KIND_VECTOR = 1,             // a vector mesh made locally (empty meshes)
  MESHRECORD_KIND_TIMESTAMP = 4,          // time-stamp record
  MESHRECORD_KIND_PACKAGE = 'd',          // new map or building resource package
  MESHRECORD_KIND_TRAFFIC_PACKAGE = 'n',  // new traffic resource package
  MESHRECORD_KIND_TRAFFIC_TIME = 'o',     // traffic time record
};

typedef struct MeshRecordHead {
  uint8_t kind;
  uint8_t level;        // level number (vector, buildings, time stamps) or scale id (traffic)
  uint32_t meshIdLow;   // row
  uint32_t meshIdHigh;  // column
  uint32_t bodyLength;  // L, not counting the head
} MeshRecordHead;

// Reads the head of the record at the start of size bytes. 1 when the head
// and the whole body lie inside them, 0 otherwise (head still filled when at
// least 14 bytes are there).
int MeshRecordReadHead(const void* record, uint32_t size, MeshRecordHead* head);
// 1 when size bytes are exactly one whole record (size = 14 + L) whose body is
// empty or one good gzip member (ungzipcheck: its CRC and size match what
// inflates). What a cache keeps must pass this first.
int MeshRecordCheck(const void* record, uint32_t size);

// ---- Request body -------------------------------------------------------
//   u8 n, n bytes device id, u16 protocol A, u16 protocol B, u8 type,
//   u8 level byte, u32 entry count c, c entries, the type's trailer.

enum {
  MAPREQUEST_VECTOR = 1,        // c x u64 mesh id
  MAPREQUEST_TIMESTAMP = 4,     // one u64 0, trailer u8 2 (ids ignored)
  MAPREQUEST_TRAFFIC_POLL = 8,  // exactly one {u64 mesh id, u32 time}
  MAPREQUEST_TRAFFIC = 19,      // c x {u64 mesh id, u32 time}
  MAPREQUEST_BUILDING = 64,     // c x u64 mesh id
};

// A new request body (ov_free it) and its size, or null for an unknown type,
// a traffic type without times, a type-8 request that is not one entry, a
// body past 2 GiB, or no memory. The device id (its first deviceIdLength
// bytes, none when null) is cut to 255 bytes, the most its length byte holds.
// meshIds are (column << 32 | row); times run parallel to them.
uint8_t* MapRequestCreate(const char* deviceId, uint32_t deviceIdLength, uint16_t protocolA, uint16_t protocolB,
                          uint8_t type, uint8_t level, const uint64_t* meshIds, const uint32_t* times, uint32_t count,
                          uint32_t* sizeOut);

// ---- Store walk ---------------------------------------------------------

// A channel's resource package and its temporary name during a replacement.
typedef struct MeshRecordPackage {
  uint8_t kind;          // MESHRECORD_KIND_PACKAGE or MESHRECORD_KIND_TRAFFIC_PACKAGE
  const char* path;      // the package file
  const char* tempPath;  // where the old one waits until the new one is in place
} MeshRecordPackage;

// The service replaces the data root's copy, the one the vector map source
// reads first; the copy shipped with the app stays as it was.
#define VMAP_PACKAGE_PATH "fs1:/res/map/vmap.rs"
#define VMAP_PACKAGE_TEMP_PATH "fs1:/res/map/vmap_temp.rs"
#define BUILDMAP_PACKAGE_PATH "res/map/buildmap.rs"
#define BUILDMAP_PACKAGE_TEMP_PATH "res/map/buildmap_temp.rs"
#define TRMAP_PACKAGE_PATH "res/map/trmap.rs"
#define TRMAP_PACKAGE_TEMP_PATH "res/map/trmap_temp.rs"

// Takes one whole record (head and body, size = 14 + L) of any kind other
// than the channel's package kind; 1 when it was stored, 0 on failure (the
// walk then stops and reports failure). The record lives only for the call.
typedef int (*MeshRecordSinkProc)(void* user, const uint8_t* record, uint32_t size);

typedef struct MeshRecordStore {
  const MeshRecordPackage* package;  // null: the channel takes no package records
  MeshRecordSinkProc sink;           // null: other records are skipped
  void* user;
} MeshRecordStore;

enum {
  MESHRECORD_STORE_FAILED = 0,   // a sink or the package replacement failed
  MESHRECORD_STORE_DONE = 1,     // every whole record was handed on
  MESHRECORD_STORE_PACKAGE = 2,  // the package was replaced; the walk ended there
};

// Walks a run of records in order (14 + L each): a record of the package's
// kind replaces the package (MeshRecordReplacePackage) and ends the walk;
// every other record goes to the sink. A record that does not lie whole
// inside the run ends the walk without being handed on.
int MeshRecordStoreRun(const MeshRecordStore* store, const void* run, uint32_t length);

// Installs a resource package from the given bytes without touching the old
// one until the new one is proven: the bytes go to tempPath, check (null: the
// reader opens it) decides on the written file, and only then does tempPath
// replace path. On any failure tempPath is removed, path kept, 0 returned.
typedef int (*MeshRecordPackageCheck)(void* user, const char* path);
int MeshRecordInstallPackage(const char* path, const char* tempPath, const void* bytes, uint32_t length,
                             MeshRecordPackageCheck check, void* user);

// Replaces a resource package with the given bytes: the old file (when there
// is one) is renamed to tempPath, the bytes are written to path and opened as
// a resource package (magic and a readable directory); only then is the old
// file removed. On any failure the new file is removed, the old one renamed
// back, and 0 returned.
int MeshRecordReplacePackage(const char* path, const char* tempPath, const void* bytes, uint32_t length);

// ---- Splitting a response -----------------------------------------------

// Hands a run of whole records to the channel's store; 1 on success, 0 on failure.
typedef int (*MeshRecordRunProc)(void* user, const uint8_t* run, uint32_t length);

// Keeps the consume position as an offset into the receive buffer, so the
// buffer may move (grow) between events.
// A channel whose records of one kind have a fixed size and no length field
// (the traffic time records) names that kind and size once with
// MeshRecordSplitterFixedKind; a zero-filled splitter has none, and the
// header event keeps it.
typedef struct MeshRecordSplitter {
  int32_t total;         // announced total length, -1 when the server gave none
  uint32_t received;     // bytes received at the last progress event
  uint32_t consumed;     // consume position (offset), valid when positioned
  uint8_t positioned;    // a consume position exists
  uint8_t fixedKind;     // kind of the fixed-size records (valid when fixedLength is not 0)
  uint16_t fixedLength;  // their whole size, head included; 0: none
} MeshRecordSplitter;

enum {
  MESHRECORD_SPLIT_FAILED = -1,  // the store failed; the consume position is forgotten
  MESHRECORD_SPLIT_NONE = 0,     // no whole record to hand on
  MESHRECORD_SPLIT_STORED = 1,   // a run was stored
};

// Records of kind are fixedLength bytes long, whatever their bytes 10..13 say
// (fixedLength 0: no such kind). The channel sets it once.
void MeshRecordSplitterFixedKind(MeshRecordSplitter* s, uint8_t kind, uint16_t fixedLength);
// Bytes of the whole records at the start of length bytes of run, sized as the
// splitter's channel sizes them (null: every record 14 + L).
uint32_t MeshRecordSplitterWholeRecords(const MeshRecordSplitter* s, const void* run, uint32_t length);

// Header event: forgets the consume position, remembers the announced length.
void MeshRecordSplitterHeader(MeshRecordSplitter* s, int32_t totalLength);
// Progress event: buffer holds the received bytes from its start, received
// is their count. Hands the whole records after the consume position on as
// one run; a record not yet complete waits for the next event.
int MeshRecordSplitterProgress(MeshRecordSplitter* s, const void* buffer, uint32_t received, MeshRecordRunProc proc,
                               void* user);
// Complete event: data is the whole response. Hands the whole records from
// the consume position (the start when there is none) to the announced end
// (the bytes received when none was announced); a partial record at the end
// is dropped.
int MeshRecordSplitterComplete(MeshRecordSplitter* s, const void* data, MeshRecordRunProc proc, void* user);

#ifdef __cplusplus
}
#endif
