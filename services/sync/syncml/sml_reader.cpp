// Decoding of a received SyncML 1.0 XML message. Expat (with namespaces)
// builds a small tree in two arenas; the tree is turned into element records,
// and only a message that decoded whole reaches the callbacks, so a message
// that fails leaves no half-applied commands behind.
#include <expat.h>

#include <algorithm>
#include <string_view>

#include "platform/ov_debug.h"
#include "services/sync/syncml/sml_instance.h"

namespace syncml::detail {
namespace {

// Growable array of trivially copyable values on the port's allocator.
template <typename T>
class Arena {
 public:
  Arena() = default;
  // A copy would share data_, and both destructors would free it.
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { smlLibFree(data_); }

  // Makes room for n values in total, not n more, and leaves size_ alone. Capacity starts at 64
  // and doubles: a request for 100 gives 128. The check before doubling keeps both the count and
  // its size in bytes within int32_t.
  bool reserve(int32_t n) {
    if (n <= cap_) return true;
    int32_t cap = cap_ ? cap_ : 64;
    while (cap < n) {
      if (cap > INT32_MAX / 2 / static_cast<int32_t>(sizeof(T))) return false;
      cap *= 2;
    }
    void* p = smlLibRealloc(data_, cap * static_cast<int32_t>(sizeof(T)));
    if (!p) return false;
    // The members change only after the allocator has answered, so a failed growth leaves pointer,
    // size and capacity as they were.
    data_ = static_cast<T*>(p);
    cap_ = cap;
    return true;
  }
  // The subtraction tests for overflow before size_ + n is computed. The values must not lie in
  // this arena unless room was reserved first, because growing may move the block they are read
  // from.
  bool append(const T* values, int32_t n) {
    if (n > INT32_MAX - size_ || !reserve(size_ + n)) return false;
    smlLibMemcpy(data_ + size_, values, n * static_cast<int32_t>(sizeof(T)));
    size_ += n;
    return true;
  }
  bool push(const T& value) { return append(&value, 1); }
  void pop() {
    if (size_ > 0) --size_;
  }
  // There is no bounds check, and the reference is good only until the arena grows. Code that
  // pushes must index again afterwards or keep the index instead.
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }
  int32_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  int32_t size_ = 0;
  int32_t cap_ = 0;
};

// clang-format off
enum class Tag : uint8_t {
  // Stands for names that are not in kTags and for elements of foreign namespaces. Each container
  // decides for itself whether to skip it or to refuse the message.
  kUnknown,
  kAdd, kAlert, kAnchor, kArchive, kAtomic, kChal, kCmd, kCmdID, kCmdRef, kCopy, kCred, kCTCap, kCTType,
  kData, kDataStore, kDelete, kDevID, kDevInf, kDevTyp, kDisplayName, kDSMem, kExec, kFinal, kFormat,
  kFreeID, kFreeMem, kGet, kItem, kLast, kLocName, kLocURI, kMap, kMapItem, kMaxGUIDSize, kMaxID, kMaxMem,
  kMem, kMeta, kMsgID, kMsgRef, kNext, kParamName, kPropName, kPut, kReplace, kResults, kRxPref, kSearch,
  kSequence, kSessionID, kSource, kSourceRef, kStatus, kSync, kSyncBody, kSyncCap, kSyncHdr, kSyncML,
  kSyncType, kTarget, kTargetRef, kTxPref, kType, kValEnum, kVerCT, kVerDTD, kVerProto,
};
// clang-format on

struct TagName {
  std::string_view name;
  Tag tag;
};

// Sorted by name (checked once below).
// clang-format off
constexpr TagName kTags[] = {
    {"Add", Tag::kAdd}, {"Alert", Tag::kAlert}, {"Anchor", Tag::kAnchor}, {"Archive", Tag::kArchive},
    {"Atomic", Tag::kAtomic}, {"CTCap", Tag::kCTCap}, {"CTType", Tag::kCTType}, {"Chal", Tag::kChal},
    {"Cmd", Tag::kCmd}, {"CmdID", Tag::kCmdID}, {"CmdRef", Tag::kCmdRef}, {"Copy", Tag::kCopy}, {"Cred", Tag::kCred},
    {"DSMem", Tag::kDSMem}, {"Data", Tag::kData}, {"DataStore", Tag::kDataStore}, {"Delete", Tag::kDelete},
    {"DevID", Tag::kDevID}, {"DevInf", Tag::kDevInf}, {"DevTyp", Tag::kDevTyp}, {"DisplayName", Tag::kDisplayName},
    {"Exec", Tag::kExec}, {"Final", Tag::kFinal}, {"Format", Tag::kFormat}, {"FreeID", Tag::kFreeID},
    {"FreeMem", Tag::kFreeMem}, {"Get", Tag::kGet}, {"Item", Tag::kItem}, {"Last", Tag::kLast},
    {"LocName", Tag::kLocName}, {"LocURI", Tag::kLocURI}, {"Map", Tag::kMap}, {"MapItem", Tag::kMapItem},
    {"MaxGUIDSize", Tag::kMaxGUIDSize}, {"MaxID", Tag::kMaxID}, {"MaxMem", Tag::kMaxMem}, {"Mem", Tag::kMem},
    {"Meta", Tag::kMeta}, {"MsgID", Tag::kMsgID}, {"MsgRef", Tag::kMsgRef}, {"Next", Tag::kNext},
    {"ParamName", Tag::kParamName}, {"PropName", Tag::kPropName}, {"Put", Tag::kPut}, {"Replace", Tag::kReplace},
    {"Results", Tag::kResults}, {"Rx-Pref", Tag::kRxPref}, {"Search", Tag::kSearch}, {"Sequence", Tag::kSequence},
    {"SessionID", Tag::kSessionID}, {"Source", Tag::kSource}, {"SourceRef", Tag::kSourceRef},
    {"Status", Tag::kStatus}, {"Sync", Tag::kSync}, {"SyncBody", Tag::kSyncBody}, {"SyncCap", Tag::kSyncCap},
    {"SyncHdr", Tag::kSyncHdr}, {"SyncML", Tag::kSyncML}, {"SyncType", Tag::kSyncType}, {"Target", Tag::kTarget},
    {"TargetRef", Tag::kTargetRef}, {"Tx-Pref", Tag::kTxPref}, {"Type", Tag::kType}, {"ValEnum", Tag::kValEnum},
    {"VerCT", Tag::kVerCT}, {"VerDTD", Tag::kVerDTD}, {"VerProto", Tag::kVerProto},
};
// clang-format on

constexpr bool sTagsSorted() {
  // The order is by byte value, so capitals come before small letters and CTType stands before
  // Chal. The strict comparison also rejects a name listed twice. A new tag put in the wrong place
  // stops the build.
  for (size_t i = 1; i < std::size(kTags); ++i)
    if (!(kTags[i - 1].name < kTags[i].name)) return false;
  return true;
}
static_assert(sTagsSorted(), "kTags must be sorted by name");

// Where the names of each first letter start in kTags (names are sorted).
struct TagIndex {
  // One entry more than there are byte values, so start[c + 1] exists for c = 255 too. The
  // positions are stored in uint8_t, which limits kTags to 255 entries.
  uint8_t start[257];
  // Walks the table once, noting for each byte value the position reached so far. The five names
  // with A take 0 to 4, so start['A'] is 0 while start['B'] and start['C'] are both 5: an empty
  // range for B. The eight names with C end at 12, and start['D'] is 13. This relies on the table
  // being sorted, as an entry out of order would hold t in place.
  constexpr TagIndex() : start{} {
    size_t t = 0;
    for (int c = 0; c < 256; ++c) {
      start[c] = static_cast<uint8_t>(t);
      while (t < std::size(kTags) && static_cast<unsigned char>(kTags[t].name[0]) == c) ++t;
    }
    start[256] = static_cast<uint8_t>(t);
  }
};
constexpr TagIndex kTagIndex;

// Compares only the names that share the first letter. "Cmd" is looked for from 5 up to 12 and
// found at 8. The match is case-sensitive, unlike that of the namespaces.
Tag sLookup(std::string_view name) {
  if (name.empty()) return Tag::kUnknown;
  const auto c = static_cast<unsigned char>(name[0]);
  for (int i = kTagIndex.start[c]; i < kTagIndex.start[c + 1]; ++i)
    if (kTags[i].name == name) return kTags[i].tag;
  return Tag::kUnknown;
}

// Folds only the letters A to Z, so the result does not depend on a locale.
bool sEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Elements of the three SyncML namespaces (or of none) are known by their
// local name; anything from another namespace is foreign.
bool sKnownNamespace(std::string_view uri) {
  // The usual spelling is tried first; the slower comparison runs only for the rest.
  if (uri == "SYNCML:SYNCML1.0" || uri == "syncml:metinf" || uri == "syncml:devinf") return true;
  return sEqualNoCase(uri, "SYNCML:SYNCML1.0") || sEqualNoCase(uri, "syncml:metinf") ||
         sEqualNoCase(uri, "syncml:devinf");
}

// Expat puts this between namespace URI and local name, as in "syncml:metinf|Type". An element
// without a namespace comes without it.
constexpr char kSeparator = '|';
constexpr int kMaxDepth = 32;

// Links are indexes into Tree::nodes with -1 for none, because pointers would break when the arena
// moves. The text is likewise an offset and a length in Tree::text.
struct Node {
  Tag tag;
  int32_t firstChild;
  int32_t lastChild;
  int32_t next;
  int32_t textOffset;
  int32_t textLength;
};

// State the expat handlers share: sParse registers it as user data, the handlers fill it, and
// Decoder reads it once parsing is over. The stack holds node indexes, with the innermost open
// element last.
struct Tree {
  Arena<Node> nodes;
  Arena<char> text;
  Arena<int32_t> stack;  // open elements
  bool failed = false;
  bool doctype = false;
  XML_Parser parser = nullptr;
};

// Expat may still call some handlers after a stop, so the flag is what makes them leave the tree
// alone. XML_FALSE means the parse can't be resumed.
void sStop(Tree* t) {
  t->failed = true;
  XML_StopParser(t->parser, XML_FALSE);
}

void XMLCALL sStartElement(void* user, const XML_Char* name, const XML_Char**) {
  Tree* t = static_cast<Tree*>(user);
  if (t->failed) return;
  std::string_view full(name);
  Tag tag = Tag::kUnknown;
  // The last separator is the right one: a local name can't contain the bar, but a URI might.
  const size_t sep = full.rfind(kSeparator);
  if (sep == std::string_view::npos || sKnownNamespace(full.substr(0, sep)))
    tag = sLookup(sep == std::string_view::npos ? full : full.substr(sep + 1));
  // The 33rd nested element stops the parse. So does a second root, recognised by an empty stack
  // while nodes exist; it would hang below no parent.
  if (t->stack.size() >= kMaxDepth || (t->stack.size() == 0 && t->nodes.size() != 0)) {
    sStop(t);
    return;
  }
  const Node node{tag, -1, -1, -1, 0, 0};
  // Taken before the push, the size is the index the new node is about to get.
  const int32_t index = t->nodes.size();
  if (!t->nodes.push(node) || !t->stack.push(index)) {
    sStop(t);
    return;
  }
  if (t->stack.size() > 1) {
    // The parent may be looked up only now, since the push above can move the nodes. The new
    // element is already on the stack, so its parent is the second entry from the top.
    Node& parent = t->nodes[t->stack[t->stack.size() - 2]];
    if (parent.lastChild < 0)
      parent.firstChild = index;
    else
      t->nodes[parent.lastChild].next = index;
    // Remembering the last child lets the next sibling be linked without walking the chain, and
    // keeps document order.
    parent.lastChild = index;
  }
}

void XMLCALL sEndElement(void* user, const XML_Char*) {
  Tree* t = static_cast<Tree*>(user);
  if (t->failed || t->stack.size() == 0) return;
  // Only the stack shrinks; the node stays in the tree for the decoder.
  t->stack.pop();
}

// Expat may deliver one text in several pieces, so pieces are added to the innermost open element.
// Whitespace between elements lands here too and is kept with the enclosing element.
void XMLCALL sCharacters(void* user, const XML_Char* s, int len) {
  Tree* t = static_cast<Tree*>(user);
  if (t->failed || t->stack.size() == 0 || len <= 0) return;
  Node& node = t->nodes[t->stack[t->stack.size() - 1]];
  if (node.textLength == 0) {
    node.textOffset = t->text.size();
  } else if (node.textOffset + node.textLength != t->text.size()) {
    // Text split around a child element: move what this element has so far
    // to the end so its text stays contiguous.
    const int32_t old = node.textOffset;
    // Take "ab", then a child holding "cd", then "ef". The arena holds "abcd", and 0 + 2 is not 4,
    // so "ab" is copied to offset 4 and "ef" follows. The element ends with offset 4, length 4 and
    // the text "abef"; the first "ab" stays behind unused.
    node.textOffset = t->text.size();
    // Reserving first is essential: the source lies in the same arena, and its address is taken
    // only after the block has reached its final place. The old length still counts just what was
    // moved.
    if (!t->text.reserve(t->text.size() + node.textLength) || !t->text.append(&t->text[old], node.textLength)) {
      sStop(t);
      return;
    }
  }
  if (!t->text.append(s, len)) {
    sStop(t);
    return;
  }
  node.textLength += len;
}

void XMLCALL sDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Tree* t = static_cast<Tree*>(user);
  // Entities are declared in a document type, so the parse ends before a declared one can be
  // expanded. The separate flag lets sParse name this cause, as sStop alone looks like any other
  // failure.
  t->doctype = true;
  sStop(t);
}

