// Non-recursive quicksort over an explicit stack; short parts are finished by
// selection sort. No heap memory is used.
#include <stddef.h>

#include "platform/ov_stdlib.h"

namespace {

constexpr ptrdiff_t kShortPart = 8;  // parts of at most this many elements
// The larger part is pushed and the smaller one (at most half) continued, so
// the depth stays below log2(INT32_MAX / kShortPart) < 30.
constexpr int kStackPairs = 30;

inline void swap_bytes(char* a, char* b, ptrdiff_t width) {
  if (a == b) return;
  for (ptrdiff_t i = 0; i < width; ++i) {
    char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

using Compare = int (*)(const void*, const void*);

// Selection from the top: the first of equal maxima goes to hi.
void short_sort(char* lo, char* hi, ptrdiff_t width, Compare compare) {
  while (hi > lo) {
    char* max = lo;
    for (char* p = lo + width; p <= hi; p += width)
      if (compare(p, max) > 0) max = p;
    swap_bytes(max, hi, width);
    hi -= width;
  }
}

}  // namespace

extern "C" void ov_qsort(void* base, int32_t count, int32_t width, int (*compare)(const void*, const void*)) {
  if (!base || !compare || width <= 0 || count < 2) return;
  const ptrdiff_t w = width;
  char* lo_stack[kStackPairs];
  char* hi_stack[kStackPairs];
  int depth = 0;

  char* lo = static_cast<char*>(base);
  char* hi = lo + static_cast<ptrdiff_t>(count - 1) * w;
  for (;;) {
    const ptrdiff_t size = (hi - lo) / w + 1;
    if (size <= kShortPart) {
      short_sort(lo, hi, w, compare);
    } else {
      swap_bytes(lo + (size / 2) * w, lo, w);  // middle element becomes the pivot at lo
      char* loguy = lo;
      char* higuy = hi + w;
      for (;;) {
        do {
          loguy += w;
        } while (loguy <= hi && compare(loguy, lo) <= 0);
        do {
          higuy -= w;
        } while (higuy > lo && compare(higuy, lo) >= 0);
        if (higuy < loguy) break;
        swap_bytes(loguy, higuy, w);
      }
      swap_bytes(lo, higuy, w);

      // Parts lo..higuy-1 and loguy..hi: push the larger, continue with the
      // smaller. Element counts avoid forming a pointer before lo.
      const ptrdiff_t low_n = (higuy - lo) / w;
      const ptrdiff_t high_n = (hi - loguy) / w + 1;
      const bool low_larger = low_n >= high_n;
      const ptrdiff_t big_n = low_larger ? low_n : high_n;
      const ptrdiff_t small_n = low_larger ? high_n : low_n;
      char* big_lo = low_larger ? lo : loguy;
      char* small_lo = low_larger ? loguy : lo;
      if (big_n > 1 && depth < kStackPairs) {
        lo_stack[depth] = big_lo;
        hi_stack[depth] = big_lo + (big_n - 1) * w;
        ++depth;
      }
      if (small_n > 1) {
        lo = small_lo;
        hi = small_lo + (small_n - 1) * w;
        continue;
      }
    }
    if (depth == 0) return;
    --depth;
    lo = lo_stack[depth];
    hi = hi_stack[depth];
  }
}
