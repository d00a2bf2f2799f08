// The route service's answer: a run of records, each a 14-byte head and a
// payload, parsed into the planner's route records; browse routes, route
// information, sound files and the voice table go to disk. Every length in a
// body comes from the network, so every read is bounded by the payload and by
// the inflated size.
#include <jansson.h>

#include "navi/plan/navi_plan.h"
#include "navi/plan/navi_reader.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/util/field_codec.h"

using navi::PayloadReader;

namespace {

// Type at 0, sub at 1, eight type-specific bytes at 2 to 9 and the u32 payload length at 10 make
// up the 14.
constexpr uint32_t kHeadSize = 14;
constexpr int32_t kPathBuf = 256;
constexpr const char* kVoiceTemp = "res/navigation/voicedynamic.new";

// One inflated payload after its leading u32.
struct Inflated {
  // Owned here and released by the destructor. Parsed records must therefore copy what they keep,
  // since no pointer into this buffer outlives the parse function that opened it.
  uint8_t* data = nullptr;
  int32_t size = 0;
  Inflated() = default;
  // A copy would hold the same pointer and the buffer would be freed twice.
  Inflated(const Inflated&) = delete;
  Inflated& operator=(const Inflated&) = delete;
  ~Inflated() { ov_free(data); }
  bool open(const uint8_t* payload, uint32_t length) {
    // The decompressor takes a signed length, so anything above INT32_MAX would turn negative in
    // the cast below.
    if (!payload || length == 0 || length > INT32_MAX) return false;
    data = Base_Decompression(payload, static_cast<int32_t>(length), &size);
    // At least four bytes must come out, or size - 4 in body() would wrap to a huge unsigned
    // length. A size of exactly 4 is accepted and gives an empty body. When this returns false
    // with data set, the destructor still frees it.
    return data && size >= 4;
  }
  // Call only after open() returned true. The reader points into data, so it must not outlive this
  // object.
  PayloadReader body() const { return PayloadReader(data + 4, static_cast<uint32_t>(size - 4)); }
};

struct Head {
  uint8_t type;
  uint8_t sub;
  const uint8_t* bytes;  // the whole head
  uint32_t payloadLength;
  // meshId() and word() read overlapping bytes: offsets 2 to 9 and 2 to 5. The record type decides
  // which reading applies.
  uint64_t meshId() const { return readuint64(bytes + 2); }
  uint32_t word() const { return readuint32(bytes + 2); }
};

// The head as given to a per-record routine; types 6 and 24 carry no payload.
Head sHead(const uint8_t* p) { return Head{p[0], p[1], p, p[0] == 6 || p[0] == 24 ? 0u : readuint32(p + 10)}; }

void sReport(NaviPlan* plan, int32_t code) {
  if (plan->callback) plan->callback(plan->user, NAVIPLAN_KIND_FAILED, code);
}

// Null means either no text or no memory. sText handles n = 0 before calling, so for it a null
// result is a real failure.
char* sCopyText(const uint8_t* bytes, uint32_t n) {
  if (n == 0 || !bytes) return nullptr;
  auto* s = static_cast<char*>(ov_malloc(static_cast<int32_t>(n) + 1));
  if (!s) return nullptr;
  ov_memcpy(s, bytes, static_cast<int32_t>(n));
  s[n] = 0;
  return s;
}

// A text of n bytes: null for n = 0; false when the bytes are missing or no memory.
bool sText(PayloadReader& r, uint32_t n, char** out) {
  *out = nullptr;
  if (n == 0) return true;
  const uint8_t* at = r.bytes(n);
  if (!at) return false;
  *out = sCopyText(at, n);
  return *out != nullptr;
}
// The length byte is read before sText runs and that read can fail as well, so ok is tested again
// afterwards; a length cut off by the end of the data must not pass for an empty text.
bool sText8(PayloadReader& r, char** out) { return sText(r, r.u8(), out) && r.ok; }
bool sText16(PayloadReader& r, char** out) { return sText(r, r.u16(), out) && r.ok; }

// u8 length and UTF-8 bytes as a wide string of length + 1 units.
bool sWide8(PayloadReader& r, ov_wchar** out) {
  *out = nullptr;
  const uint8_t n = r.u8();
  if (!r.ok) return false;
  // An empty name is valid and stays null, so users of the field must expect null.
  if (n == 0) return true;
  const uint8_t* at = r.bytes(n);
  if (!at) return false;
  *out = static_cast<ov_wchar*>(ov_calloc(n + 1, sizeof(ov_wchar)));
  if (!*out) return false;
  // A UTF-8 byte yields at most one wide unit, so n units are enough for the text and the extra
  // one stays for the terminator.
  ov_utftouni(reinterpret_cast<const char*>(at), n, *out, n + 1);
  return true;
}

// count fields of `width` bytes each, checked against the payload before the
// array is allocated; read(at) decodes one field.
template <typename T, typename Read>
bool sFields(PayloadReader& r, uint32_t count, uint32_t width, T** out, Read read) {
  *out = nullptr;
  if (count == 0) return true;
  // The product can't overflow with the counts used in this file: the largest is 65535 points of 8
  // bytes, 524280 in all. A new caller with a full u32 count would have to check it first.
  const uint8_t* at = r.bytes(count * width);
  if (!at) return false;
  *out = static_cast<T*>(ov_malloc(static_cast<int32_t>(count * sizeof(T))));
  if (!*out) return false;
  // Fields are decoded one by one by offset instead of copying the block, so the layout and
  // alignment of T need not match the wire.
  for (uint32_t i = 0; i < count; ++i) (*out)[i] = read(at + width * i);
  return true;
}

bool sPoints(PayloadReader& r, uint32_t count, _Position** out) {
  return sFields(r, count, 8, out, [](const uint8_t* p) { return _Position{readint32(p), readint32(p + 4)}; });
}

bool sU16s(PayloadReader& r, uint32_t count, uint16_t** out) {
  return sFields(r, count, 2, out, [](const uint8_t* p) { return readuint16(p); });
}

// An array of count records that take at least minBytes each on the wire.
template <typename T>
T* sArray(PayloadReader& r, uint32_t count, uint32_t minBytes) {
  // Dividing avoids the overflow that count * minBytes could have with a u32 count. With 190 bytes
  // left and a 19-byte minimum, 10 records pass and 11 are refused before anything is allocated.
  // Zero also gives null, so callers deal with an empty list before they treat null as an error.
  if (count == 0 || count > r.left() / minBytes) return nullptr;
  // Zeroed memory matters: when parsing stops halfway, the free routines walk the whole array and
  // find null pointers in the records not reached.
  return static_cast<T*>(ov_calloc(static_cast<int32_t>(count), sizeof(T)));
}

// Frees only what the link points to; the link itself lies inside its mesh's array.
void sFreeLink(DrvRouteLink* l) {
  ov_free(l->points);
  ov_free(l->name);
  ov_free(l->pairs);
}

void sFreeRouteMesh(DrvRouteMesh* m) {
  if (!m->links) return;
  for (uint32_t i = 0; i < m->linkCount; ++i) sFreeLink(&m->links[i]);
  ov_free(m->links);
  // Cleared so that a second call returns at once instead of freeing the links again.
  m->links = nullptr;
  m->linkCount = 0;
}

void sFreeTip(DrvTip* t) {
  ov_free(t->text);
  ov_free(t->values);
}

void sFreeTipMesh(DrvTipMesh* m) {
  if (m->tips) {
    for (uint32_t i = 0; i < m->tipCount; ++i) sFreeTip(&m->tips[i]);
    ov_free(m->tips);
  }
  // Tips and extras are allocated separately, and a failed parse can leave one without the other,
  // or extra without its entries. Each is therefore tested or freed on its own.
  if (m->extra) {
    ov_free(m->extra->entries);
    ov_free(m->extra);
  }
  m->tips = nullptr;
  m->extra = nullptr;
  m->tipCount = 0;
}

void sFreeLineItem(DrvLineItem* it) {
  ov_free(it->text1);
  ov_free(it->text2);
  ov_free(it->text3);
}

void sFreeRTTItems(RTTrfficItem* it) {
  while (it) {
    // The successor is read before the node that holds it is freed.
    RTTrfficItem* next = it->next;
    ov_free(it->levels);
    ov_free(it->from);
    ov_free(it->to);
    ov_free(it);
    it = next;
  }
}

void sFreeBrowLines(DrvBrowRouteLine* l) {
  while (l) {
    DrvBrowRouteLine* next = l->next;
    ov_free(l->points);
    ov_free(l);
    l = next;
  }
}

// One link: u32 order, u32 subOrder, 2 unused bytes, u32 value, u16 points,
// the points, u8-length name, u8 pairs, the pairs, u8 attr.
constexpr uint32_t kMinLink = 4 + 4 + 2 + 4 + 2 + 1 + 1 + 1;
// On false the link may be partly filled. Nothing is released here; the mesh that holds the array
// owns it and frees it.
bool sParseLink(PayloadReader& r, DrvRouteLink* l) {
  l->order = r.u32();
  l->subOrder = r.u32();
  // Steps over the two unused bytes; a shortfall shows in the ok test further down.
  r.bytes(2);
  l->value = r.u32();
  l->pointCount = r.u16();
  if (!r.ok || !sPoints(r, l->pointCount, &l->points) || !sWide8(r, &l->name)) return false;
  l->pairCount = r.u8();
  // pairCount counts pairs, not values: 3 pairs are 6 u16 values in 12 bytes, and the array holds
  // 2 * pairCount entries.
  if (!r.ok || !sU16s(r, 2u * l->pairCount, &l->pairs)) return false;
  l->attr = r.u8();
  return r.ok;
}

bool sParseRouteMesh(const uint8_t* payload, uint32_t length, DrvRouteMesh* m) {
  Inflated in;
  if (!in.open(payload, length)) return false;
  PayloadReader r = in.body();
  const uint32_t count = r.u32();
  if (!r.ok) return false;
  if (count == 0) return true;  // a record without links
  m->links = sArray<DrvRouteLink>(r, count, kMinLink);
  if (!m->links) return false;
  // Set before the links are parsed, so that sFreeRouteMesh covers every link if one fails. On
  // false the caller has to release the mesh.
  m->linkCount = count;
  for (uint32_t i = 0; i < count; ++i)
    if (!sParseLink(r, &m->links[i])) return false;
  return true;
}

// The shortest tip is one without text and with no values: 25 bytes up to byte2, 1 for the value
// count and 10 for the closing fields, 36 in all. A tip with an empty text takes 37, because its
// length is a u16.
constexpr uint32_t kMinTip = 2 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 1 + 1 + 1 + 1 + 4 + 4;
bool sParseTip(PayloadReader& r, DrvTip* t) {
  t->id = r.u16();
  t->value1 = r.u32();
  t->value2 = r.u32();
  t->byte1 = r.u8();
  t->value3 = r.u32();
  t->value4 = r.u32();
  t->hasText = r.u8();
  t->value5 = r.u32();
  t->byte2 = r.u8();
  // The flag picks the layout of the bytes that follow, so a value other than 0 or 1 leaves no way
  // to find the next field.
  if (!r.ok || t->hasText > 1) return false;
  if (t->hasText == 1) {
    t->textLength = r.u16();
    if (!r.ok || !sText(r, t->textLength, &t->text)) return false;
  } else {
    t->valueCount = r.u8();
    if (!r.ok || !sU16s(r, t->valueCount, &t->values)) return false;
  }
  t->byte3 = r.u8();
  t->byte4 = r.u8();
  t->value6 = r.u32();
  t->value7 = r.u32();
  return r.ok;
}

// One kind byte and five u32 values: 1 + 5 * 4.
constexpr uint32_t kExtraEntry = 21;
bool sParseTipMesh(const uint8_t* payload, uint32_t length, DrvTipMesh* m) {
  Inflated in;
  if (!in.open(payload, length)) return false;
  PayloadReader r = in.body();
  const uint16_t count = r.u16();
  if (!r.ok) return false;
  // A record without tips is still valid, and its extras are read all the same.
  if (count > 0) {
    m->tips = sArray<DrvTip>(r, count, kMinTip);
    if (!m->tips) return false;
    m->tipCount = count;
    for (uint32_t i = 0; i < count; ++i)
      if (!sParseTip(r, &m->tips[i])) return false;
  }
  const uint16_t extras = r.u16();
  if (!r.ok) return false;
  if (extras > 0) {
    // One check covers all entries, so the loop below reads without further tests. The largest
    // product, 65535 * 21 = 1376235, fits easily.
    const uint8_t* at = r.bytes(uint32_t(extras) * kExtraEntry);
    if (!at) return false;
    // Attached to the mesh before its entries exist, so a failure in the next steps is cleaned up
    // by sFreeTipMesh together with the tips.
    m->extra = static_cast<DrvTipExtra*>(ov_calloc(1, sizeof(DrvTipExtra)));
    if (!m->extra) return false;
    m->extra->entries = static_cast<DrvTipExtraEntry*>(ov_calloc(extras, sizeof(DrvTipExtraEntry)));
    if (!m->extra->entries) return false;
    m->extra->count = extras;
    for (uint32_t i = 0; i < extras; ++i) {
      const uint8_t* e = at + i * kExtraEntry;
      m->extra->entries[i].kind = e[0];
      // The values start at offsets 1, 5, 9, 13 and 17; the last one ends at 21, where the next
      // entry begins.
      for (int k = 0; k < 5; ++k) m->extra->entries[i].values[k] = readuint32(e + 1 + 4 * k);
    }
  }
  return true;  // the closing u16 is not used
}

}  // namespace

