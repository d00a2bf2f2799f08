// Disk cache, parsed-mesh memory and need lists of the vector meshes.
#include "maplayers/mapdata/vmesh_cache.h"

#include "mapcore/geometry.h"
#include "maplayers/mapdata/mesh_eviction.h"
#include "maplayers/mapdata/vmesh_files.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"

// Keeps mesh records in a disk cache and parsed meshes in a memory table, and tracks in linked
// lists which meshes are needed, present and lacking. The disk cache finds its files through a
// manager table, held in memory and written to a file as one image. A save picks a slot, writes
// the mesh file, fills the entry and then writes the manager; if that last step fails, the cache
// is emptied so that table and files cannot disagree. When full, both stores evict an unpinned
// mesh chosen by FarthestCandidate. The stores and the lists share no state here, so the caller
// keeps them in step.
static_assert(sizeof(VMeshCacheEntry) == 20, "manager entry layout");
// The struct is read and written as raw bytes, and opening compares the file's length with this
// size. A layout change that keeps the size passes that test, so it needs another protocol key to
// get old files dropped.
static_assert(sizeof(VMeshCacheManager) == VMESHCACHE_MANAGER_SIZE, "manager file layout");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the manager image is written as it lies in memory");

namespace {

// Stands for "no entry" in the slot searches and is also what the results of FarthestCandidate are
// tested against.
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

using maplayers::MeshScreenDistance;

// ---- Disk cache ---------------------------------------------------------

constexpr int32_t kPathBuffer = 256;

// "<folder>/manager"; the folder's length is bounded at creation.
struct ManagerPath {
  char text[kPathBuffer];
  explicit ManagerPath(const VMeshCache* c) { ov_snprintf(text, kPathBuffer, "%s/manager", c->folder); }
};

// The image has a fixed size, so OV_FREADWRITE over an existing manager replaces it whole and
// leaves no old tail. Callers test that the file exists before using that mode; OV_FCREATE is used
// by sCreateManager.
bool sWriteManager(const VMeshCache* c, const VMeshCacheManager* m, int mode) {
  ov_file* f = ov_fopen(ManagerPath(c).text, mode);
  if (!f) return false;
  bool ok = ov_fwrite(f, m, VMESHCACHE_MANAGER_SIZE) == VMESHCACHE_MANAGER_SIZE;
  ov_fclose(f);
  return ok;
}

// A fresh manager file holding the image; the partial file goes on failure.
bool sCreateManager(const VMeshCache* c, const VMeshCacheManager* m) {
  ov_fmkdir(c->folder);
  if (sWriteManager(c, m, OV_FCREATE)) return true;
  ov_fremove(ManagerPath(c).text);
  return false;
}

bool sReadManager(const VMeshCache* c, VMeshCacheManager* m) {
  ov_file* f = ov_fopen(ManagerPath(c).text, OV_FREAD);
  if (!f) return false;
  bool ok = ov_fread(f, m, VMESHCACHE_MANAGER_SIZE) == VMESHCACHE_MANAGER_SIZE;
  ov_fclose(f);
  return ok;
}

// A linear search of the first count entries; level and both id halves must match. The index holds
// only until the next drop, which may move the last entry.
uint32_t sFind(const VMeshCache* c, uint8_t level, uint32_t idLow, uint32_t idHigh) {
  const VMeshCacheManager& m = c->manager;
  for (uint32_t i = 0; i < m.count; ++i) {
    const VMeshCacheEntry& e = m.entries[i];
    if (e.level == level && e.meshIdLow == idLow && e.meshIdHigh == idHigh) return i;
  }
  return kNoSlot;
}

bool sRemoveMeshFile(const VMeshCache* c, const VMeshCacheEntry& e) {
  char* name = CombineCacheFileName(c->folder, e.level, e.meshIdLow, e.meshIdHigh);
  if (!name) return false;
  // A file that is already missing counts as removed, so an entry whose file has vanished can
  // still be reused.
  bool ok = !ov_fexist(name) || ov_fremove(name);
  ov_free(name);
  return ok;
}

// A time of 0 marks a free entry; a clock that starts at 0 must not make one.
uint32_t sNow() {
  uint32_t t = ov_clock();
  return t ? t : 1;
}

// Empties entry i for a new mesh and returns it; it is filled at once (the
// count is unchanged then) or dropped with sDropSlot.
uint32_t sTakeEntry(VMeshCache* c, uint32_t i) {
  OV_ASSERT(i < VMESHCACHE_ENTRIES);
  // If the old file cannot be deleted, the entry stays as it was, because emptying it would leave
  // a file that no entry lists.
  if (!sRemoveMeshFile(c, c->manager.entries[i])) return kNoSlot;
  ov_memset(&c->manager.entries[i], 0, sizeof(VMeshCacheEntry));
  return i;
}

// Gives up an emptied entry: the last used entry moves into it, so the used
// entries stay the first count ones.
void sDropSlot(VMeshCache* c, uint32_t slot) {
  VMeshCacheManager& m = c->manager;
  // A slot equal to count was meant for appending and holds nothing yet, so there is nothing to
  // give up. Otherwise, with count 5 and slot 2, entry 4 moves to place 2, place 4 is zeroed and
  // count becomes 4.
  if (slot >= m.count) return;
  m.entries[slot] = m.entries[m.count - 1];
  ov_memset(&m.entries[m.count - 1], 0, sizeof(VMeshCacheEntry));
  m.count--;
}

// Picks the place for a mesh: its own entry first, so that no mesh is listed twice, then the first
// unused place, then an evicted entry. A result equal to count means append; a smaller one is an
// entry already emptied, its file deleted. With force the unused place is passed over, so that an
// eviction frees room on the disk.
uint32_t sFindSlot(VMeshCache* c, uint8_t level, uint32_t idLow, uint32_t idHigh, const _Point* centrePoint,
                   int32_t centreX, int32_t centreY, bool force) {
  VMeshCacheManager& m = c->manager;
  uint32_t held = sFind(c, level, idLow, idHigh);
  if (held != kNoSlot) return sTakeEntry(c, held);
  if (!force && m.count < VMESHCACHE_ENTRIES) return m.count;
  uint32_t victim = maplayers::FarthestCandidate(
      m.count, level,
      [&](uint32_t i, uint8_t* lv) {
        *lv = m.entries[i].level;
        // Pinned entries stay, and an entry with lastUse 0 has been emptied and has no file left
        // to evict.
        return !m.entries[i].pinned && m.entries[i].lastUse > 0;
      },
      [&](uint32_t i) {
        const VMeshCacheEntry& e = m.entries[i];
        return MeshScreenDistance(c->config, e.level, e.meshIdLow, e.meshIdHigh, centrePoint, centreX, centreY);
      });
  return victim == kNoSlot ? kNoSlot : sTakeEntry(c, victim);
}

// Writes the mesh file of the slot's mesh; false when it cannot be created or written whole.
bool sWriteMeshFile(const VMeshCache* c, uint8_t level, uint32_t idLow, uint32_t idHigh, const void* record,
                    uint32_t size) {
  char* name = CombineCacheFileName(c->folder, level, idLow, idHigh);
  if (!name) return false;
  ov_file* f = ov_fopen(name, OV_FCREATE);
  bool ok = f != nullptr;
  if (f) {
    // A null record leaves a file of length 0, which counts as success once the file could be
    // created.
    if (record) ok = ov_fwrite(f, record, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
    ov_fclose(f);
    if (!ok) ov_fremove(name);
  }
  ov_free(name);
  return ok;
}

// A record that is exactly one whole record of that mesh, its body checked to
// its CRC unless that was done already.
bool sRecordOf(const void* record, uint32_t size, uint8_t level, uint32_t idLow, uint32_t idHigh,
               bool checked = false) {
  MeshRecordHead h;
  // The cheap tests run first and the CRC check last, so a record of the wrong length or mesh is
  // turned down without inflating it. The length must match exactly: with the 14-byte head, a body
  // of 100 bytes needs size 114.
  return MeshRecordReadHead(record, size, &h) && MESHRECORD_HEAD_SIZE + h.bodyLength == size && h.level == level &&
         h.meshIdLow == idLow && h.meshIdHigh == idHigh && (checked || MeshRecordCheck(record, size));
}

// Entry i and its file go; the manager is written when it can be.
void sDropEntry(VMeshCache* c, uint32_t i) {
  // The result is ignored: the entry goes even when its file cannot be deleted. References to
  // entry i are stale afterwards, since sDropSlot may put another mesh there.
  sRemoveMeshFile(c, c->manager.entries[i]);
  ov_memset(&c->manager.entries[i], 0, sizeof(VMeshCacheEntry));
  sDropSlot(c, i);
  if (ov_fexist(ManagerPath(c).text)) sWriteManager(c, &c->manager, OV_FREADWRITE);
}

bool sSkipping(const VMeshCache* c) {
  // A refusedAt of 0 means no refusal. The unsigned difference survives a wrap of the clock:
  // refused at 0xFFFFFF00 and asked at 0x100 gives 0x200, that is 512 ms.
  return c->refusedAt != 0 && static_cast<uint32_t>(ov_clock() - c->refusedAt) < VMESHCACHE_SKIP_MS;
}

// ---- Need lists ---------------------------------------------------------

VMeshNode* sNode(uint32_t idLow, uint32_t idHigh, uint8_t scale) {
  auto* n = static_cast<VMeshNode*>(ov_malloc(sizeof(VMeshNode)));
  if (n) *n = VMeshNode{idLow, idHigh, scale, nullptr};
  return n;
}

// New nodes go to the front, so the lists run from newest to oldest: after pushing A, B and C,
// index 0 is C.
void sPush(VMeshNode** list, VMeshNode* n) {
  n->next = *list;
  *list = n;
}

void sFreeList(VMeshNode** list) {
  while (VMeshNode* n = *list) {
    *list = n->next;
    ov_free(n);
  }
}

// Scale is part of the identity: the same id at another scale is another mesh.
bool sSame(const VMeshNode* n, uint32_t idLow, uint32_t idHigh, uint8_t scale) {
  return n->meshIdLow == idLow && n->meshIdHigh == idHigh && n->scale == scale;
}

bool sContains(const VMeshNode* list, uint32_t idLow, uint32_t idHigh, uint8_t scale) {
  for (; list; list = list->next)
    if (sSame(list, idLow, idHigh, scale)) return true;
  return false;
}

uint32_t sLength(const VMeshNode* list) {
  uint32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

// Walks index nodes from the front, so reading a whole list by index takes quadratic time. Past
// the end it returns 0 and leaves scaleOut untouched.
uint64_t sAt(const VMeshNode* list, uint32_t index, uint8_t* scaleOut) {
  for (; list && index > 0; list = list->next) --index;
  if (!list) return 0;
  if (scaleOut) *scaleOut = list->scale;
  return MapConfigCombineXYToMeshID(list->meshIdHigh, list->meshIdLow);
}

}  // namespace

extern "C" {

VMeshCache* VMeshCacheCreate(const MapConfig* config, uint16_t protocolKey) {
  return MeshDiskCacheCreate(config, protocolKey, VMESH_CACHE_FOLDER);
}

VMeshCache* MeshDiskCacheCreate(const MapConfig* config, uint16_t protocolKey, const char* folder) {
  // The longest folder, 200 characters, plus "/manager" and the closing zero takes 209 bytes and
  // fits the 256 of ManagerPath.
  if (!folder || ov_strlen(folder) > 200) return nullptr;
  auto* c = static_cast<VMeshCache*>(ov_calloc(1, sizeof(VMeshCache)));
  if (!c) return nullptr;
  // Only the pointer is kept, so the caller's string must outlive the cache. It has to be set
  // before ManagerPath is built from it.
  c->folder = folder;
  const ManagerPath manager(c);
  bool keep = false;
  if (ov_fexist(manager.text)) {
    if (ov_fgetsize(manager.text) == VMESHCACHE_MANAGER_SIZE) {
      // A manager of the right length that cannot be read fails the creation and leaves the folder
      // as it is, whereas a wrong length, key or count empties the folder and starts a new cache.
      if (!sReadManager(c, &c->manager)) {
        ov_dbgprintf("vmesh: cache manager %s cannot be read", manager.text);
        ov_free(c);
        return nullptr;
      }
      // A count past the table is a damaged manager, as much as another key is an old one.
      keep = c->manager.protocolKey == protocolKey && c->manager.count <= VMESHCACHE_ENTRIES;
      // Files may have changed while the cache was closed: each is checked on its first read.
      for (uint32_t i = 0; keep && i < c->manager.count; ++i) c->manager.entries[i].checked = 0;
    }
    if (!keep) {
      ov_dbgprintf("vmesh: cache dropped (key %u, %u entries)", c->manager.protocolKey, c->manager.count);
      RemoveAllFile(folder);
    }
  }
  if (!keep) {
    ov_memset(&c->manager, 0, sizeof(c->manager));
    c->manager.protocolKey = protocolKey;
    if (!sCreateManager(c, &c->manager)) {
      ov_free(c);
      return nullptr;
    }
  }
  c->config = config;
  return c;
}

void VMeshCacheDestroy(VMeshCache* cache) {
  if (!cache) return;
  // Reads and pin changes touch only the table in memory, so this write is what carries them over
  // to the next opening. If it fails, the files go too, rather than be left beside an outdated
  // manager.
  if (!ov_fexist(ManagerPath(cache).text) || !sWriteManager(cache, &cache->manager, OV_FREADWRITE))
    RemoveAllFile(cache->folder);
  ov_free(cache);
}

int VMeshCacheCleanAll(VMeshCache* cache) {
  if (!cache) return 0;
  RemoveAllFile(cache->folder);
  // The key must survive the wipe, or the next opening would take the new manager for one of
  // another protocol and drop it.
  uint16_t key = cache->manager.protocolKey;
  ov_memset(&cache->manager, 0, sizeof(cache->manager));
  cache->manager.protocolKey = key;
  // The mark is set only in the image written here. It is cleared in memory right after, so the
  // next manager write removes it from the file as well.
  cache->manager.wipeMark = 1;
  bool ok = sCreateManager(cache, &cache->manager);
  cache->manager.wipeMark = 0;
  return ok ? 1 : 0;
}

int VMeshCacheIsExistMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh) {
  return cache && sFind(cache, level, meshIdLow, meshIdHigh) != kNoSlot ? 1 : 0;
}

// Three outcomes: a buffer with its size, which the caller releases with ov_free; null with size 0
// for a mesh saved as empty; null with size -1 when there is nothing to give.
void* VMeshCacheReadMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh, int32_t* sizeOut) {
  if (sizeOut) *sizeOut = -1;
  if (!cache) return nullptr;
  uint32_t i = sFind(cache, level, meshIdLow, meshIdHigh);
  if (i == kNoSlot) return nullptr;
  VMeshCacheEntry& e = cache->manager.entries[i];
  // Updated in memory only; a read that succeeds does not write the manager.
  e.lastUse = sNow();
  if (e.size == 0) {
    if (sizeOut) *sizeOut = 0;
    return nullptr;
  }
  char* name = CombineCacheFileName(cache->folder, level, meshIdLow, meshIdHigh);
  if (!name) return nullptr;
  void* data = nullptr;
  // A file of another length than listed is damaged; so is one holding another mesh.
  if (e.size <= INT32_MAX && ov_fgetsize(name) == static_cast<int32_t>(e.size)) {
    ov_file* f = ov_fopen(name, OV_FREAD);
    data = f ? ov_malloc(static_cast<int32_t>(e.size)) : nullptr;
    // The body is inflated to its CRC once a session: what was saved or read
    // since the cache opened is not checked again.
    if (data && (ov_fread(f, data, static_cast<int32_t>(e.size)) != static_cast<int32_t>(e.size) ||
                 !sRecordOf(data, e.size, level, meshIdLow, meshIdHigh, e.checked != 0))) {
      ov_free(data);
      data = nullptr;
    }
    if (data) e.checked = 1;
    if (f) ov_fclose(f);
  }
  if (!data) {
    ov_dbgprintf("vmesh: cached mesh %s is damaged, dropped", name);
    sDropEntry(cache, i);
  }
  ov_free(name);
  // data is tested before e is used: after sDropEntry, e may refer to a different mesh or to a
  // zeroed entry.
  if (data && sizeOut) *sizeOut = static_cast<int32_t>(e.size);
  return data;
}

// Returns 1 only when both the mesh file and the manager are written. A null record stores the
// fact that the mesh is empty. The entry is filled only after the file is complete, so a failed
// write never leaves an entry pointing at a partial file.
int VMeshCacheSaveMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh,
                       const _Point* centrePoint, int32_t centreX, int32_t centreY, const void* record, uint32_t size) {
  if (!cache || level == 0) return 0;
  if (record && !sRecordOf(record, size, level, meshIdLow, meshIdHigh)) {
    ov_dbgprintf("vmesh: %u bytes are not one record of mesh %u/%u level %u, not cached", size, meshIdHigh, meshIdLow,
                 level);
    return 0;
  }
  // Size 0 is what VMeshCacheReadMesh recognises as an empty mesh, whatever size was passed in.
  if (!record) size = 0;
  if (sSkipping(cache)) return 0;
  VMeshCacheManager& m = cache->manager;
  uint32_t slot = sFindSlot(cache, level, meshIdLow, meshIdHigh, centrePoint, centreX, centreY, false);
  if (slot == kNoSlot) {
    // Nothing can go: start over with an empty cache. This mesh is not stored.
    VMeshCacheCleanAll(cache);
    return 0;
  }
  if (!sWriteMeshFile(cache, level, meshIdLow, meshIdHigh, record, size)) {
    // The slot's old file is already gone, so the slot is given up before the search is repeated.
    // The second search is forced: it evicts a mesh to gain disk space, and the write is tried
    // once more.
    sDropSlot(cache, slot);
    slot = sFindSlot(cache, level, meshIdLow, meshIdHigh, centrePoint, centreX, centreY, true);
    if (slot == kNoSlot || !sWriteMeshFile(cache, level, meshIdLow, meshIdHigh, record, size)) {
      if (slot != kNoSlot) sDropSlot(cache, slot);
      // Up to two entries may have been dropped from the table by now, so the manager on disk has
      // to follow even though the save failed.
      if (ov_fexist(ManagerPath(cache).text)) sWriteManager(cache, &m, OV_FREADWRITE);
      cache->refusedAt = sNow();
      ov_dbgprintf("vmesh: the disk refused mesh %u/%u; the cache rests for %u ms", meshIdHigh, meshIdLow,
                   VMESHCACHE_SKIP_MS);
      return 0;
    }
  }
  VMeshCacheEntry& e = m.entries[slot];
  e.lastUse = sNow();
  e.meshIdLow = meshIdLow;
  e.meshIdHigh = meshIdHigh;
  e.level = level;
  e.size = size;
  // Pinned from the start, so that later saves cannot evict it until VMeshCacheUnpinAllMesh is
  // called.
  e.pinned = 1;
  e.checked = 1;
  // Only an appended entry raises the count: with count 7, slot 7 makes it 8, while a reused slot
  // was counted before.
  if (slot == m.count) m.count++;
  if (ov_fexist(ManagerPath(cache).text) && sWriteManager(cache, &m, OV_FREADWRITE)) return 1;
  VMeshCacheCleanAll(cache);
  // Set after the wipe; saves are then turned down for VMESHCACHE_SKIP_MS, while reads go on.
  cache->refusedAt = sNow();
  return 0;
}

void VMeshCacheDropMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh) {
  if (!cache) return;
  const uint32_t i = sFind(cache, level, meshIdLow, meshIdHigh);
  if (i != kNoSlot) sDropEntry(cache, i);
}

void VMeshCacheUnpinAllMesh(VMeshCache* cache) {
  if (!cache) return;
  for (uint32_t i = 0; i < cache->manager.count; ++i) cache->manager.entries[i].pinned = 0;
}

void VMeshCachePinMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh) {
  if (!cache) return;
  uint32_t i = sFind(cache, level, meshIdLow, meshIdHigh);
  if (i != kNoSlot) cache->manager.entries[i].pinned = 1;
}

// ---- Parsed-mesh memory -------------------------------------------------

VMeshDataMemory* VMeshDataMemoryCreate(const MapConfig* config, uint32_t capacity) {
  // Slot indexes are 16 bits wide. With at most 65535 slots the last index is 65534, and the
  // uint16_t loops over count can reach their end; with 65536 they would wrap and never stop.
  if (capacity == 0 || capacity > 0xFFFF) return nullptr;
  auto* m = static_cast<VMeshDataMemory*>(ov_calloc(1, sizeof(VMeshDataMemory)));
  if (!m) return nullptr;
  m->slots = static_cast<VMeshDataSlot*>(ov_calloc(static_cast<int32_t>(capacity), sizeof(VMeshDataSlot)));
  if (!m->slots) {
    ov_free(m);
    return nullptr;
  }
  m->config = config;
  m->capacity = capacity;
  return m;
}

