/*
 * Asks the map service for the time stamps of the map data, merges the answer into a small
 * database file and tells the subscribers what changed. GenTmStampStart sends the request; network
 * events enter through GenTmStampNetEvent, and the channel hooks lead by way of sRun and
 * GenTmStampParseResponse to sSink and sParseStamps. The results gather in the change block of
 * GenTmStamp, whose two changed flags are cleared after every notification. A source exists only
 * once its map resource package, which supplies the protocol values and the palette, has loaded.
 */
#include "maplayers/vectorsource/map_timestamps.h"

#include "maplayers/mapdata/byte_reader.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "platform/ov_api.h"

namespace {

constexpr uint16_t kPaletteItem = 31;
// One kind byte and eight stamps of four bytes: 1 + 32 = 33.
constexpr int32_t kKind1Size = 33;
// Kind 2 adds a length byte, and that byte allows at most 255 extra bytes, so an image never
// exceeds 289 bytes.
constexpr int32_t kMaxDbSize = 34 + 255;
constexpr uint8_t kStampValues = 8;

const MeshRecordPackage kPackage = {MESHRECORD_KIND_PACKAGE, VMAP_PACKAGE_PATH, VMAP_PACKAGE_TEMP_PATH};

void sFreeDb(GenTmStampDb* db) {
  ov_free(db->extra);
  *db = GenTmStampDb{};
}

// Bytes 0..n-1 of a file; false when it cannot be opened or read in full.
bool sReadFile(const char* path, uint8_t* buffer, int32_t* size, int32_t max) {
  int32_t n = ov_fgetsize(path);
  if (n < 0) return false;
  // A longer file is cut to max rather than refused: with max 4, a 10-byte file yields its first
  // four bytes.
  if (n > max) n = max;
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return false;
  int32_t got = n > 0 ? ov_fread(f, buffer, n) : 0;
  ov_fclose(f);
  *size = got;
  return got == n;
}

// Takes over the date of an old cache as one stamp: true when the file held
// four bytes (it is then removed).
bool sMigrateDate(const char* path, uint32_t* stamp) {
  // A missing file counts as success with the stamp untouched, so the caller goes on to the next
  // old cache.
  if (!ov_fexist(path)) return true;
  uint8_t bytes[4];
  int32_t got = 0;
  if (!sReadFile(path, bytes, &got, 4) || got < 4) return false;
  *stamp = readuint32(bytes);
  ov_fremove(path);
  return true;
}

bool sWriteDb(const GenTmStampDb& db) {
  uint8_t image[kMaxDbSize];
  int32_t n = 0;
  image[n++] = db.kind;
  for (uint32_t s : db.stamps) {
    writeuint32(image + n, s);
    n += 4;
  }
  // Kind 1 ends after the stamps at 33 bytes; kind 2 with 5 extra bytes takes 1 + 32 + 1 + 5 = 39.
  if (db.kind == 2) {
    image[n++] = db.extraLength;
    if (db.extraLength) ov_memcpy(image + n, db.extra, db.extraLength);
    n += db.extraLength;
  }
  if (ov_fexist(GENTMSTAMP_DB_PATH)) ov_fremove(GENTMSTAMP_DB_PATH);
  ov_file* f = ov_fopen(GENTMSTAMP_DB_PATH, OV_FCREATE);
  if (!f) return false;
  int32_t written = ov_fwrite(f, image, n);
  ov_fclose(f);
  if (written == n) return true;
  // A partly written file is removed, so that the next start finds no database instead of a
  // truncated one.
  ov_fremove(GENTMSTAMP_DB_PATH);
  return false;
}

// One time-stamp record (kind 4): compares with the stored stamps, keeps the
// newer ones and marks what changed.
bool sParseStamps(GenTmStamp* t, const MeshRecordHead& head, const uint8_t* body) {
  // The size the gzip data announces sets the buffer; the count really inflated must match it
  // further down, or the record is refused.
  uint32_t size = ungzipgetsize(body, head.bodyLength);
  if (size == 0) {
    ov_dbgprintf("time stamps: record body of %u bytes is no gzip member\n", head.bodyLength);
    return false;
  }
  auto* inflated = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!inflated) return false;
  uint32_t got = ungzipread(body, head.bodyLength, inflated, size);
  maplayers::ByteReader r{inflated, inflated + got};
  uint32_t b[kStampValues] = {};
  uint8_t n = 0;
  const uint8_t* extra = nullptr;
  // An unknown level leaves all of b zero. Nothing then compares as newer and nothing is written,
  // yet the record still counts as parsed.
  bool known = head.level == 1 || head.level == 2;
  if (known) {
    for (uint32_t& v : b) v = r.u32();
    if (head.level == 2) {
      n = r.u8();
      extra = r.bytes(n);
    }
  }
  // One check covers all the reads above, because the reader remembers a read past its end in ok.
  if (got != size || !r.ok) {
    ov_free(inflated);
    ov_dbgprintf("time stamps: damaged record\n");
    return false;
  }
  GenTmStampChange& c = t->change;
  GenTmStampDb& s = c.stamps;
  // The flags must be worked out before the stored stamps are overwritten. The vector data
  // compares as a pair: stored (100, 5) against b0 = 100 and b4 = 6 is a change, b0 = 99 and b4 =
  // 6 is not. The building flag looks at the first member of its pair alone.
  if (b[0] > s.stamps[0] || (b[0] == s.stamps[0] && b[4] > s.stamps[1])) c.vectorChanged = 1;
  if (b[1] > s.stamps[2]) c.buildingChanged = 1;
  // The pairs (s0, s1), (s2, s3), ... arrive as b0..b3 first members, b4..b7 second.
  uint32_t fresh[kStampValues] = {b[0], b[4], b[1], b[5], b[2], b[6], b[3], b[7]};
  bool newer = false;
  for (int i = 0; i < kStampValues; ++i) newer = newer || s.stamps[i] < fresh[i];
  // One stamp above its stored counterpart is enough to replace all eight. A level-2 record also
  // replaces a database of another kind when the stamps are equal, because it brings the extra
  // bytes.
  bool write = known && (newer || (head.level == 2 && s.kind != 2));
  bool ok = true;
  if (write) {
    ov_free(s.extra);
    s.extra = nullptr;
    s.extraLength = 0;
    for (int i = 0; i < kStampValues; ++i) s.stamps[i] = fresh[i];
    s.kind = head.level;
    if (head.level == 2 && n > 0) {
      s.extra = static_cast<uint8_t*>(ov_malloc(n + 1));
      if (s.extra) {
        // extra points into the inflated buffer, so this copy has to come before that buffer is
        // freed.
        ov_memcpy(s.extra, extra, n);
        s.extra[n] = 0;
        s.extraLength = n;
      }
      ok = s.extra != nullptr;
    }
    // When the extra bytes could not be allocated the write is skipped, which leaves the existing
    // file as it was.
    ok = ok && sWriteDb(s);
    if (!ok) ov_dbgprintf("time stamps: %s cannot be written\n", GENTMSTAMP_DB_PATH);
  }
  ov_free(inflated);
  // Says that a record was read, not that anything in it was newer.
  c.recordParsed = 1;
  return ok;
}