// Reads the fields strictly in wire order, as each variable-length field fixes where the next
// begins. The ok chain stops at the first failure, and the half-filled record, zeroed at
// allocation, then goes through the normal destroy routine. The caller owns the result.
extern "C" DrvInfo* DrvInfoParse(const uint8_t* payload, uint32_t length) {
  Inflated in;
  if (!in.open(payload, length)) return nullptr;
  PayloadReader r = in.body();
  auto* d = static_cast<DrvInfo*>(ov_calloc(1, sizeof(DrvInfo)));
  if (!d) return nullptr;
  d->value0 = r.u32();
  d->value1 = r.u32();
  d->value2 = r.u32();
  bool ok = r.ok && sWide8(r, &d->name);
  if (ok) {
    d->idCount = r.u8();
    ok = r.ok && sU16s(r, d->idCount, &d->ids);
  }
  if (ok) {
    d->value3 = r.u32();
    d->value4 = r.u32();
    d->flag1 = r.u8();
    ok = r.ok && sText16(r, &d->text1);
  }
  if (ok) {
    d->flag2 = r.u8();
    ok = r.ok && sText16(r, &d->text2);
  }
  if (!ok) {
    NaviPlanDestroyDrvInfo(d);
    return nullptr;
  }
  return d;
}

// Three empty texts cost one length byte each; four u32 values and one u8 make the other 17.
constexpr uint32_t kMinLineItem = 3 + 17;
// The line fields are copied from the plan and not read from the payload, so NaviPlanHandleText
// must store them from the head before it calls this. The plan must not be null here.
extern "C" DrvLineDescription* DrvLineDescriptionParse(NaviPlan* plan, const uint8_t* payload, uint32_t length) {
  Inflated in;
  if (!in.open(payload, length)) return nullptr;
  PayloadReader r = in.body();
  auto* d = static_cast<DrvLineDescription*>(ov_calloc(1, sizeof(DrvLineDescription)));
  if (!d) return nullptr;
  d->lineByte = plan->lineByte;
  d->lineKind = plan->lineKind;
  d->lineFlag = plan->lineFlag;
  d->lineValue = plan->lineValue;
  d->value = r.u32();
  const uint32_t count = r.u32();
  bool ok = r.ok;
  if (ok && count > 0) {
    d->items = sArray<DrvLineItem>(r, count, kMinLineItem);
    ok = d->items != nullptr;
    // Set only once the array exists, because the destroy routine walks count items. Items not yet
    // parsed are zeroed and hold nothing to free.
    if (ok) d->count = count;
    for (uint32_t i = 0; ok && i < count; ++i) {
      DrvLineItem* it = &d->items[i];
      ok = sText8(r, &it->text1) && sText8(r, &it->text2) && sText8(r, &it->text3);
      if (!ok) break;
      // The wire order is a, b, d, e, c, with c as a single byte; sorting these lines by name
      // would misread every item.
      it->a = r.u32();
      it->b = r.u32();
      it->d = r.u32();
      it->e = r.u32();
      it->c = r.u8();
      ok = r.ok;
    }
  }
  if (!ok) {
    NaviPlanDestroyDrvLineDescription(d);
    return nullptr;
  }
  return d;
}

