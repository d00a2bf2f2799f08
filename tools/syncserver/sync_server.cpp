// The stand-in SyncML server: frames, the store, one session per connection.
#include "tools/syncserver/sync_server.h"

#include <arpa/inet.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/rspack/rs_writer.h"

namespace syncserver {

namespace {

// Answers SyncML clients on a loopback TCP port and keeps their records in memory and, when a path
// is set, in a text file. One thread takes one connection at a time: it reads a frame, unpacks it,
// parses the XML, applies the client's changes to the store, queues the server's own changes and
// sends a framed reply. Text commands reach the same store, clock and fault settings from the
// caller's thread, so one mutex covers each message and each command. A session goes through login
// and alert, client data, server data and a closing message that records the anchor; pending
// changes are kept per device and outlast a broken session.
void put16(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}
// Least significant byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02
// 01. The caller makes sure that four bytes exist from at on.
void put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t get32(const char* p) {
  uint32_t v = 0;
  // The step through uint8_t matters where char is signed: a byte 0x80 would otherwise widen to
  // 0xFFFFFF80 and spoil the higher bytes.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  return v;
}

// Unsigned decimal u32; false for anything else.
bool parseU32(const std::string& s, uint32_t* out) {
  // Ten digits are the length of 4294967295, the largest value. The limit also keeps v far below
  // the range of 64 bits, so the loop cannot overflow before the final test refuses 4294967296.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Makes any byte string a single word for the store file: "AZ" becomes "415a". Empty input becomes
// "-", because an empty field would vanish when parse() splits the line at spaces and shift the
// fields after it.
std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out.empty() ? "-" : out;
}
std::string unhex(const std::string& s) {
  if (s == "-") return {};
  std::string out;
  // std::stoi throws on a pair that does not start with a hex digit; Store::parse catches that and
  // rejects the whole text.
  for (size_t i = 0; i + 1 < s.size(); i += 2) out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

// Enough for element content, which is where Reply::el puts it. Quotes stay as they are, so the
// result does not suit attribute values.
std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string swapCase(std::string s) {
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
  }
  return s;
}

// Unix seconds moved forward by 28800, which is eight hours: 1000 gives 29800. Record times from
// clients are compared with this clock, so both sides have to count the same way.
uint32_t syncClockNow() { return static_cast<uint32_t>(std::time(nullptr)) + 28800u; }

// ---- the store ----

struct Record {
  std::string data;
  // Time of the last change; the later time wins when the device and the server both changed the
  // record.
  uint32_t time = 0;
  // Goes up with each change to an existing record. A reply notes the value it was queued with, so
  // a later confirmation can tell whether the record has changed again since.
  uint32_t rev = 1;
};

// What is left of a deleted record for a device that still holds it. The luid is copied here
// because the mapping goes away together with the record.
struct PendingDelete {
  uint32_t luid = 0;
  uint32_t time = 0;
};

// What the server knows about one client device between sessions. The two maps are inverses of
// each other, so pairs go in and out through map(), unmapGuid() and dropMap() alone. The pending
// sets, keyed by guid, hold changes that the device has not confirmed yet.
struct Device {
  std::string anchor;
  bool hasAnchor = false;
  std::map<uint32_t, uint32_t> guidToLuid;
  std::map<uint32_t, uint32_t> luidToGuid;
  std::set<uint32_t> pendingReplace;
  std::map<uint32_t, PendingDelete> pendingDelete;

  // Frees both ends first, so the pairing stays one to one. With 1-10 and 2-20 present, map(1, 20)
  // removes 1-10, then 2-20, and leaves just 1-20.
  void map(uint32_t guid, uint32_t luid) {
    unmapGuid(guid);
    auto old = luidToGuid.find(luid);
    if (old != luidToGuid.end()) unmapGuid(old->second);
    guidToLuid[guid] = luid;
    luidToGuid[luid] = guid;
  }
  // Takes the guid by value on purpose: map() passes old->second, which lives in the very entry
  // that is erased here.
  void unmapGuid(uint32_t guid) {
    auto it = guidToLuid.find(guid);
    if (it == guidToLuid.end()) return;
    luidToGuid.erase(it->second);
    guidToLuid.erase(it);
  }
  // Pending changes go too, since they speak of luids the device no longer vouches for. The anchor
  // stays as it was.
  void dropMap() {
    guidToLuid.clear();
    luidToGuid.clear();
    pendingReplace.clear();
    pendingDelete.clear();
  }
};

struct Store {
  // Only grows and is saved with the store, so the guid of a deleted record is not handed out
  // again while a device may still have a pending delete for it.
  uint32_t nextGuid = 1;
  std::map<uint32_t, Record> records;
  std::map<std::string, Device> devices;

  // A change made on the server side or by another device: every device that
  // holds the record hears of it.
  void changed(uint32_t guid, const std::string* except) {
    for (auto& [id, d] : devices) {
      // A null except means that the change came from the server side and no device is left out.
      // Devices without the record need no note: buildSync sees that it is missing from their map
      // and sends an Add.
      if (except && id == *except) continue;
      if (d.guidToLuid.count(guid)) d.pendingReplace.insert(guid);
    }
  }
  void removed(uint32_t guid, uint32_t time, const std::string* except) {
    records.erase(guid);
    for (auto& [id, d] : devices) {
      auto it = d.guidToLuid.find(guid);
      if (it == d.guidToLuid.end()) continue;
      d.pendingReplace.erase(guid);
      // The device that made the deletion itself gets no pending delete, but loses its mapping
      // like the others. The luid must be read before unmapGuid, which invalidates the iterator.
      if (!except || id != *except) d.pendingDelete[guid] = PendingDelete{it->second, time};
      d.unmapGuid(guid);
    }
  }
  // Leaves no note with any device: a record absent from a device's map is by itself due to be
  // sent there as an Add.
  uint32_t add(const std::string& data, uint32_t time) {
    uint32_t g = nextGuid++;
    records[g] = Record{data, time, 1};
    return g;
  }

