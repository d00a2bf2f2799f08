#include "platform/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace {
struct Entry {
  void* record;
  int family;
};
struct Table {
  std::mutex lock;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t next = 1;
};
Table& sTable() {
  static Table* t = new Table();  // never destroyed: events may arrive during exit
  return *t;
}
}  // namespace

extern "C" uint32_t HandleTableAdd(void* record, int family) {
  if (!record) return 0;
  Table& t = sTable();
  std::lock_guard<std::mutex> g(t.lock);
  // Skip 0 and ids still live after a wrap, so a stale id never names a new record.
  while (t.next == 0 || t.entries.count(t.next)) ++t.next;
  uint32_t id = t.next++;
  t.entries.emplace(id, Entry{record, family});
  return id;
}

extern "C" void* HandleTableGet(uint32_t id, int family) {
  if (id == 0) return nullptr;
  Table& t = sTable();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(id);
  if (it == t.entries.end()) return nullptr;
  if (family != HANDLE_ANY && it->second.family != family) return nullptr;
  return it->second.record;
}

extern "C" void HandleTableRemove(uint32_t id) {
  Table& t = sTable();
  std::lock_guard<std::mutex> g(t.lock);
  t.entries.erase(id);
}

extern "C" uint32_t HandleTableCount(void) {
  Table& t = sTable();
  std::lock_guard<std::mutex> g(t.lock);
  return static_cast<uint32_t>(t.entries.size());
}