extern "C" DrvDetourPlanTipInfo* DrvDetourInfoParse(const uint8_t* payload, uint32_t length) {
  Inflated in;
  if (!in.open(payload, length)) return nullptr;
  PayloadReader r = in.body();
  // The leading u32 and two byte-counted fields are skipped. They must still be read, since their
  // lengths decide where the mode byte lies; a failure in any of them is caught by the single ok
  // test after mode.
  r.u32();
  r.bytes(r.u8());
  r.bytes(r.u8());
  const uint8_t mode = r.u8();
  if (!r.ok) return nullptr;
  auto* t = static_cast<DrvDetourPlanTipInfo*>(ov_calloc(1, sizeof(DrvDetourPlanTipInfo)));
  if (!t) return nullptr;
  bool ok;
  // Only mode 1 carries a text with a u16 length. Any other mode is read as a u8 count of u16
  // values, so just one of text and values is ever filled.
  if (mode == 1) {
    t->textLength = r.u16();
    ok = r.ok && sText(r, t->textLength, &t->text);
  } else {
    t->count = r.u8();
    ok = r.ok && sU16s(r, t->count, &t->values);
  }
  if (!ok) {
    DestroyDrvDetourPlanTipInfo(t);
    return nullptr;
  }
  return t;
}

// Builds one node with a list of items. The payload gives no item count: items follow one another
// until the bytes run out, so a partial item at the end refuses the whole record.
extern "C" RTTrfficData* NaviPlanRTTrfficParse(const uint8_t* head, const uint8_t* payload, uint32_t length) {
  const Head h = sHead(head);
  Inflated in;
  if (!in.open(payload, length)) return nullptr;
  PayloadReader r = in.body();
  auto* node = static_cast<RTTrfficData*>(ov_calloc(1, sizeof(RTTrfficData)));
  if (!node) return nullptr;
  node->routeIndex = h.sub;
  node->kind = h.bytes[2];
  RTTrfficItem** tail = &node->items;
  while (r.left() > 0) {
    auto* it = static_cast<RTTrfficItem*>(ov_calloc(1, sizeof(RTTrfficItem)));
    if (!it) break;
    *tail = it;
    // The item is linked before its fields are read, so a failure anywhere below frees it along
    // with the node.
    tail = &it->next;
    it->id = r.u32();
    it->value = r.u32();
    it->value2 = r.u32();
    const int8_t raw = r.i8();
    const uint8_t count = r.u8();
    if (!r.ok) break;
    // The top bit chooses the form. A raw byte of 0x02 is the state itself, and the count byte,
    // though read, is ignored. With 0x82 the state becomes 4, the low bits are dropped and count
    // segments follow.
    if (!(static_cast<uint8_t>(raw) & 0x80)) {
      it->state = raw;
      continue;
    }
    it->state = 4;
    // A segment takes 9 bytes: level at 0, from at 1, to at 5. The most a u8 count can ask for is
    // 255 * 9 = 2295 bytes.
    const uint8_t* at = r.bytes(uint32_t(count) * 9);
    if (!at) break;
    if (count == 0) continue;
    it->levels = static_cast<uint32_t*>(ov_malloc(count * 4));
    it->from = static_cast<uint32_t*>(ov_malloc(count * 4));
    it->to = static_cast<uint32_t*>(ov_malloc(count * 4));
    if (!it->levels || !it->from || !it->to) {
      // If this was the last item, no bytes are left and the reader is still good, so the test
      // after the loop would accept the node. Clearing ok by hand makes the failed allocation
      // count as an error.
      r.ok = false;
      break;
    }
    // Set only when all three arrays exist, so a nonzero count guarantees they can be indexed.
    it->count = count;
    for (uint32_t i = 0; i < count; ++i) {
      it->levels[i] = at[9 * i];
      it->from[i] = readuint32(at + 9 * i + 1);
      it->to[i] = readuint32(at + 9 * i + 5);
    }
  }
  // Catches every break above: either a read failed, or the loop was left with bytes still unread,
  // as when no item could be allocated.
  if (!r.ok || r.left() > 0) {
    NaviPlanFreeRTTrfficData(node);
    return nullptr;
  }
  return node;
}