  // One line per fact, with fields split by spaces and free text in hex. Record 7 with the bytes
  // "A", time 100 and revision 2 becomes "record 7 100 2 41". A missing anchor is written as "!",
  // which differs from "-", an anchor that is present but empty.
  std::string serialise() const {
    std::ostringstream o;
    o << "syncserver-store 1\nnext " << nextGuid << "\n";
    for (const auto& [g, r] : records)
      o << "record " << g << " " << r.time << " " << r.rev << " " << hex(r.data) << "\n";
    for (const auto& [id, d] : devices) {
      o << "device " << hex(id) << " " << (d.hasAnchor ? hex(d.anchor) : std::string("!")) << "\n";
      for (const auto& [g, l] : d.guidToLuid) o << "map " << hex(id) << " " << g << " " << l << "\n";
      for (uint32_t g : d.pendingReplace) o << "prep " << hex(id) << " " << g << "\n";
      for (const auto& [g, p] : d.pendingDelete)
        o << "pdel " << hex(id) << " " << g << " " << p.luid << " " << p.time << "\n";
    }
    return o.str();
  }
  // Fills an empty store from the text of serialise(). On false the store may be half filled, so
  // the caller should parse into a spare one, as load() does. Lines of an unknown kind are
  // skipped.
  bool parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "syncserver-store 1") return false;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string kind, a, b, c, e;
      // Reads up to five fields; the ones a line lacks stay empty. An empty field where a number
      // is needed makes std::stoul throw, and the text is refused.
      l >> kind >> a >> b >> c >> e;
      try {
        if (kind == "next") {
          nextGuid = static_cast<uint32_t>(std::stoul(a));
        } else if (kind == "record") {
          records[static_cast<uint32_t>(std::stoul(a))] =
              Record{unhex(e), static_cast<uint32_t>(std::stoul(b)), static_cast<uint32_t>(std::stoul(c))};
        } else if (kind == "device") {
          Device& d = devices[unhex(a)];
          d.hasAnchor = b != "!";
          d.anchor = d.hasAnchor ? unhex(b) : std::string();
        } else if (kind == "map") {
          // Just one direction of the mapping is in the file; going through map() rebuilds the
          // other one as well.
          devices[unhex(a)].map(static_cast<uint32_t>(std::stoul(b)), static_cast<uint32_t>(std::stoul(c)));
        } else if (kind == "prep") {
          devices[unhex(a)].pendingReplace.insert(static_cast<uint32_t>(std::stoul(b)));
        } else if (kind == "pdel") {
          devices[unhex(a)].pendingDelete[static_cast<uint32_t>(std::stoul(b))] =
              PendingDelete{static_cast<uint32_t>(std::stoul(c)), static_cast<uint32_t>(std::stoul(e))};
        }
      } catch (...) {
        return false;
      }
    }
    return true;
  }
};

// ---- faults ----

struct Faults {
  bool gzip = false;
  int nonfinal = 0;  // items per server message; 0: as many as fit
  // One-shot cuts: message numbers counted per session from 1.
  int cutIn = 0;   // close after reading client message N, before answering
  // The message counters are at least 1 when they are compared, so 0 switches a cut off. A cut
  // that fires is set back to 0, and a client that connects again gets through.
  int cutOut = 0;  // close after writing server message N
  int cutMid = 0;  // write half of server message N, then close
  int stall = 0;   // never answer client message N
  // Held as int so that a test can ask for any number; replyFrame narrows it to the width of the
  // header field.
  int product = kProduct;
  int store = kStoreId;
  int lengthDelta = 0;                // added to the announced length
  bool badGzip = false;               // flag set, body not gzip
  int gzipSizeDelta = 0;              // added to the gzip size field
  size_t pad = 0;                     // plain body padded to this many bytes
  std::map<std::string, int> status;  // answer code for a client command name
  // Adds a Get command for device information to the replies of accepted messages.
  bool get = false;
  // Sends the session id back with upper and lower case swapped.
  bool sessionCase = false;
  // Answers the client's Alert with 203, refresh from the client, whatever the anchors say.
  bool switch203 = false;
};

// ---- SyncML messages ----

struct Item {
  // The flags tell a missing element from an empty one. A change without Data is ignored, while
  // one with empty Data is applied.
  bool hasTarget = false, hasSource = false, hasData = false;
  std::string targetUri, targetName, sourceUri, sourceName, data;
  std::string anchorLast, anchorNext;
};

// One shape for all commands; fields that a command lacks stay empty. The reference fields and
// data matter for a Status, whose data is the answer code.
struct Command {
  std::string name, cmdId, msgRef, cmdRef, cmd, data;
  std::vector<std::string> targetRefs, sourceRefs;
  std::vector<Item> items;
  std::vector<Command> children;  // of a Sync
};

struct Message {
  std::string verDtd, verProto, sessionId, msgId, targetUri, sourceUri, credType, credData;
  bool hasCred = false;
  bool final = false;
  std::vector<Command> commands;
};

// libxml2 keeps a declared namespace prefix apart from the name, so the comparisons built on this
// ignore namespaces.
const char* localName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

bool isElement(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::string(localName(n)) == name;
}

// Looks at direct children and returns the first match. Null goes in and comes out, so lookups can
// be chained through missing elements without a test at each step.
const xmlNode* child(const xmlNode* n, const char* name) {
  if (!n) return nullptr;
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (isElement(c, name)) return c;
  }
  return nullptr;
}

