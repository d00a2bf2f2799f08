// Sync change logs and their folding.
#include "services/sync/sync_changelog.h"

#include <string>

#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"
#include "services/sync/sync_database.h"

namespace {
constexpr int32_t kFileHeader = 2;  // product byte, header mark

const char* sMainPath(const SMLog* log) { return log->type == SYNC_LOG_INCOMING ? log->inPath : log->outPath; }
const char* sOldPath(const SMLog* log) { return log->type == SYNC_LOG_INCOMING ? log->inOldPath : log->outOldPath; }

void sDropList(SMLog* log) {
  if (!log->list) return;
  DestroySMLoglist(log->list->head);
  ov_free(log->list);
  log->list = nullptr;
}

void sFreeNode(SMLogNode* node) {
  if (!node) return;
  SMDBFreeBaseData(node->data);
  ov_free(node);
}

void sAppend(SMLogList* list, SMLogNode* node) {
  node->next = nullptr;
  if (list->tail) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  ++list->count;
}

void sUnlink(SMLogList* list, SMLogNode* before, SMLogNode* node) {
  if (before) {
    before->next = node->next;
  } else {
    list->head = node->next;
  }
  if (list->tail == node) list->tail = before;
  node->next = nullptr;
  --list->count;
}

// Puts entry where found is, found freed.
void sTakePlace(SMLogList* list, SMLogNode* before, SMLogNode* found, SMLogNode* entry) {
  entry->next = found->next;
  if (before) {
    before->next = entry;
  } else {
    list->head = entry;
  }
  if (list->tail == found) list->tail = entry;
  sFreeNode(found);
}

// Length of the whole entries at data[from, length): a cut last entry ends
// the walk.
int32_t sWholeEnd(const char* data, int32_t length, int32_t from) {
  int64_t at = from;
  while (at + SMLOG_ENTRY_HEADER <= length) {
    uint32_t n = readuint32(data + at + 14);
    if (n > static_cast<uint64_t>(length - at - SMLOG_ENTRY_HEADER)) break;
    at += SMLOG_ENTRY_HEADER + n;
  }
  return static_cast<int32_t>(at);
}

int32_t sEntrySize(const SCBaseData* r) { return SMLOG_ENTRY_HEADER + static_cast<int32_t>(r->length); }

void sPutEntry(uint8_t* at, uint32_t storeId, uint8_t operation, uint8_t mark, const SCBaseData* r) {
  writeuint32(at, storeId);
  writeuint8(at + 4, operation);
  writeuint8(at + 5, mark);
  writeuint32(at + 6, r->id);
  writeuint32(at + 10, r->time);
  writeuint32(at + 14, r->length);
  if (r->length && r->data) ov_memcpy(at + SMLOG_ENTRY_HEADER, r->data, static_cast<int32_t>(r->length));
}

bool sHeld(const SMLog* log) { return log->type == SYNC_LOG_OUTGOING && log->heldEnd >= kFileHeader; }

// The whole entries appended after the part a run holds (none without a hold).
std::string sLate(const SMLog* log) {
  std::string late;
  if (!sHeld(log)) return late;
  int32_t length = 0;
  char* data = GetSMLogFileData(log->outPath, &length);
  if (data && length > log->heldEnd) {
    const int32_t end = sWholeEnd(data, length, log->heldEnd);
    late.assign(data + log->heldEnd, static_cast<size_t>(end - log->heldEnd));
  }
  ov_free(data);
  return late;
}

bool sAnyUnapplied(const std::string& late) {
  for (size_t at = 0; at + SMLOG_ENTRY_HEADER <= late.size();
       at += SMLOG_ENTRY_HEADER + readuint32(late.data() + at + 14))
    if (late[at + 5]) return true;
  return false;
}

// Appends the late entries to a new main image at path; byte 1 says an
// entry is unapplied when one of them is.
bool sAppendLate(const char* path, const std::string& late) {
  if (late.empty()) return true;
  const int32_t size = ov_fgetsize(path);
  ov_file* f = size >= kFileHeader ? ov_fopen(path, OV_FREADWRITE) : nullptr;
  if (!f) return false;
  const auto n = static_cast<int32_t>(late.size());
  bool ok = ov_fseek(f, OV_SEEK_SET, size) >= 0 && ov_fwrite(f, late.data(), n) == n;
  const uint8_t unapplied = 1;
  if (ok && sAnyUnapplied(late)) ok = ov_fseek(f, OV_SEEK_SET, 1) >= 0 && ov_fwrite(f, &unapplied, 1) == 1;
  ov_fclose(f);
  return ok;
}

// After the main file changed under a hold: the run's part ends where the late entries begin.
void sHoldBefore(SMLog* log, const std::string& late) {
  if (!sHeld(log)) return;
  const int32_t size = ov_fexist(log->outPath) ? ov_fgetsize(log->outPath) : 0;
  const int32_t end = size - static_cast<int32_t>(late.size());
  log->heldEnd = end >= kFileHeader ? end : kFileHeader;
}

// Rewrites the main file from the list through the "-old" name.
int sRewrite(SMLog* log) {
  const std::string late = sLate(log);
  if (!WriteBufToFile(log, sOldPath(log)) || !sAppendLate(sOldPath(log), late)) return 0;
  if (!syncfile::replaceWith(sOldPath(log), sMainPath(log))) return 0;
  sHoldBefore(log, late);
  return 1;
}

void sRemoveMain(SMLog* log) {
  const std::string late = sLate(log);
  if (late.empty()) {
    if (ov_fexist(sMainPath(log))) ov_fremove(sMainPath(log));
  } else {
    std::string image(kFileHeader, '\0');
    image[0] = static_cast<char>(log->product & 0xFF);
    image[1] = static_cast<char>(sAnyUnapplied(late) ? 1 : 0);
    image += late;
    if (!syncfile::writeReplacing(sOldPath(log), sMainPath(log), image.data(), static_cast<int32_t>(image.size())))
      ov_dbgprintf("sync log: could not rewrite %s", sMainPath(log));
  }
  sHoldBefore(log, late);
}

// A run's list is read from its own part of the file only.
int32_t sReadable(const SMLog* log, int32_t length) {
  return sHeld(log) && length > log->heldEnd ? log->heldEnd : length;
}

void sMarkAll(SMLog* log, uint32_t storeId, uint8_t mark) {
  log->headerMark = mark;
  if (!log->list || !log->list->head) {
    sRemoveMain(log);
    return;
  }
  if (log->list->head->storeId != storeId) return;
  for (SMLogNode* n = log->list->head; n; n = n->next) n->mark = mark;
  if (!sRewrite(log)) ov_dbgprintf("sync log: could not rewrite %s", sMainPath(log));
}

// Loads and folds the main file when no list is cached; 0 for a missing or
// unreadable file.
int sLoad(SMLog* log) {
  int32_t length = 0;
  char* data = GetSMLogFileData(sMainPath(log), &length);
  if (!data) return 0;
  int ok = PraseSMLogFileData(log, data, sReadable(log, length));
  ov_free(data);
  return ok;
}

bool sKnownOperation(uint8_t op) { return op >= SYNC_KIND_ADD && op <= SYNC_KIND_REPLACE; }

}  // namespace

