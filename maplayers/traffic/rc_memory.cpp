// The traffic mesh memory and the need list.
#include "mapcore/geometry.h"
#include "maplayers/traffic/rc_mesh.h"

namespace {

// Pixels from the screen centre to the mesh's origin placed on the screen.
uint32_t sDistance(const RCMemory* m, const RCMemorySlot& slot, const _Point& centrePoint, const _Mercator& centre) {
  // The slot's own scale is used for both conversions, so the distance is in pixels of that scale.
  const _Mercator origin =
      MapConfigVMeshIDToMercator(m->config, slot.scaleId, MapConfigCombineXYToMeshID(slot.meshIdHigh, slot.meshIdLow));
  const _Point p = MapConfigMercatorToPoint(m->config, slot.scaleId, &centre, &centrePoint, &origin);
  _Line l{centrePoint.x, centrePoint.y, p.x, p.y};
  return LineLength(&l);
}

// Chooses the slot to overwrite in a full memory, which must hold at least one. The oldest mesh of
// another scale goes first, as it is not of the scale on screen. If all share the screen's scale,
// the oldest goes, and if that search stays at slot 0, the distance from the screen centre
// decides.
uint16_t sVictim(const RCMemory* m, uint8_t screenScaleId, const _Point& centrePoint, const _Mercator& centre) {
  int other = -1;
  for (uint16_t i = 0; i < m->count; ++i) {
    if (m->slots[i].scaleId == screenScaleId) continue;
    if (other < 0 || m->slots[i].time < m->slots[other].time) other = i;
  }
  if (other >= 0) return static_cast<uint16_t>(other);
  uint16_t oldest = 0;
  for (uint16_t i = 1; i < m->count; ++i)
    if (m->slots[i].time < m->slots[oldest].time) oldest = i;
  // Times 7, 5, 9 return slot 1. Times 5, 5, 5 leave the index at 0, so the farthest mesh is taken
  // instead.
  if (oldest != 0) return oldest;
  uint16_t farthest = 0;
  uint32_t best = 0;
  for (uint16_t i = 0; i < m->count; ++i) {
    const uint32_t d = sDistance(m, m->slots[i], centrePoint, centre);
    if (d > best) {
      best = d;
      farthest = i;
    }
  }
  return farthest;
}

}  // namespace

