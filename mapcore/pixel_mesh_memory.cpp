/*
 * Keeps fixed-size slots of mesh requests and tracks which of them are still outstanding. A slot
 * starts zeroed, grows by appending, and each entry later leaves the lack count once, either by a
 * save or by a timeout. Every access goes through one bounds check, so a null memory or a slot out
 * of range gives 0, null or no effect. Counts and flags stay until the slot is cleaned or copied
 * over.
 */
#include "mapcore/pixel_mesh_memory.h"

#include "platform/ov_stdlib.h"

namespace {
PixelMeshSlot* sSlot(const PixelMeshMemory* m, uint8_t slot) {
  return (m && m->slots && slot < m->slotCount) ? &m->slots[slot] : nullptr;
}

// Counts move only for entries of the slot that were not handled yet, so a
// repeated save cannot drive the lack count below zero.
void sHandle(PixelMeshMemory* m, uint8_t slot, NeedMeshEntry* e, bool saved) {
  // The entry must belong to this slot, since the counts below are the slot's own. With three
  // entries waiting, one save turns lackCount from 3 to 2, and a second save of the same entry
  // leaves it at 2.
  PixelMeshSlot* s = sSlot(m, slot);
  if (!s || !e) return;
  // Set before the handled test, so a mesh that arrives after its timeout is still marked as
  // saved.
  if (saved) e->saved = 1;
  if (e->handled) return;
  e->handled = 1;
  s->handledCount++;
  if (s->lackCount > 0) s->lackCount--;
}
}  // namespace

PixelMeshMemory* PixelMeshMemoryCreate(uint8_t slotCount) {
  auto* m = static_cast<PixelMeshMemory*>(ov_calloc(1, sizeof(PixelMeshMemory)));
  if (!m) return nullptr;
  // Zero slots still allocate one, so a null result can only mean that memory ran out; slotCount
  // stays 0 and each lookup then fails.
  m->slots = static_cast<PixelMeshSlot*>(ov_calloc(slotCount ? slotCount : 1, sizeof(PixelMeshSlot)));
  if (!m->slots) {
    ov_free(m);
    return nullptr;
  }
  m->slotCount = slotCount;
  return m;
}

void PixelMeshMemoryDestroy(PixelMeshMemory* m) {
  if (!m) return;
  ov_free(m->slots);
  ov_free(m);
}

void PixelMeshMemoryCleanAll(PixelMeshMemory* m) {
  if (m && m->slots) ov_memset(m->slots, 0, static_cast<int32_t>(m->slotCount * sizeof(PixelMeshSlot)));
}

void PixelMeshMemoryCleanMemoryID(PixelMeshMemory* m, uint8_t slot) {
  if (PixelMeshSlot* s = sSlot(m, slot)) ov_memset(s, 0, sizeof(PixelMeshSlot));
}

// Copies the slot whole, with its flags, counts and minimum ID, between equal slot numbers of two
// memories.
int PixelMeshMemoryCopy(PixelMeshMemory* to, const PixelMeshMemory* from, uint8_t slot) {
  PixelMeshSlot* d = sSlot(to, slot);
  const PixelMeshSlot* s = sSlot(from, slot);
  if (!d || !s) return 0;
  ov_memcpy(d, s, sizeof(PixelMeshSlot));
  return 1;
}

int PixelMeshMemoryNeedMesh(PixelMeshMemory* m, uint8_t slot, uint8_t scaleId, uint32_t low, uint32_t high,
                            const uint32_t* meshOption, const int32_t* position, uint8_t inScreen) {
  PixelMeshSlot* s = sSlot(m, slot);
  if (!s || s->needCount >= PIXEL_MESH_SLOT_ENTRIES) return 0;
  uint16_t n = s->needCount;
  // The first entry decides the scale of the slot; later ones keep their own scaleId only in the
  // entry.
  if (n == 0) s->scaleId = scaleId;
  NeedMeshEntry& e = s->entries[n];
  // handled and saved are not written here: they rely on the zeroes left by creating or cleaning
  // the slot.
  e.index = n;
  // Widened before the shift, as a 32-bit value cannot be shifted by 32; high 1 and low 2 give
  // 4294967298.
  e.meshId = (static_cast<uint64_t>(high) << 32) | low;
  e.position[0] = position ? position[0] : 0;
  e.position[1] = position ? position[1] : 0;
  e.meshOption = meshOption ? *meshOption : 0;
  e.scaleId = scaleId;
  e.inScreen = inScreen;
  s->needCount++;
  s->lackCount++;
  return 1;
}

NeedMeshEntry* PixelMeshMemoryGetNeedMesh(PixelMeshMemory* m, uint8_t slot, uint16_t index) {
  PixelMeshSlot* s = sSlot(m, slot);
  // The bound is the capacity, not needCount, so loops should stop at
  // PixelMeshMemoryNeedMeshCount.
  return (s && index < PIXEL_MESH_SLOT_ENTRIES) ? &s->entries[index] : nullptr;
}

uint16_t PixelMeshMemoryNeedMeshCount(const PixelMeshMemory* m, uint8_t slot) {
  const PixelMeshSlot* s = sSlot(m, slot);
  return s ? s->needCount : 0;
}

uint16_t PixelMeshMemoryLackMeshCount(const PixelMeshMemory* m, uint8_t slot) {
  const PixelMeshSlot* s = sSlot(m, slot);
  return s ? s->lackCount : 0;
}

void PixelMeshMemorySaveMesh(PixelMeshMemory* m, uint8_t slot, NeedMeshEntry* e) { sHandle(m, slot, e, true); }
void PixelMeshMemoryHoldButTimeOut(PixelMeshMemory* m, uint8_t slot, NeedMeshEntry* e) { sHandle(m, slot, e, false); }

uint16_t PixelMeshMemoryResetHandleMeshs(PixelMeshMemory* m, uint8_t slot) {
  PixelMeshSlot* s = sSlot(m, slot);
  if (!s) return 0;
  for (uint16_t i = 0; i < s->needCount; ++i)
    if (!s->entries[i].handled) s->entries[i].saved = 0;
  return s->needCount;
}

// Clears saved on handled entries too, but leaves handled set, so saving such an entry again does
// not move the counts.
uint16_t PixelRCMeshMemoryResetHandleMeshs(PixelMeshMemory* m, uint8_t slot) {
  PixelMeshSlot* s = sSlot(m, slot);
  if (!s) return 0;
  for (uint16_t i = 0; i < s->needCount; ++i) s->entries[i].saved = 0;
  return s->needCount;
}

void PixelMeshMemorySetMinMeshID(PixelMeshMemory* m, uint8_t slot, uint32_t low, uint32_t high) {
  if (PixelMeshSlot* s = sSlot(m, slot)) s->minMeshId = (static_cast<uint64_t>(high) << 32) | low;
}

void PixelMeshMemoryGetMinMeshID(const PixelMeshMemory* m, uint8_t slot, uint64_t* out) {
  const PixelMeshSlot* s = sSlot(m, slot);
  // A missing slot writes 0, the same value as a slot whose minimum was never set.
  if (out) *out = s ? s->minMeshId : 0;
}

uint8_t PixelMeshMemoryGetScaleID(const PixelMeshMemory* m, uint8_t slot) {
  const PixelMeshSlot* s = sSlot(m, slot);
  return s ? s->scaleId : 0;
}

uint8_t PixelMeshMemoryScaleMemoryCount(const PixelMeshMemory* m) { return m ? m->slotCount : 0; }