extern "C" {

SMLog* SMLogCreate(const char* folder) {
  if (!folder) return nullptr;
  int32_t product = 0;
  if (!syncfile::productValue(SMLOG_PRODUCT_ITEM, &product)) return nullptr;
  auto* log = static_cast<SMLog*>(ov_calloc(1, sizeof(SMLog)));
  if (!log) return nullptr;
  log->product = product;
  log->type = SYNC_LOG_OUTGOING;
  log->outPath = syncfile::joinPath(folder, "/OutSyncML");
  log->outOldPath = syncfile::joinPath(folder, "/OutSyncML-old");
  log->inPath = syncfile::joinPath(folder, "/InSyncML");
  log->inOldPath = syncfile::joinPath(folder, "/InSyncML-old");
  if (!log->outPath || !log->outOldPath || !log->inPath || !log->inOldPath) {
    SMLogDestroy(log);
    return nullptr;
  }
  return log;
}

void SMLogDestroy(SMLog* log) {
  if (!log) return;
  sDropList(log);
  ov_free(log->outPath);
  ov_free(log->outOldPath);
  ov_free(log->inPath);
  ov_free(log->inOldPath);
  ov_free(log);
}

void SMLogSetLogType(SMLog* log, int32_t type) {
  if (!log || log->type == type) return;
  ResetSLog(log);
  log->type = type;
}

int SMLogWriteData(SMLog* log, uint32_t storeId, uint8_t operation, const SCBaseData* record, int mark) {
  if (!log || !record || (record->length && !record->data) || record->length > INT32_MAX - SMLOG_ENTRY_HEADER) return 0;
  uint8_t entryMark = mark ? 1 : 0;
  int32_t size = sEntrySize(record);
  auto* entry = static_cast<uint8_t*>(ov_malloc(kFileHeader + size));
  if (!entry) return 0;
  writeuint8(entry, static_cast<uint8_t>(log->product & 0xFF));
  writeuint8(entry + 1, entryMark);
  sPutEntry(entry + kFileHeader, storeId, operation, entryMark, record);

  const char* path = sMainPath(log);
  int ok = 0;
  int32_t existing = ov_fexist(path) ? ov_fgetsize(path) : 0;
  if (existing >= kFileHeader) {
    // An entry cut by an interrupted append would swallow the next one: the
    // file is cut back to its whole entries first.
    int32_t length = 0;
    char* data = GetSMLogFileData(path, &length);
    int32_t end = data ? sWholeEnd(data, length, kFileHeader) : length;
    ov_free(data);
    ov_file* f = ov_fopen(path, OV_FREADWRITE);
    if (f) {
      if (end < length) {
        ov_dbgprintf("sync log: %s ends in a cut entry; dropped", path);
        ov_fchsize(f, end);
      }
      if (entryMark) {
        ov_fseek(f, OV_SEEK_SET, 1);
        ov_fwrite(f, &entryMark, 1);
        log->headerMark = 1;
      }
      ov_fseek(f, OV_SEEK_SET, end);
      ok = ov_fwrite(f, entry + kFileHeader, size) == size;
      if (!ok) ov_fchsize(f, end);
      ov_fclose(f);
    }
  } else {
    ok = syncfile::writeNew(path, entry, kFileHeader + size);
    if (ok) log->headerMark = entryMark;
  }
  ov_free(entry);
  return ok;
}

int SMLogGetDataList(SMLog* log, SMLogList** list) {
  if (!log) return 0;
  ResetSLog(log);
  int32_t length = 0;
  char* data = GetSMLogFileData(sMainPath(log), &length);
  if (!data) {
    if (list) *list = nullptr;
    return 0;
  }
  int ok = PraseSMLogFileData(log, data, sReadable(log, length));
  ov_free(data);
  if (!ok) return 0;
  if (log->changed) {
    if (log->list) {
      if (!sRewrite(log)) ov_dbgprintf("sync log: could not rewrite %s", sMainPath(log));
    } else {
      sRemoveMain(log);
    }
    log->changed = 0;
  }
  if (list) *list = log->list;
  return log->list ? log->headerMark : 0;
}

SMLogList* SMLogGetCurrentList(SMLog* log) { return log ? log->list : nullptr; }

int SMLogDeleteData(SMLog* log, uint32_t storeId, uint32_t luid) {
  if (!log) return 0;
  if (!log->list) {
    if (!sLoad(log)) return 0;
    if (!log->list) return 1;
  }
  if (log->list->storeId != storeId || log->list->count == 0) return 0;
  SMLogNode* before = nullptr;
  for (SMLogNode* n = log->list->head; n; before = n, n = n->next) {
    if (n->data && n->data->id == luid) {
      sUnlink(log->list, before, n);
      sFreeNode(n);
      break;
    }
  }
  return 1;
}

int SMLogWriteCurrentList(SMLog* log) {
  if (!log) return 0;
  if (!log->list || !log->list->head) {
    sRemoveMain(log);
    return 1;
  }
  log->headerMark = 0;
  for (SMLogNode* n = log->list->head; n; n = n->next) n->mark = 0;
  return sRewrite(log);
}

void SMLogWorked(SMLog* log, uint32_t storeId) {
  if (log) sMarkAll(log, storeId, 0);
}

void SMLogSetUnWork(SMLog* log, uint32_t storeId) {
  if (log) sMarkAll(log, storeId, 1);
}

void SMLogClearData(SMLog* log) {
  if (!log) return;
  sDropList(log);
  sRemoveMain(log);
}

void SMLogDeleteFile(SMLog* log) {
  if (!log) return;
  if (ov_fexist(log->outPath)) ov_fremove(log->outPath);
  if (ov_fexist(log->inPath)) ov_fremove(log->inPath);
}

int SMLogSetFlag(SMLog* log, uint8_t mark) {
  if (!log) return 0;
  ov_file* f = ov_fopen(sMainPath(log), OV_FREADWRITE);
  if (!f) return 0;
  int ok = ov_fseek(f, OV_SEEK_SET, 1) >= 0 && ov_fwrite(f, &mark, 1) == 1;
  ov_fclose(f);
  if (ok) log->headerMark = mark;
  return ok;
}

char* GetSMLogFileData(const char* path, int32_t* length) { return syncfile::readWhole(path, length); }

int WriteBufToFile(SMLog* log, const char* path) {
  if (!log || !path) return 0;
  int64_t size = kFileHeader;
  if (log->list) {
    for (SMLogNode* n = log->list->head; n; n = n->next) size += n->data ? sEntrySize(n->data) : SMLOG_ENTRY_HEADER;
  }
  if (size >= INT32_MAX) return 0;
  auto* image = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!image) return 0;
  writeuint8(image, static_cast<uint8_t>(log->product & 0xFF));
  writeuint8(image + 1, log->headerMark);
  uint8_t* at = image + kFileHeader;
  if (log->list) {
    for (SMLogNode* n = log->list->head; n; n = n->next) {
      SCBaseData empty{};
      const SCBaseData* r = n->data ? n->data : &empty;
      sPutEntry(at, n->storeId, n->operation, n->mark, r);
      at += sEntrySize(r);
    }
  }
  int ok = syncfile::writeNew(path, image, static_cast<int32_t>(size));
  ov_free(image);
  return ok;
}

