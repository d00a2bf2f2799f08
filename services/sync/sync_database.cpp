// The sync record database and the file helpers of the sync work folder.
#include "services/sync/sync_database.h"

#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"
#include "platform/util/field_codec.h"

namespace {
constexpr const char* kModulePackage = "res/api/module.rs";
constexpr int32_t kFileHeader = 9;     // product byte, count, reserved word
constexpr int32_t kRecordHeader = 12;  // LUID, time, length

SCBaseList* sFind(SMDB* db, uint32_t luid, SCBaseList** before) {
  SCBaseList* prev = nullptr;
  for (SCBaseList* n = db->head; n; prev = n, n = n->next) {
    if (n->data && n->data->id == luid) {
      if (before) *before = prev;
      return n;
    }
  }
  return nullptr;
}

void sUnlink(SMDB* db, SCBaseList* node, SCBaseList* before) {
  if (before) {
    before->next = node->next;
  } else {
    db->head = node->next;
  }
  if (db->tail == node) db->tail = before;
  node->next = nullptr;
}

void sPushHead(SMDB* db, SCBaseList* node) {
  node->next = db->head;
  db->head = node;
  if (!db->tail) db->tail = node;
}

void sDropList(SMDB* db) {
  SMDBFreeSCBaseList(db->head);
  db->head = nullptr;
  db->tail = nullptr;
  db->count = 0;
}

// Loads on first use; later calls see the list as it is, even when empty.
int sReady(SMDB* db, uint32_t storeId) {
  if (!db || db->storeId != storeId) return 0;
  return db->loaded || CreateDataBaseList(db);
}

int sSameBytes(const SCBaseData* a, const SCBaseData* b) {
  if (a->length != b->length) return 0;
  if (a->length == 0) return 1;
  return a->data && b->data && ov_memcmp(a->data, b->data, static_cast<int32_t>(a->length)) == 0;
}

// Parses the file image into the list; the image is refused as a whole when
// its count or a length runs past its end.
int sParse(SMDB* db, const uint8_t* bytes, int32_t size) {
  if (size < kFileHeader || bytes[0] != static_cast<uint8_t>(db->product & 0xFF)) {
    ov_dbgprintf("sync db: %s is not a database of product %d", db->path, db->product & 0xFF);
    return 0;
  }
  uint32_t n = readuint32(bytes + 1);
  if (n > static_cast<uint32_t>(size - kFileHeader) / kRecordHeader) {
    ov_dbgprintf("sync db: %s announces %u records in %d bytes", db->path, n, size);
    return 0;
  }
  SCBaseList* head = nullptr;
  SCBaseList* tail = nullptr;
  int32_t count = 0;
  int64_t at = kFileHeader;
  int ok = 1;
  for (uint32_t i = 0; i < n && ok; ++i) {
    if (at + kRecordHeader > size) {
      ok = 0;
      break;
    }
    SCBaseData r{readuint32(bytes + at), readuint32(bytes + at + 4), readuint32(bytes + at + 8), nullptr};
    at += kRecordHeader;
    if (r.length > static_cast<uint64_t>(size - at)) {
      ok = 0;
      break;
    }
    r.data = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes + at));
    at += r.length;
    auto* node = static_cast<SCBaseList*>(ov_calloc(1, sizeof(SCBaseList)));
    if (node) node->data = syncfile::copyRecord(&r);
    if (!node || !node->data) {
      ov_free(node);
      SMDBFreeSCBaseList(head);
      return 0;
    }
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
  }
  if (!ok) {
    ov_dbgprintf("sync db: %s: record %d runs past the end of the file", db->path, count + 1);
    SMDBFreeSCBaseList(head);
    return 0;
  }
  db->head = head;
  db->tail = tail;
  db->count = count;
  return 1;
}

}  // namespace