namespace {

// The new node replaces the stored one of its route and kind, or joins the end.
void sMergeTraffic(NaviPlan* plan, RTTrfficData* node) {
  // Walking the address of the link instead of the node lets the same assignment replace the first
  // node, replace one in the middle or append at the end.
  RTTrfficData** at = &plan->rttData;
  while (*at && !((*at)->routeIndex == node->routeIndex && (*at)->kind == node->kind)) at = &(*at)->next;
  if (*at) {
    // A node without items does not wipe out stored traffic: it is dropped, the old one stays and
    // no update is flagged. When nothing is stored for that route and kind, an empty node is still
    // appended.
    if (!node->items) {
      NaviPlanFreeRTTrfficData(node);
      return;
    }
    RTTrfficData* old = *at;
    node->next = old->next;
    // NaviPlanFreeRTTrfficData frees a whole chain. Without this cut it would also free the nodes
    // after the old one, which the new node has just taken over.
    old->next = nullptr;
    NaviPlanFreeRTTrfficData(old);
  }
  *at = node;
  plan->haveRTTRouteUpdate = 1;
}

}  // namespace

// The number of files comes from the head, while ids, lengths and contents come from the payload.
// Returns false at the first file that can't be read or written; files written before it stay on
// disk.
extern "C" int NaviPlanHandleSoundFileData(const uint8_t* head, const uint8_t* payload, uint32_t length) {
  const Head h = sHead(head);
  const uint32_t files = h.word();
  Inflated in;
  if (files == 0 || !in.open(payload, length)) return false;
  PayloadReader r = in.body();
  if (!ov_fexist("TTS")) ov_fmkdir("TTS");
  char path[kPathBuf];
  for (uint32_t i = 0; i < files; ++i) {
    const uint16_t id = r.u16();
    const uint16_t n = r.u16();
    const uint8_t* bytes = r.bytes(n);
    // Tests id, length and contents together, before the existing file is removed, so a truncated
    // entry leaves that file in place.
    if (!r.ok) return false;
    // The file name is the numeric id alone, so no text from the payload gets into the path.
    ov_snprintf(path, kPathBuf, "%s%u", NAVI_SOUND_DIR, static_cast<unsigned>(id));
    if (ov_fexist(path)) ov_fremove(path);
    if (!Base_WriteFileInfo(path, bytes, n, 0)) return false;
  }
  return true;
}