// Frees the table only. Meshes still held are not destroyed here; VMeshDataMemoryCleanAll does
// that.
void VMeshDataMemoryDestroy(VMeshDataMemory* memory) {
  if (!memory) return;
  ov_free(memory->slots);
  ov_free(memory);
}

int VMeshDataMemoryCleanAll(VMeshDataMemory* memory) {
  if (!memory) return 0;
  // Runs over the whole capacity; slots past count are still zeroed, so their mesh pointer is
  // null.
  for (uint32_t i = 0; i < memory->capacity; ++i) VMapMeshDestroy(memory->slots[i].mesh);
  ov_memset(memory->slots, 0, static_cast<int32_t>(sizeof(VMeshDataSlot) * memory->capacity));
  memory->count = 0;
  return 1;
}

// Returns the slot index, not a yes or no: 0 is a hit in the first slot, and a miss is
// VMESHDATAMEMORY_ABSENT. A later save may evict the mesh and reuse the index unless the slot is
// pinned.
uint16_t VMeshDataMemoryIsExistImage(VMeshDataMemory* memory, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh) {
  if (!memory) return VMESHDATAMEMORY_ABSENT;
  for (uint16_t i = 0; i < memory->count; ++i) {
    const VMeshDataSlot& s = memory->slots[i];
    if (s.level == level && s.meshIdLow == meshIdLow && s.meshIdHigh == meshIdHigh) return i;
  }
  return VMESHDATAMEMORY_ABSENT;
}

