// Growable pointer array over the platform allocator.
#include "platform/util/pointer_vector.h"

#include "platform/ov_stdlib.h"

namespace {

constexpr int32_t kMaxSlots = INT32_MAX / static_cast<int32_t>(sizeof(void*));

void** allocSlots(int32_t n) {
  if (n <= 0 || n > kMaxSlots) return nullptr;
  return static_cast<void**>(ov_malloc(n * static_cast<int32_t>(sizeof(void*))));
}

}  // namespace

extern "C" {

int AllocVectorMemory(Vector* v, int32_t n) {
  if (!v) return -1;
  if (n <= 0) {
    ov_free(v->elements);
    v->elements = nullptr;
    v->capacity = 0;
    v->length = 0;
    return 0;
  }
  void** block = allocSlots(n);
  if (!block) return -1;
  ov_free(v->elements);
  v->elements = block;
  v->capacity = n;
  v->length = 0;
  return 0;
}

int ReAllocVectorMemory(Vector* v, int32_t needed) {
  if (!v) return -1;
  if (v->capacity > needed) return 0;
  int32_t size = v->capacity > kMaxSlots / 2 ? kMaxSlots : v->capacity * 2;
  if (size < needed) size = needed;
  void** block = allocSlots(size);
  if (!block) return -1;
  ov_memcpy(block, v->elements, v->length * static_cast<int32_t>(sizeof(void*)));
  ov_free(v->elements);
  v->elements = block;
  v->capacity = size;
  return 0;
}

Vector* CreateVector(void) {
  Vector* v = static_cast<Vector*>(ov_malloc(sizeof(Vector)));
  if (!v) return nullptr;
  v->elements = nullptr;
  v->capacity = 0;
  v->length = 0;
  return v;
}

Vector* CreateVectorEx(int32_t n) {
  Vector* v = CreateVector();
  if (v && n > 0 && AllocVectorMemory(v, n) != 0) {
    ov_free(v);
    return nullptr;
  }
  return v;
}

void DestroyVector(Vector* v) {
  if (!v) return;
  ov_free(v->elements);
  ov_free(v);
}

Vector* ResetVector(Vector* v) {
  if (v) v->length = 0;
  return v;
}

int AppendElement(Vector* v, void* p) {
  if (!v || v->length == INT32_MAX || ReAllocVectorMemory(v, v->length + 1) != 0) return -1;
  v->elements[v->length++] = p;
  return 0;
}

int InsertElement(Vector* v, int32_t i, void* p) {
  if (!v || v->length == INT32_MAX || ReAllocVectorMemory(v, v->length + 1) != 0) return -1;
  if (i < 0) i = 0;  // a negative index inserts at the front
  if (i > v->length) i = v->length;
  ov_memmove(v->elements + i + 1, v->elements + i, (v->length - i) * static_cast<int32_t>(sizeof(void*)));
  v->elements[i] = p;
  ++v->length;
  return 0;
}

void* RemoveElementAt(Vector* v, int32_t i) {
  if (!v || i < 0 || i >= v->length) return nullptr;
  void* p = v->elements[i];
  ov_memmove(v->elements + i, v->elements + i + 1, (v->length - i - 1) * static_cast<int32_t>(sizeof(void*)));
  v->elements[--v->length] = nullptr;
  return p;
}

int32_t RemoveElement(Vector* v, void* p) {
  if (!v) return -1;
  for (int32_t i = 0; i < v->length; ++i) {
    if (v->elements[i] == p) {
      RemoveElementAt(v, i);
      break;
    }
  }
  return v->length;
}

void* RemoveHeaderElement(Vector* v) { return RemoveElementAt(v, 0); }

void* RemoveTailerElement(Vector* v) { return v ? RemoveElementAt(v, v->length - 1) : nullptr; }

void* GetElement(Vector* v, int32_t i) {
  if (!v || i < 0 || i >= v->length) return nullptr;
  return v->elements[i];
}

}  // extern "C"