namespace {

// Codes outside the list give null, which sNameOrNull turns into a JSON null; an unknown code does
// not refuse the table.
const char* sUserName(uint8_t v) { return v == 1 ? "male" : v == 2 ? "female" : nullptr; }
const char* sPropertyName(uint8_t v) {
  switch (v) {
    case 1:
      return "male";
    case 2:
      return "female";
    case 3:
      return "star";
    case 4:
      return "child";
    default:
      return nullptr;
  }
}

json_t* sNameOrNull(const char* s) { return s ? json_string(s) : json_null(); }

// Appends a new value to an array or object; false when it could not be made.
bool sPush(json_t* array, json_t* value) { return value && json_array_append_new(array, value) == 0; }
bool sSet(json_t* object, const char* key, json_t* value) {
  // The _new calls of jansson take over the reference even when they fail, so a value passed here
  // must not be released by the caller. A null value, from a failed allocation, is reported as
  // false without a call.
  return value && json_object_set_new(object, key, value) == 0;
}

// One voice table from the inflated payload; null when it does not parse.
// Each container joins its parent as soon as it is made, so a failure frees
// the whole tree through the root.
json_t* sVoiceTable(const uint8_t* data, int32_t size) {
  // Skips the leading u32 just as Inflated::body() does, and so needs a size of at least 4, which
  // open() has ensured.
  PayloadReader r(data + 4, static_cast<uint32_t>(size - 4));
  json_t* root = json_object();
  json_t* list = json_array();
  json_t* version = nullptr;
  bool ok = root && list;
  while (ok && r.left() > 0) {
    const uint16_t kind = r.u16();
    const uint8_t n = r.u8();
    const uint8_t* ver = r.bytes(n);
    if (!r.ok) {
      ok = false;
      break;
    }
    // The first record supplies the version for the whole table. Later records carry one too,
    // which is read only to get past it.
    if (!version) {
      // With no bytes an empty literal is passed, so the result does not depend on the pointer a
      // zero-length read returns. jansson gives null for text that is not valid UTF-8, and that
      // refuses the table.
      version = json_stringn(n ? reinterpret_cast<const char*>(ver) : "", n);
      if (!version) ok = false;
    }
    json_t* element = json_object();
    json_t* vals = nullptr;
    // The order matters: the element joins the list first and is then filled. vals is a borrowed
    // pointer, owned by the element, and is used only while ok holds.
    ok = ok && sPush(list, element) &&
         sSet(element, "datapro",
              sNameOrNull(kind == 2   ? "yaw"
                          : kind == 4 ? "speeding"
                                      : nullptr)) &&
         sSet(element, "dataval", vals = json_array());
    // A record holds exactly two user blocks with no count on the wire. Each has its own number of
    // properties, and each property its own number of voices.
    for (int v = 0; ok && v < 2; ++v) {
      const uint8_t user = r.u8();
      const uint8_t props = r.u8();
      json_t* val = json_object();
      json_t* voicedata = nullptr;
      ok = r.ok && sPush(vals, val) && sSet(val, "user", sNameOrNull(sUserName(user))) &&
           sSet(val, "voicedata", voicedata = json_array());
      for (uint32_t p = 0; ok && p < props; ++p) {
        const uint8_t property = r.u8();
        const uint16_t voices = r.u16();
        json_t* prop = json_object();
        json_t* values = nullptr;
        ok = r.ok && sPush(voicedata, prop) && sSet(prop, "property", sNameOrNull(sPropertyName(property))) &&
             sSet(prop, "value", values = json_array());
        for (uint32_t k = 0; ok && k < voices; ++k) {
          const uint16_t len = r.u16();
          const uint8_t* text = r.bytes(len);
          json_t* voice = json_object();
          ok = r.ok && sPush(values, voice) &&
               sSet(voice, "voice", json_stringn(len ? reinterpret_cast<const char*>(text) : "", len));
        }
      }
    }
  }
  // Without any record there is no version, and the table is made with an empty data list and no
  // "ver" key. After a failure version may be set but not yet handed over, so it is released here;
  // json_decref accepts null.
  if (ok && version)
    ok = sSet(root, "ver", version);
  else
    json_decref(version);
  const bool handed = ok;  // set_new takes the list even when it fails
  ok = ok && sSet(root, "data", list);
  if (!ok) {
    if (!handed) json_decref(list);
    json_decref(root);
    return nullptr;
  }
  return root;
}

// The table is written beside the old one and replaces it only when whole.
bool sWriteVoiceTable(const uint8_t* payload, uint32_t length) {
  Inflated in;
  // The leading u32 must equal the number of bytes after it: 104 inflated bytes need a 100 there.
  // The other parsers skip this word without comparing it.
  if (!in.open(payload, length) || readuint32(in.data) != static_cast<uint32_t>(in.size - 4)) return false;
  json_t* root = sVoiceTable(in.data, in.size);
  if (!root) return false;
  char* text = json_dumps(root, 0);
  // The dumped text is a separate allocation, so the tree can go before the text is checked.
  json_decref(root);
  if (!text || !*text) {
    free(text);
    return false;
  }
  if (!ov_fexist("res")) ov_fmkdir("res");
  if (!ov_fexist("res/navigation")) ov_fmkdir("res/navigation");
  const bool written = Base_WriteFileInfo(kVoiceTemp, text, static_cast<int32_t>(ov_strlen(text)), 0) == 1;
  // json_dumps allocates through jansson's own allocator, malloc by default, so this buffer goes
  // to free and not to ov_free.
  free(text);
  if (!written) {
    ov_fremove(kVoiceTemp);
    return false;
  }
  // Reached only after the new file was fully written. The old table goes first, so the rename
  // lands on a free name.
  if (ov_fexist(NAVI_VOICE_TABLE)) ov_fremove(NAVI_VOICE_TABLE);
  // A nonzero result counts as success here, the reverse of the C library's rename.
  return ov_frename(kVoiceTemp, NAVI_VOICE_TABLE) != 0;
}

// Gives up silently when there is no directory, no payload or too long a path. Its callers still
// report success, so a missing file is not an error for the answer.
void sSaveFile(const char* dir, const char* name, const uint8_t* payload, uint32_t length) {
  if (!dir || !payload || length == 0) return;
  char path[kPathBuf];
  const int n = ov_snprintf(path, kPathBuf, "%s//%s", dir, name);
  // A result of kPathBuf or more means the path was cut; the longest one accepted has 255
  // characters and its terminator.
  if (n <= 0 || n >= kPathBuf) return;
  Base_WriteFileInfo(path, payload, static_cast<int32_t>(length), 0);  // a failed write only loses the cache
}

void sReleaseRouteMeshes(NaviPlan* plan) {
  // Frees by slots and not by routeMeshCount, which stays 0 until the last announced mesh has
  // arrived.
  NaviPlanDestroyDrvRouteMeshList(plan->routeMeshes, plan->routeSlots);
  plan->routeMeshes = nullptr;
  plan->routeSlots = plan->routeMeshCount = 0;
  ov_free(plan->inRouteMeshes);
  plan->inRouteMeshes = nullptr;
}

void sReleaseTipMeshes(NaviPlan* plan) {
  NaviPlanDestroyDrvTipMeshList(plan->tipMeshes, plan->tipSlots);
  plan->tipMeshes = nullptr;
  plan->tipSlots = plan->tipMeshCount = 0;
}

// Route (type 3) or tip (type 4) meshes: at most as many as announced, and
// only after the mesh-number record.
int32_t sMeshRecord(NaviPlan* plan, const Head& h, const uint8_t* payload) {
  const bool route = h.type == 3;
  // References pick the route or the tip counters once, so the checks and the final count below
  // serve both lists.
  uint8_t& started = route ? plan->routeStarted : plan->tipStarted;
  uint32_t& parsed = route ? plan->routeParsed : plan->tipParsed;
  const uint32_t announced = plan->meshNumbers ? plan->meshNumbers->bytes[route ? 1 : 3] : 0;
  // With 2 meshes announced, parsed runs 0, 1 and the third record is refused. An announced count
  // of 0 refuses the first record, so no empty array is ever allocated below.
  if (!plan->meshNumbers || parsed >= announced) {
    ov_dbgprintf("NaviPlan: %s mesh record %s\n", route ? "route" : "tip",
                 plan->meshNumbers ? "beyond the announced count" : "before the mesh numbers");
    return NAVIPLAN_BAD_MESH;
  }
  // The old list is dropped only when the first mesh of its kind arrives, so an answer without
  // such records leaves the earlier meshes in place.
  if (!started) {
    started = 1;
    if (route) {
      sReleaseRouteMeshes(plan);
      plan->routeMeshes = static_cast<DrvRouteMesh*>(ov_calloc(announced, sizeof(DrvRouteMesh)));
      if (!plan->routeMeshes) return NAVIPLAN_NO_MEMORY;
      plan->routeSlots = announced;
    } else {
      sReleaseTipMeshes(plan);
      plan->tipMeshes = static_cast<DrvTipMesh*>(ov_calloc(announced, sizeof(DrvTipMesh)));
      if (!plan->tipMeshes) return NAVIPLAN_NO_MEMORY;
      plan->tipSlots = announced;
    }
  }
  bool ok;
  if (route) {
    DrvRouteMesh* m = &plan->routeMeshes[parsed];
    m->routeIndex = h.sub;
    m->meshId = h.meshId();
    ok = h.payloadLength > 0 && sParseRouteMesh(payload, h.payloadLength, m);
  } else {
    DrvTipMesh* m = &plan->tipMeshes[parsed];
    m->routeIndex = h.sub;
    m->meshId = h.meshId();
    ok = h.payloadLength > 0 && sParseTipMesh(payload, h.payloadLength, m);
  }
  // One bad record discards the whole list, including meshes already parsed from this answer.
  if (!ok) {
    if (route)
      sReleaseRouteMeshes(plan);
    else
      sReleaseTipMeshes(plan);
    return NAVIPLAN_BAD_MESH;
  }
  // The public count appears only with the last mesh. With 3 announced it stays 0 after the first
  // and second record and becomes 3 after the third; if fewer arrive it remains 0 although the
  // slots are allocated.
  if (++parsed == announced) (route ? plan->routeMeshCount : plan->tipMeshCount) = announced;
  return 0;
}

}  // namespace

