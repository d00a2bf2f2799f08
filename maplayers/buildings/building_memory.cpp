// The building layer's data and GL buffer slot tables.
#include "maplayers/buildings/building_memory.h"

#include "mapcore/geometry.h"
#include "maplayers/mapdata/mesh_eviction.h"
#include "platform/ov_stdlib.h"

namespace {

// A slot is free when its key is low 0xFFFF, high 0 and scale 255. A zeroed slot is therefore not
// free, and code that clears a slot must mark it afterwards.
constexpr uint32_t kFreeLow = 0xFFFF;
constexpr uint8_t kFreeScale = 255;

// Touches the key and the pin only: the item and any other flags stay as they are.
template <typename Slot>
void sMarkFree(Slot& s) {
  s.meshIdLow = kFreeLow;
  s.meshIdHigh = 0;
  s.scaleId = kFreeScale;
  s.pinned = 0;
}

template <typename Slot>
bool sIsFree(const Slot& s) {
  return s.meshIdLow == kFreeLow && s.meshIdHigh == 0 && s.scaleId == kFreeScale;
}

template <typename Slot>
bool sHasKey(const Slot& s, uint8_t scale, uint64_t id) {
  return s.scaleId == scale && s.meshIdLow == MapConfigDepartYFromMeshID(id) &&
         s.meshIdHigh == MapConfigDepartXFromMeshID(id);
}

// Builds either table. Both table types must keep the field order config, width, height, count,
// capacity, slots, since the table is filled by position. Each slot gets its item here and
// normally keeps it for the table's life; later code empties and refills the item.
template <typename Table, typename Slot, typename Item>
Table* sCreate(const MapConfig* config, uint16_t w, uint16_t h, uint16_t capacity) {
  auto* t = static_cast<Table*>(ov_calloc(1, sizeof(Table)));
  if (!t) return nullptr;
  *t = Table{config, w, h, 0, capacity, nullptr};
  // A capacity of 0 still asks for one slot, because an allocation of zero bytes may return null
  // and would look like a failure.
  t->slots = static_cast<Slot*>(ov_calloc(capacity ? capacity : 1, sizeof(Slot)));
  bool ok = t->slots != nullptr;
  for (uint16_t i = 0; ok && i < capacity; ++i) {
    sMarkFree(t->slots[i]);
    ok = (t->slots[i].item = static_cast<Item*>(ov_calloc(1, sizeof(Item)))) != nullptr;
  }
  if (!ok) {
    // Slots the loop did not reach still hold null items from the zeroed allocation, so walking
    // the full capacity is right.
    for (uint16_t i = 0; t->slots && i < capacity; ++i) ov_free(t->slots[i].item);
    ov_free(t->slots);
    ov_free(t);
    return nullptr;
  }
  return t;
}

// Frees the arrays but keeps the item itself. Zeroing it drops the old pointers and counts, so the
// item can be filled or freed again.
void sFreeArrays(BuildingDataItem* item) {
  if (!item) return;
  ov_free(item->vertices);
  ov_free(item->firstIndices);
  ov_free(item->secondIndices);
  ov_memset(item, 0, sizeof(*item));
}

// The same for GL buffers: the item stays with its slot, empty.
void sFreeBuffers(BuildingBufferItem* item) {
  if (!item) return;
  glbufDestroy(item->vertexBuffer);
  glbufDestroy(item->firstIndexBuffer);
  glbufDestroy(item->secondIndexBuffer);
  ov_memset(item, 0, sizeof(*item));
}

}  // namespace