namespace syncfile {

char* readWhole(const char* path, int32_t* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  int32_t size = ov_fgetsize(path);
  if (size <= 0 || size == INT32_MAX) return nullptr;
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return nullptr;
  auto* buffer = static_cast<char*>(ov_malloc(size + 1));
  int32_t got = buffer ? ov_fread(f, buffer, size) : 0;
  ov_fclose(f);
  if (got != size) {
    ov_free(buffer);
    return nullptr;
  }
  buffer[size] = 0;
  if (length) *length = size;
  return buffer;
}

int writeNew(const char* path, const void* data, int32_t length) {
  if (!path || !data || length <= 0) return 0;
  if (ov_fexist(path)) ov_fremove(path);
  ov_file* f = ov_fopen(path, OV_FCREATE);
  if (!f) return 0;
  int32_t put = ov_fwrite(f, data, length);
  ov_fclose(f);
  if (put != length) {
    ov_fremove(path);
    return 0;
  }
  return 1;
}

int replaceWith(const char* tempPath, const char* path) {
  if (ov_frename(tempPath, path)) return 1;
  // Hosts that cannot rename over an existing file.
  if (ov_fexist(path)) ov_fremove(path);
  return ov_frename(tempPath, path) ? 1 : 0;
}

int writeReplacing(const char* tempPath, const char* path, const void* data, int32_t length) {
  return writeNew(tempPath, data, length) && replaceWith(tempPath, path);
}

int productValue(int32_t item, int32_t* value) {
  char* text = UniversalTool_ResourceStr_s(kModulePackage, item);
  if (!text) {
    ov_dbgprintf("sync: item %d of %s is missing", item, kModulePackage);
    return 0;
  }
  *value = ov_strtoi(text, nullptr, 10);
  ov_free(text);
  return 1;
}

char* joinPath(const char* folder, const char* name) {
  if (!folder || !name) return nullptr;
  int32_t a = ov_strlen(folder);
  int32_t b = ov_strlen(name);
  if (a + b >= SYNC_PATH_MAX) {
    ov_dbgprintf("sync: path %s%s is too long", folder, name);
    return nullptr;
  }
  auto* path = static_cast<char*>(ov_malloc(a + b + 1));
  if (!path) return nullptr;
  ov_memcpy(path, folder, a);
  ov_memcpy(path + a, name, b + 1);
  return path;
}

SCBaseData* copyRecord(const SCBaseData* record) {
  if (!record || (record->length > 0 && !record->data) || record->length >= INT32_MAX) return nullptr;
  auto* copy = static_cast<SCBaseData*>(ov_calloc(1, sizeof(SCBaseData)));
  if (!copy) return nullptr;
  *copy = *record;
  copy->data = nullptr;
  if (record->data) {
    copy->data = static_cast<char*>(ov_malloc(static_cast<int32_t>(record->length) + 1));
    if (!copy->data) {
      ov_free(copy);
      return nullptr;
    }
    if (record->length) ov_memcpy(copy->data, record->data, static_cast<int32_t>(record->length));
    copy->data[record->length] = 0;
  }
  return copy;
}

}  // namespace syncfile