extern "C" {

int32_t NaviPlanHandleMeshNumberParse(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  if (!plan || !head) return NAVIPLAN_BAD_MESH_NUMBERS;
  // Taken from the head before the payload is checked, so it changes even when the record is then
  // refused.
  plan->needDetourRequest = head[1] == 1;
  Inflated in;
  // The table needs 12 bytes after the leading u32, so 16 inflated bytes at least. The stored
  // table is left untouched until this holds.
  if (!in.open(payload, length) || in.size - 4 < 12) return NAVIPLAN_BAD_MESH_NUMBERS;
  if (!plan->meshNumbers) plan->meshNumbers = static_cast<MeshNumberTable*>(ov_calloc(1, sizeof(MeshNumberTable)));
  if (!plan->meshNumbers) return NAVIPLAN_NO_MEMORY;
  ov_memcpy(plan->meshNumbers->bytes, in.data + 4, 12);
  return 0;
}

int32_t NaviPlanHandleDrvRoute(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  if (!plan || !head) return NAVIPLAN_BAD_MESH;
  Head h = sHead(head);
  // The caller's length replaces the one in the head, so the two may differ when this is called
  // directly. The head must still have all 14 bytes, because sHead reads its length field for
  // these types.
  h.payloadLength = length;
  return sMeshRecord(plan, h, payload);
}

int32_t NaviPlanHandleTip(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  return NaviPlanHandleDrvRoute(plan, head, payload, length);  // the head's type tells the lists apart
}

int32_t NaviPlanHandleDrvInfoData(NaviPlan* plan, const uint8_t* payload, uint32_t length) {
  if (!plan) return NAVIPLAN_BAD_DRIVE_INFO;
  // The old record goes before the new one is parsed, so a refused payload leaves drvInfo null and
  // not stale.
  NaviPlanDestroyDrvInfo(plan->drvInfo);
  plan->drvInfo = DrvInfoParse(payload, length);
  return plan->drvInfo ? 0 : NAVIPLAN_BAD_DRIVE_INFO;
}

int32_t NaviPlanHandleText(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  if (!plan || !head) return NAVIPLAN_BAD_LINES;
  // The sub byte packs two values: 0x13 gives kind 3 and flag 1. These fields must be set before
  // the parse below, which copies them into the description.
  plan->lineKind = head[1] & 0x0F;
  plan->lineFlag = (head[1] & 0x10) ? 1 : 0;
  plan->lineValue = readuint32(head + 2);
  plan->lineByte = head[6];
  NaviPlanDestroyDrvLineDescription(plan->lineDescription);
  plan->lineDescription = DrvLineDescriptionParse(plan, payload, length);
  return plan->lineDescription ? 0 : NAVIPLAN_BAD_LINES;
}

// The selection fields come from the head and are set whether or not the file can be written. The
// payload is stored as received, still compressed. Returns 0 only for a null plan or head.
int DrvBrowRouteSave(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  if (!plan || !head) return 0;
  plan->browseLevel = head[1];
  plan->browseByte2 = head[2];
  plan->browseKind = head[3];
  plan->browseVariant = head[4];
  plan->recommendRoute = head[5];
  char name[32];
  NaviPlanGetRouteFileName(name, sizeof name, plan->browseLevel, plan->browseKind, plan->browseVariant);
  sSaveFile(plan->routeDir, name, payload, length);
  return 1;
}

int DrvRouteInfoSave(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length) {
  if (!plan || !head) return 0;
  plan->routeInfoIndex = head[3];
  char name[32];
  // Index 2 gives the name routeinfo_2, so a later record with the same index writes to the same
  // file.
  ov_snprintf(name, sizeof name, "%s_%u", "routeinfo", static_cast<unsigned>(plan->routeInfoIndex));
  sSaveFile(plan->routeDir, name, payload, length);
  return 1;
}

int32_t NaviPlanHandleMeshData(NaviPlan* plan, const uint8_t* at, uint32_t left, uint32_t* used) {
  // Until the record's true length is known, all remaining bytes count as used, so a caller that
  // steps on by this value ends at the end of the answer.
  if (used) *used = left;
  if (!plan || !at || left < kHeadSize) {
    ov_dbgprintf("NaviPlan: %u stray bytes at the end of the answer\n", left);
    return NAVIPLAN_SHORT_HEAD;
  }
  const Head h = sHead(at);
  // Subtracting from left, which is at least 14 here, can't wrap, whereas adding 14 to a length
  // near the u32 maximum could. With 100 bytes left a payload of up to 86 passes.
  if (h.payloadLength > left - kHeadSize) {
    ov_dbgprintf("NaviPlan: record type %u runs past the answer\n", h.type);
    return NAVIPLAN_SHORT_HEAD;
  }
  if (used) *used = kHeadSize + h.payloadLength;
  const uint8_t* payload = at + kHeadSize;
  const uint32_t n = h.payloadLength;
  int32_t code = 0;
  switch (h.type) {
    case 19:
      code = NaviPlanHandleMeshNumberParse(plan, at, payload, n);
      break;
    case 3:
      code = NaviPlanHandleDrvRoute(plan, at, payload, n);
      break;
    case 4:
      code = NaviPlanHandleTip(plan, at, payload, n);
      break;
    case 5:
      code = NaviPlanHandleDrvInfoData(plan, payload, n);
      break;
    case 11:
      code = NaviPlanHandleText(plan, at, payload, n);
      break;
    case 20:
      // The same flag is set by the mesh-number record, so the later of the two in an answer
      // decides.
      plan->needDetourRequest = h.sub == 1;
      DestroyDrvDetourPlanTipInfo(plan->detourTip);
      plan->detourTip = DrvDetourInfoParse(payload, n);
      if (plan->detourTip)
        plan->haveDetourTip = 1;
      else
        code = NAVIPLAN_BAD_DETOUR;
      break;
    case 21: {
      // Kept even if the traffic itself is refused below.
      plan->rttKind = h.bytes[2];
      RTTrfficData* node = NaviPlanRTTrfficParse(at, payload, n);
      if (node)
        sMergeTraffic(plan, node);
      else
        code = NAVIPLAN_BAD_TRAFFIC;
      break;
    }
    case 10:
      code = NaviPlanHandleSoundFileData(at, payload, n) ? 0 : NAVIPLAN_BAD_SOUND;
      break;
    case 15:
      // The result is ignored: route files that can't be saved do not stop the rest of the answer.
      DrvBrowRouteSave(plan, at, payload, n);
      break;
    case 17:
      DrvRouteInfoSave(plan, at, payload, n);
      break;
    case 23:
      code = sWriteVoiceTable(payload, n) ? 0 : NAVIPLAN_BAD_VOICE;
      break;
    case 6:
      // The service's own status is returned as the code and skips the log line below. In
      // NaviPlanHandleNetStorageCompleted a nonzero one ends the answer and reaches the callback
      // unchanged.
      if (h.word() != NAVIPLAN_STATUS_OK) return static_cast<int32_t>(h.word());
      break;
    case 24:
      plan->time = h.word();
      break;
    default:
      break;  // types the engine does not read are stepped over
  }
  if (code != 0) ov_dbgprintf("NaviPlan: record type %u refused (%d)\n", h.type, code);
  return code;
}

// Applies the records in the order received and stops at the first that fails, reporting its code
// through the callback. What earlier records changed stays in the plan. An empty body succeeds and
// changes only the mesh counters.
int NaviPlanHandleNetStorageCompleted(NaviPlan* plan, const uint8_t* body, uint32_t length) {
  if (!plan) return 0;
  // Route and tip meshes are replaced per body.
  plan->routeStarted = plan->tipStarted = 0;
  plan->routeParsed = plan->tipParsed = 0;
  for (uint32_t at = 0; at < length;) {
    uint32_t used = 0;
    const int32_t code = NaviPlanHandleMeshData(plan, body + at, length - at, &used);
    if (code != 0) {
      sReport(plan, code);
      return 0;
    }
    // An accepted record uses at least its 14-byte head and never more than was left, so the loop
    // always advances and at can't pass length.
    at += used;
  }
  return 1;
}

int DrvBrowRouteParse(DrvBrowRoute* node, const uint8_t* data, int32_t length) {
  if (!node || !data || length <= 0) return 0;
  Inflated in;
  if (!in.open(data, static_cast<uint32_t>(length))) return 0;
  PayloadReader r = in.body();
  const uint32_t count = r.u32();
  if (!r.ok || count == 0) return 0;
  // New lines go behind those already there, so several payloads can be gathered in one node.
  // After a failure the lines appended so far stay in the node, and whoever owns it frees them.
  DrvBrowRouteLine** tail = &node->lines;
  while (*tail) tail = &(*tail)->next;
  // The count is not checked beforehand, as nothing is allocated from it: a count larger than the
  // data ends at the first read that fails.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t value = r.u32();
    const uint8_t attr = r.u8();
    const uint64_t id = r.u64();
    const uint16_t points = r.u16();
    if (!r.ok || points == 0) return 0;
    auto* line = static_cast<DrvBrowRouteLine*>(ov_calloc(1, sizeof(DrvBrowRouteLine)));
    if (!line) return 0;
    if (!sPoints(r, points, &line->points)) {
      // sPoints leaves points null when it fails, so the line has nothing else to free. It is not
      // linked yet, so the node never sees it.
      ov_free(line);
      return 0;
    }
    line->value = value;
    line->attr = attr;
    line->id = id;
    line->pointCount = points;
    *tail = line;
    tail = &line->next;
  }
  return 1;
}