VMapMesh* VMeshDataMemoryGetMapMesh(VMeshDataMemory* memory, uint16_t index) {
  return memory && index < memory->count ? memory->slots[index].mesh : nullptr;
}

void VMeshDataMemoryPinMapMesh(VMeshDataMemory* memory, uint16_t index) {
  if (memory && index < memory->count) memory->slots[index].pinned = 1;
}

void VMeshDataMemoryUnPinAllMapMesh(VMeshDataMemory* memory) {
  if (!memory) return;
  for (uint16_t i = 0; i < memory->count; ++i) memory->slots[i].pinned = 0;
}

// On 1 the table owns the mesh; on 0 it stays with the caller. The slot is the mesh's own, else an
// unused one, else that of an evicted unpinned mesh. A full table with every slot pinned gives 0.
int VMeshDataMemorySaveMapMesh(VMeshDataMemory* memory, MapOptions* mapOptions, uint32_t meshIdLow, uint32_t meshIdHigh,
                               uint8_t level, VMapMesh* mesh, const _Point* centrePoint, int32_t centreX,
                               int32_t centreY) {
  (void)mapOptions;
  if (!memory || !mesh) return 0;
  uint32_t slot = VMeshDataMemoryIsExistImage(memory, level, meshIdLow, meshIdHigh);
  if (slot == VMESHDATAMEMORY_ABSENT && memory->count < memory->capacity) slot = memory->count;
  if (slot == VMESHDATAMEMORY_ABSENT) {
    VMeshDataSlot* slots = memory->slots;
    slot = maplayers::FarthestCandidate(
        memory->count, level,
        [&](uint32_t i, uint8_t* lv) {
          *lv = slots[i].level;
          return !slots[i].pinned;
        },
        [&](uint32_t i) {
          return MeshScreenDistance(memory->config, slots[i].level, slots[i].meshIdLow, slots[i].meshIdHigh,
                                    centrePoint, centreX, centreY);
        });
    if (slot == kNoSlot) return 0;
  }
  VMeshDataSlot& s = memory->slots[slot];
  // The copy held so far (a replaced mesh or an evicted one) goes.
  if (s.mesh != mesh) VMapMeshDestroy(s.mesh);
  s = VMeshDataSlot{meshIdLow, meshIdHigh, level, 1, mesh};
  if (slot == memory->count) memory->count++;
  return 1;
}