// The port takes int32_t sizes. Without this check a larger request would be narrowed, and expat
// could get a block smaller than it asked for.
void* sExpatMalloc(size_t n) { return n > INT32_MAX ? nullptr : smlLibMalloc(static_cast<int32_t>(n)); }
void* sExpatRealloc(void* p, size_t n) { return n > INT32_MAX ? nullptr : smlLibRealloc(p, static_cast<int32_t>(n)); }
void sExpatFree(void* p) { smlLibFree(p); }

bool sIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class EventKind : uint8_t { kStartSync, kEndSync, kAdd, kAlert, kDelete, kPut, kMap, kStatus, kReplace };

// One callback to make later. The kind decides the real type behind element, so the two must
// match; kEndSync carries null.
struct Event {
  EventKind kind;
  void* element;
};

void sFreeEvent(Event& e) {
  switch (e.kind) {
    case EventKind::kStartSync:
      smlFreeSync(static_cast<Sync*>(e.element));
      break;
    case EventKind::kAdd:
    case EventKind::kDelete:
    case EventKind::kReplace:
      smlFreeGeneric(static_cast<Generic*>(e.element));
      break;
    case EventKind::kAlert:
      smlFreeAlert(static_cast<Alert*>(e.element));
      break;
    case EventKind::kPut:
      smlFreePut(static_cast<Put*>(e.element));
      break;
    case EventKind::kMap:
      smlFreeMap(static_cast<Map*>(e.element));
      break;
    case EventKind::kStatus:
      smlFreeStatus(static_cast<Status*>(e.element));
      break;
    case EventKind::kEndSync:
      break;
  }
  // Clearing the pointer makes a second call harmless. sDispatch frees events as it goes, and the
  // decoder's destructor passes over the same events again.
  e.element = nullptr;
}