extern "C" {

SMDB* SMDBCreate(uint32_t storeId, const char* folder) {
  if (!folder) return nullptr;
  int32_t product = 0;
  if (!syncfile::productValue(SMDB_PRODUCT_ITEM, &product)) return nullptr;
  auto* db = static_cast<SMDB*>(ov_calloc(1, sizeof(SMDB)));
  if (!db) return nullptr;
  db->product = product;
  db->storeId = storeId;
  char name[32];
  ov_snprintf(name, sizeof name, "%s%u%s", "/", storeId, ".db");
  db->path = syncfile::joinPath(folder, name);
  ov_snprintf(name, sizeof name, "%s%u%s", "/", SMDB_TEMP_ID, ".db");
  db->tempPath = syncfile::joinPath(folder, name);
  if (!db->path || !db->tempPath) {
    ov_free(db->path);
    ov_free(db->tempPath);
    ov_free(db);
    return nullptr;
  }
  return db;
}

int SMDBDestroy(SMDB* db) {
  if (!db) return 0;
  // Saved as any save is (an emptied list removes the file) and released even
  // when the write failed: the old file then stays as it was.
  int saved = SMDBSaveCurrentData(db);
  sDropList(db);
  ov_free(db->path);
  ov_free(db->tempPath);
  ov_free(db);
  return saved;
}

SCBaseList* SMDBGetdata(SMDB* db, uint32_t storeId, int32_t* count) {
  if (count) *count = 0;
  if (!sReady(db, storeId)) return nullptr;
  if (count) *count = db->count;
  return db->head;
}

SCBaseData* SMDBLUIDFindData(SMDB* db, uint32_t luid) {
  if (!db || !sReady(db, db->storeId)) return nullptr;
  SCBaseList* n = sFind(db, luid, nullptr);
  return n ? n->data : nullptr;
}

int SMDBAddData(SMDB* db, uint32_t storeId, const SCBaseData* record) {
  if (!record || !sReady(db, storeId)) return 0;
  for (SCBaseList* n = db->head; n; n = n->next) {
    if (n->data && (n->data->id == record->id || sSameBytes(n->data, record))) return 1;
  }
  auto* node = static_cast<SCBaseList*>(ov_calloc(1, sizeof(SCBaseList)));
  if (node) node->data = syncfile::copyRecord(record);
  if (!node || !node->data) {
    ov_free(node);
    return 0;
  }
  sPushHead(db, node);
  ++db->count;
  db->dirty = 1;
  return 1;
}

int SMDBDeleteData(SMDB* db, uint32_t storeId, uint32_t luid) {
  if (!sReady(db, storeId)) return 0;
  SCBaseList* before = nullptr;
  SCBaseList* node = sFind(db, luid, &before);
  if (!node) return 1;
  sUnlink(db, node, before);
  SMDBFreeSCBaseList(node);
  --db->count;
  db->dirty = 1;
  return 1;
}

int SMDBReplaceData(SMDB* db, uint32_t storeId, const SCBaseData* record) {
  if (!record || !sReady(db, storeId)) return 0;
  SCBaseList* before = nullptr;
  SCBaseList* node = sFind(db, record->id, &before);
  if (!node) return 0;
  SCBaseData* copy = syncfile::copyRecord(record);
  if (!copy) return 0;
  SMDBFreeBaseData(node->data);
  node->data = copy;
  sUnlink(db, node, before);
  sPushHead(db, node);
  db->dirty = 1;
  return 1;
}

void SMDBReplaceDataTime(SMDB* db, uint32_t luid, uint32_t time) {
  if (!db || time == 0) return;
  SCBaseData* r = SMDBLUIDFindData(db, luid);
  if (!r) return;
  r->time = time;
  db->dirty = 1;
  SMDBSaveCurrentData(db);
}

int SMDBSaveCurrentData(SMDB* db) {
  if (!db) return 0;
  if (!db->dirty) return 1;
  if (db->head) {
    if (!BufWriteToFile(db, db->head, db->count, db->tempPath) || !syncfile::replaceWith(db->tempPath, db->path)) {
      ov_dbgprintf("sync db: could not write %s", db->path);
      return 0;
    }
  } else if (ov_fexist(db->path) && !ov_fremove(db->path)) {
    return 0;
  }
  db->dirty = 0;
  return 1;
}

int CreateDataBaseList(SMDB* db) {
  if (!db) return 0;
  sDropList(db);
  if (!ov_fexist(db->path) || ov_fgetsize(db->path) <= 0) {
    db->loaded = 1;
    return 1;
  }
  int32_t size = 0;
  char* bytes = syncfile::readWhole(db->path, &size);
  if (!bytes) {
    ov_dbgprintf("sync db: could not read %s", db->path);
    return 0;
  }
  int ok = sParse(db, reinterpret_cast<const uint8_t*>(bytes), size);
  ov_free(bytes);
  db->loaded = static_cast<uint8_t>(ok);
  return ok;
}

int BufWriteToFile(SMDB* db, const SCBaseList* head, int32_t count, const char* path) {
  if (!db || !head || count <= 0 || !path) return 0;
  int64_t size = kFileHeader;
  int32_t n = 0;
  for (const SCBaseList* r = head; r && n < count; r = r->next, ++n) {
    if (!r->data) return 0;
    size += kRecordHeader + static_cast<int64_t>(r->data->length);
  }
  if (size >= INT32_MAX) return 0;
  auto* image = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!image) return 0;
  writeuint8(image, static_cast<uint8_t>(db->product & 0xFF));
  writeuint32(image + 1, static_cast<uint32_t>(n));
  writeuint32(image + 5, 0);
  uint8_t* at = image + kFileHeader;
  int32_t i = 0;
  for (const SCBaseList* r = head; r && i < n; r = r->next, ++i) {
    writeuint32(at, r->data->id);
    writeuint32(at + 4, r->data->time);
    writeuint32(at + 8, r->data->length);
    if (r->data->length) ov_memcpy(at + kRecordHeader, r->data->data, static_cast<int32_t>(r->data->length));
    at += kRecordHeader + r->data->length;
  }
  int ok = syncfile::writeNew(path, image, static_cast<int32_t>(size));
  ov_free(image);
  return ok;
}

void SMDBFreeBaseData(SCBaseData* record) {
  if (!record) return;
  ov_free(record->data);
  ov_free(record);
}

void SMDBFreeSCBaseList(SCBaseList* head) {
  while (head) {
    SCBaseList* next = head->next;
    SMDBFreeBaseData(head->data);
    ov_free(head);
    head = next;
  }
}

}  // extern "C"