// ---- Need lists ---------------------------------------------------------

VMeshMemory* VMeshMemoryCreate(void) { return static_cast<VMeshMemory*>(ov_calloc(1, sizeof(VMeshMemory))); }

void VMeshMemoryDestroy(VMeshMemory* memory) {
  VMeshMemoryCleanAll(memory);
  ov_free(memory);
}

void VMeshMemoryCleanAll(VMeshMemory* memory) {
  if (!memory) return;
  VMeshMemoryCleanNeedMesh(memory);
  sFreeList(&memory->present);
}

// Clears what was asked for but keeps the present list, so the next round of VMeshMemoryNeedMesh
// can tell which meshes are already there.
void VMeshMemoryCleanNeedMesh(VMeshMemory* memory) {
  if (!memory) return;
  sFreeList(&memory->need);
  sFreeList(&memory->lack);
}

int VMeshMemoryNeedMesh(VMeshMemory* memory, uint32_t meshIdLow, uint32_t meshIdHigh, uint8_t scale) {
  if (!memory) return 0;
  bool lacking = !sContains(memory->present, meshIdLow, meshIdHigh, scale);
  VMeshNode* need = sNode(meshIdLow, meshIdHigh, scale);
  VMeshNode* lack = lacking ? sNode(meshIdLow, meshIdHigh, scale) : nullptr;
  // Both nodes are made before either is linked, so running out of memory leaves the lists
  // unchanged. Repeats are not looked for: asking twice for a mesh adds two need nodes.
  if (!need || (lacking && !lack)) {
    ov_free(need);
    ov_free(lack);
    return 0;
  }
  sPush(&memory->need, need);
  if (lack) sPush(&memory->lack, lack);
  return 1;
}

