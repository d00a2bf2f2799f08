// Per slot, the pixel meshes a view needs, in fetch-and-draw order, with the
// counts of those still lacking. A slot holds at most 200 entries.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fixed capacity, so a slot is one flat block that can be cleared or copied with a single memory
// call.
#define PIXEL_MESH_SLOT_ENTRIES 200

typedef struct NeedMeshEntry {
  // Position in the slot's entries, equal to needCount at the time of the append.
  uint32_t index;
  uint64_t meshId;
  // Both 0 when the caller passed no position.
  int32_t position[2];
  uint32_t meshOption;
  uint8_t scaleId;
  // Set once, by a save or a timeout; from then on the entry no longer affects the counts.
  uint8_t handled;
  // Stays 0 after a timeout, which tells the two ways of being handled apart.
  uint8_t saved;
  uint8_t inScreen;
} NeedMeshEntry;

typedef struct PixelMeshSlot {
  uint8_t scaleId;
  uint16_t needCount;
  // handledCount plus lackCount equals needCount as long as changes go through the functions
  // below.
  uint16_t handledCount;
  uint16_t lackCount;
  // Set by the caller, not computed from the entries; cleaning the slot returns it to 0.
  uint64_t minMeshId;
  NeedMeshEntry entries[PIXEL_MESH_SLOT_ENTRIES];
} PixelMeshSlot;

typedef struct PixelMeshMemory {
  uint8_t slotCount;
  // One owned block of slotCount slots, released by PixelMeshMemoryDestroy; entry pointers handed
  // out point into it and end with it.
  PixelMeshSlot* slots;
} PixelMeshMemory;

PixelMeshMemory* PixelMeshMemoryCreate(uint8_t slotCount);
void PixelMeshMemoryDestroy(PixelMeshMemory* memory);
void PixelMeshMemoryCleanAll(PixelMeshMemory* memory);
void PixelMeshMemoryCleanMemoryID(PixelMeshMemory* memory, uint8_t slot);
int PixelMeshMemoryCopy(PixelMeshMemory* to, const PixelMeshMemory* from, uint8_t slot);
// 0 when the slot is full (or does not exist), else 1.
int PixelMeshMemoryNeedMesh(PixelMeshMemory* memory, uint8_t slot, uint8_t scaleId, uint32_t meshIdLow,
                            uint32_t meshIdHigh, const uint32_t* meshOption, const int32_t* position,
                            uint8_t inScreen);
NeedMeshEntry* PixelMeshMemoryGetNeedMesh(PixelMeshMemory* memory, uint8_t slot, uint16_t index);
uint16_t PixelMeshMemoryNeedMeshCount(const PixelMeshMemory* memory, uint8_t slot);
uint16_t PixelMeshMemoryLackMeshCount(const PixelMeshMemory* memory, uint8_t slot);
void PixelMeshMemorySaveMesh(PixelMeshMemory* memory, uint8_t slot, NeedMeshEntry* entry);
void PixelMeshMemoryHoldButTimeOut(PixelMeshMemory* memory, uint8_t slot, NeedMeshEntry* entry);
uint16_t PixelMeshMemoryResetHandleMeshs(PixelMeshMemory* memory, uint8_t slot);
uint16_t PixelRCMeshMemoryResetHandleMeshs(PixelMeshMemory* memory, uint8_t slot);
void PixelMeshMemorySetMinMeshID(PixelMeshMemory* memory, uint8_t slot, uint32_t low, uint32_t high);
void PixelMeshMemoryGetMinMeshID(const PixelMeshMemory* memory, uint8_t slot, uint64_t* out);
uint8_t PixelMeshMemoryGetScaleID(const PixelMeshMemory* memory, uint8_t slot);
uint8_t PixelMeshMemoryScaleMemoryCount(const PixelMeshMemory* memory);

#ifdef __cplusplus
}
#endif
