#include "controller/bridges/old_data.h"

#include <stdio.h>
#include <string.h>

#include "platform/json/json_tree.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/util/byte_reader.h"
#include "scripthost/script_gateway.h"

namespace {

constexpr const char* kFolder = "quilmar";
constexpr const char* kShared = "record.txt";
constexpr const char* kUserDb = "user.db";

using ovutil::ByteReader;

char* sFormatNumber(const char* format, long long value) {
  if (value == 0) return nullptr;
  char buf[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(buf, sizeof buf, format, value);
#pragma GCC diagnostic pop
  return ov_strdup(buf);
}
// Positions are signed: west and south are negative.
char* sPosition(uint32_t value) { return sFormatNumber("%lld", static_cast<int32_t>(value)); }

// count UTF-16 units at bytes (unaligned) as a new UTF-8 text.
char* sUnitsToUtf8(const uint8_t* bytes, int32_t count) {
  auto* units = static_cast<uint16_t*>(ov_calloc(count + 1, sizeof(uint16_t)));
  if (!units) return nullptr;
  for (int32_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  char* text = upGradeWcharToChar(units);
  ov_free(units);
  return text;
}

void sAppend(UpGradeRecordPoiList*** tail, UpGradeRecordPoi* record, int* count) {
  auto* node = static_cast<UpGradeRecordPoiList*>(ov_calloc(1, sizeof(UpGradeRecordPoiList)));
  if (!node) {
    upGradeRecordPoiDBFree(record);
    return;
  }
  node->record = record;
  **tail = node;
  *tail = &node->next;
  ++*count;
}

void sReplace(char** field, char* text) {
  ov_free(*field);
  *field = text;
}

// One favourite from a JSON object's members; null when it does not parse.
UpGradeRecordPoi* sRecordFromJson(JsonHandle* json, const char* text) {
  JsonNode* tree = jsonparse(json, text);
  if (!tree) return nullptr;
  auto* r = static_cast<UpGradeRecordPoi*>(ov_calloc(1, sizeof(UpGradeRecordPoi)));
  if (tree->kind != JSONNODE_MEMBER) {
    jsonfree(json, tree);
    ov_free(r);
    return nullptr;
  }
  for (JsonNode* m = tree; r && m; m = m->next) {
    const char* name = m->u.member.name;
    JsonNode* v = m->u.member.value;
    if (!name || !v) continue;
    if (v->kind == JSONNODE_STRING) {
      const struct {
        const char* key;
        char** field;
      } texts[] = {{"name", &r->name}, {"address", &r->address}, {"phone", &r->phone}, {"remark", &r->remark}};
      for (const auto& t : texts)
        if (strcmp(name, t.key) == 0) sReplace(t.field, upGradeCharToChar(v->u.text));
    } else if (v->kind == JSONNODE_INTEGER || v->kind == JSONNODE_NEGATIVE) {
      const uint64_t value = v->kind == JSONNODE_NEGATIVE ? 0 - v->u.integer : v->u.integer;
      const auto low = static_cast<uint32_t>(value);
      if (strcmp(name, "type") == 0) sReplace(&r->type, upGradeUint32ToString(low));
      if (strcmp(name, "cityid") == 0) sReplace(&r->cityId, upGradeUint32ToString(low));
      if (strcmp(name, "latitude") == 0) sReplace(&r->latitude, sPosition(low));
      if (strcmp(name, "longitude") == 0) sReplace(&r->longitude, sPosition(low));
      if (strcmp(name, "poigid") == 0) sReplace(&r->poiId, upGradeInt64ToString(value));
    }
  }
  jsonfree(json, tree);
  return r;
}

// u16 count m, then m units and a 0 unit when m > 0.
bool sSharedText(ByteReader* c, char** out) {
  const uint32_t m = c->u16();
  if (!c->ok) return false;
  if (m == 0) return true;
  const uint8_t* at = c->bytes(2 * m + 2);
  if (!at) return false;
  *out = sUnitsToUtf8(at, static_cast<int32_t>(m));
  return true;
}

// u8 byte length, then that many bytes.
bool sLoginField(ByteReader* c, const uint8_t** bytes, int32_t* length) {
  *length = c->u8();
  *bytes = c->bytes(static_cast<uint32_t>(*length));
  return c->ok;
}

// A user id that names exactly one folder below "quilmar".
bool sSafeUserId(const char* id) {
  if (!id[0] || strstr(id, "..") || strchr(id, '/') || strchr(id, '\\') || strchr(id, ':')) {
    ov_dbgprintf("old data: user id refused (empty, separator or \"..\")");
    return false;
  }
  return true;
}

char* sUserFilePath(const char* id) {
  const size_t size = strlen(kFolder) + strlen(id) + sizeof("/Recordpoi/1001.db") + 2;
  auto* path = static_cast<char*>(ov_malloc(static_cast<int32_t>(size)));
  if (path) snprintf(path, size, "%s/%s/%s/%s", kFolder, id, "Recordpoi", "1001.db");
  return path;
}

using Parser = UpGradeRecordPoiList* (*)(const uint8_t*, int32_t, int*);
UpGradeRecordPoiList* sReadWith(const char* path, Parser parse, int* count) {
  int32_t size = 0;
  char* data = path ? upGradeGetFileData(path, &size) : nullptr;
  UpGradeRecordPoiList* list = data ? parse(reinterpret_cast<const uint8_t*>(data), size, count) : nullptr;
  ov_free(data);
  return list;
}

}  // namespace

extern "C" {

UpGradeRecordPoiList* UpGradeParseUserRecords(const uint8_t* data, int32_t size, int* count) {
  *count = 0;
  ByteReader c(data, size);
  const uint8_t first = c.u8();
  const uint32_t records = c.u32();
  c.bytes(4);
  if (!c.ok || first != 'd' || records == 0) return nullptr;
  JsonHandle* json = jsoncreate();
  if (!json) return nullptr;
  UpGradeRecordPoiList* list = nullptr;
  UpGradeRecordPoiList** tail = &list;
  for (uint32_t i = 0; i < records; ++i) {
    const uint8_t* head = c.bytes(12);
    if (!head) break;
    const uint32_t n = ovutil::LoadLE32(head + 8);
    const uint8_t* body = c.bytes(n);
    if (!body) {
      ov_dbgprintf("old data: favourite record %u cut (%u bytes, %u left)", static_cast<unsigned>(i), n, c.left());
      break;
    }
    auto* text = static_cast<char*>(ov_malloc(static_cast<int32_t>(n) + 1));
    if (!text) continue;
    memcpy(text, body, n);
    text[n] = 0;
    UpGradeRecordPoi* record = sRecordFromJson(json, text);
    ov_free(text);
    if (record) sAppend(&tail, record, count);
  }
  jsondestory(json);
  return list;
}

UpGradeRecordPoiList* UpGradeParseSharedRecords(const uint8_t* data, int32_t size, int* count) {
  *count = 0;
  ByteReader c(data, size);
  const uint32_t version = c.u32();
  if (!c.ok || (version != 100 && version != 101)) return nullptr;
  UpGradeRecordPoiList* list = nullptr;
  UpGradeRecordPoiList** tail = &list;
  while (c.left() > 0) {
    auto* r = static_cast<UpGradeRecordPoi*>(ov_calloc(1, sizeof(UpGradeRecordPoi)));
    if (!r) break;
    const uint64_t poi = version == 100 ? 0 : c.u64();
    const uint32_t city = c.u32(), lon = c.u32(), lat = c.u32();
    bool whole = c.ok && sSharedText(&c, &r->name) && sSharedText(&c, &r->address) && sSharedText(&c, &r->phone) &&
                 sSharedText(&c, &r->remark);
    const uint32_t type = c.u32();
    whole = whole && c.ok;
    if (!whole) {
      ov_dbgprintf("old data: last shared favourite cut, dropped");
      upGradeRecordPoiDBFree(r);
      break;
    }
    r->poiId = upGradeInt64ToString(poi);
    r->cityId = upGradeUint32ToString(city);
    r->longitude = sPosition(lon);
    r->latitude = sPosition(lat);
    r->type = upGradeUint32ToString(type);
    sAppend(&tail, r, count);
  }
  return list;
}

UpGradeUserInfor* UpGradeParseUserDb(const uint8_t* data, int32_t size, int* drop) {
  *drop = 0;
  ByteReader c(data, size);
  const uint8_t first = c.u8();
  if (!c.ok) {
    *drop = 1;
    return nullptr;
  }
  uint32_t records = first;
  const bool second = first == 0;
  if (second) {
    const uint32_t version = c.u32();
    records = c.u8();
    if (!c.ok || version != 100) {
      ov_dbgprintf("old data: user.db version is not 100, deleted");
      *drop = 1;
      return nullptr;
    }
    if (records == 0) return nullptr;  // kept
  }
  for (uint32_t i = 0; i < records; ++i) {
    const uint8_t* f[4] = {};
    int32_t n[4] = {};
    const int fields = second ? 4 : 3;
    bool whole = true;
    for (int k = 0; k < fields && whole; ++k) whole = sLoginField(&c, &f[k], &n[k]);
    if (!whole) {
      ov_dbgprintf("old data: user.db record %u cut", static_cast<unsigned>(i));
      break;
    }
    const int pass = second ? 2 : 1;
    if (n[pass] / 2 == 0) continue;
    auto* info = static_cast<UpGradeUserInfor*>(ov_calloc(1, sizeof(UpGradeUserInfor)));
    if (!info) return nullptr;
    info->userId = sUnitsToUtf8(f[0], n[0] / 2);
    info->password = sUnitsToUtf8(f[pass], n[pass] / 2);
    return info;
  }
  *drop = 1;
  return nullptr;
}

void MNCRecord_getRecord(const char* userId) {
  int count = 0;
  UpGradeRecordPoiList* list = UpGradeGetRecordPoiData(userId, &count);
  int passed = 0;
  for (UpGradeRecordPoiList* node = list; node && passed < count; node = node->next, ++passed) {
    const UpGradeRecordPoi* r = node->record;
    const char* values[] = {r->poiId, r->name, r->type, r->longitude, r->latitude, r->address, r->phone, r->remark};
    const char* keys[] = {"poigid", "name", "categoryId", "lon", "lat", "address", "tel", "remark"};
    ScriptGateway_AddFavourite(keys, values, 8);
  }
  UpGradeRecordPoiDBListFree(list);
  UpGradeRecordPoiDBDel();
}

void Record_getuserdata(void) {
  UpGradeUserInfor* info = UpGradeGetUserInfor();
  if (!info) return;
  ScriptGateway_SetFrameworkText("upgrade_uid", info->userId);
  ScriptGateway_SetFrameworkText("upgrade_pass", info->password);
  UpGradeUserInforFree(info);
}

void Record_deluser(void) { UpGradeUserDBDel(); }

UpGradeRecordPoiList* UpGradeGetRecordPoiData(const char* userId, int* count) {
  int n = 0;
  UpGradeRecordPoiList* list = nullptr;
  if (!userId) {
    list = sReadWith(kShared, UpGradeParseSharedRecords, &n);
  } else if (sSafeUserId(userId)) {
    char* path = sUserFilePath(userId);
    list = sReadWith(path, UpGradeParseUserRecords, &n);
    ov_free(path);
  }
  if (count) *count = n;
  return list;
}

void UpGradeRecordPoiDBListFree(UpGradeRecordPoiList* list) {
  while (list) {
    UpGradeRecordPoiList* next = list->next;
    upGradeRecordPoiDBFree(list->record);
    ov_free(list);
    list = next;
  }
}

void upGradeRecordPoiDBFree(UpGradeRecordPoi* r) {
  if (!r) return;
  char* texts[] = {r->poiId, r->cityId, r->type, r->longitude, r->latitude, r->name, r->address, r->phone, r->remark};
  for (char* t : texts) ov_free(t);
  ov_free(r);
}

void UpGradeRecordPoiDBDel(void) {
  if (ov_fexist(kShared)) ov_fremove(kShared);
  sUpGradeRemoveDir(kFolder);
}

UpGradeUserInfor* UpGradeGetUserInfor(void) {
  int32_t size = 0;
  char* data = upGradeGetFileData(kUserDb, &size);
  if (!data) return nullptr;
  int drop = 0;
  UpGradeUserInfor* info = UpGradeParseUserDb(reinterpret_cast<const uint8_t*>(data), size, &drop);
  ov_free(data);
  if (drop) UpGradeUserDBDel();
  return info;
}

void UpGradeUserInforFree(UpGradeUserInfor* info) {
  if (!info) return;
  ov_free(info->userId);
  ov_free(info->password);
  ov_free(info);
}

void UpGradeUserDBDel(void) {
  if (ov_fexist(kUserDb)) ov_fremove(kUserDb);
}

void sUpGradeRemoveDir(const char* folder) {
  if (!folder) return;
  for (int kind = 0; kind < 2; ++kind) {
    ov_fenum* e = ov_fenumstart(folder, kind);
    if (!e) continue;
    for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
      if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
      char* slash = upGradeStringandString(folder, "/");
      char* path = slash ? upGradeStringandString(slash, name) : nullptr;
      if (path && kind == 0) ov_fremove(path);
      if (path && kind == 1) sUpGradeRemoveDir(path);
      ov_free(path);
      ov_free(slash);
    }
    ov_fenumend(e);
  }
  ov_frmdir(folder);
}

char* upGradeGetFileData(const char* path, int32_t* size) {
  if (size) *size = 0;
  if (!path || !ov_fexist(path)) return nullptr;
  const int32_t length = ov_fgetsize(path);
  if (length == 0) {
    ov_fremove(path);
    return nullptr;
  }
  if (length < 0) return nullptr;
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return nullptr;
  auto* data = static_cast<char*>(ov_malloc(length + 1));
  const bool whole = data && ov_fread(f, data, length) == length;
  ov_fclose(f);
  if (!whole) {
    ov_free(data);
    return nullptr;
  }
  data[length] = 0;
  if (size) *size = length;
  return data;
}

char* upGradeCharToChar(const char* text) { return text ? ov_strdup(text) : nullptr; }

char* upGradeWcharToChar(const uint16_t* text) {
  if (!text) return nullptr;
  const int32_t units = ov_wcslen(text);
  const int32_t size = 3 * units + 3;
  auto* out = static_cast<char*>(ov_calloc(size, 1));
  if (out) ov_unitoutf(text, units, out, size);
  return out;
}

char* upGradeStringandString(const char* a, const char* b) {
  if (!a || !b) return nullptr;
  const size_t la = strlen(a), lb = strlen(b);
  auto* out = static_cast<char*>(ov_malloc(static_cast<int32_t>(la + lb + 1)));
  if (!out) return nullptr;
  memcpy(out, a, la);
  memcpy(out + la, b, lb + 1);
  return out;
}

char* upGradeInt64ToString(uint64_t value) {
  if (value == 0) return nullptr;
  char buf[24];
  snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
  return ov_strdup(buf);
}

char* upGradeUint32ToString(uint32_t value) { return sFormatNumber("%lld", value); }

}  // extern "C"