int PraseSMLogFileData(SMLog* log, const char* data, int32_t length) {
  if (!log || !data || length <= 0) return 0;
  if (static_cast<uint8_t>(data[0]) != static_cast<uint8_t>(log->product & 0xFF)) {
    ov_dbgprintf("sync log: not a log of product %d", log->product & 0xFF);
    return 0;
  }
  if (length < kFileHeader) return 0;
  log->headerMark = static_cast<uint8_t>(data[1]);
  int32_t end = sWholeEnd(data, length, kFileHeader);
  if (end < length) {
    ov_dbgprintf("sync log: %d bytes of a cut entry dropped", length - end);
    log->changed = 1;  // the rewrite leaves the cut entry out
  }
  for (int32_t at = kFileHeader; at < end;) {
    const char* p = data + at;
    SCBaseData r{readuint32(p + 6), readuint32(p + 10), readuint32(p + 14), const_cast<char*>(p + SMLOG_ENTRY_HEADER)};
    at += SMLOG_ENTRY_HEADER + static_cast<int32_t>(r.length);
    auto* node = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
    if (node) node->data = syncfile::copyRecord(&r);
    if (!log->list && node && node->data) log->list = static_cast<SMLogList*>(ov_calloc(1, sizeof(SMLogList)));
    if (!node || !node->data || !log->list) {
      sFreeNode(node);
      return 0;
    }
    node->storeId = readuint32(p);
    node->operation = readuint8(p + 4);
    node->mark = readuint8(p + 5);
    SMLogList* list = log->list;
    if (list->count == 0) list->storeId = node->storeId;
    if (node->storeId != list->storeId) {
      sFreeNode(node);
      continue;
    }
    // The latest entry of the record is the one a new change folds into.
    SMLogNode* found = nullptr;
    SMLogNode* foundBefore = nullptr;
    SMLogNode* before = nullptr;
    for (SMLogNode* n = list->head; n; before = n, n = n->next) {
      if (n->data && n->data->id == node->data->id) {
        found = n;
        foundBefore = before;
      }
    }
    if (!found) {
      sAppend(list, node);
      continue;
    }
    CompareLogNode(list, foundBefore, found, node);
    log->changed = 1;
    if (list->count == 0) sDropList(log);
  }
  return 1;
}

