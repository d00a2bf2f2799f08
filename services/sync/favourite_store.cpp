/*
 * Carries each favourite between three forms: the script's JSON text (cJSON), a list node in
 * memory, and the JSON payload of a sync item (the json_tree functions). A local add, replace or
 * delete goes to the sync manager first and reaches the list only once the manager has accepted
 * it. Changes from a finished run come in through RecordPOISyncML_Notify and are applied to the
 * list directly. Each edit must keep head, tail, count and the descending time order in agreement.
 * The texts returned by the get functions live in lastResult and belong to the store.
 */
#include "services/sync/favourite_store.h"

#include <cjson/cJSON.h>

#include "platform/json/json_tree.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "services/sync/sync_manager.h"
#include "services/sync/sync_message.h"
#include "services/sync/sync_run.h"

namespace {

constexpr int kItemFormatJson = 3;

enum { kProgress = 1, kFinished = 2, kFailed = 3 };

// Does nothing unless both fn and user are set, so registering a null user silences the notices.
// The callback runs in the middle of event handling, and RecordPOISyncML_Notify reads s after it
// returns, so a callback must not destroy the store.
void sCallback(RecordPOIStore* s, int code, int argument) {
  if (s->fn && s->user) s->fn(s->user, code, argument);
}

// Takes over text, which must come from the ov_ allocator or be null, and frees the one before it.
// A pointer that a script got from an earlier get call is dead after this.
void sSetResult(RecordPOIStore* s, char* text) {
  ov_free(s->lastResult);
  s->lastResult = text;
}

// Unlinks node from the list (it must be in it); the count is the caller's.
void sUnlink(RecordPOIStore* s, RecordDataList* node) {
  RecordDataList* before = nullptr;
  for (RecordDataList* n = s->head; n; before = n, n = n->next) {
    if (n != node) continue;
    if (before)
      before->next = n->next;
    else
      s->head = n->next;
    // Here before is the node in front of n, or null when n was the head. Removing the tail of A,
    // B leaves A as the tail; removing an only node leaves head and tail both null.
    if (s->tail == n) s->tail = before;
    // A cleared link lets the node pass the check in AddRecordListForTimeOrder when it is inserted
    // again.
    n->next = nullptr;
    return;
  }
}

RecordDataList* sFindPid(RecordPOIStore* s, uint32_t pid) {
  for (RecordDataList* n = s->head; n; n = n->next)
    if (n->pid == pid) return n;
  return nullptr;
}

RecordDataList* sFindPoigid(RecordPOIStore* s, uint64_t poigid) {
  for (RecordDataList* n = s->head; n; n = n->next)
    if (n->record && n->record->poigid == poigid) return n;
  return nullptr;
}

// Poigid texts from scripts: unsigned 64-bit decimal (0 for what is none).
uint64_t sPoigid(const char* text) { return text ? ov_strtoul(text, nullptr, 10) : 0; }

// Moves the node to the head with the current time, in memory and database.
void sRefresh(RecordPOIStore* s, RecordDataList* node) {
  // The count stays as it is, since the node only moves. Going straight to the head fits the
  // newest-first order because the node takes the current time below.
  sUnlink(s, node);
  node->next = s->head;
  s->head = node;
  // sUnlink leaves tail null when this was the only node, so it has to be set again.
  if (!s->tail) s->tail = node;
  node->time = GetTime1970();
  SMLManagerRepDataTime(s->manager, node->pid, node->time);
}

void sFreeNode(RecordDataList* node) {
  if (!node) return;
  // FreeRecordDataList follows next to the end, so without this cut the nodes behind this one
  // would be freed too.
  node->next = nullptr;
  FreeRecordDataList(node);
}

RecordDataList* sNewNode() { return static_cast<RecordDataList*>(ov_calloc(1, sizeof(RecordDataList))); }

// A node from a sync record (pid and time from it), or null.
RecordDataList* sNodeFromData(const SCBaseData* data) {
  // Filled by SyncMLToRecord with the item's id and time, in that order.
  uint32_t out[2] = {0, 0};
  RecordData* record = SyncMLToRecord(data, out);
  if (!record) return nullptr;
  RecordDataList* node = sNewNode();
  if (!node) {
    FreeRecordData(record);
    return nullptr;
  }
  node->record = record;
  node->pid = out[0];
  node->time = out[1];
  return node;
}

// Inserts and counts a node, or frees it.
bool sInsert(RecordPOIStore* s, RecordDataList* node) {
  // A node with time 0 or with a link still set is refused. It is then freed here, so the caller
  // must not touch it after a false.
  if (!AddRecordListForTimeOrder(s, node)) {
    sFreeNode(node);
    return false;
  }
  ++s->count;
  return true;
}

// A new node from a sync record unless its pid is known (then that node is
// refreshed); false when it could not be made.
bool sTakeRecord(RecordPOIStore* s, const SCBaseData* data) {
  RecordDataList* node = sNodeFromData(data);
  if (!node) return false;
  // Isexist does more than test: it moves the known node to the head. The incoming contents are
  // dropped here, so a known pid keeps its old name, address and other fields.
  if (Isexist(s, node->pid)) {
    sFreeNode(node);
    return true;
  }
  sInsert(s, node);
  return true;
}

char* sCopyText(const char* text) { return text ? RecordStrDup(text) : nullptr; }

// cJSON's printed text as an ov_malloc copy.
char* sPrint(cJSON* tree) {
  char* printed = tree ? cJSON_PrintUnformatted(tree) : nullptr;
  char* copy = sCopyText(printed);
  if (printed) cJSON_free(printed);
  return copy;
}

char* sDecimal64(uint64_t value) {
  // The largest 64-bit value has 20 digits, so 32 bytes also hold the terminator.
  char buf[32];
  ov_snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
  return RecordStrDup(buf);
}

bool sAddText(cJSON* object, const char* name, const char* text) {
  return cJSON_AddStringToObject(object, name, text ? text : "") != nullptr;
}

bool sAddNumberText(cJSON* object, const char* name, uint64_t value) {
  // Zero stays an empty text: 0 gives "" and 1234 gives "1234". As text a 64-bit poigid keeps all
  // its digits, whereas cJSON numbers are doubles and exact only up to 2^53.
  char buf[32] = "";
  if (value) ov_snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
  return sAddText(object, name, buf);
}

// One list element of the script JSON.
cJSON* sPoiObject(const RecordDataList* node) {
  cJSON* o = cJSON_CreateObject();
  if (!o) return nullptr;
  const RecordData* r = node->record;
  // A node without a record is still listed, with its pid and empty texts for the rest.
  static const RecordData kEmpty = {};
  if (!r) r = &kEmpty;
  // The chain stops at the first member that cannot be added, and the half-built object is then
  // deleted as a whole. The keys time, categoryId and city are present but always empty.
  const bool ok = sAddNumberText(o, "poigid", r->poigid) && sAddNumberText(o, "pid", node->pid) &&
                  sAddNumberText(o, "lon", static_cast<uint64_t>(static_cast<int64_t>(r->longitude))) &&
                  sAddNumberText(o, "lat", static_cast<uint64_t>(static_cast<int64_t>(r->latitude))) &&
                  sAddText(o, "name", r->name) && sAddText(o, "address", r->address) &&
                  sAddText(o, "remark", r->remark) && sAddText(o, "tel", r->phone) && sAddText(o, "time", "") &&
                  sAddText(o, "categoryId", "") && sAddText(o, "city", "");
  if (!ok) {
    cJSON_Delete(o);
    return nullptr;
  }
  return o;
}

// The own JSON tree's number node for an unsigned 64-bit value.
JsonNode* sTreeNumber(JsonHandle* json, uint64_t value) {
  // The node is made with 0 and the value is then set in its integer field, so all 64 bits go in.
  JsonNode* n = jsoncreatenumber_i(json, 0);
  if (n) n->u.integer = value;
  return n;
}

// Applies one change of a finished run; false for an unknown kind.
bool sApplyChange(RecordPOIStore* s, const ModifyDataList* change) {
  const SCBaseData* data = change->data;
  switch (change->kind) {
    case SYNC_KIND_DELETE:
      // A pid that is not in the list counts as already deleted and is no error.
      if (data) {
        if (RecordDataList* n = sFindPid(s, data->id)) {
          sUnlink(s, n);
          sFreeNode(n);
          --s->count;
        }
      }
      return true;
    case SYNC_KIND_REPLACE:
      if (data) {
        if (RecordDataList* old = sFindPid(s, data->id)) {
          // The new node is made before the old one is removed, so an item that does not convert
          // leaves the old favourite in place. The count drops by one here and rises again in
          // sInsert.
          if (RecordDataList* fresh = sNodeFromData(data)) {
            sUnlink(s, old);
            sFreeNode(old);
            --s->count;
            sInsert(s, fresh);
          }
        }
      }
      return true;
    case SYNC_KIND_ADD:
      // A full list takes no more additions, yet the change still counts as handled and the run
      // goes on.
      if (data && data->data && s->count < RECORDPOI_MAX_COUNT) sTakeRecord(s, data);
      return true;
    default:
      return false;
  }
}

int sFinished(RecordPOIStore* s, const SyncMLCallBack* event) {
  for (const ModifyDataList* c = event->changes; c; c = c->next) {
    // Changes are applied one by one, and those before a refused one stay applied. That is why
    // changed is raised on this path as well.
    if (!sApplyChange(s, c)) {
      ov_dbgprintf("sync: change of unknown kind %u refused\n", c->kind);
      s->changed = 1;
      sCallback(s, kFailed, 7);
      return 1;
    }
  }
  // Nothing here lowers changed again; recordpoisyncml_sync does that. The follow-up run below is
  // started without going through it, so a change from the first run is still reported when the
  // last run finishes.
  if (event->changes) s->changed = 1;
  if (event->moreToDo) {
    // A follow-up run that cannot start still ends this one for the script.
    if (!SMLManagerStartSyncML(s->manager, RECORDPOI_HEADER_SIZE, kItemFormatJson)) sCallback(s, kFailed, 255);
    return 1;
  }
  sCallback(s, kFinished, s->changed);
  return 1;
}

// Lowest byte first: 1001 is 0x03E9, so two bytes come out as E9 03. Bits above the given number
// of bytes are dropped.
void sPutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reverses sPutLe: E9 03 gives 0xE9 | 0x03 << 8, which is 1001. At most 4 bytes fit, as a fifth
// would be shifted past the 32-bit value.
uint32_t sGetLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

extern "C" {

char* RecordStrDup(const char* text) { return SyncCharToChar(text); }

void FreeRecordData(RecordData* r) {
  if (!r) return;
  ov_free(r->name);
  ov_free(r->address);
  ov_free(r->phone);
  ov_free(r->remark);
  ov_free(r);
}

void FreeRecordDataList(RecordDataList* node) {
  while (node) {
    RecordDataList* next = node->next;
    FreeRecordData(node->record);
    ov_free(node);
    node = next;
  }
}

// Zero gives null and not "0", so null stands for no value as well as for a failed copy.
char* recordInt64ToString(uint64_t value) { return value ? sDecimal64(value) : nullptr; }
char* recordUint32ToString(uint32_t value) { return value ? sDecimal64(value) : nullptr; }

// A record needs a name to become a sync item; the other texts may be null and are written as
// empty strings. The caller owns the result and releases it with FreeSCBaseData.
SCBaseData* RecordToSyncML(const RecordData* r, uint32_t id, uint32_t time) {
  if (!r || !r->name) return nullptr;
  JsonHandle* json = jsoncreate();
  if (!json) return nullptr;
  JsonNode* tree = jsoncreateobject(
      json, "poigid", sTreeNumber(json, r->poigid), "cityid", sTreeNumber(json, r->cityid), "type",
      sTreeNumber(json, r->type), "longitude", jsoncreatenumber_i(json, r->longitude), "latitude",
      jsoncreatenumber_i(json, r->latitude), "name", jsoncreatestring(json, r->name), "address",
      jsoncreatestring(json, r->address ? r->address : ""), "phone", jsoncreatestring(json, r->phone ? r->phone : ""),
      "remark", jsoncreatestring(json, r->remark ? r->remark : ""), nullptr);
  char* text = tree ? jsonbuildstr(json, tree) : nullptr;
  // The tree is freed while the handle it was made with still exists. The text is used after both
  // are gone and becomes the item's payload.
  if (tree) jsonfree(json, tree);
  jsondestory(json);
  if (!text) return nullptr;
  auto* data = static_cast<SCBaseData*>(ov_calloc(1, sizeof(SCBaseData)));
  if (!data) {
    ov_free(text);
    return nullptr;
  }
  data->id = id;
  data->time = time;
  data->length = static_cast<uint32_t>(ov_strlen(text));
  data->data = text;
  return data;
}

// The caller owns the record. out needs room for two values and is written only on success.
RecordData* SyncMLToRecord(const SCBaseData* data, uint32_t* out) {
  if (!data || !data->data || !out) return nullptr;
  JsonHandle* json = jsoncreate();
  if (!json) return nullptr;
  JsonNode* tree = jsonparse(json, data->data);
  RecordData* r = nullptr;
  // The parsed object is handled as its first member, with the others chained through next. Other
  // kinds of JSON value give no record.
  if (tree && tree->kind == JSONNODE_MEMBER) r = static_cast<RecordData*>(ov_calloc(1, sizeof(RecordData)));
  bool ok = r != nullptr;
  for (JsonNode* m = ok ? tree : nullptr; m && ok; m = m->next) {
    const char* key = m->u.member.name;
    const JsonNode* v = m->u.member.value;
    if (!key || !v) continue;
    if (v->kind == JSONNODE_STRING) {
      char** field = ov_strcmp(key, "name") == 0      ? &r->name
                     : ov_strcmp(key, "address") == 0 ? &r->address
                     : ov_strcmp(key, "phone") == 0   ? &r->phone
                     : ov_strcmp(key, "remark") == 0  ? &r->remark
                                                      : nullptr;
      // The first of two equal text keys wins, because a field already set is skipped; for the
      // numbers below the last one wins. A failed copy ends the loop and discards the whole
      // record.
      if (field && !*field) ok = (*field = RecordStrDup(v->u.text ? v->u.text : "")) != nullptr;
    } else if (v->kind == JSONNODE_INTEGER) {
      // The low 32 bits are enough for a coordinate: -5 read as 0xFFFFFFFFFFFFFFFB or as
      // 0xFFFFFFFB is cut to 0xFFFFFFFB, which turns back into -5.
      const uint64_t n = v->u.integer;
      if (ov_strcmp(key, "poigid") == 0)
        r->poigid = n;
      else if (ov_strcmp(key, "cityid") == 0)
        r->cityid = static_cast<uint32_t>(n);
      else if (ov_strcmp(key, "type") == 0)
        r->type = static_cast<uint32_t>(n);
      else if (ov_strcmp(key, "longitude") == 0)
        r->longitude = static_cast<int32_t>(static_cast<uint32_t>(n));
      else if (ov_strcmp(key, "latitude") == 0)
        r->latitude = static_cast<int32_t>(static_cast<uint32_t>(n));
    }
  }
  if (tree) jsonfree(json, tree);
  jsondestory(json);
  if (!ok) {
    FreeRecordData(r);
    return nullptr;
  }
  out[0] = data->id;
  out[1] = data->time;
  return r;
}

RecordDataList* recordpoiJsonStringToNode(const char* text) {
  if (!text) return nullptr;
  RecordDataList* node = sNewNode();
  if (!node || !(node->record = static_cast<RecordData*>(ov_calloc(1, sizeof(RecordData))))) {
    ov_free(node);
    return nullptr;
  }
  RecordData* r = node->record;
  cJSON* root = cJSON_Parse(text);
  bool ok = true;
  // Text that is not a JSON object still gives a node, with its fields zero or null. Add and
  // replace stop such a node later, because RecordToSyncML refuses a record without a name.
  if (cJSON_IsObject(root)) {
    for (cJSON* m = root->child; m && ok; m = m->next) {
      // Members that are not strings are skipped: "pid": "7" sets the pid to 7, while "pid": 7 is
      // ignored.
      if (!cJSON_IsString(m) || !m->string || !m->valuestring) continue;
      const char* key = m->string;
      const char* value = m->valuestring;
      char** field = nullptr;
      if (ov_strcmp(key, "lon") == 0)
        r->longitude = static_cast<int32_t>(ov_strtoui(value, nullptr, 10));
      else if (ov_strcmp(key, "lat") == 0)
        r->latitude = static_cast<int32_t>(ov_strtoui(value, nullptr, 10));
      else if (ov_strcmp(key, "poigid") == 0)
        r->poigid = sPoigid(value);
      else if (ov_strcmp(key, "pid") == 0)
        node->pid = ov_strtoui(value, nullptr, 10);
      else if (ov_strcmp(key, "name") == 0)
        field = &r->name;
      else if (ov_strcmp(key, "address") == 0)
        field = &r->address;
      else if (ov_strcmp(key, "remark") == 0)
        field = &r->remark;
      else if (ov_strcmp(key, "tel") == 0)
        field = &r->phone;
      if (field) {
        // A repeated key replaces the earlier value, so the first copy has to be freed.
        ov_free(*field);
        ok = (*field = RecordStrDup(value)) != nullptr;
      }
    }
  }
  cJSON_Delete(root);
  if (!ok) {
    FreeRecordDataList(node);
    return nullptr;
  }
  return node;
}

char* recordpoiListToJsonString(const RecordDataList* node, uint32_t n, uint32_t total) {
  if (!node || n == 0) return nullptr;
  cJSON* root = cJSON_CreateObject();
  cJSON* pois = root ? cJSON_CreateArray() : nullptr;
  // The count member is the total passed in, not the number of elements: 2 nodes out of a store of
  // 5 give count 5 and two entries in pois.
  bool ok = pois && cJSON_AddNumberToObject(root, "count", total) != nullptr;
  if (ok) cJSON_AddItemToObject(root, "pois", pois);
  for (uint32_t i = 0; ok && node && i < n; ++i, node = node->next) {
    cJSON* o = sPoiObject(node);
    ok = o && cJSON_AddItemToArray(pois, o);
  }
  // Once attached, pois belongs to root and goes with it. It needs its own delete only when it
  // never got there; doing both would free it twice.
  if (!ok && pois && !cJSON_GetObjectItemCaseSensitive(root, "pois")) cJSON_Delete(pois);
  char* text = ok ? sPrint(root) : nullptr;
  cJSON_Delete(root);
  return text;
}

int AddRecordListForTimeOrder(RecordPOIStore* s, RecordDataList* node) {
  if (!s || !node || node->next || node->time == 0) return 0;
  RecordDataList* before = nullptr;
  RecordDataList* at = s->head;
  // Stops at the first node that is not newer, so a node goes in front of others with the same
  // time. Inserting 30 into 50, 30, 10 passes 50 and lands before the old 30.
  while (at && at->time > node->time) {
    before = at;
    at = at->next;
  }
  node->next = at;
  if (before)
    before->next = node;
  else
    s->head = node;
  // With nothing behind it the node is the new tail, which also covers an empty list.
  if (!at) s->tail = node;
  return 1;
}

int Isexist(RecordPOIStore* s, uint32_t pid) {
  if (!s) return 0;
  RecordDataList* n = sFindPid(s, pid);
  if (!n) return 0;
  sRefresh(s, n);
  return 1;
}

RecordPOIStore* recordpoicreate_sync(const char* user) {
  if (!user) return nullptr;
  auto* s = static_cast<RecordPOIStore*>(ov_calloc(1, sizeof(RecordPOIStore)));
  if (!s) return nullptr;
  s->product = RECORDPOI_PRODUCT;
  s->storeId = RECORDPOI_STORE_ID;
  s->manager = SMLMmanagerCreate(user, nullptr, RECORDPOI_STORE_ID, RECORDPOI_STORE_NAME);
  if (!s->manager) {
    ov_free(s);
    return nullptr;
  }
  SMLManagerNotify(s->manager, RecordPOISyncML_Notify, s);
  int32_t n = 0;
  for (SCBaseList* r = SMLManagerGetData(s->manager, &n); r && n > 0; r = r->next) {
    if (!r->data) continue;
    // One record that does not convert must not lock the user out of all
    // the others: it is left out of the list.
    if (!sTakeRecord(s, r->data)) ov_dbgprintf("sync: stored favourite %u does not convert, skipped\n", r->data->id);
  }
  return s;
}

void recordpoidestroy_sync(RecordPOIStore* s) {
  if (!s) return;
  // The manager was given s as the user of its events, so the run is ended before the list goes,
  // and the store itself is freed last.
  SMLManagerEndSyncML(s->manager);
  FreeRecordDataList(s->head);
  s->head = s->tail = nullptr;
  s->count = 0;
  SMLManagerDestroy(s->manager);
  ov_free(s->lastResult);
  ov_free(s);
}

int recordpoinotify_sync(RecordPOIStore* s, RecordPOINotifyFn fn, void* user) {
  if (!s) return 0;
  s->fn = fn;
  s->user = user;
  return 1;
}

uint32_t recordpoigetcount_sync(RecordPOIStore* s) { return s ? s->count : 0; }

// The test is >= because the loading loop in recordpoicreate_sync does not check the limit itself.
int recordpoidataisfull_sync(RecordPOIStore* s) { return s && s->count >= RECORDPOI_MAX_COUNT ? 1 : 0; }

int recordpoiadddata_sync(RecordPOIStore* s, const char* json, int flag) {
  if (!s || !json || s->count >= RECORDPOI_MAX_COUNT) return 0;
  RecordDataList* node = recordpoiJsonStringToNode(json);
  if (!node) return 0;
  SCBaseData* item = RecordToSyncML(node->record, node->pid, 0);
  if (!item) {
    sFreeNode(node);
    return 0;
  }
  const SyncIdTime got = SMLManagerAddData(s->manager, item, flag);
  FreeSCBaseData(item);
  // A zero id or time means the add did not succeed. Otherwise both values replace what the JSON
  // said, and the time decides the place in the list.
  if (got.id == 0 || got.time == 0) {
    sFreeNode(node);
    return 0;
  }
  node->pid = got.id;
  node->time = got.time;
  return sInsert(s, node) ? 1 : 0;
}

int recordpoirepdatabyid_sync(RecordPOIStore* s, const char* json) {
  if (!s) return 0;
  RecordDataList* node = recordpoiJsonStringToNode(json);
  if (!node) return 0;
  // The old node stays in the list until the manager has taken the new version, so a failure
  // before that leaves the favourite as it was.
  RecordDataList* old = sFindPid(s, node->pid);
  SCBaseData* item = old ? RecordToSyncML(node->record, node->pid, 0) : nullptr;
  if (!item) {
    sFreeNode(node);
    return 0;
  }
  const SyncIdTime got = SMLManagerReplaceData(s->manager, item);
  FreeSCBaseData(item);
  if (got.id == 0 || got.time == 0) {
    sFreeNode(node);
    return 0;
  }
  sUnlink(s, old);
  sFreeNode(old);
  node->time = got.time;
  // One node left and one comes in, so the count changes only if the new node is refused.
  if (!AddRecordListForTimeOrder(s, node)) {
    sFreeNode(node);
    --s->count;
  }
  return 1;
}

int recordpoideldatabyid_sync(RecordPOIStore* s, const char* pidText) {
  if (!s || !pidText) return 0;
  RecordDataList* n = sFindPid(s, ov_strtoui(pidText, nullptr, 10));
  // The list is touched only after the manager has accepted the deletion, which keeps the two in
  // step.
  if (!n || !SMLManagerDeleteData(s->manager, n->pid)) return 0;
  sUnlink(s, n);
  sFreeNode(n);
  --s->count;
  return 1;
}

int recordpoidataclear_sync(RecordPOIStore* s) {
  if (!s) return 0;
  // Fixed before the loop because the count falls while it runs. It also bounds the work: with 3
  // favourites and a head that is refused each time, the head is offered 3 times and the loop
  // ends.
  const uint32_t passes = s->count;
  for (uint32_t pass = 0; pass < passes && s->count; ++pass) {
    // A head that could not be logged stays and is offered in the next pass.
    while (s->count && s->head && SMLManagerDeleteData(s->manager, s->head->pid)) {
      RecordDataList* n = s->head;
      sUnlink(s, n);
      sFreeNode(n);
      --s->count;
    }
  }
  return 1;
}

const char* recordpoigetdata_sync(RecordPOIStore* s, uint32_t first, uint32_t last) {
  if (!s || s->count == 0) return nullptr;
  sSetResult(s, nullptr);
  // last 0 lists to the end.
  const uint32_t end = last == 0 || last > s->count ? s->count : last;
  // Positions start at 1 and last is included. With 5 favourites, 2 to 4 skips one node and lists
  // three, while 3 to 0 and 3 to 9 both list positions 3 to 5.
  if (first == 0 || first > s->count || end < first) return nullptr;
  const RecordDataList* n = s->head;
  for (uint32_t i = 1; n && i < first; ++i) n = n->next;
  sSetResult(s, recordpoiListToJsonString(n, end - first + 1, s->count));
  return s->lastResult;
}

const char* recordpoigetsigndata_sync(RecordPOIStore* s, const char* pidText) {
  if (!s) return nullptr;
  sSetResult(s, nullptr);
  if (!pidText) return nullptr;
  const RecordDataList* n = sFindPid(s, ov_strtoui(pidText, nullptr, 10));
  if (!n) return nullptr;
  sSetResult(s, recordpoiListToJsonString(n, 1, s->count));
  return s->lastResult;
}

const char* recordpoigetpid_sync(RecordPOIStore* s, const char* poigid) {
  if (!s || !poigid) return nullptr;
  const RecordDataList* n = sFindPoigid(s, sPoigid(poigid));
  if (!n) return nullptr;
  sSetResult(s, recordUint32ToString(n->pid));
  return s->lastResult;
}

int recordpoiIsexist(RecordPOIStore* s, const char* poigid) {
  if (!s || !poigid) return 0;
  RecordDataList* n = sFindPoigid(s, sPoigid(poigid));
  if (!n) return 0;
  // Asking counts as use: a hit moves the favourite to the head, so this is not a read-only test.
  sRefresh(s, n);
  return 1;
}

int recordpoisyncml_sync(RecordPOIStore* s) {
  if (!s) return 0;
  s->changed = 0;
  return SMLManagerStartSyncML(s->manager, RECORDPOI_HEADER_SIZE, kItemFormatJson);
}

void recordpoidestroysyncml_sync(RecordPOIStore* s) {
  if (s) SMLManagerEndSyncML(s->manager);
}

uint8_t recordpoiisbusy_sync(RecordPOIStore* s) { return s ? SMLManagerIsBusy(s->manager) : 0; }

int RecordPOISyncML_Notify(void* user, SyncMLCallBack* event) {
  auto* s = static_cast<RecordPOIStore*>(user);
  if (!s || !event) return 0;
  switch (event->kind) {
    case 0:
      sCallback(s, 0, 0);
      return 1;
    case SYNC_EVENT_CONNECTED:
      sCallback(s, kProgress, 0);
      // A failed start is reported through the callback, while the event itself still counts as
      // handled.
      if (!SMLManagerInitSyncML(s->manager)) sCallback(s, kFailed, 7);
      return 1;
    case SYNC_EVENT_SENT:
      sCallback(s, kProgress, 0);
      return 1;
    case SYNC_EVENT_FRAME: {
      sCallback(s, kProgress, 0);
      auto* h = static_cast<uint8_t*>(ov_calloc(1, RECORDPOI_HEADER_SIZE + 1));
      if (!h) return 0;
      // Byte 0 is the product, 1-2 the store id, 3 the flag, 4-5 stay zero from the calloc, 6-9
      // hold firstWord and 10-13 secondWord, 14 bytes in all. SYNC_EVENT_HEADER reads the same
      // offsets, so the two cases must change together.
      h[0] = s->product;
      sPutLe(h + 1, s->storeId, 2);
      h[3] = event->flag;
      sPutLe(h + 6, event->firstWord, 4);
      sPutLe(h + 10, event->secondWord, 4);
      event->outBuffer = h;
      event->outLength = RECORDPOI_HEADER_SIZE;
      return 1;
    }
    case SYNC_EVENT_HEADER: {
      sCallback(s, kProgress, 0);
      const uint8_t* h = event->inBuffer;
      // The null and length tests must come before the byte reads; the length also covers the
      // reads up to byte 13 below.
      if (!h || event->inLength < RECORDPOI_HEADER_SIZE || h[0] != s->product || sGetLe(h + 1, 2) != s->storeId) {
        ov_dbgprintf("sync: frame header of another product or store refused\n");
        return 0;
      }
      event->flag = h[3];
      event->firstWord = sGetLe(h + 6, 4);
      event->secondWord = sGetLe(h + 10, 4);
      return 1;
    }
    case SYNC_EVENT_FINISHED:
      return sFinished(s, event);
    case SYNC_EVENT_FAILURE:
      sCallback(s, kFailed, event->code);
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