// Appends to a singly linked list through its tail pointer.
template <typename L, typename T>
bool sAppend(L*** tail, T* value) {
  // A null value is refused here, so a caller can pass the result of smlNew directly and handle
  // both failures in one place. On failure the value still belongs to the caller.
  if (!value) return false;
  L* node = smlNew<L>();
  if (!node) return false;
  node->data = value;
  **tail = node;
  *tail = &node->next;
  return true;
}

// Turns the finished tree into a header and a list of events in document order. Methods taking a
// node index return false once an error is recorded. New records are attached to their parent, or
// pushed as an event, before their children are decoded; a failure can then simply return, and the
// destructor frees whatever was built so far.
class Decoder {
 public:
  explicit Decoder(const Tree& tree) : t_(tree) {}
  ~Decoder() {
    smlFreeSyncHdr(hdr_);
    for (int32_t i = 0; i < events_.size(); ++i) sFreeEvent(events_[i]);
  }

  int error() const { return error_; }
  const char* reason() const { return reason_; }
  bool final() const { return final_; }
  // Hands the header over to the caller, so the destructor no longer frees it.
  SyncHdr* takeHeader() {
    SyncHdr* h = hdr_;
    hdr_ = nullptr;
    return h;
  }
  Arena<Event>& events() { return events_; }