int VMeshMemorySaveMesh(VMeshMemory* memory, uint32_t meshIdLow, uint32_t meshIdHigh, uint8_t scale) {
  if (!memory) return 0;
  VMeshNode* n = sNode(meshIdLow, meshIdHigh, scale);
  if (!n) return 0;
  sPush(&memory->present, n);
  // Walks the links rather than the nodes, so the first node is unlinked the same way as the
  // others. One matching node is removed per call.
  for (VMeshNode** p = &memory->lack; *p; p = &(*p)->next) {
    if (sSame(*p, meshIdLow, meshIdHigh, scale)) {
      VMeshNode* gone = *p;
      *p = gone->next;
      ov_free(gone);
      break;
    }
  }
  return 1;
}

// Drops present meshes that are not in the need list, so that list must be filled first; with an
// empty one, everything goes. With A and B present and only B needed, A is freed.
void VMeshMemoryCleanNotNeedMesh(VMeshMemory* memory) {
  if (!memory) return;
  for (VMeshNode** p = &memory->present; *p;) {
    VMeshNode* n = *p;
    if (sContains(memory->need, n->meshIdLow, n->meshIdHigh, n->scale)) {
      // The link advances only past a kept node. After a removal it already leads to the next one,
      // which would otherwise be skipped.
      p = &n->next;
    } else {
      *p = n->next;
      ov_free(n);
    }
  }
}

uint32_t VMeshMemoryNeedMeshCount(VMeshMemory* memory) { return memory ? sLength(memory->need) : 0; }

uint32_t VMeshMemoryLackMeshCount(VMeshMemory* memory) { return memory ? sLength(memory->lack) : 0; }

// The order is newest first and shifts with each new need, so read the list by index only while it
// is not being changed.
uint64_t VMeshMemoryGetNeedMesh(VMeshMemory* memory, uint32_t index, uint8_t* scaleOut) {
  return memory ? sAt(memory->need, index, scaleOut) : 0;
}

uint64_t VMeshMemoryGetLackMesh(VMeshMemory* memory, uint32_t index, uint8_t* scaleOut) {
  return memory ? sAt(memory->lack, index, scaleOut) : 0;
}

}  // extern "C"