// Called for each record of a run; a record of another kind or with an unreadable head makes it
// return 0.
int sSink(void* user, const uint8_t* record, uint32_t size) {
  auto* t = static_cast<GenTmStamp*>(user);
  MeshRecordHead head;
  if (!MeshRecordReadHead(record, size, &head) || head.kind != MESHRECORD_KIND_TIMESTAMP) {
    ov_dbgprintf("time stamps: a record of %u bytes is no time-stamp record\n", size);
    return 0;
  }
  return sParseStamps(t, head, record + MESHRECORD_HEAD_SIZE) ? 1 : 0;
}

int sRun(void* user, const uint8_t* run, uint32_t length) {
  return GenTmStampParseResponse(static_cast<GenTmStamp*>(user), run, length);
}

void sStarted(void* user) { GenTmStampNotifyAll(static_cast<GenTmStamp*>(user), LAYER_PROVIDER_STARTED, nullptr); }

// Records were parsed: the subscribers hear the change, unless the answer
// brought a new resource package.
void sStored(void* user) {
  auto* t = static_cast<GenTmStamp*>(user);
  if (!t->channel.packageSeen) GenTmStampNotifyAll(t, LAYER_PROVIDER_TIMESTAMP, &t->change);
}

void sSetFinished(GenTmStamp* t, uint8_t value) {
  MapOptions* o = t->map ? MapGetMapOptions(t->map) : nullptr;
  if (o) MapOptionsGetCanvsOptions(o)->networkFlag = value;
}