int CompareLogNode(SMLogList* list, SMLogNode* before, SMLogNode* found, SMLogNode* entry) {
  if (!list || !found || !entry) {
    sFreeNode(entry);
    return 0;
  }
  const uint8_t x = found->operation;
  const uint8_t e = entry->operation;
  const bool sameMark = found->mark == entry->mark;
  // Entries that carry no known change, and changes the record's state makes
  // meaningless (a second add, a change after a delete, an add after a
  // replace), are dropped.
  const bool meaningless =
      (e == SYNC_KIND_ADD && x != SYNC_KIND_DELETE) || (x == SYNC_KIND_DELETE && e != SYNC_KIND_ADD);
  if (!sKnownOperation(x) || !sKnownOperation(e) || meaningless) {
    sFreeNode(entry);
    return 1;
  }
  if (!sameMark) {
    sAppend(list, entry);
    return 1;
  }
  if (x == SYNC_KIND_ADD && e == SYNC_KIND_DELETE) {
    sUnlink(list, before, found);
    sFreeNode(found);
    sFreeNode(entry);
    return 1;
  }
  if (x == SYNC_KIND_ADD) {
    entry->operation = SYNC_KIND_ADD;  // a replace of a record not yet sent stays an add
  } else if (x == SYNC_KIND_DELETE) {
    entry->operation = SYNC_KIND_REPLACE;  // a record deleted and added again
  }
  sTakePlace(list, before, found, entry);
  return 1;
}

void DestroySMLoglist(SMLogNode* head) {
  while (head) {
    SMLogNode* next = head->next;
    sFreeNode(head);
    head = next;
  }
}

void SMLogHoldOutgoing(SMLog* log) {
  if (!log) return;
  int32_t length = 0;
  char* data = GetSMLogFileData(log->outPath, &length);
  log->heldEnd = data && length >= kFileHeader ? sWholeEnd(data, length, kFileHeader) : kFileHeader;
  ov_free(data);
}

void SMLogReleaseOutgoing(SMLog* log) {
  if (log) log->heldEnd = 0;
}

void ResetSLog(SMLog* log) {
  if (!log) return;
  sDropList(log);
  log->headerMark = 0;
  log->changed = 0;
}

}  // extern "C"