  bool decode() {
    // Node 0 is the root, and it exists because sParse refuses a message without elements.
    const Node& root = t_.nodes[0];
    if (root.tag != Tag::kSyncML) return bad("root element is not SyncML");
    int32_t hdr = -1, body = -1;
    // Exactly one SyncHdr and one SyncBody are accepted, in either order. A repeated or unknown
    // element at this level refuses the message, whereas most inner containers skip what they
    // don't know.
    for (int32_t c = root.firstChild; c >= 0; c = t_.nodes[c].next) {
      if (t_.nodes[c].tag == Tag::kSyncHdr && hdr < 0)
        hdr = c;
      else if (t_.nodes[c].tag == Tag::kSyncBody && body < 0)
        body = c;
      else
        return bad("unexpected element in SyncML");
    }
    if (hdr < 0 || body < 0) return bad("SyncHdr or SyncBody missing");
    // The header is decoded first even if it stands after the body. A body without children is
    // valid and yields no events.
    if (!syncHdr(hdr)) return false;
    for (int32_t c = t_.nodes[body].firstChild; c >= 0; c = t_.nodes[c].next) {
      const Tag tag = t_.nodes[c].tag;
      if (tag == Tag::kFinal) {
        final_ = true;
      } else if (tag == Tag::kSync) {
        if (!sync(c)) return false;
      } else if (!command(c, false)) {
        return false;
      }
    }
    return true;
  }

 private:
  // The error helpers keep the first failure and return false, so that callers can write return
  // bad(...). The reason must be a string that outlives the decoder, such as a literal, since
  // sProcessMessage prints it later.
  bool bad(const char* reason) {
    if (error_ == SML_ERR_OK) {
      error_ = SML_ERR_XML_ELEMENT;
      reason_ = reason;
    }
    return false;
  }
  bool refused(const char* reason) {
    if (error_ == SML_ERR_OK) {
      error_ = SML_ERR_REFUSED_COMMAND;
      reason_ = reason;
    }
    return false;
  }
  bool noMemory() {
    if (error_ == SML_ERR_OK) {
      error_ = SML_ERR_NOT_ENOUGH_SPACE;
      reason_ = "out of memory";
    }
    return false;
  }

  const Node& node(int32_t i) const { return t_.nodes[i]; }
  // The view points into the tree's text arena, which no longer grows once parsing is done.
  std::string_view text(int32_t i) const {
    const Node& n = node(i);
    return n.textLength ? std::string_view(&t_.text[n.textOffset], n.textLength) : std::string_view();
  }

  // A text element; `raw` keeps surrounding whitespace (item data).
  bool leaf(int32_t i, Pcdata** slot, bool raw = false) {
    // Even a child with an unknown tag counts here, because its text would otherwise be lost
    // without notice.
    if (node(i).firstChild >= 0) return bad("element inside a text element");
    std::string_view s = text(i);
    if (!raw) {
      while (!s.empty() && sIsSpace(s.front())) s.remove_prefix(1);
      while (!s.empty() && sIsSpace(s.back())) s.remove_suffix(1);
    }
    // An empty element gives a string of length 0, not a null slot, so present but empty can be
    // told from absent. An empty view has a null pointer, which smlNewStringN would refuse, hence
    // the "".
    Pcdata* p = smlNewStringN(s.data() ? s.data() : "", static_cast<int32_t>(s.size()));
    if (!p) return noMemory();
    // When an element is repeated, the last one wins. The old value goes only after the new one
    // has been made.
    smlFreePcdata(*slot);
    *slot = p;
    return true;
  }

  bool leafList(int32_t i, PcdataList*** tail) {
    Pcdata* p = nullptr;
    if (!leaf(i, &p)) return false;
    // Until the append succeeds the text has no owner but this method, so it is freed here on
    // failure.
    if (!sAppend(tail, p)) {
      smlFreePcdata(p);
      return noMemory();
    }
    return true;
  }

