// Singly linked list of data pointers over the platform allocator.
#include "platform/util/slist.h"

#include "platform/ov_stdlib.h"

namespace {

slist* newEntry(void* data) {
  slist* e = static_cast<slist*>(ov_malloc(sizeof(slist)));
  if (e) {
    e->data = data;
    e->next = nullptr;
  }
  return e;
}

// Quicksort on the entries: the first entry is the pivot, smaller entries go
// to the front of a lower list and the rest to the front of a higher list.
// Sorts `list`, stores its new first entry through `link` and lets its last
// entry point to `after`; returns that last entry (null for an empty list).
// Only the shorter part is sorted by recursion and the longer one by the loop,
// so an already sorted list does not recurse once per entry.
slist* sortChain(slist** link, slist* list, slist* after, slist_compare_fn compare) {
  slist* last = nullptr;  // last entry of the whole chain once it is known
  for (;;) {
    if (!list) {
      *link = after;
      return last;
    }
    if (!list->next) {
      list->next = after;
      *link = list;
      return last ? last : list;
    }
    slist* pivot = list;
    slist* lower = nullptr;
    slist* higher = nullptr;
    int lowerCount = 0;
    int higherCount = 0;
    for (slist* e = pivot->next; e;) {
      slist* following = e->next;
      if (compare(e->data, pivot->data) < 0) {
        e->next = lower;
        lower = e;
        ++lowerCount;
      } else {
        e->next = higher;
        higher = e;
        ++higherCount;
      }
      e = following;
    }
    if (lowerCount <= higherCount) {
      // Two or more entries with no more below than above: higher is not empty.
      sortChain(link, lower, pivot, compare);
      link = &pivot->next;
      list = higher;
    } else {
      slist* higherLast = sortChain(&pivot->next, higher, after, compare);
      if (!last) last = higherLast ? higherLast : pivot;
      list = lower;
      after = pivot;
    }
  }
}

}  // namespace

extern "C" {

slist* slist_prepend(slist** list, void* data) {
  if (!list) return nullptr;
  slist* e = newEntry(data);
  if (!e) return nullptr;
  e->next = *list;
  *list = e;
  return e;
}

slist* slist_append(slist** list, void* data) {
  if (!list) return nullptr;
  slist* e = newEntry(data);
  if (!e) return nullptr;
  slist** link = list;
  while (*link) link = &(*link)->next;
  *link = e;
  return e;
}

void slist_free(slist* list) {
  while (list) {
    slist* next = list->next;
    ov_free(list);
    list = next;
  }
}

void* slist_data(slist* entry) { return entry ? entry->data : nullptr; }

slist* slist_next(slist* entry) { return entry ? entry->next : nullptr; }

slist* slist_nth_entry(slist* list, int n) {
  if (n < 0) return nullptr;
  while (list && n-- > 0) list = list->next;
  return list;
}

void* slist_nth_data(slist* list, int n) { return slist_data(slist_nth_entry(list, n)); }

int slist_length(slist* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

void** slist_to_array(slist* list) {
  int n = slist_length(list);
  // At least one slot, so an empty list still gives a block and null keeps
  // meaning "out of memory".
  int64_t bytes = static_cast<int64_t>(n > 0 ? n : 1) * static_cast<int64_t>(sizeof(void*));
  if (bytes > INT32_MAX) return nullptr;
  void** array = static_cast<void**>(ov_malloc(static_cast<int32_t>(bytes)));
  if (!array) return nullptr;
  array[0] = nullptr;
  for (int i = 0; list; list = list->next) array[i++] = list->data;
  return array;
}

int slist_remove_entry(slist** list, slist* entry) {
  if (!list || !entry) return 0;
  for (slist** link = list; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      ov_free(entry);
      return 1;
    }
  }
  return 0;
}

int slist_remove_data(slist** list, slist_match_fn match, void* data) {
  if (!list || !match) return 0;
  int removed = 0;
  slist** link = list;
  while (*link) {
    slist* e = *link;
    if (match(e->data, data)) {
      *link = e->next;
      ov_free(e);
      ++removed;
    } else {
      link = &e->next;
    }
  }
  return removed;
}

slist* slist_find_data(slist* list, slist_match_fn match, void* data) {
  if (!match) return nullptr;
  for (; list; list = list->next) {
    if (match(list->data, data)) return list;
  }
  return nullptr;
}

slist* slist_sort(slist** list, slist_compare_fn compare) {
  if (!list) return nullptr;
  if (!compare) {
    slist* e = *list;
    while (e && e->next) e = e->next;
    return e;
  }
  return sortChain(list, *list, nullptr, compare);
}

void slist_iterate(slist** list, slist_iter* iter) {
  if (!iter) return;
  iter->link = list;
  iter->current = nullptr;
}

int slist_iter_has_more(slist_iter* iter) {
  if (!iter || !iter->link) return 0;
  if (!iter->current || *iter->link != iter->current) return *iter->link != nullptr;
  return iter->current->next != nullptr;
}

void* slist_iter_next(slist_iter* iter) {
  if (!iter || !iter->link) return nullptr;
  if (iter->current && *iter->link == iter->current) iter->link = &iter->current->next;
  iter->current = *iter->link;
  return iter->current ? iter->current->data : nullptr;
}

void slist_iter_remove(slist_iter* iter) {
  if (!iter || !iter->link || !iter->current || *iter->link != iter->current) return;
  slist* e = iter->current;
  *iter->link = e->next;
  ov_free(e);
  iter->current = nullptr;
}

}  // extern "C"