BrowRouteInfo* BrowRouteInfoParse(NaviPlan* plan, const uint8_t* data, int32_t length) {
  if (!data || length <= 0) return nullptr;
  Inflated in;
  if (!in.open(data, static_cast<uint32_t>(length))) return nullptr;
  PayloadReader r = in.body();
  uint32_t info[4];
  for (uint32_t& v : info) v = r.u32();
  const uint64_t big = r.u64();
  const uint16_t count16 = r.u16();
  if (!r.ok) return nullptr;
  auto* out = static_cast<BrowRouteInfo*>(ov_calloc(1, sizeof(BrowRouteInfo)));
  if (!out) return nullptr;
  out->info1 = info[0];
  // Only the first value is kept by itself; the other three are stored as their sum, so 7, 10, 20,
  // 30 gives info1 = 7 and sum = 60.
  out->sum = info[1] + info[2] + info[3];
  out->big = big;
  out->count16 = count16;
  out->text.nameLength = r.u8();
  bool ok = r.ok && sText(r, out->text.nameLength, &out->text.name);
  if (ok) {
    out->text.value = r.u32();
    out->text.text2Length = r.u8();
    ok = r.ok && sText(r, out->text.text2Length, &out->text.text2);
  }
  if (!ok) {
    NaviPlanFreeBrowRouteInfo(out);
    return nullptr;
  }
  return out;
}

