// Growable array of pointers. It never owns what its slots point to.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Vector {
  void** elements;   // null while capacity is 0
  int32_t capacity;  // slots in the block
  int32_t length;    // slots in use
} Vector;

Vector* CreateVector(void);
Vector* CreateVectorEx(int32_t n);
void DestroyVector(Vector* v);
Vector* ResetVector(Vector* v);
int AppendElement(Vector* v, void* p);
int InsertElement(Vector* v, int32_t i, void* p);
int32_t RemoveElement(Vector* v, void* p);
void* RemoveElementAt(Vector* v, int32_t i);
void* RemoveHeaderElement(Vector* v);
void* RemoveTailerElement(Vector* v);
void* GetElement(Vector* v, int32_t i);

// Growing steps: a fresh block of n slots for an empty vector, and growth to
// hold `needed` slots. Both return 0, or -1 (vector unchanged) without memory.
int AllocVectorMemory(Vector* v, int32_t n);
int ReAllocVectorMemory(Vector* v, int32_t needed);

#ifdef __cplusplus
}
#endif