// Nothing is reported here for a failed split or an answer with a new package. If sStored has
// already notified, its flags are cleared, so this notification carries only changes found since
// then.
void sDone(void* user, int result) {
  auto* t = static_cast<GenTmStamp*>(user);
  if (result == MESHRECORD_SPLIT_FAILED || t->channel.packageSeen) return;
  GenTmStampNotifyAll(t, LAYER_PROVIDER_TIMESTAMP, &t->change);
  sSetFinished(t, 1);
}

void sError(void* user, intptr_t code) {
  GenTmStampNotifyAll(static_cast<GenTmStamp*>(user), LAYER_PROVIDER_ERROR, reinterpret_cast<void*>(code));
}

const MeshChannelHooks kHooks = {sRun, nullptr, sStarted, nullptr, sStored, sDone, sError, 0};

}  // namespace

extern "C" {

GenTmStampDb* GenGetVersion(GenTmStampDb* out) {
  if (!out) return nullptr;
  *out = GenTmStampDb{};
  uint8_t image[kMaxDbSize];
  int32_t size = 0;
  if (!ov_fexist(GENTMSTAMP_DB_PATH) || !sReadFile(GENTMSTAMP_DB_PATH, image, &size, kMaxDbSize) || size < 1)
    return out;
  out->kind = image[0];
  maplayers::ByteReader r{image + 1, image + size};
  // Stamps are read into a local array and reach out only after the checks, so a damaged file
  // never leaves a partial set behind.
  uint32_t stamps[kStampValues];
  for (uint32_t& s : stamps) s = r.u32();
  // The length byte exists in kind 2 alone. With n = 5 the file needs 39 bytes; a shorter one
  // fails the r.ok test below.
  uint8_t n = out->kind == 2 ? r.u8() : 0;
  const uint8_t* extra = n ? r.bytes(n) : nullptr;
  // Another kind, a kind-1 file of another size, a short kind-2 file: no stamps.
  if ((out->kind != 1 && out->kind != 2) || (out->kind == 1 && size != kKind1Size) || !r.ok) {
    ov_dbgprintf("time stamps: %s (kind %u, %d bytes) is damaged\n", GENTMSTAMP_DB_PATH, out->kind, size);
    return out;
  }
  ov_memcpy(out->stamps, stamps, sizeof stamps);
  // If this allocation fails, the stamps are still returned, with extra null and its length 0.
  if (n && (out->extra = static_cast<uint8_t*>(ov_malloc(n + 1)))) {
    ov_memcpy(out->extra, extra, n);
    out->extra[n] = 0;
    out->extraLength = n;
  }
  return out;
}

GenTmStamp* GenTmStampCreate(Map* map) {
  if (!map) return nullptr;
  auto* t = static_cast<GenTmStamp*>(ov_calloc(1, sizeof(GenTmStamp)));
  if (!t) return nullptr;
  t->map = map;
  t->config = MapOptionsGetMapConfig(MapGetMapOptions(map));
  t->paletteItem = kPaletteItem;
  MeshChannelInit(&t->channel);
  GenTmStampDb& s = t->change.stamps;
  // The old date files matter only while no database exists. The building date is tried only if
  // the vector date was taken over or its file was absent.
  if (ov_fexist(GENTMSTAMP_DB_PATH)) {
    GenGetVersion(&s);
  } else if (sMigrateDate(GENTMSTAMP_OLD_VECTOR_DATE, &s.stamps[0])) {
    sMigrateDate(GENTMSTAMP_OLD_BUILDING_DATE, &s.stamps[2]);
  }
  if (!GenLoadGenTmStampResourceFile(t)) {
    // The zeroed allocation lets the destroy function handle a source that has no palette or
    // subscribers yet.
    GenTmStampDestroy(t);
    return nullptr;
  }
  return t;
}

void GenTmStampDestroy(GenTmStamp* t) {
  if (!t) return;
  VMapPaletteDestroy(t->palette);
  MeshChannelRelease(&t->channel);
  sFreeDb(&t->change.stamps);
  LayerProviderFreeAll(&t->subscribers, &t->subscriberCount);
  ov_free(t);
}

int GenLoadGenTmStampResourceFile(GenTmStamp* t) {
  if (!t) return 0;
  maplayers::MapDataPackage got;
  if (!maplayers::LoadMapDataPackage(&got, &t->channel)) return 0;
  t->channel.protocolA = got.protocolA;
  t->channel.protocolB = got.protocolB;
  // The old palette goes only after the package has loaded, so a failed load keeps the source
  // usable. The new palette now belongs to the source.
  VMapPaletteDestroy(t->palette);
  t->palette = got.palette;
  return 1;
}

int GenTmStampPalette(GenTmStamp* t, const void* blob, uint32_t length) {
  VMapPalette* p = t ? VMapPaletteCreate(blob, length) : nullptr;
  if (!p) return 0;
  VMapPaletteDestroy(t->palette);
  t->palette = p;
  return 1;
}

int GenTmStamp_Notify(GenTmStamp* t, LayerProviderCallback callback, void* user) {
  return t ? LayerProviderSubscribe(&t->subscribers, &t->subscriberCount, callback, user) : 0;
}

void GenTmStampNotifyAll(GenTmStamp* t, uint32_t kind, void* argument) {
  if (!t) return;
  LayerProviderNotifyAll(t->subscribers, kind, argument);
  // Cleared after any kind of notification, including started and error, so subscribers must read
  // the flags during the call. The stamps and recordParsed stay.
  t->change.vectorChanged = 0;
  t->change.buildingChanged = 0;
}

int GenTmStampStart(GenTmStamp* t) {
  if (!t) return 0;
  // Cleared even when a request is already running; sDone sets it to 1 again after an answer
  // without a package.
  sSetFinished(t, 0);
  if (MeshChannelIsBusy(&t->channel)) return 0;
  MapOptions* o = t->map ? MapGetMapOptions(t->map) : nullptr;
  MapScale* scale = o && t->config ? MapConfigScale(t->config, MapOptionsGetCanvsOptions(o)->scaleId) : nullptr;
  // Without options, configuration or a matching scale the request goes out with level 0.
  t->level = scale ? scale->level : 0;
  if (!MeshChannelBuildBody(&t->channel, MAPREQUEST_TIMESTAMP, t->level, nullptr, nullptr, 0)) return 0;
  return MeshChannelSend(&t->channel, GenTmStampNetEvent, t);
}

int GenTmStampIsBusy(GenTmStamp* t) { return t ? MeshChannelIsBusy(&t->channel) : 0; }

int GenTmStampParseResponse(GenTmStamp* t, const uint8_t* data, uint32_t length) {
  if (!t) return 0;
  const MeshRecordStore store = {&kPackage, sSink, t};
  int r = MeshRecordStoreRun(&store, data, length);
  // A package counts as success. It is noted on the channel, where sStored and sDone test for it
  // before notifying.
  if (r == MESHRECORD_STORE_PACKAGE) MeshChannelNotePackage(&t->channel);
  return r == MESHRECORD_STORE_FAILED ? 0 : 1;
}

void GenTmStampNetEvent(void* user, int event, intptr_t value) {
  auto* t = static_cast<GenTmStamp*>(user);
  if (t) MeshChannelEvent(&t->channel, &kHooks, t, event, value);
}

MapControl* GenTmStampControlCreate(Map* map, uint32_t controlId, uint32_t group) {
  GenTmStamp* t = GenTmStampCreate(map);
  MapControl* c = t ? LayerProviderControlCreate(map, t, controlId, group, GenTmStampControlProc) : nullptr;
  if (!c) GenTmStampDestroy(t);
  return c;
}

GenTmStamp* GenTmStampControlGetSelf(MapControl* control) {
  return control ? static_cast<GenTmStamp*>(control->owner) : nullptr;
}

void GenTmStampControlDestroy(MapControl* control) {
  if (!control) return;
  auto* t = static_cast<GenTmStamp*>(control->owner);
  // The control goes first: unregistering needs the map pointer held by the source, and a
  // registered control must not point to a freed owner.
  LayerProviderControlRelease(t ? t->map : nullptr, control);
  GenTmStampDestroy(t);
}

int GenTmStampControlProc(void* owner, uint32_t event, void* argument) {
  auto* t = static_cast<GenTmStamp*>(owner);
  switch (event) {
    case MAP_EVENT_DESTROY:
      GenTmStampControlDestroy(static_cast<MapControl*>(argument));
      return 1;
    case MAP_EVENT_INIT:
      return 1;
    // Releases what the source holds for requests and subscribers but keeps the source itself. The
    // device id is set to null because GenTmStampDestroy later releases the same channel.
    case MAP_EVENT_FINI:
      if (!t) return 0;
      MeshChannelFreeBody(&t->channel);
      LayerProviderFreeAll(&t->subscribers, &t->subscriberCount);
      ov_free(t->channel.deviceId);
      t->channel.deviceId = nullptr;
      t->channel.deviceIdLength = 0;
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