std::string text(const xmlNode* n) {
  if (!n) return {};
  // libxml2 hands over a fresh copy that has to be released with xmlFree; the std::string takes
  // the bytes before that.
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

// Walks down one name per level. A missing level turns n into null, and the result is then an
// empty string.
std::string path(const xmlNode* n, std::initializer_list<const char*> names) {
  for (const char* name : names) n = child(n, name);
  return text(n);
}

void readAnchor(const xmlNode* meta, Item* item) {
  const xmlNode* anchor = child(meta, "Anchor");
  if (!anchor) return;
  item->anchorLast = text(child(anchor, "Last"));
  item->anchorNext = text(child(anchor, "Next"));
}

Item readItem(const xmlNode* n) {
  Item it;
  if (const xmlNode* t = child(n, "Target")) {
    it.hasTarget = true;
    it.targetUri = text(child(t, "LocURI"));
    it.targetName = text(child(t, "LocName"));
  }
  if (const xmlNode* s = child(n, "Source")) {
    it.hasSource = true;
    it.sourceUri = text(child(s, "LocURI"));
    it.sourceName = text(child(s, "LocName"));
  }
  if (const xmlNode* d = child(n, "Data")) {
    it.hasData = true;
    it.data = text(d);
  }
  readAnchor(child(n, "Meta"), &it);
  return it;
}

Command readCommand(const xmlNode* n) {
  Command c;
  c.name = localName(n);
  c.cmdId = text(child(n, "CmdID"));
  c.msgRef = text(child(n, "MsgRef"));
  c.cmdRef = text(child(n, "CmdRef"));
  c.cmd = text(child(n, "Cmd"));
  // This is the command's own Data. The Data of an Item sits one level deeper and is kept with
  // that item.
  c.data = text(child(n, "Data"));
  for (const xmlNode* k = n->children; k; k = k->next) {
    if (isElement(k, "TargetRef")) c.targetRefs.push_back(text(k));
    if (isElement(k, "SourceRef")) c.sourceRefs.push_back(text(k));
    // MapItem has the same Target and Source layout as Item, so the handling of Map can walk the
    // same list.
    if (isElement(k, "Item") || isElement(k, "MapItem")) c.items.push_back(readItem(k));
    // In a Sync, whatever is not one of its own header elements is taken as a nested command, in
    // document order. That order counts, since handle() applies the changes one after another.
    if (c.name == "Sync" && k->type == XML_ELEMENT_NODE && !isElement(k, "CmdID") && !isElement(k, "Target") &&
        !isElement(k, "Source") && !isElement(k, "Meta") && !isElement(k, "Cred") && !isElement(k, "NumberOfChanges")) {
      c.children.push_back(readCommand(k));
    }
  }
  return c;
}

// Fills m and returns true when the text is well-formed and has a SyncML root with both SyncHdr
// and SyncBody. Otherwise m stays untouched. Single header fields may still be missing and are
// then empty; handle() judges them.
bool parseMessage(const std::string& body, Message* m) {
  xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "message.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  bool ok = false;
  const xmlNode* root = xmlDocGetRootElement(doc);
  // No document type: nothing may define entities or fetch anything.
  if (!doc->intSubset && !doc->extSubset && isElement(root, "SyncML")) {
    const xmlNode* hdr = child(root, "SyncHdr");
    const xmlNode* body2 = child(root, "SyncBody");
    if (hdr && body2) {
      ok = true;
      m->verDtd = text(child(hdr, "VerDTD"));
      m->verProto = text(child(hdr, "VerProto"));
      m->sessionId = text(child(hdr, "SessionID"));
      m->msgId = text(child(hdr, "MsgID"));
      m->targetUri = path(hdr, {"Target", "LocURI"});
      m->sourceUri = path(hdr, {"Source", "LocURI"});
      if (const xmlNode* cred = child(hdr, "Cred")) {
        m->hasCred = true;
        m->credType = path(cred, {"Meta", "Type"});
        m->credData = text(child(cred, "Data"));
      }
      for (const xmlNode* c = body2->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (isElement(c, "Final")) {
          m->final = true;
        } else {
          m->commands.push_back(readCommand(c));
        }
      }
    }
  }
  // Reached by accepted and refused documents alike; what is needed has been copied into strings,
  // so nothing points into the tree.
  xmlFreeDoc(doc);
  return ok;
}

// ---- the reply writer ----

class Reply {
 public:
  // The caller passes the client's Source as target and its Target as source, because the reply
  // travels the other way.
  Reply(const std::string& sessionId, uint32_t msgId, const std::string& target, const std::string& source) {
    out_ = "<SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto>";
    out_ += el("SessionID", sessionId) + el("MsgID", std::to_string(msgId));
    out_ += "<Target>" + el("LocURI", target) + "</Target><Source>" + el("LocURI", source) + "</Source></SyncHdr>";
    out_ += "<SyncBody>";
  }
  // Escapes the value but not the name, so the name has to be a plain literal.
  static std::string el(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + xmlEscape(value) + "</" + name + ">";
  }
  // Ids start at 1 in each reply. Status, Alert, Sync and the commands inside a Sync draw from
  // this one counter, which keeps an id unique within its message.
  uint32_t nextId() { return ++cmdId_; }
  // Null references leave their element out. anchorNext is given for an Alert, where the client
  // gets its own Next anchor back.
  void status(const std::string& msgRef, const std::string& cmdRef, const std::string& cmd,
              const std::string* targetRef, const std::string* sourceRef, int code,
              const std::string* anchorNext = nullptr) {
    out_ += "<Status>" + el("CmdID", std::to_string(nextId())) + el("MsgRef", msgRef) + el("CmdRef", cmdRef) +
            el("Cmd", cmd);
    if (targetRef) out_ += el("TargetRef", *targetRef);
    if (sourceRef) out_ += el("SourceRef", *sourceRef);
    out_ += el("Data", std::to_string(code));
    if (anchorNext)
      out_ += "<Item><Data><Anchor xmlns=\"syncml:metinf\">" + el("Next", *anchorNext) + "</Anchor></Data></Item>";
    out_ += "</Status>";
  }
  // Appends ready-made XML without escaping; the values in it must have gone through el() already.
  void raw(const std::string& xml) { out_ += xml; }
  size_t size() const { return out_.size(); }
  // pad is the wished total size. With 600 bytes written, a tail of 28 bytes and pad 1000, 372
  // spaces go in. A body that is already longer is not cut.
  std::string finish(bool final, size_t pad) {
    std::string tail = std::string(final ? "<Final/>" : "") + "</SyncBody></SyncML>";
    // Padding goes before Final, so Final stays at the end of the body.
    if (out_.size() + tail.size() < pad) out_.append(pad - out_.size() - tail.size(), ' ');
    return out_ + tail;
  }

 private:
  std::string out_;
  uint32_t cmdId_ = 0;
};

// ---- sessions ----

enum class Kind { Alert, Add, Replace, Delete };

// A queued change names its record but holds no bytes; itemXml reads those when the item is
// written. luid stays 0 for an Add, since the device has yet to choose one, and an Alert uses none
// of the numbers.
struct OutItem {
  Kind kind;
  uint32_t guid = 0;
  uint32_t luid = 0;
  uint32_t rev = 0;
};

// Remembers what one command of the last reply carried, so that confirm() can trace a Status by
// command id back to its records.
struct SentCommand {
  std::string cmdId;
  Kind kind;
  std::vector<OutItem> items;
};

// State of one connection, lost when it closes. Unsent queue entries are no loss: they were
// derived from the store and the device's pending sets, and the next session derives them again.
struct Session {
  bool authed = false;
  std::string sessionId, device;
  int clientMsgs = 0, serverMsgs = 0;
  // The sync type chosen for this session: 200 two-way, 201 slow sync, 203 refresh from the
  // client.
  uint32_t alert = 0;
  // The client's Next anchor is held here and reaches the device when the session completes, not
  // before.
  std::string clientNext;
  bool syncBuilt = false;
  std::deque<OutItem> queue;
  std::vector<SentCommand> lastSent;
  bool closeAfterReply = false;
  bool done = false;
};

// Gives both the element name written to the client and the name that a Status has to repeat in
// Cmd to count as an answer.
const char* kindName(Kind k) {
  switch (k) {
    case Kind::Add:
      return "Add";
    case Kind::Replace:
      return "Replace";
    case Kind::Delete:
      return "Delete";
    default:
      return "Alert";
  }
}

constexpr const char* kServerDb = "./Recordpoi";
constexpr size_t kMessageBudget = 15000;  // clients read at most 19999 bytes

// TCP may deliver a frame in pieces, so this goes on until n bytes are there. An error and a
// connection closed early both give false; what was read by then is of no use.
bool readAll(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, buf + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool writeAll(int fd, const char* buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
    // would end the whole program by default.
    ssize_t w = ::send(fd, buf + put, n - put, MSG_NOSIGNAL);
    if (w <= 0) return false;
    put += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

// ---- frames ----

std::string encodeHeader(const FrameHeader& h) {
  // Layout: product at 0, store at 1 and 2, flag at 3, compressed length at 6 to 9, plain length
  // at 10 to 13, low bytes first. Bytes 4 and 5 stay zero.
  std::string s(kFrameHeader, '\0');
  s[0] = static_cast<char>(h.product);
  put16(&s, 1, h.store);
  s[3] = static_cast<char>(h.flag);
  put32(&s, 6, h.compressedLength);
  put32(&s, 10, h.plainLength);
  return s;
}

// Reads the layout of encodeHeader and needs at least 14 bytes at b. Bytes 4 and 5 are ignored,
// and no value is checked here; serve() does that.
FrameHeader decodeHeader(const char* b) {
  FrameHeader h;
  h.product = static_cast<uint8_t>(b[0]);
  h.store = static_cast<uint16_t>(static_cast<uint8_t>(b[1]) | (static_cast<uint8_t>(b[2]) << 8));
  h.flag = static_cast<uint8_t>(b[3]);
  h.compressedLength = get32(b + 6);
  h.plainLength = get32(b + 10);
  return h;
}

// Builds an uncompressed frame: beyond the plain length, the fields keep the defaults of
// FrameHeader.
std::string frame(const std::string& body) {
  FrameHeader h;
  h.plainLength = static_cast<uint32_t>(body.size());
  return encodeHeader(h) + body;
}

std::string gzip(const std::string& bytes) { return rspack::gzipBytes(bytes); }

bool gunzip(const std::string& stream, std::string* out, size_t limit) {
  z_stream zs{};
  // 31 is 15 for the largest window plus 16, which tells zlib to accept a gzip wrapper and nothing
  // else.
  if (inflateInit2(&zs, 31) != Z_OK) return false;
  out->clear();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  char buf[16384];
  int r = Z_OK;
  while (r == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    r = inflate(&zs, Z_NO_FLUSH);
    out->append(buf, sizeof buf - zs.avail_out);
    // The size is tested after each block of at most 16384 bytes, so a small stream that unpacks
    // to a huge one is stopped at most one block past the limit.
    if (out->size() > limit) r = Z_DATA_ERROR;
    // Input used up while the output buffer still has room means that the stream was cut short.
    // Ending here turns that into a failure.
    if (r == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) r = Z_BUF_ERROR;
  }
  // Success needs the end of the stream with its checksum verified, and no bytes left over after
  // it. On false, out may hold part of the data.
  bool ok = r == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return ok;
}

// ---- the server ----

struct Server::Impl {
  Options options;
  // Guards store, faults, clock and completed, which the server thread and the callers of
  // command() share. It is not held during socket reads and writes, so a slow client does not
  // block commands.
  std::mutex lock;
  Store store;
  Faults faults;
  // 0 means the system clock; any other value stands still as the current time until it is set
  // again.
  uint32_t clock = 0;
  int completed = 0;
  // -1 means not running; start() and stop() decide by it.
  int listenFd = -1;
  // Lets stop() reach the connection that the server thread is busy with; -1 while there is none.
  std::atomic<int> connFd{-1};
  std::atomic<bool> stopping{false};
  std::thread thread;
  uint16_t port = 0;

  uint32_t now() const { return clock ? clock : syncClockNow(); }

  // Writes a second file and renames it over the first, so the store file is not seen half
  // written. The inner block closes the stream before the rename. Without a path the store lives
  // in memory alone.
  void save() {
    if (options.storePath.empty()) return;
    const std::string tmp = options.storePath + ".tmp";
    {
      std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
      o << store.serialise();
      if (!o) return;
    }
    std::rename(tmp.c_str(), options.storePath.c_str());
  }

  void load() {
    if (options.storePath.empty()) return;
    std::ifstream in(options.storePath, std::ios::binary);
    if (!in) return;
    std::stringstream s;
    s << in.rdbuf();
    Store loaded;
    // A text that does not parse leaves the current store as it is, instead of a half-read one.
    if (loaded.parse(s.str())) store = std::move(loaded);
  }

  // The code the server answers a client command with.
  int answerFor(const std::string& cmd) const {
    auto it = faults.status.find(cmd);
    return it == faults.status.end() ? 200 : it->second;
  }

  // ---- client changes ----

  uint32_t itemTime(const Item& it) const {
    // A client sends the time of a change as the LocName of the item's Source. Without a valid
    // number the change counts as made now.
    uint32_t t = 0;
    return parseU32(it.sourceName, &t) ? t : now();
  }

  void applyReplace(Session& s, Device& d, uint32_t guid, const Item& it) {
    uint32_t t = itemTime(it);
    auto rec = store.records.find(guid);
    if (rec != store.records.end()) {
      // Conflicts go to the later change.
      if (d.pendingReplace.count(guid) && rec->second.time > t) return;
      rec->second.data = it.data;
      rec->second.time = t;
      ++rec->second.rev;
      // The device now has the newest version and needs no Replace; the other devices holding the
      // record do.
      d.pendingReplace.erase(guid);
      store.changed(guid, &s.device);
    }
  }

  // One item of a client Add, Replace or Delete (already answered 200).
  void applyItem(Session& s, Device& d, const std::string& cmd, const Item& it) {
    // The item's Source is the device's own id for the record. An item whose id is not a plain
    // number is skipped.
    uint32_t luid = 0;
    if (!parseU32(it.sourceUri, &luid)) return;
    auto mapped = d.luidToGuid.find(luid);
    if (cmd == "Delete") {
      if (mapped == d.luidToGuid.end()) {  // unknown, or deleted here too
        // Both sides deleted the record, so the pending delete is settled and need not be sent.
        // The loop leaves right after the erase, as the iterator is no longer valid.
        for (auto p = d.pendingDelete.begin(); p != d.pendingDelete.end(); ++p) {
          if (p->second.luid == luid) {
            d.pendingDelete.erase(p);
            break;
          }
        }
        return;
      }
      uint32_t guid = mapped->second;
      auto rec = store.records.find(guid);
      if (rec != store.records.end() && d.pendingReplace.count(guid) && rec->second.time > itemTime(it)) {
        // The server's change is later: the device gets the record back.
        d.pendingReplace.erase(guid);
        // Without its mapping the record looks missing on the device, and buildSync sends it as an
        // Add.
        d.unmapGuid(guid);
        return;
      }
      store.removed(guid, itemTime(it), &s.device);
      return;
    }
    if (!it.hasData) return;
    if (mapped != d.luidToGuid.end()) {  // a repeated Add counts as a Replace
      applyReplace(s, d, mapped->second, it);
      return;
    }
    // The device has changed a record that the server deleted. As in applyReplace, a tie in time
    // goes to the device.
    for (auto& [guid, p] : d.pendingDelete) {
      if (p.luid != luid) continue;
      if (p.time > itemTime(it)) return;  // deleted later on the server
      // Changed after the server's delete: the record comes back.
      uint32_t g = guid;
      d.pendingDelete.erase(g);
      store.records[g] = Record{it.data, itemTime(it), 1};
      d.map(g, luid);
      // Devices that have not confirmed the delete still hold the record under their old luid.
      // They get the mapping back and a Replace with the new bytes in place of the delete.
      for (auto& [id, other] : store.devices) {
        auto od = other.pendingDelete.find(g);
        if (id == s.device || od == other.pendingDelete.end()) continue;
        other.map(g, od->second.luid);
        other.pendingDelete.erase(od);
        other.pendingReplace.insert(g);
      }
      return;
    }
    if (s.alert == 201) {
      // A slow sync matches records the device already holds by their bytes.
      for (const auto& [guid, r] : store.records) {
        // Records the device already holds are passed over, so equal items do not share one
        // record. If items 5 and 6 have the same bytes and just record 9 matches, 5 is paired with
        // 9 and 6 becomes a new record.
        if (!d.guidToLuid.count(guid) && r.data == it.data) {
          d.map(guid, luid);
          return;
        }
      }
    }
    d.map(store.add(it.data, itemTime(it)), luid);
  }

  // Settles pending changes once the client has answered for them. The search covers the last
  // reply, since emit() clears the list each time. A code other than 200 leaves the changes
  // pending for a later session.
  void confirm(Session& s, Device& d, const Command& st) {
    int code = std::atoi(st.data.c_str());
    for (const SentCommand& sent : s.lastSent) {
      if (sent.cmdId != st.cmdRef || st.cmd != kindName(sent.kind)) continue;
      if (code != 200) return;
      for (const OutItem& it : sent.items) {
        // A Status may name single items by luid or guid; then just those are settled. Without any
        // references it speaks for the whole command.
        if (!st.targetRefs.empty() || !st.sourceRefs.empty()) {
          const std::string luid = std::to_string(it.luid), guid = std::to_string(it.guid);
          bool named = false;
          for (const auto& r : st.targetRefs) named |= r == luid;
          for (const auto& r : st.sourceRefs) named |= r == guid;
          if (!named) continue;
        }
        if (it.kind == Kind::Replace) {
          auto rec = store.records.find(it.guid);
          // A different revision means that the record was changed after it was queued, so the
          // Replace stays pending. An Add needs nothing here: the client's Map is what ties it to
          // a luid.
          if (rec == store.records.end() || rec->second.rev == it.rev) d.pendingReplace.erase(it.guid);
        } else if (it.kind == Kind::Delete) {
          d.pendingDelete.erase(it.guid);
        }
      }
      return;
    }
  }

  // The server's changes for the device, queued once the client's data is in.
  void buildSync(Session& s, Device& d) {
    s.syncBuilt = true;
    if (s.alert == 203) {
      // Refresh from the client: what the device does not hold goes.
      std::vector<uint32_t> gone;
      // The guids are gathered first because removed() erases from the map that this loop walks.
      for (const auto& [guid, r] : store.records) {
        if (!d.guidToLuid.count(guid)) gone.push_back(guid);
      }
      for (uint32_t g : gone) store.removed(g, now(), &s.device);
      d.pendingReplace.clear();
      d.pendingDelete.clear();
      return;
    }
    // Order matters little to the store but is fixed: adds, then replaces, then deletes. Each
    // entry keeps the revision it was queued with, for confirm().
    for (const auto& [guid, r] : store.records) {
      if (!d.guidToLuid.count(guid)) s.queue.push_back(OutItem{Kind::Add, guid, 0, r.rev});
    }
    for (uint32_t g : d.pendingReplace) {
      auto m = d.guidToLuid.find(g);
      auto rec = store.records.find(g);
      if (m != d.guidToLuid.end() && rec != store.records.end()) {
        s.queue.push_back(OutItem{Kind::Replace, g, m->second, rec->second.rev});
      }
    }
    for (const auto& [g, p] : d.pendingDelete) s.queue.push_back(OutItem{Kind::Delete, g, p.luid, 0});
  }

  std::string itemXml(const OutItem& it) {
    std::string x = "<Item>";
    if (it.kind != Kind::Add) x += "<Target>" + Reply::el("LocURI", std::to_string(it.luid)) + "</Target>";
    auto rec = store.records.find(it.guid);
    x += "<Source>" + Reply::el("LocURI", std::to_string(it.guid));
    // The lock is free between messages, so a command may have deleted the record since it was
    // queued. The item then goes out without time and data.
    if (rec != store.records.end()) x += Reply::el("LocName", std::to_string(rec->second.time));
    x += "</Source>";
    if (it.kind != Kind::Delete && rec != store.records.end()) x += Reply::el("Data", rec->second.data);
    return x + "</Item>";
  }

  // Moves queued output into the reply; true when nothing is left queued.
  bool emit(Session& s, Reply& r, bool firstReply) {
    s.lastSent.clear();
    // With this fault the first reply holds back even the Alert. The queue is then not empty, so
    // the reply goes out without Final and the client has to send another message.
    if (faults.nonfinal > 0 && firstReply) return s.queue.empty();
    size_t budget = faults.nonfinal > 0 ? static_cast<size_t>(faults.nonfinal) : SIZE_MAX;
    bool inSync = false;
    while (!s.queue.empty() && budget > 0) {
      OutItem head = s.queue.front();
      // The Alert stands at the front of the queue and goes directly into the body, ahead of any
      // Sync.
      if (head.kind == Kind::Alert) {
        s.queue.pop_front();
        --budget;
        std::string a =
            "<Alert>" + Reply::el("CmdID", std::to_string(r.nextId())) + Reply::el("Data", std::to_string(s.alert));
        a += "<Item><Target>" + Reply::el("LocURI", s.device) + "</Target><Source>" + Reply::el("LocURI", kServerDb) +
             "</Source><Meta><Anchor xmlns=\"syncml:metinf\">" + Reply::el("Last", "0") +
             Reply::el("Next", std::to_string(now())) + "</Anchor></Meta></Item></Alert>";
        r.raw(a);
        continue;
      }
      // One Sync element wraps all commands of a reply and is opened when the first change turns
      // up.
      if (!inSync) {
        r.raw("<Sync>" + Reply::el("CmdID", std::to_string(r.nextId())) + "<Target>" + Reply::el("LocURI", s.device) +
              "</Target><Source>" + Reply::el("LocURI", kServerDb) + "</Source>");
        inSync = true;
      }
      // One command per run of items of one kind.
      SentCommand cmd{std::to_string(r.nextId()), head.kind, {}};
      std::string x = std::string("<") + kindName(head.kind) + ">" + Reply::el("CmdID", cmd.cmdId) +
                      "<Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta>";
      while (!s.queue.empty() && budget > 0 && s.queue.front().kind == head.kind) {
        std::string item = itemXml(s.queue.front());
        // A command's first item goes in whatever its size, so a large record cannot hold up the
        // queue for good. Further items must fit the budget and otherwise wait. Two Adds and a
        // Replace that fit give one Add command with two items, then one Replace command.
        if (!cmd.items.empty() && r.size() + x.size() + item.size() > kMessageBudget) break;
        x += item;
        cmd.items.push_back(s.queue.front());
        s.queue.pop_front();
        --budget;
      }
      r.raw(x + "</" + kindName(head.kind) + ">");
      s.lastSent.push_back(cmd);
      if (r.size() > kMessageBudget) break;
    }
    if (inSync) r.raw("</Sync>");
    return s.queue.empty();
  }

  // Answers one client message; an empty reply means: close the connection.
  std::string handle(Session& s, const Message& m) {
    const std::string sid = faults.sessionCase ? swapCase(m.sessionId) : m.sessionId;
    Reply r(sid, static_cast<uint32_t>(s.serverMsgs + 1), m.sourceUri, m.targetUri);
    // The session id has to equal the user name.
    bool ok = m.verDtd == "1.0" && m.verProto == "SyncML/1.0" && m.sessionId == options.user;
    if (!s.authed) {
      // The first message must bring the credential: its data has to be exactly the user name, a
      // colon and the password, under either of the two type names.
      ok = ok && m.hasCred && m.credData == options.user + ":" + options.password &&
           (m.credType == "syncml:auth-md5" || m.credType == "syncml:auth-basic");
    } else {
      // Later messages need no credential but must keep the session id and the source of the first
      // one.
      ok = ok && m.sessionId == s.sessionId && m.sourceUri == s.device;
    }
    if (!ok) {
      std::fprintf(stderr, "syncserver: refused a message (header, session or credential)\n");
      r.status(m.msgId, "0", "SyncHdr", &m.targetUri, &m.sourceUri, 401);
      s.closeAfterReply = true;
      return r.finish(true, 0);
    }
    // Taken before authed is set, as the 212 below and the nonfinal fault depend on it.
    bool firstReply = !s.authed;
    if (!s.authed) {
      s.authed = true;
      s.sessionId = m.sessionId;
      s.device = m.sourceUri;
    }
    // Creates the entry on a device's first contact. The reference stays valid during the message,
    // because inserting into a std::map does not move its entries.
    Device& d = store.devices[s.device];
    int hdrCode = answerFor("SyncHdr");
    if (firstReply && hdrCode == 200) hdrCode = 212;  // authentication accepted
    r.status(m.msgId, "0", "SyncHdr", &m.targetUri, &m.sourceUri, hdrCode);
    // Has to be read before the commands run: it asks whether the previous replies had already
    // delivered everything, and this message may queue more.
    const bool wasDrained = s.syncBuilt && s.queue.empty();
    bool hadSync = false;
    for (const Command& c : m.commands) {
      if (c.name == "Status") {
        confirm(s, d, c);
      } else if (c.name == "Alert") {
        const Item* it = c.items.empty() ? nullptr : &c.items[0];
        const std::string last = it ? it->anchorLast : "";
        s.clientNext = it ? it->anchorNext : "";
        // A Last anchor of "0" says that the client remembers no earlier sync, so the stored id
        // pairs no longer hold.
        if (last == "0") d.dropMap();
        if (faults.switch203) {
          s.alert = 203;
        } else {
          // If the last completed session left anchor "170" and the client now sends "170" as
          // Last, both sides agree and changes are enough. Any other value, or no stored anchor,
          // leads to a slow sync.
          s.alert = d.hasAnchor && d.anchor == last ? 200 : 201;
        }
        const std::string* tr = it && it->hasTarget ? &it->targetUri : nullptr;
        const std::string* sr = it && it->hasSource ? &it->sourceUri : nullptr;
        r.status(m.msgId, c.cmdId, "Alert", tr, sr, answerFor("Alert"), &s.clientNext);
        // Put at the front, because the Alert has to reach the client before any changes.
        s.queue.push_front(OutItem{Kind::Alert});
      } else if (c.name == "Sync") {
        hadSync = true;
        r.status(m.msgId, c.cmdId, "Sync", nullptr, nullptr, answerFor("Sync"));
        for (const Command& k : c.children) {
          int code = answerFor(k.name);
          r.status(m.msgId, k.cmdId, k.name, nullptr, nullptr, code);
          if (code != 200 || (k.name != "Add" && k.name != "Replace" && k.name != "Delete")) continue;
          for (const Item& it : k.items) applyItem(s, d, k.name, it);
        }
      } else if (c.name == "Map") {
        int code = answerFor("Map");
        r.status(m.msgId, c.cmdId, "Map", nullptr, nullptr, code);
        if (code != 200) continue;
        for (const Item& it : c.items) {
          uint32_t guid = 0, luid = 0;
          // In a Map the Target is the server's guid and the Source the luid the device gave the
          // record. Pairs for a record that is no longer there are skipped.
          if (parseU32(it.targetUri, &guid) && parseU32(it.sourceUri, &luid) && store.records.count(guid)) {
            d.map(guid, luid);
          }
        }
      } else {
        r.status(m.msgId, c.cmdId, c.name, nullptr, nullptr, answerFor(c.name));
      }
    }
    if (faults.get) {
      r.raw("<Get>" + Reply::el("CmdID", std::to_string(r.nextId())) + "<Item><Target>" +
            Reply::el("LocURI", "./devinf10") + "</Target></Item></Get>");
    }
    // The server's Sync follows the client's last data message.
    if (hadSync && m.final && !s.syncBuilt) buildSync(s, d);
    // Final goes out once the queue is empty; until then each further client message fetches the
    // next part.
    bool final = emit(s, r, firstReply);
    // In a typical session message 1 brings the Alert, message 2 the Sync, whose reply empties the
    // queue, and message 3 the answers. Message 3 finds the queue drained and has no Sync, so the
    // session completes. done keeps later messages from counting it twice.
    if (m.final && wasDrained && !hadSync && !s.done) {
      s.done = true;
      // The client answered the server's last changes: the session is done.
      d.hasAnchor = true;
      d.anchor = s.clientNext;
      ++completed;
    }
    // The store is saved before the reply leaves, so what the client sees as answered has already
    // been handed to the file.
    save();
    return r.finish(final, faults.pad);
  }

  // The frame of one reply body, bent by the faults.
  std::string replyFrame(const std::string& body) {
    FrameHeader h;
    h.product = static_cast<uint8_t>(faults.product);
    h.store = static_cast<uint16_t>(faults.store);
    std::string payload = body;
    // Takes precedence over the other gzip faults. Both lengths are filled in as usual, so the
    // body itself is what fails to unpack.
    if (faults.badGzip) {
      h.flag = 1;
      payload = "not a gzip stream";
      h.compressedLength = static_cast<uint32_t>(payload.size());
    } else if (faults.gzip || faults.gzipSizeDelta) {
      h.flag = 1;
      payload = gzip(body);
      if (faults.gzipSizeDelta && payload.size() >= 4) {
        // A gzip stream ends with its unpacked size in four bytes, low byte first. Changing them
        // spoils that field and leaves the compressed data alone.
        put32(&payload, payload.size() - 4, static_cast<uint32_t>(body.size() + faults.gzipSizeDelta));
      }
      h.compressedLength = static_cast<uint32_t>(payload.size());
    }
    h.plainLength = static_cast<uint32_t>(body.size());
    // The change goes to the length that matters for the flag. A plain body of 100 bytes with a
    // delta of -10 is announced as 90, while 100 bytes still follow.
    if (h.flag) {
      h.compressedLength = static_cast<uint32_t>(static_cast<int64_t>(h.compressedLength) + faults.lengthDelta);
    } else {
      h.plainLength = static_cast<uint32_t>(static_cast<int64_t>(h.plainLength) + faults.lengthDelta);
    }
    return encodeHeader(h) + payload;
  }

  // Runs one connection until the client leaves, a frame or message is refused, a cut fires or
  // stop() is called. It returns without closing fd; that is left to acceptLoop.
  void serve(int fd) {
    Session s;
    char header[kFrameHeader];
    while (!stopping && readAll(fd, header, kFrameHeader)) {
      FrameHeader h = decodeHeader(header);
      // The flag decides which length counts the bytes on the wire. It is checked against kMaxBody
      // before the buffer is allocated.
      uint32_t n = h.flag ? h.compressedLength : h.plainLength;
      if (h.product != kProduct || h.store != kStoreId || n > kMaxBody) {
        std::fprintf(stderr, "syncserver: refused a frame (product %u, store %u, length %u)\n", h.product, h.store, n);
        return;
      }
      std::string body(n, '\0');
      if (n && !readAll(fd, body.data(), n)) return;
      if (h.flag) {
        std::string plain;
        if (!gunzip(body, &plain)) return;
        body = plain;
      }
      std::string reply;
      {
        std::lock_guard<std::mutex> g(lock);
        // Counted before the faults are compared, so the first message has number 1.
        ++s.clientMsgs;
        if (faults.cutIn == s.clientMsgs) {
          faults.cutIn = 0;
          return;
        }
        if (faults.stall == s.clientMsgs) {
          faults.stall = 0;
          // Empty stands for a stall. A real reply holds at least a frame header and cannot be
          // mistaken for one.
          reply.clear();
        } else {
          Message m;
          if (!parseMessage(body, &m)) {
            std::fprintf(stderr, "syncserver: a message that is not SyncML\n");
            return;
          }
          reply = replyFrame(handle(s, m));
          ++s.serverMsgs;
        }
      }
      if (reply.empty()) {  // stalled: wait for the client to give up
        // Reads and drops whatever arrives until the client closes the connection or stop() shuts
        // it down.
        while (!stopping && recv(fd, header, sizeof header, 0) > 0) {
        }
        return;
      }
      bool cutMid = false, cutOut = false;
      {
        std::lock_guard<std::mutex> g(lock);
        // serverMsgs already includes this reply, so N means the reply about to be written.
        cutMid = faults.cutMid == s.serverMsgs;
        cutOut = faults.cutOut == s.serverMsgs;
        if (cutMid) faults.cutMid = 0;
        if (cutOut) faults.cutOut = 0;
      }
      if (cutMid) {
        writeAll(fd, reply.data(), reply.size() / 2);
        return;
      }
      if (!writeAll(fd, reply.data(), reply.size()) || cutOut || s.closeAfterReply) return;
    }
  }

  void acceptLoop() {
    while (!stopping) {
      // Further clients wait in the listen queue while one is served. stop() shuts the listening
      // socket down to wake this call, and the flag then ends the loop.
      int fd = accept(listenFd, nullptr, nullptr);
      if (fd < 0) {
        if (stopping) return;
        continue;
      }
      int one = 1;
      // Sends small replies at once instead of letting TCP collect them.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connFd = fd;
      serve(fd);
      connFd = -1;
      close(fd);
    }
  }

  // Called with the lock held. Settings add up until "none" resets them. A name whose number is
  // missing or out of range matches no branch and ends in the error at the bottom.
  std::string setFault(std::istringstream& in) {
    std::string name;
    in >> name;
    auto number = [&](int* out) {
      long v = 0;
      if (!(in >> v)) return false;
      *out = static_cast<int>(v);
      return true;
    };
    int v = 0;
    if (name == "none") {
      faults = Faults{};
    } else if (name == "gzip") {
      faults.gzip = true;
    } else if (name == "nonfinal" && number(&v) && v > 0) {
      faults.nonfinal = v;
    } else if (name == "cut-in" && number(&v)) {
      faults.cutIn = v;
    } else if (name == "cut-out" && number(&v)) {
      faults.cutOut = v;
    } else if (name == "cut-mid" && number(&v)) {
      faults.cutMid = v;
    } else if (name == "stall" && number(&v)) {
      faults.stall = v;
    } else if (name == "product" && number(&v)) {
      faults.product = v;
    } else if (name == "store" && number(&v)) {
      faults.store = v;
    } else if (name == "length" && number(&v)) {
      faults.lengthDelta = v;
    } else if (name == "bad-gzip") {
      faults.badGzip = true;
    } else if (name == "gzip-size" && number(&v)) {
      faults.gzipSizeDelta = v;
    } else if (name == "pad" && number(&v) && v >= 0) {
      faults.pad = static_cast<size_t>(v);
    } else if (name == "status" && number(&v)) {
      std::string cmd;
      // The form is "status 500 Add": Adds are then answered with 500 and not applied.
      if (!(in >> cmd)) return "error status needs CODE COMMAND";
      faults.status[cmd] = v;
    } else if (name == "get") {
      faults.get = true;
    } else if (name == "session-case") {
      faults.sessionCase = true;
    } else if (name == "switch-203") {
      faults.switch203 = true;
    } else if (name == "forget-anchors") {
      // Changes the saved store and not the fault settings, so "none" does not undo it. The next
      // Alert of each device leads to a slow sync, unless switch-203 is set.
      for (auto& [id, d] : store.devices) {
        d.hasAnchor = false;
        d.anchor.clear();
      }
      save();
    } else {
      return "error unknown fault " + name;
    }
    return "ok";
  }

  // Pending changes and revisions are left out. A device without an anchor shows null, and each
  // map entry reads luid first: "20:7" is luid 20 for guid 7.
  std::string dump() const {
    std::string o = "{\"records\":[";
    bool first = true;
    for (const auto& [g, r] : store.records) {
      o += first ? "" : ",";
      first = false;
      o += "{\"guid\":\"" + std::to_string(g) + "\",\"time\":" + std::to_string(r.time) +
           ",\"data\":" + jsonString(r.data) + "}";
    }
    o += "],\"devices\":[";
    first = true;
    for (const auto& [id, d] : store.devices) {
      o += first ? "" : ",";
      first = false;
      o += "{\"id\":" + jsonString(id) + ",\"anchor\":" + (d.hasAnchor ? jsonString(d.anchor) : std::string("null")) +
           ",\"map\":[";
      bool f2 = true;
      for (const auto& [g, l] : d.guidToLuid) {
        o += f2 ? "" : ",";
        f2 = false;
        o += "\"" + std::to_string(l) + ":" + std::to_string(g) + "\"";
      }
      o += "]}";
    }
    return o + "]}";
  }
};

Server::Server(Options options) : impl_(std::make_unique<Impl>()) {
  // libxml2 wants its global state set up before other threads use the parser; the server thread
  // starts later, in start().
  xmlInitParser();
  impl_->options = std::move(options);
  impl_->load();
}

// The thread works on impl_, and destroying a std::thread that is still joinable ends the program,
// so it is joined first.
Server::~Server() { stop(); }

// Returns false when already running or when a socket call fails. Port 0 lets the system choose a
// free one, and getsockname reads back which it was. After stop() the server can be started again.
bool Server::start(uint16_t port) {
  if (impl_->listenFd >= 0) return false;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return false;
  }
  // These fields are set before the thread exists, since the loop reads them from its first step.
  impl_->listenFd = fd;
  impl_->port = ntohs(a.sin_port);
  impl_->stopping = false;
  impl_->thread = std::thread([this] { impl_->acceptLoop(); });
  return true;
}

void Server::stop() {
  if (impl_->listenFd < 0) return;
  // The order counts: the flag first, so that a woken thread leaves its loops; then the shutdowns,
  // which end a blocked accept or recv; then the join. The listening socket is closed last, when
  // the thread can no longer use its number.
  impl_->stopping = true;
  shutdown(impl_->listenFd, SHUT_RDWR);
  int c = impl_->connFd.load();
  if (c >= 0) shutdown(c, SHUT_RDWR);
  if (impl_->thread.joinable()) impl_->thread.join();
  close(impl_->listenFd);
  impl_->listenFd = -1;
}

// 0 before the first successful start; after stop() it keeps the last port.
uint16_t Server::port() const { return impl_->port; }

std::string Server::command(const std::string& line) {
  // Held for the whole command, so it runs between two client messages and not in the middle of
  // one.
  std::lock_guard<std::mutex> g(impl_->lock);
  Store& store = impl_->store;
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  // Takes the rest of the line as the record, without leading spaces; spaces inside it are kept.
  auto rest = [&] {
    std::string r;
    std::getline(in, r);
    size_t i = r.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : r.substr(i);
  };
  auto guidArg = [&](uint32_t* g) {
    std::string t;
    return (in >> t) && parseU32(t, g);
  };
  uint32_t guid = 0;
  if (verb == "add") {
    std::string data = rest();
    if (data.empty()) return "error add needs a record";
    guid = store.add(data, impl_->now());
    impl_->save();
    return "ok " + std::to_string(guid);
  }
  if (verb == "replace") {
    if (!guidArg(&guid)) return "error replace needs GUID RECORD";
    std::string data = rest();
    auto it = store.records.find(guid);
    if (it == store.records.end() || data.empty()) return "error no record " + std::to_string(guid);
    it->second.data = data;
    it->second.time = impl_->now();
    ++it->second.rev;
    // Null, as no device made this change: each one holding the record is due a Replace.
    store.changed(guid, nullptr);
    impl_->save();
    return "ok";
  }
  if (verb == "delete") {
    if (!guidArg(&guid) || !store.records.count(guid)) return "error no record";
    store.removed(guid, impl_->now(), nullptr);
    impl_->save();
    return "ok";
  }
  // "clock 0" goes back to the system clock.
  if (verb == "clock") {
    std::string t;
    uint32_t v = 0;
    if (!(in >> t) || !parseU32(t, &v)) return "error clock needs a number";
    impl_->clock = v;
    return "ok";
  }
  if (verb == "fault") return impl_->setFault(in);
  if (verb == "dump") return impl_->dump();
  if (verb == "sessions") return "sessions " + std::to_string(impl_->completed);
  return "error unknown command " + verb;
}

}  // namespace syncserver
