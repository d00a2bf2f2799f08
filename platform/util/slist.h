// Singly linked list of data pointers. A list is a pointer to its first entry
// (null: empty); the list never owns the data.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct slist {
  void* data;
  struct slist* next;
} slist;

// Caller-owned iterator: link is the link (list pointer or an entry's next
// field) that points at the current entry.
typedef struct slist_iter {
  slist** link;
  slist* current;
} slist_iter;

typedef int (*slist_match_fn)(void* entryData, void* data);
typedef int (*slist_compare_fn)(void* a, void* b);

slist* slist_prepend(slist** list, void* data);
slist* slist_append(slist** list, void* data);
void slist_free(slist* list);
void* slist_data(slist* entry);
slist* slist_next(slist* entry);
slist* slist_nth_entry(slist* list, int n);
void* slist_nth_data(slist* list, int n);
int slist_length(slist* list);
void** slist_to_array(slist* list);  // release with ov_free
int slist_remove_entry(slist** list, slist* entry);
int slist_remove_data(slist** list, slist_match_fn match, void* data);
slist* slist_find_data(slist* list, slist_match_fn match, void* data);
slist* slist_sort(slist** list, slist_compare_fn compare);

void slist_iterate(slist** list, slist_iter* iter);
int slist_iter_has_more(slist_iter* iter);
void* slist_iter_next(slist_iter* iter);
void slist_iter_remove(slist_iter* iter);

#ifdef __cplusplus
}
#endif