extern "C" {

RCMemory* RCMemoryCreate(MapConfig* config, uint32_t capacity) {
  auto* m = static_cast<RCMemory*>(ov_calloc(1, sizeof(RCMemory)));
  if (!m) return nullptr;
  m->config = config;
  // Indexes and count are 16 bits wide, so a larger capacity is cut to 0xFFFF. A capacity of 0
  // gives a valid memory that refuses each save.
  m->capacity = static_cast<uint16_t>(capacity > 0xFFFF ? 0xFFFF : capacity);
  if (m->capacity) {
    m->slots = static_cast<RCMemorySlot*>(ov_calloc(m->capacity, sizeof(RCMemorySlot)));
    if (!m->slots) {
      ov_free(m);
      return nullptr;
    }
  }
  return m;
}

void RCMemoryDestroy(RCMemory* m) {
  if (!m) return;
  // Destroys the stored meshes, which this memory owns; the config is only borrowed.
  RCMemoryCleanAll(m);
  ov_free(m->slots);
  ov_free(m);
}

void RCMemory_MapConfig(RCMemory* m, MapConfig* config) {
  if (m) m->config = config;
}

uint16_t RCMemoryIsExistMesh(const RCMemory* m, uint8_t scaleId, uint32_t idLow, uint32_t idHigh) {
  if (!m) return RCMEMORY_NO_SLOT;
  for (uint16_t i = 0; i < m->count; ++i) {
    const RCMemorySlot& s = m->slots[i];
    // The scale is part of the key: the same id at two scales takes two slots.
    if (s.meshIdLow == idLow && s.meshIdHigh == idHigh && s.scaleId == scaleId) return i;
  }
  return RCMEMORY_NO_SLOT;
}

// The pointer leads into the slot array, so a later save may put another mesh behind it and a
// clean empties it.
RCMemorySlot* RCMemoryGetMesh(RCMemory* m, uint16_t index) {
  return m && index < m->count ? &m->slots[index] : nullptr;
}

uint32_t RCMemoryGetMeshTime(const RCMemory* m, uint16_t index) {
  return m && index < m->count ? m->slots[index].time : 0;
}

// On success the memory owns the mesh. A mesh with the same id and scale is replaced in place;
// otherwise a free slot is used, and sVictim is asked only when none is left.
int RCMemorySaveMesh(RCMemory* m, uint32_t idLow, uint32_t idHigh, uint8_t scaleId, RCMesh* mesh, uint8_t screenScaleId,
                     const _Point* centrePoint, int32_t centreX, int32_t centreY, uint32_t time) {
  // With no slot at all the mesh cannot be kept: the caller keeps it (and frees it).
  if (!m || !mesh || m->capacity == 0) return 0;
  uint16_t at = RCMemoryIsExistMesh(m, scaleId, idLow, idHigh);
  if (at == RCMEMORY_NO_SLOT) {
    if (m->count < m->capacity) {
      at = m->count++;
    } else {
      const _Point p = centrePoint ? *centrePoint : _Point{0, 0};
      at = sVictim(m, screenScaleId, p, _Mercator{centreX, centreY});
    }
  }
  RCMemorySlot& s = m->slots[at];
  // Saving the very mesh that the slot already holds must not destroy it, as it is stored again
  // below.
  if (s.mesh != mesh) RCMeshDestroy(s.mesh);
  s = RCMemorySlot{idLow, idHigh, scaleId, time, mesh};
  return 1;
}

void RCMemoryCleanAll(RCMemory* m) {
  if (!m) return;
  for (uint16_t i = 0; i < m->count; ++i) {
    RCMeshDestroy(m->slots[i].mesh);
    m->slots[i] = RCMemorySlot{};
  }
  // The array itself is kept, so the memory can be filled again.
  m->count = 0;
}

RCMeshMemory* RCMeshMemoryCreate(void) { return static_cast<RCMeshMemory*>(ov_calloc(1, sizeof(RCMeshMemory))); }

void RCMeshMemoryDestroy(RCMeshMemory* list) {
  RCMeshMemoryCleanAll(list);
  ov_free(list);
}

void RCMeshMemoryCleanAll(RCMeshMemory* list) {
  if (!list) return;
  for (RCMeshNode* n = list->head; n;) {
    // Read before the node is freed, since n->next is gone afterwards.
    RCMeshNode* next = n->next;
    ov_free(n);
    n = next;
  }
  list->head = nullptr;
}

void RCMeshMemoryCleanNeedMesh(RCMeshMemory* list) { RCMeshMemoryCleanAll(list); }

// Adds at the head without looking for duplicates, so index 0 is the newest entry: after A and
// then B, index 0 gives B and index 1 gives A.
int RCMeshMemoryNeedMesh(RCMeshMemory* list, uint32_t idLow, uint32_t idHigh, uint8_t scaleId, uint32_t time) {
  if (!list) return 0;
  auto* n = static_cast<RCMeshNode*>(ov_calloc(1, sizeof(RCMeshNode)));
  if (!n) return 0;
  *n = RCMeshNode{idLow, idHigh, scaleId, time, list->head};
  list->head = n;
  return 1;
}

uint32_t RCMeshMemoryNeedMeshCount(const RCMeshMemory* list) {
  uint32_t count = 0;
  for (const RCMeshNode* n = list ? list->head : nullptr; n; n = n->next) ++count;
  return count;
}

// Walks from the head to the index. Past the end it returns 0 and leaves scaleId and time
// untouched, so callers should keep the index below RCMeshMemoryNeedMeshCount.
uint64_t RCMeshMemoryGetNeedMesh(const RCMeshMemory* list, uint32_t index, uint8_t* scaleId, uint32_t* time) {
  const RCMeshNode* n = list ? list->head : nullptr;
  for (; n && index > 0; n = n->next) --index;
  if (!n) return 0;
  if (scaleId) *scaleId = n->scaleId;
  if (time) *time = n->time;
  return MapConfigCombineXYToMeshID(n->meshIdHigh, n->meshIdLow);
}

}  // extern "C"