// count must be the number of allocated slots, not of finished meshes, or the links of an
// incomplete list would leak.
void NaviPlanDestroyDrvRouteMeshList(DrvRouteMesh* list, uint32_t count) {
  if (!list) return;
  for (uint32_t i = 0; i < count; ++i) sFreeRouteMesh(&list[i]);
  ov_free(list);
}

void NaviPlanDestroyDrvTipMeshList(DrvTipMesh* list, uint32_t count) {
  if (!list) return;
  for (uint32_t i = 0; i < count; ++i) sFreeTipMesh(&list[i]);
  ov_free(list);
}

// Also takes half-built records from DrvInfoParse, where fields not reached are still null.
void NaviPlanDestroyDrvInfo(DrvInfo* d) {
  if (!d) return;
  ov_free(d->name);
  ov_free(d->ids);
  ov_free(d->text1);
  ov_free(d->text2);
  ov_free(d);
}

void NaviPlanDestroyDrvLineDescription(DrvLineDescription* d) {
  if (!d) return;
  if (d->items) {
    for (uint32_t i = 0; i < d->count; ++i) sFreeLineItem(&d->items[i]);
    ov_free(d->items);
  }
  ov_free(d);
}

void DestroyDrvDetourPlanTipInfo(DrvDetourPlanTipInfo* t) {
  if (!t) return;
  ov_free(t->values);
  ov_free(t->text);
  ov_free(t);
}

// Frees the node and everything linked behind it; to free a single node, clear its next pointer
// first.
void NaviPlanFreeRTTrfficData(RTTrfficData* list) {
  while (list) {
    RTTrfficData* next = list->next;
    sFreeRTTItems(list->items);
    ov_free(list);
    list = next;
  }
}

void NaviPlanFreeDrvBrowRoute(DrvBrowRoute* list) {
  while (list) {
    DrvBrowRoute* next = list->next;
    sFreeBrowLines(list->lines);
    ov_free(list);
    list = next;
  }
}

// The text part is embedded in the record, so only its two strings are freed separately.
void NaviPlanFreeBrowRouteInfo(BrowRouteInfo* info) {
  if (!info) return;
  ov_free(info->text.name);
  ov_free(info->text.text2);
  ov_free(info);
}

}  // extern "C"