extern "C" {

BuildingDataMemory* BuildingDataMemoryCreate(const MapConfig* config, uint16_t meshWidth, uint16_t meshHeight,
                                             uint16_t capacity) {
  return sCreate<BuildingDataMemory, BuildingDataSlot, BuildingDataItem>(config, meshWidth, meshHeight, capacity);
}

// The items hang from the slots, so they are freed before the slot array.
void BuildingDataMemoryDestroy(BuildingDataMemory* t) {
  if (!t) return;
  BuildingDataMemoryCleanAll(t);
  ov_free(t->slots);
  ov_free(t);
}

void BuildingDataMemoryDataItemFree(BuildingDataItem* item) {
  sFreeArrays(item);
  ov_free(item);
}

// Frees the items too and leaves null in the slots, unlike BuildingDataMemoryReset, which keeps
// the items for reuse.
int BuildingDataMemoryCleanAll(BuildingDataMemory* t) {
  if (!t) return 0;
  for (uint16_t i = 0; i < t->capacity; ++i) {
    BuildingDataMemoryDataItemFree(t->slots[i].item);
    t->slots[i] = BuildingDataSlot{};
    sMarkFree(t->slots[i]);
  }
  t->count = 0;
  return 1;
}

void BuildingDataMemoryReset(BuildingDataMemory* t) {
  if (!t) return;
  t->count = 0;
  for (uint16_t i = 0; i < t->capacity; ++i) {
    BuildingDataSlot& s = t->slots[i];
    if (s.busy) {
      // The worker fills this item right now; it keeps it, no longer needed.
      s.needed = 0;
      // Ends as one past the last busy slot: 6 when slot 5 is the last busy one, 0 when none is.
      t->count = static_cast<uint16_t>(i + 1);
      continue;
    }
    sFreeArrays(s.item);
    // The item pointer is carried over the clearing of the slot; otherwise it would be lost and
    // the slot left without an item.
    BuildingDataItem* item = s.item;
    s = BuildingDataSlot{};
    s.item = item;
    sMarkFree(s);
  }
}

void BuildingDataMemoryPin(BuildingDataMemory* t, uint16_t index) {
  if (t && index < t->capacity) t->slots[index].pinned = 1;
}

// Clears needed together with the pin. Ready and busy stay, so finished or running work is not
// lost.
void BuildingDataMemoryUnPinAll(BuildingDataMemory* t) {
  if (!t) return;
  for (uint16_t i = 0; i < t->capacity; ++i) t->slots[i].pinned = t->slots[i].needed = 0;
}

// Gives the capacity, not the number of slots in use, as used slots can lie anywhere in the table.
uint16_t BuildingDataMemoryGetDataCount(BuildingDataMemory* t) { return t ? t->capacity : 0; }

BuildingDataSlot* BuildingDataMemoryGetDataMemory(BuildingDataMemory* t, uint16_t index) {
  return t && index < t->capacity ? &t->slots[index] : nullptr;
}

BuildingDataItem* BuildingDataMemoryGetDataItem(BuildingDataMemory* t, uint16_t index) {
  return t && index < t->capacity ? t->slots[index].item : nullptr;
}

// A match tells only that the slot is assigned to this mesh; whether its data is finished is told
// by the ready flag.
BuildingDataSlot* BuildingDataMemoryIsExistData(BuildingDataMemory* t, uint8_t scaleId, uint64_t meshId,
                                                int32_t* indexOut) {
  if (indexOut) *indexOut = -1;
  if (!t) return nullptr;
  for (uint16_t i = 0; i < t->capacity; ++i) {
    if (!sHasKey(t->slots[i], scaleId, meshId)) continue;
    if (indexOut) *indexOut = i;
    return &t->slots[i];
  }
  return nullptr;
}

// Takes the highest slot that is neither needed, ready nor busy, even if it still holds an older
// mesh; a pin alone does not protect it. The slot comes back emptied and marked free, and the
// caller must write the key, or the next search will not find it.
BuildingDataSlot* BuildingDataMemoryGetDataMemorySpace(BuildingDataMemory* t, int32_t* indexOut) {
  if (indexOut) *indexOut = -1;
  if (!t) return nullptr;
  for (uint16_t i = t->capacity; i-- > 0;) {
    BuildingDataSlot& s = t->slots[i];
    if (s.needed || s.ready || s.busy) continue;
    // Tested before the slot is marked free below: reusing a slot that held an old mesh must not
    // raise the count.
    if (sIsFree(s) && t->count < t->capacity) t->count++;
    sFreeArrays(s.item);
    BuildingDataItem* item = s.item;
    s = BuildingDataSlot{};
    s.item = item;
    sMarkFree(s);
    if (indexOut) *indexOut = i;
    return &s;
  }
  return nullptr;
}

void BuildingDataMemorySave(BuildingDataMemory* t, uint16_t index, uint64_t meshId, uint8_t scaleId) {
  if (!t || index >= t->capacity) return;
  BuildingDataSlot& s = t->slots[index];
  s.meshIdLow = MapConfigDepartYFromMeshID(meshId);
  s.meshIdHigh = MapConfigDepartXFromMeshID(meshId);
  s.scaleId = scaleId;
  s.pinned = 1;
}

void BuildingDataMemoryResetHandleMeshs(BuildingDataMemory* t) {
  if (!t) return;
  for (uint16_t i = 0; i < t->capacity; ++i)
    if (t->slots[i].busy && !t->slots[i].ready) t->slots[i].busy = 0;
}

// ---- GL buffers ----

BuildingBufferMemory* BuildingBufferMemoryCreate(const MapConfig* config, uint16_t meshWidth, uint16_t meshHeight,
                                                 uint16_t capacity) {
  return sCreate<BuildingBufferMemory, BuildingBufferSlot, BuildingBufferItem>(config, meshWidth, meshHeight, capacity);
}

void BuildingBufferMemoryDestroy(BuildingBufferMemory* t) {
  if (!t) return;
  BuildingBufferMemoryCleanAll(t);
  ov_free(t->slots);
  ov_free(t);
}

void BuildingBufferMemoryBufferDataItemFree(BuildingBufferItem* item) {
  sFreeBuffers(item);
  ov_free(item);
}

int BuildingBufferMemoryCleanAll(BuildingBufferMemory* t) {
  if (!t) return 0;
  for (uint16_t i = 0; i < t->capacity; ++i) {
    BuildingBufferMemoryBufferDataItemFree(t->slots[i].item);
    t->slots[i] = BuildingBufferSlot{};
    sMarkFree(t->slots[i]);
  }
  t->count = 0;
  return 1;
}

// Empties the table but keeps the items, so it can be filled again at once.
void BuildingBufferMemoryBufferDestroy(BuildingBufferMemory* t) {
  if (!t) return;
  for (uint16_t i = 0; i < t->capacity; ++i) {
    sFreeBuffers(t->slots[i].item);
    sMarkFree(t->slots[i]);
  }
  t->count = 0;
}

void BuildingBufferMemoryPinGLBuffer(BuildingBufferMemory* t, uint16_t index) {
  if (t && index < t->capacity) t->slots[index].pinned = 1;
}

void BuildingBufferMemoryUnPinAllGLBuffer(BuildingBufferMemory* t) {
  if (!t) return;
  for (uint16_t i = 0; i < t->capacity; ++i) t->slots[i].pinned = 0;
}

BuildingBufferItem* BuildingBufferMemoryGetBufferMemory(BuildingBufferMemory* t, uint16_t index) {
  return t && index < t->capacity ? t->slots[index].item : nullptr;
}

int32_t BuildingBufferMemoryIsExistGLBuffer(BuildingBufferMemory* t, uint8_t scaleId, uint64_t meshId) {
  if (!t) return -1;
  for (uint16_t i = 0; i < t->capacity; ++i)
    if (sHasKey(t->slots[i], scaleId, meshId)) return i;
  return -1;
}

// Chooses a slot in three steps: the one that already has this key, else the first free one, else
// the farthest unpinned one. Without a screen point the third step is left out. Null means no slot
// could be given up. The slot stays marked free until BuildingBufferMemorySaveGLBuffer writes its
// key, so a load that fails in between leaves no entry behind.
BuildingBufferItem* BuildingBufferMemoryGetBufferSpace(BuildingBufferMemory* t, int32_t* indexOut, uint64_t meshId,
                                                       uint8_t scaleId, const _Point* screenPoint, int32_t refX,
                                                       int32_t refY) {
  if (indexOut) *indexOut = -1;
  if (!t || t->capacity == 0) return nullptr;
  // The -1 for a missing key turns into 0xFFFFFFFF here, and the code counts on that being the
  // value for no candidate.
  uint32_t slot = static_cast<uint32_t>(BuildingBufferMemoryIsExistGLBuffer(t, scaleId, meshId));
  bool occupied = slot != maplayers::kNoEvictionCandidate;
  for (uint16_t i = 0; !occupied && slot == maplayers::kNoEvictionCandidate && i < t->capacity; ++i)
    if (sIsFree(t->slots[i])) slot = i;
  if (slot == maplayers::kNoEvictionCandidate && screenPoint) {
    const _Mercator ref{refX, refY};
    // The first function reports a slot's scale and whether it may be evicted, which a pin
    // forbids; the second gives its distance.
    slot = maplayers::FarthestCandidate(
        t->capacity, scaleId,
        [&](uint32_t i, uint8_t* lv) {
          *lv = t->slots[i].scaleId;
          return !t->slots[i].pinned;
        },
        [&](uint32_t i) {
          const BuildingBufferSlot& s = t->slots[i];
          _Mercator origin =
              MapConfigPixelMeshIDToMercator(t->config, scaleId, MapConfigCombineXYToMeshID(s.meshIdHigh, s.meshIdLow));
          _Point p = MapConfigMercatorToPoint(t->config, scaleId, &ref, screenPoint, &origin);
          // Distance runs from the screen point to the middle of the mesh, not its corner: with a
          // mesh of 256 x 256 whose corner is at (100, 40), the end point is (228, 168).
          _Line line{screenPoint->x, screenPoint->y, static_cast<int16_t>(p.x + t->meshWidth / 2),
                     static_cast<int16_t>(p.y + t->meshHeight / 2)};
          return static_cast<int64_t>(LineLength(&line));
        });
    occupied = slot != maplayers::kNoEvictionCandidate;
  }
  if (slot == maplayers::kNoEvictionCandidate) return nullptr;
  BuildingBufferSlot& s = t->slots[slot];
  // A slot that held a mesh is already counted.
  if (!occupied && t->count < t->capacity) t->count++;
  sFreeBuffers(s.item);
  sMarkFree(s);
  if (indexOut) *indexOut = static_cast<int32_t>(slot);
  return s.item;
}

// Makes a loaded buffer findable. The pin keeps later loads from evicting it until the pins are
// next cleared.
void BuildingBufferMemorySaveGLBuffer(BuildingBufferMemory* t, uint16_t index, uint64_t meshId, uint8_t scaleId) {
  if (!t || index >= t->capacity) return;
  BuildingBufferSlot& s = t->slots[index];
  s.meshIdLow = MapConfigDepartYFromMeshID(meshId);
  s.meshIdHigh = MapConfigDepartXFromMeshID(meshId);
  s.scaleId = scaleId;
  s.pinned = 1;
}

}  // extern "C"