  bool sourceTarget(int32_t i, SourceTarget** slot) {
    SourceTarget* st = smlNew<SourceTarget>();
    if (!st) return noMemory();
    // A repeated element replaces the whole record: a LocName from the first one does not survive
    // into the second.
    smlFreeSourceTarget(*slot);
    *slot = st;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      if (node(c).tag == Tag::kLocURI && !leaf(c, &st->locURI)) return false;
      if (node(c).tag == Tag::kLocName && !leaf(c, &st->locName)) return false;
    }
    return true;
  }

  // The children of a Meta (or of a Data holding meta information).
  bool metInf(int32_t i, Pcdata** slot) {
    MetInf* m = smlNew<MetInf>();
    // No separate check of m is needed: a null m gives null, and if the PCDATA can't be allocated,
    // m is freed inside the call.
    Pcdata* p = smlNewMetInfPcdata(m);
    if (!p) return noMemory();
    smlFreePcdata(*slot);
    *slot = p;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      switch (node(c).tag) {
        case Tag::kFormat:
          if (!leaf(c, &m->format)) return false;
          break;
        case Tag::kType:
          if (!leaf(c, &m->type)) return false;
          break;
        case Tag::kMem:
          // A repeated Mem, like a repeated Anchor below, fills the existing record further and
          // overwrites only the texts it brings along.
          if (!m->mem && !(m->mem = smlNew<Mem>())) return noMemory();
          for (int32_t g = node(c).firstChild; g >= 0; g = node(g).next) {
            if (node(g).tag == Tag::kFreeMem && !leaf(g, &m->mem->freeMem)) return false;
            if (node(g).tag == Tag::kFreeID && !leaf(g, &m->mem->freeId)) return false;
          }
          break;
        case Tag::kAnchor:
          if (!m->anchor && !(m->anchor = smlNew<Anchor>())) return noMemory();
          for (int32_t g = node(c).firstChild; g >= 0; g = node(g).next) {
            if (node(g).tag == Tag::kLast && !leaf(g, &m->anchor->last)) return false;
            if (node(g).tag == Tag::kNext && !leaf(g, &m->anchor->next)) return false;
          }
          break;
        default:
          break;  // other meta information is not used
      }
    }
    return true;
  }

  bool xmit(int32_t i, DevInfXmit** slot) {
    // Like Mem in metInf, a second element adds to the first instead of replacing it.
    if (!*slot && !(*slot = smlNew<DevInfXmit>())) return noMemory();
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      if (node(c).tag == Tag::kCTType && !leaf(c, &(*slot)->ctType)) return false;
      if (node(c).tag == Tag::kVerCT && !leaf(c, &(*slot)->verCT)) return false;
    }
    return true;
  }

  bool dataStore(int32_t i, DevInfDataStore* s) {
    PcdataList** types = &s->syncTypes;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kSourceRef:
          ok = leaf(c, &s->sourceRef);
          break;
        case Tag::kDisplayName:
          ok = leaf(c, &s->displayName);
          break;
        case Tag::kMaxGUIDSize:
          ok = leaf(c, &s->maxGUIDSize);
          break;
        case Tag::kRxPref:
          ok = xmit(c, &s->rxPref);
          break;
        case Tag::kTxPref:
          ok = xmit(c, &s->txPref);
          break;
        case Tag::kDSMem:
          for (int32_t g = node(c).firstChild; ok && g >= 0; g = node(g).next) {
            // At most one of these two tests matches a given node, so the second can't hide a
            // failure of the first.
            if (node(g).tag == Tag::kMaxMem) ok = leaf(g, &s->maxMem);
            if (node(g).tag == Tag::kMaxID) ok = leaf(g, &s->maxID);
          }
          break;
        // The tail pointer lives outside the loop, so the types of a second SyncCap are added
        // behind those of the first.
        case Tag::kSyncCap:
          while (*types) types = &(*types)->next;
          for (int32_t g = node(c).firstChild; ok && g >= 0; g = node(g).next)
            if (node(g).tag == Tag::kSyncType) ok = leafList(g, &types);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  bool devInf(int32_t i, Pcdata** slot) {
    DevInf* d = smlNew<DevInf>();
    // If either allocation fails, p is null. The DevInf has no children yet, so freeing its bare
    // block is enough.
    Pcdata* p = d ? smlNew<Pcdata>() : nullptr;
    if (!p) {
      smlLibFree(d);
      return noMemory();
    }
    p->kind = PcdataKind::kDevInf;
    p->content = d;
    smlFreePcdata(*slot);
    *slot = p;
    DevInfDataStoreList** stores = &d->datastoreList;
    DevInfCTCapList** caps = &d->ctcapList;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kVerDTD:
          ok = leaf(c, &d->verDTD);
          break;
        case Tag::kDevID:
          ok = leaf(c, &d->devID);
          break;
        case Tag::kDevTyp:
          ok = leaf(c, &d->devTyp);
          break;
        case Tag::kDataStore: {
          DevInfDataStore* s = smlNew<DevInfDataStore>();
          // The empty store is linked first and filled afterwards. Should dataStore fail halfway,
          // the store is already reachable from the DevInf and is freed with it.
          if (!sAppend(&stores, s)) {
            smlLibFree(s);
            return noMemory();
          }
          ok = dataStore(c, s);
          break;
        }
        case Tag::kCTCap: {
          DevInfCTCap* cap = smlNew<DevInfCTCap>();
          if (!sAppend(&caps, cap)) {
            smlLibFree(cap);
            return noMemory();
          }
          // Each CTCap starts its own parameter list, so this tail begins anew for every one.
          PcdataList** params = &cap->paramNames;
          for (int32_t g = node(c).firstChild; ok && g >= 0; g = node(g).next) {
            if (node(g).tag == Tag::kCTType) ok = leaf(g, &cap->ctType);
            if (node(g).tag == Tag::kPropName) ok = leaf(g, &cap->propName);
            if (node(g).tag == Tag::kValEnum) ok = leaf(g, &cap->valEnum);
            if (node(g).tag == Tag::kParamName) ok = leafList(g, &params);
          }
          break;
        }
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // Item data: a text, meta information (an Anchor) or device information.
  bool data(int32_t i, Pcdata** slot) {
    // The first child decides how Data is read. Without children it is text, kept with its
    // surrounding whitespace because it may be the content of an item.
    const int32_t first = node(i).firstChild;
    if (first < 0) return leaf(i, slot, true);
    switch (node(first).tag) {
      case Tag::kDevInf:
        if (node(first).next >= 0) return bad("DevInf is not the only element in Data");
        return devInf(first, slot);
      case Tag::kAnchor:
      case Tag::kMem:
      case Tag::kType:
      case Tag::kFormat:
        // Passes Data itself, not the first child, since metInf walks the children of the node it
        // is given. Data holding an Anchor is thus read just like a Meta holding one.
        return metInf(i, slot);
      default:
        return bad("unexpected element in Data");
    }
  }

  bool items(int32_t i, ItemList*** tail) {
    Item* item = smlNew<Item>();
    ItemList* l = item ? smlNew<ItemList>() : nullptr;
    if (!l) {
      smlLibFree(item);
      return noMemory();
    }
    // The item joins the list before it is filled, and the tail moves to the new node's link so
    // that the next item follows in document order.
    l->item = item;
    **tail = l;
    *tail = &l->next;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kTarget:
          ok = sourceTarget(c, &item->target);
          break;
        case Tag::kSource:
          ok = sourceTarget(c, &item->source);
          break;
        case Tag::kMeta:
          ok = metInf(c, &item->meta);
          break;
        case Tag::kData:
          ok = data(c, &item->data);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  bool cred(int32_t i, Cred** slot) {
    // A repeated Cred adds to the same record.
    if (!*slot && !(*slot = smlNew<Cred>())) return noMemory();
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      if (node(c).tag == Tag::kMeta && !metInf(c, &(*slot)->meta)) return false;
      if (node(c).tag == Tag::kData && !leaf(c, &(*slot)->data)) return false;
    }
    return true;
  }

  bool syncHdr(int32_t i) {
    // The record goes straight into the member, so a failure in any child leaves it to the
    // destructor.
    if (!(hdr_ = smlNew<SyncHdr>())) return noMemory();
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kVerDTD:
          ok = leaf(c, &hdr_->verDTD);
          break;
        case Tag::kVerProto:
          ok = leaf(c, &hdr_->verProto);
          break;
        case Tag::kSessionID:
          ok = leaf(c, &hdr_->sessionID);
          break;
        case Tag::kMsgID:
          ok = leaf(c, &hdr_->msgID);
          break;
        case Tag::kTarget:
          ok = sourceTarget(c, &hdr_->target);
          break;
        case Tag::kSource:
          ok = sourceTarget(c, &hdr_->source);
          break;
        case Tag::kCred:
          ok = cred(c, &hdr_->cred);
          break;
        case Tag::kMeta:
          ok = metInf(c, &hdr_->meta);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // Takes over the element in either case: on failure it is freed here, and the caller must not
  // touch it again. Growing the arena moves the events but not the records they point to, so
  // callers may go on filling a record they have pushed.
  bool push(EventKind kind, void* element) {
    if (!events_.push(Event{kind, element})) {
      Event e{kind, element};
      sFreeEvent(e);
      return noMemory();
    }
    return true;
  }

  // Children every command may have: CmdID, Meta and Items.
  template <typename T>
  bool commandChildren(int32_t i, T* cmd) {
    ItemList** tail = &cmd->itemList;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kCmdID:
          ok = leaf(c, &cmd->cmdID);
          break;
        case Tag::kMeta:
          // The field test is made at compile time. A Status or an Alert has no meta, so a Meta
          // there is skipped; in the same way Data is skipped for Generic and Put, which have no
          // data of their own.
          if constexpr (requires { cmd->meta; }) ok = metInf(c, &cmd->meta);
          break;
        case Tag::kItem:
          ok = items(c, &tail);
          break;
        case Tag::kData:
          if constexpr (requires { cmd->data; }) ok = leaf(c, &cmd->data);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  bool generic(int32_t i, GenericKind kind, EventKind event) {
    Generic* g = smlNew<Generic>();
    if (!g) return noMemory();
    // The kind is stored in the record besides the event, so a callback can tell the three
    // commands apart from the record alone.
    g->kind = kind;
    if (!push(event, g)) return false;
    return commandChildren(i, g);
  }

  bool status(int32_t i) {
    Status* s = smlNew<Status>();
    if (!s) return noMemory();
    if (!push(EventKind::kStatus, s)) return false;
    PcdataList** targets = &s->targetRefList;
    PcdataList** sources = &s->sourceRefList;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kMsgRef:
          ok = leaf(c, &s->msgRef);
          break;
        case Tag::kCmdRef:
          ok = leaf(c, &s->cmdRef);
          break;
        case Tag::kCmd:
          ok = leaf(c, &s->cmd);
          break;
        case Tag::kTargetRef:
          ok = leafList(c, &targets);
          break;
        case Tag::kSourceRef:
          ok = leafList(c, &sources);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    // A second pass over the same children picks up CmdID, Data and Items. The references read
    // above fall into its default case and are skipped there.
    return commandChildren(i, s);
  }

  bool map(int32_t i) {
    Map* m = smlNew<Map>();
    if (!m) return noMemory();
    if (!push(EventKind::kMap, m)) return false;
    MapItemList** tail = &m->mapItemList;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kCmdID:
          ok = leaf(c, &m->cmdID);
          break;
        case Tag::kTarget:
          ok = sourceTarget(c, &m->target);
          break;
        case Tag::kSource:
          ok = sourceTarget(c, &m->source);
          break;
        case Tag::kMapItem: {
          MapItem* item = smlNew<MapItem>();
          MapItemList* l = item ? smlNew<MapItemList>() : nullptr;
          if (!l) {
            smlLibFree(item);
            return noMemory();
          }
          // Linked before its children are read, for the same reason as in items. The tail is a
          // local here, so one level of pointer suffices.
          l->item = item;
          *tail = l;
          tail = &l->next;
          for (int32_t g = node(c).firstChild; ok && g >= 0; g = node(g).next) {
            if (node(g).tag == Tag::kTarget) ok = sourceTarget(g, &item->target);
            if (node(g).tag == Tag::kSource) ok = sourceTarget(g, &item->source);
          }
          break;
        }
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // One command of SyncBody, or of a Sync when inSync.
  bool command(int32_t i, bool inSync) {
    // These commands are treated alike in SyncBody and in Sync. The refused ones get an error code
    // of their own, which lets the caller tell an unsupported command from a malformed message.
    switch (node(i).tag) {
      case Tag::kAdd:
        return generic(i, GenericKind::kAdd, EventKind::kAdd);
      case Tag::kDelete:
        return generic(i, GenericKind::kDelete, EventKind::kDelete);
      case Tag::kReplace:
        return generic(i, GenericKind::kReplace, EventKind::kReplace);
      case Tag::kGet:
        return refused("Get is not supported");
      case Tag::kResults:
        return refused("Results is not supported");
      case Tag::kCopy:
        return refused("Copy is not supported");
      case Tag::kExec:
        return refused("Exec is not supported");
      case Tag::kSearch:
        return refused("Search is not supported");
      case Tag::kAtomic:
        return refused("Atomic is not supported");
      case Tag::kSequence:
        return refused("Sequence is not supported");
      default:
        break;
    }
    // Inside a Sync, unknown elements are skipped, but known ones that don't belong there, such as
    // Alert or Put, refuse the message.
    if (inSync) {
      switch (node(i).tag) {
        case Tag::kCmdID:
        case Tag::kTarget:
        case Tag::kSource:
        case Tag::kMeta:
        case Tag::kUnknown:  // NoResp, Cred, NumberOfChanges, ...
          return true;
        default:
          return bad("unexpected element in Sync");
      }
    }
    switch (node(i).tag) {
      case Tag::kAlert: {
        Alert* a = smlNew<Alert>();
        if (!a) return noMemory();
        if (!push(EventKind::kAlert, a)) return false;
        return commandChildren(i, a);
      }
      case Tag::kPut: {
        Put* p = smlNew<Put>();
        if (!p) return noMemory();
        if (!push(EventKind::kPut, p)) return false;
        return commandChildren(i, p);
      }
      case Tag::kStatus:
        return status(i);
      case Tag::kMap:
        return map(i);
      default:
        // An unknown element ends up here as well: directly in SyncBody it is an error, unlike
        // within a Sync.
        return bad("unexpected element in SyncBody");
    }
  }

  bool sync(int32_t i) {
    Sync* s = smlNew<Sync>();
    if (!s) return noMemory();
    // The start event is queued before the children are read, which puts it ahead of the commands.
    // Its record is still being filled, yet nothing is dispatched until decoding is over, so
    // startSync sees even a Target that follows a command.
    if (!push(EventKind::kStartSync, s)) return false;
    for (int32_t c = node(i).firstChild; c >= 0; c = node(c).next) {
      bool ok = true;
      switch (node(c).tag) {
        case Tag::kCmdID:
          ok = leaf(c, &s->cmdID);
          break;
        case Tag::kTarget:
          ok = sourceTarget(c, &s->target);
          break;
        case Tag::kSource:
          ok = sourceTarget(c, &s->source);
          break;
        case Tag::kMeta:
          ok = metInf(c, &s->meta);
          break;
        default:
          ok = command(c, true);
          break;
      }
      if (!ok) return false;
    }
    // Closes the bracket: a Sync with an Add and a Delete gives the events kStartSync, kAdd,
    // kDelete, kEndSync.
    return push(EventKind::kEndSync, nullptr);
  }

  const Tree& t_;
  SyncHdr* hdr_ = nullptr;
  Arena<Event> events_;
  bool final_ = false;
  int error_ = SML_ERR_OK;
  const char* reason_ = nullptr;
};

// Parses the bytes into the tree; SML_ERR_OK or the failure.
int sParse(Tree* tree, const uint8_t* data, int32_t length, const char** reason) {
  // Expat's own memory comes from the port too. The suite is static, so it outlasts any parser
  // made with it.
  static const XML_Memory_Handling_Suite kMemory = {sExpatMalloc, sExpatRealloc, sExpatFree};
  const XML_Char separator[] = {kSeparator, 0};
  XML_Parser parser = XML_ParserCreate_MM(nullptr, &kMemory, separator);
  if (!parser) {
    *reason = "out of memory";
    return SML_ERR_NOT_ENOUGH_SPACE;
  }
  // The handlers need the parser to stop it from within, and they see only the tree.
  tree->parser = parser;
  // Room for a typical message up front: about one element per 16 bytes.
  if (!tree->nodes.reserve(length / 16 + 16) || !tree->text.reserve(length + 1) || !tree->stack.reserve(kMaxDepth)) {
    XML_ParserFree(parser);
    tree->parser = nullptr;
    *reason = "out of memory";
    return SML_ERR_NOT_ENOUGH_SPACE;
  }
  XML_SetUserData(parser, tree);
  XML_SetElementHandler(parser, sStartElement, sEndElement);
  XML_SetCharacterDataHandler(parser, sCharacters);
  XML_SetStartDoctypeDeclHandler(parser, sDoctype);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // The whole message goes in with one call marked as final, so a truncated document is reported
  // as an error rather than as waiting for more.
  const XML_Status status = XML_Parse(parser, reinterpret_cast<const char*>(data), length, XML_TRUE);
  int result = SML_ERR_OK;
  // The flags are looked at before the status, because a stop from a handler also makes XML_Parse
  // fail, and expat would then merely report an aborted parse.
  if (tree->doctype) {
    *reason = "document type declaration";
    result = SML_ERR_XML_DOCUMENT;
  } else if (tree->failed) {
    *reason = tree->stack.size() >= kMaxDepth ? "elements nested too deep" : "out of memory";
    result = tree->stack.size() >= kMaxDepth ? SML_ERR_XML_DOCUMENT : SML_ERR_NOT_ENOUGH_SPACE;
  } else if (status != XML_STATUS_OK) {
    *reason = XML_ErrorString(XML_GetErrorCode(parser));
    result = SML_ERR_XML_DOCUMENT;
  } else if (tree->nodes.size() == 0) {
    *reason = "no element";
    result = SML_ERR_XML_DOCUMENT;
  }
  // The reason stays valid after this, since XML_ErrorString returns static text.
  XML_ParserFree(parser);
  tree->parser = nullptr;
  return result;
}

// Delivers a decoded message as startMessage, then the events in order, then endMessage. The
// records are lent to the callbacks and freed right after each returns, so a callback must copy
// what it wants to keep.
int sDispatch(const Callbacks& cb, InstanceID id, void* user, Decoder& d) {
  SyncHdr* hdr = d.takeHeader();
  const int headerResult = cb.startMessage ? cb.startMessage(id, user, hdr) : SML_ERR_CALLBACK;
  // Freed before the result is examined, so both outcomes release it.
  smlFreeSyncHdr(hdr);
  if (headerResult != 0) return SML_ERR_CALLBACK;
  Arena<Event>& events = d.events();
  for (int32_t i = 0; i < events.size(); ++i) {
    Event& e = events[i];
    int r = 0;
    switch (e.kind) {
      case EventKind::kStartSync:
        // A missing callback is noticed only when its event comes up; by then the earlier events
        // have been delivered. The events not yet reached are freed by the decoder's destructor.
        if (!cb.startSync) return SML_ERR_CALLBACK;
        cb.startSync(id, user, static_cast<Sync*>(e.element));
        break;
      case EventKind::kEndSync:
        if (!cb.endSync) return SML_ERR_CALLBACK;
        // Among the event callbacks this is the one whose result is examined; a nonzero value ends
        // the dispatch. For the others r stays 0.
        r = cb.endSync(id, user);
        break;
      case EventKind::kAdd:
        if (!cb.add) return SML_ERR_CALLBACK;
        cb.add(id, user, static_cast<Generic*>(e.element));
        break;
      case EventKind::kDelete:
        if (!cb.deleteCmd) return SML_ERR_CALLBACK;
        cb.deleteCmd(id, user, static_cast<Generic*>(e.element));
        break;
      case EventKind::kReplace:
        if (!cb.replace) return SML_ERR_CALLBACK;
        cb.replace(id, user, static_cast<Generic*>(e.element));
        break;
      case EventKind::kAlert:
        if (!cb.alert) return SML_ERR_CALLBACK;
        cb.alert(id, user, static_cast<Alert*>(e.element));
        break;
      case EventKind::kPut:
        if (!cb.put) return SML_ERR_CALLBACK;
        cb.put(id, user, static_cast<Put*>(e.element));
        break;
      case EventKind::kMap:
        if (!cb.map) return SML_ERR_CALLBACK;
        cb.map(id, user, static_cast<Map*>(e.element));
        break;
      case EventKind::kStatus:
        if (!cb.status) return SML_ERR_CALLBACK;
        cb.status(id, user, static_cast<Status*>(e.element));
        break;
    }
    // Freeing each event at once keeps memory falling during a long message instead of holding
    // everything to the end.
    sFreeEvent(e);
    if (r != 0) return SML_ERR_CALLBACK;
  }
  // The argument tells whether a Final stood in the body. Reached only if the callbacks before it
  // let the message pass.
  if (!cb.endMessage || cb.endMessage(id, user, d.final()) != 0) return SML_ERR_CALLBACK;
  return SML_ERR_OK;
}

}  // namespace

int sProcessMessage(Instance* inst, const uint8_t* data, int32_t length) {
  // The callbacks may end the instance; keep what dispatch needs.
  const Callbacks callbacks = inst->callbacks;
  void* const user = inst->userData;
  const InstanceID id = inst->id;
  // Points to string constants, so it can still be printed after tree and decoder are gone.
  const char* reason = nullptr;
  int result = SML_ERR_OK;
  {
    // The inner block frees the tree and the decoder before the result is logged. The tree has its
    // own copy of the text, so the received bytes are not read again after sParse, even if a
    // callback releases them.
    Tree tree;
    result = sParse(&tree, data, length, &reason);
    if (result == SML_ERR_OK) {
      // The decoder refers to the tree, so it is declared after it and destroyed first.
      Decoder decoder(tree);
      if (!decoder.decode()) {
        result = decoder.error();
        reason = decoder.reason();
      } else {
        // From here on the instance may no longer exist, so the code uses the copies taken at the
        // top and does not touch inst again.
        result = sDispatch(callbacks, id, user, decoder);
        if (result != SML_ERR_OK) reason = "a callback failed";
      }
    }
  }
  if (result != SML_ERR_OK) ov_dbgprintf("syncml: received message refused: %s\n", reason ? reason : "unknown");
  return result;
}

}  // namespace syncml::detail
