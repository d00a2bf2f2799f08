// The system's own JSON tree. Texts from the servers carry special characters
// as HTML-style entities; they are decoded over the whole text before parsing,
// and string nodes built here are entity-encoded before printing.
#include "platform/json/json_tree.h"

#include <stdarg.h>

#include "platform/json/json_output.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

// Deeper texts are refused: the parser recurses once per level.
constexpr int kMaxDepth = 256;
// Growth step of the printed text. put allocates whole multiples of it and keeps one byte free for
// the terminator.
constexpr int32_t kOutputBlock = 255;
// First size of a string buffer in parseStringBody, which doubles it when full: 255, 510, 1020.
constexpr int32_t kStringBlock = 255;

// The cursor never steps past the terminator, so reading at the end gives 0 as often as it is
// asked. The cast keeps bytes of 0x80 and above positive, as the isDigit and isSpace tests and the
// comparison in matchWord expect.
int ctxGetch(JsonContext* c) {
  unsigned char ch = static_cast<unsigned char>(*c->cursor);
  if (ch) ++c->cursor;
  return ch;
}

// Valid only after a getch that returned a nonzero byte. A 0 did not move the cursor, so stepping
// back then would deliver the previous byte twice; this is why callers test the byte first.
void ctxUngetch(JsonContext* c) { --c->cursor; }

// The null cursor makes json_parse refuse the context until a text is set. The memory hooks are
// the functions that zallocIn, releaseIn and copyText use without a context, so with these hooks a
// node built without a handle can be freed with one, and the reverse.
void initContext(JsonContext* c) {
  c->cursor = nullptr;
  c->getch = ctxGetch;
  c->ungetch = ctxUngetch;
  c->alloc = ov_malloc;
  c->zalloc = ov_calloc;
  c->release = ov_free;
  c->resize = ov_realloc;
  c->output = nullptr;
  c->outputLength = 0;
  c->outputBlocks = 0;
  c->depth = 0;
}

JsonContext* contextOf(JsonHandle* h) { return h ? h->context : nullptr; }

void* zallocIn(JsonContext* c, int32_t n, int32_t size) { return (c ? c->zalloc : ov_calloc)(n, size); }
void releaseIn(JsonContext* c, void* p) { (c ? c->release : ov_free)(p); }

// Relies on zeroed memory: next and the pointers in u start as null, which makes a fresh member or
// element node the empty object or array until it is filled.
JsonNode* newNode(JsonContext* c, int32_t kind) {
  JsonNode* n = static_cast<JsonNode*>(zallocIn(c, 1, sizeof(JsonNode)));
  if (n) n->kind = kind;
  return n;
}

// The text is read at once, so callers rule out null first. The count n + 1 takes the terminator
// along.
char* copyText(JsonContext* c, const char* text) {
  int32_t n = ov_strlen(text);
  char* copy = static_cast<char*>((c ? c->alloc : ov_malloc)(n + 1));
  if (copy) ov_memcpy(copy, text, n + 1);
  return copy;
}

// Expects the first node of a chain. addEntry asks this to choose between filling the node in
// place and linking a new one.
bool isEmptyContainer(const JsonNode* n) {
  if (n->next) return false;
  return n->kind == JSONNODE_MEMBER ? !n->u.member.name && !n->u.member.value : !n->u.element;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ---- parsing ----

void skipSpace(JsonContext* c) {
  // Blanks and comments may alternate, so the loop runs until another byte turns up and leaves
  // that byte unread for the caller.
  for (;;) {
    int ch = c->getch(c);
    if (isSpace(ch)) continue;
    if (ch == '/') {
      int next = c->getch(c);
      if (next == '*') {
        int prev = 0;
        for (;;) {
          int k = c->getch(c);
          if (k == 0) return;  // an open comment runs to the end of the text
          if (prev == '*' && k == '/') break;
          prev = k;
        }
        continue;
      }
      // A slash without a star is no comment, so both bytes go back. At the end of the text next
      // is 0 and moved nothing, so only the slash is returned; the caller then reads it and fails.
      if (next) c->ungetch(c);
      c->ungetch(c);
      return;
    }
    if (ch) c->ungetch(c);
    return;
  }
}

// The string after its opening quotation mark, escapes decoded.
char* parseStringBody(JsonContext* c) {
  // The caller owns the returned buffer. A text that ends early, a size limit or a failed
  // allocation leaves the loop by break, and the release after the loop frees what was collected.
  int32_t capacity = kStringBlock;
  int32_t length = 0;
  char* buffer = static_cast<char*>(c->alloc(capacity));
  if (!buffer) return nullptr;
  for (;;) {
    int ch = c->getch(c);
    if (ch == 0) break;  // the text ended inside the string
    char out[2] = {0, 0};
    int n = 1;
    if (ch == '"') {
      buffer[length] = '\0';
      return buffer;
    }
    if (ch == '\\') {
      int e = c->getch(c);
      if (e == 0) break;
      switch (e) {
        case '"': out[0] = '"'; break;
        case '/': out[0] = '/'; break;
        case '\\': out[0] = '\\'; break;
        case 'b': out[0] = '\b'; break;
        case 'f': out[0] = '\f'; break;
        case 'n': out[0] = '\n'; break;
        case 'r': out[0] = '\r'; break;
        case 't': out[0] = '\t'; break;
        default:  // kept as written, "\u" escapes included
          out[0] = '\\';
          out[1] = static_cast<char>(e);
          n = 2;
          break;
      }
    } else {
      out[0] = static_cast<char>(ch);
    }
    // One byte stays free after every write, so the terminator fits when the closing quotation
    // mark comes: at length 254 of 255 one more character first grows the buffer to 510. The inner
    // test keeps the doubled size within int32_t.
    if (length + n >= capacity) {
      if (capacity > INT32_MAX / 2) break;
      char* grown = static_cast<char*>(c->resize(buffer, capacity * 2));
      if (!grown) break;
      buffer = grown;
      capacity *= 2;
    }
    for (int i = 0; i < n; ++i) buffer[length++] = out[i];
  }
  c->release(buffer);
  return nullptr;
}

// Reads one byte beyond the number and puts it back for the container to judge. The null returns
// do not restore the cursor, since a failed value fails the whole parse.
JsonNode* parseNumber(JsonContext* c) {
  bool negative = false;
  int ch = c->getch(c);
  if (ch == '-') {
    negative = true;
    ch = c->getch(c);
  }
  if (!isDigit(ch)) return nullptr;
  uint64_t integer = 0;
  double integerReal = 0;
  bool overflow = false;
  // A leading zero is the whole integer part. "01" yields 0 with the "1" put back, and the
  // container refuses it as neither a comma nor its closing bracket.
  if (ch == '0') {
    ch = c->getch(c);
  } else {
    while (isDigit(ch)) {
      uint64_t d = static_cast<uint64_t>(ch - '0');
      // Checks in advance whether integer * 10 + d passes UINT64_MAX: 18446744073709551615 fits,
      // 18446744073709551616 sets the flag. integer wraps from then on, so integerReal carries the
      // magnitude in case a fraction or exponent makes the number a real.
      if (integer > (UINT64_MAX - d) / 10) overflow = true;
      integer = integer * 10 + d;
      integerReal = integerReal * 10 + static_cast<double>(d);
      ch = c->getch(c);
    }
  }
  bool real = false;
  double fraction = 0;
  if (ch == '.') {
    real = true;
    ch = c->getch(c);
    if (!isDigit(ch)) return nullptr;
    double divisor = 1;
    // Each digit is added at its own decimal place: "25" gives 2 / 10 + 5 / 100.
    while (isDigit(ch)) {
      divisor *= 10;
      fraction += (ch - '0') / divisor;
      ch = c->getch(c);
    }
  }
  int exponent = 0;
  if (ch == 'e' || ch == 'E') {
    real = true;
    bool negativeExponent = false;
    ch = c->getch(c);
    if (ch == '+' || ch == '-') {
      negativeExponent = ch == '-';
      ch = c->getch(c);
    }
    if (!isDigit(ch)) return nullptr;
    while (isDigit(ch)) {
      // Further digits are read but no longer counted, so the exponent stays at 999999 or less and
      // cannot overflow int.
      if (exponent < 100000) exponent = exponent * 10 + (ch - '0');
      ch = c->getch(c);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (ch) c->ungetch(c);
  if (!real) {
    if (overflow) return nullptr;  // does not fit 64 bits
    // The sign lives in the kind alone. "-0" therefore becomes a negative node of magnitude 0 and
    // prints as "-0" again.
    JsonNode* n = newNode(c, negative ? JSONNODE_NEGATIVE : JSONNODE_INTEGER);
    if (n) n->u.integer = integer;
    return n;
  }
  double value = (overflow ? integerReal : static_cast<double>(integer)) + fraction;
  if (negative) value = -value;
  if (exponent != 0) value *= ov_pow(10.0, exponent);
  // The first comparison is true only for NaN, the other two for infinities, so a real node from
  // the parser is finite, as json_real_format requires.
  if (value != value || value > 1.7976931348623157e308 || value < -1.7976931348623157e308) return nullptr;
  JsonNode* n = newNode(c, JSONNODE_REAL);
  if (n) n->u.real = value;
  return n;
}

// parseValue has already read the first letter. Bytes after the word are not checked here: in
// "[truex]" the container stops at the "x" and fails.
bool matchWord(JsonContext* c, const char* rest) {
  for (; *rest; ++rest) {
    if (c->getch(c) != static_cast<unsigned char>(*rest)) return false;
  }
  return true;
}

JsonNode* parseContainer(JsonContext* c, bool object);

JsonNode* parseValue(JsonContext* c) {
  skipSpace(c);
  int ch = c->getch(c);
  switch (ch) {
    case '"': {
      char* text = parseStringBody(c);
      if (!text) return nullptr;
      JsonNode* n = newNode(c, JSONNODE_STRING);
      if (!n) {
        c->release(text);
        return nullptr;
      }
      // From here the node owns the text, and json_free releases both.
      n->u.text = text;
      return n;
    }
    case '{': return parseContainer(c, true);
    case '[': return parseContainer(c, false);
    case 't': return matchWord(c, "rue") ? newNode(c, JSONNODE_TRUE) : nullptr;
    case 'f': return matchWord(c, "alse") ? newNode(c, JSONNODE_FALSE) : nullptr;
    case 'n': return matchWord(c, "ull") ? newNode(c, JSONNODE_NULL) : nullptr;
    default:
      if (ch == '-' || isDigit(ch)) {
        // parseNumber reads the sign or first digit itself, so the byte has to go back.
        c->ungetch(c);
        return parseNumber(c);
      }
      return nullptr;
  }
}

// After the opening bracket.
JsonNode* parseContainer(JsonContext* c, bool object) {
  const int32_t kind = object ? JSONNODE_MEMBER : JSONNODE_ELEMENT;
  const int close = object ? '}' : ']';
  // Tested before the increment, so a refused level needs no decrement; both ways out below undo
  // the increment. 256 nested containers pass, the 257th is refused.
  if (c->depth >= kMaxDepth) return nullptr;
  ++c->depth;
  JsonNode* first = nullptr;
  // tail is the address of the link to fill next: first itself, then the next field of the newest
  // node. Entries keep the order of the text, and members with the same name all stay.
  JsonNode** tail = &first;
  bool ok = false;
  skipSpace(c);
  int ch = c->getch(c);
  if (ch == close) {
    first = newNode(c, kind);
    --c->depth;
    return first;
  }
  if (ch) c->ungetch(c);
  for (;;) {
    char* name = nullptr;
    if (object) {
      skipSpace(c);
      if (c->getch(c) != '"') break;  // also a "," right before "}"
      name = parseStringBody(c);
      if (!name) break;
      skipSpace(c);
      if (c->getch(c) != ':') {
        c->release(name);
        break;
      }
    }
    JsonNode* value = parseValue(c);
    JsonNode* node = value ? newNode(c, kind) : nullptr;
    // Name and value are not linked into the chain yet, so freeing the chain below would miss
    // them; they are released here.
    if (!node) {
      c->release(name);
      json_free(c, value);
      break;
    }
    if (object) {
      node->u.member.name = name;
      node->u.member.value = value;
    } else {
      node->u.element = value;
    }
    *tail = node;
    tail = &node->next;
    skipSpace(c);
    ch = c->getch(c);
    // A comma demands another entry: in "[1,]" parseValue meets the "]" and the whole array fails.
    if (ch == ',') continue;
    // Any other byte, and the 0 at the end of the text, leaves ok false, so a container cut short
    // yields null and no partial tree.
    ok = ch == close;
    break;
  }
  --c->depth;
  if (!ok) {
    json_free(c, first);
    return nullptr;
  }
  return first;
}

// ---- printing ----

int put(JsonContext* c, const char* piece, int32_t n) {
  // Leaves a full block of headroom below INT32_MAX, because rounding up to whole blocks can add
  // up to 255 bytes to the sum.
  if (n < 0 || c->outputLength > INT32_MAX - kOutputBlock - n) return -1;
  int32_t capacity = c->outputBlocks * kOutputBlock;
  // Equality also grows the buffer, which reserves the terminator's byte. With 250 bytes written
  // and 10 to come, 260 / 255 + 1 gives 2 blocks, or 510 bytes.
  if (c->outputLength + n >= capacity) {
    // As many 255-byte blocks as the piece needs, the new ones zeroed.
    int32_t blocks = (c->outputLength + n) / kOutputBlock + 1;
    char* grown = static_cast<char*>(c->resize(c->output, blocks * kOutputBlock));
    if (!grown) return -1;
    ov_memset(grown + capacity, 0, blocks * kOutputBlock - capacity);
    c->output = grown;
    c->outputBlocks = blocks;
  }
  ov_memcpy(c->output + c->outputLength, piece, n);
  c->outputLength += n;
  c->output[c->outputLength] = '\0';
  return 0;
}

int putText(JsonContext* c, const char* s) { return put(c, s, ov_strlen(s)); }

// Strings built here hold no raw quotation mark or backslash (the entity
// encoding replaced them); those of parsed trees may, and are escaped so the
// output stays one valid string.
int printString(JsonContext* c, const char* s) {
  if (put(c, "\"", 1)) return -1;
  // run marks the first byte not yet written. Plain bytes only lengthen the run, and an escape
  // flushes it first: a"b goes out as the pieces a, \" and b.
  const char* run = s;
  for (; *s; ++s) {
    const char* escape = nullptr;
    switch (*s) {
      case '\b': escape = "\\b"; break;
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\f': escape = "\\f"; break;
      case '\r': escape = "\\r"; break;
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      default: continue;
    }
    if (put(c, run, static_cast<int32_t>(s - run)) || put(c, escape, 2)) return -1;
    run = s + 1;
  }
  if (put(c, run, static_cast<int32_t>(s - run))) return -1;
  return put(c, "\"", 1);
}

int printValue(JsonContext* c, const JsonNode* n);

int printContainer(JsonContext* c, const JsonNode* first) {
  const bool object = first->kind == JSONNODE_MEMBER;
  if (c->depth >= kMaxDepth) return -1;
  ++c->depth;
  int rc = put(c, object ? "{" : "[", 1);
  bool written = false;
  for (const JsonNode* n = first; n && rc == 0; n = n->next) {
    // The first node's kind chose the brackets, so a chain of mixed kinds cannot be written as one
    // container and fails.
    if (n->kind != first->kind) {
      rc = -1;
      break;
    }
    const JsonNode* value = object ? n->u.member.value : n->u.element;
    if (!value) continue;  // the node of an empty object or array
    // The comma depends on what was written, not on the position in the chain, so a skipped node
    // leaves no stray comma.
    if (written) rc = put(c, ",", 1);
    if (rc == 0 && object) {
      rc = printString(c, n->u.member.name ? n->u.member.name : "");
      if (rc == 0) rc = put(c, ":", 1);
    }
    if (rc == 0) rc = printValue(c, value);
    written = true;
  }
  if (rc == 0) rc = put(c, object ? "}" : "]", 1);
  --c->depth;
  return rc;
}

int printValue(JsonContext* c, const JsonNode* n) {
  // Large enough for both users: a 64-bit integer takes at most 20 digits and a sign, and
  // json_real_format produces fewer than 100 characters.
  char text[112];
  switch (n->kind) {
    case JSONNODE_MEMBER:
    case JSONNODE_ELEMENT: return printContainer(c, n);
    case JSONNODE_STRING: return printString(c, n->u.text ? n->u.text : "");
    case JSONNODE_NEGATIVE:
    case JSONNODE_INTEGER: {
      // Unsigned: a magnitude of 2^63 and values above 2^63 - 1 keep their digits.
      int len = ov_snprintf(text, sizeof(text), "%s%llu", n->kind == JSONNODE_NEGATIVE ? "-" : "",
                            static_cast<unsigned long long>(n->u.integer));
      return len < 0 ? -1 : put(c, text, len);
    }
    case JSONNODE_REAL: {
      int len = json_real_format(n->u.real, text, sizeof(text));
      return len < 0 ? -1 : put(c, text, len);
    }
    case JSONNODE_NULL: return putText(c, "null");
    case JSONNODE_TRUE: return putText(c, "true");
    case JSONNODE_FALSE: return putText(c, "false");
    default: return -1;
  }
}

// ---- building ----

bool fillEmpty(JsonContext* c, JsonNode* node, const char* name, JsonNode* value) {
  // The name is copied but the value is taken over. Copying comes first, so when it fails the node
  // is still empty and the value still belongs to the caller.
  if (node->kind == JSONNODE_MEMBER) {
    char* copy = copyText(c, name);
    if (!copy) return false;
    node->u.member.name = copy;
    node->u.member.value = value;
  } else {
    node->u.element = value;
  }
  return true;
}

// On failure only the new node is released. The value is left to the caller: createEntries frees
// it, addEntry leaves it with its own caller.
JsonNode* newEntry(JsonContext* c, int32_t kind, const char* name, JsonNode* value) {
  JsonNode* node = newNode(c, kind);
  if (node && !fillEmpty(c, node, name, value)) {
    releaseIn(c, node);
    return nullptr;
  }
  return node;
}

// A new object of (name, value) pairs up to a null name, or array of values
// up to a null one. Every argument is read, so that on failure every value
// taken over is freed; a member without a value fails the object.
JsonNode* createEntries(JsonContext* c, int32_t kind, va_list args) {
  OV_ASSERT(kind == JSONNODE_MEMBER || kind == JSONNODE_ELEMENT);
  JsonNode* first = nullptr;
  JsonNode** tail = &first;
  bool ok = true;
  for (;;) {
    const char* name = nullptr;
    // A null name ends the list at once, without reading a value after it.
    if (kind == JSONNODE_MEMBER && !(name = va_arg(args, const char*))) break;
    JsonNode* value = va_arg(args, JsonNode*);
    if (kind == JSONNODE_ELEMENT && !value) break;
    JsonNode* node = ok && value ? newEntry(c, kind, name, value) : nullptr;
    if (!node) {
      ok = false;
      json_free(c, value);
      continue;
    }
    *tail = node;
    tail = &node->next;
  }
  // No entries at all is valid: the unfilled node stands for the empty object or array.
  if (ok && !first) first = newNode(c, kind);
  if (!ok) {
    json_free(c, first);
    return nullptr;
  }
  return first;
}

// container must be the first node of its chain, and the caller goes on with the returned pointer.
// An empty container is filled in place and keeps its address. Appending walks the whole chain, so
// its cost grows with the length.
JsonNode* addEntry(JsonHandle* h, JsonNode* container, int32_t kind, const char* name, JsonNode* value, bool atEnd) {
  JsonContext* c = contextOf(h);
  if (!container || container->kind != kind || !value || (kind == JSONNODE_MEMBER && !name)) return nullptr;
  if (isEmptyContainer(container)) return fillEmpty(c, container, name, value) ? container : nullptr;
  JsonNode* node = newEntry(c, kind, name, value);
  if (!node) return nullptr;
  if (!atEnd) {
    // The new node becomes the head. A parent that already holds the container still points at the
    // old head, so prepend before putting the container into a tree.
    node->next = container;
    return node;
  }
  JsonNode* last = container;
  while (last->next) last = last->next;
  last->next = node;
  return container;
}

// length counts the bytes of text without the terminator. No decoded form is longer than its
// entity (at most 2 bytes against at least 4), which is what lets json_replacecheck work in place.
struct Entity {
  const char* text;
  int32_t length;
  const char* decoded;
};

// "&#34;" and "&#36;" are what the encoder writes for a quotation mark and a
// backslash; they decode to JSON escapes, so inside a string they stand for
// the character itself and the written text reads back unchanged. Decoding
// them here, in the one pass, also keeps a literal "&#34;" (sent as
// "&amp;#34;") as it is: parsed strings get no second "&#34;" pass.
constexpr Entity kEntities[] = {
    {"&lt;", 4, "<"},      {"&gt;", 4, ">"},      {"&amp;", 5, "&"},      {"&apos;", 6, "'"},
    {"&nbsp;", 6, " "},    {"&quot;", 6, "\""},   {"&ss;", 4, "\\"},      {"&#35;", 5, "#"},
    {"&#36;", 5, "\\\\"},  {"&#34;", 5, "\\\""},
};

}  // namespace

extern "C" {

// text starts as an allocated empty string, so jsonparse can release the previous text without a
// special case for the first call.
JsonHandle* jsoncreate(void) {
  JsonHandle* h = static_cast<JsonHandle*>(ov_calloc(1, sizeof(JsonHandle)));
  if (!h) return nullptr;
  h->context = static_cast<JsonContext*>(ov_calloc(1, sizeof(JsonContext)));
  h->text = static_cast<char*>(ov_calloc(1, 1));
  if (!h->context || !h->text) {
    ov_free(h->context);
    ov_free(h->text);
    ov_free(h);
    return nullptr;
  }
  initContext(h->context);
  return h;
}

// Trees are not freed with the handle. They own their nodes and texts and do not point into
// h->text, but jsonfree reads the handle, so free them with it beforehand.
void jsondestory(JsonHandle* h) {
  if (!h) return;
  ov_free(h->text);
  ov_free(h->context);
  ov_free(h);
}

// The new copy is made before the old text is released, so a failed allocation leaves the handle
// as it was. Decoding precedes parsing, so entities can also form the syntax: {&quot;a&quot;:1} is
// parsed as {"a":1}.
JsonNode* jsonparse(JsonHandle* h, const char* text) {
  if (!h || !text) return nullptr;
  char* copy = copyText(h->context, text);
  if (!copy) return nullptr;
  h->context->release(h->text);
  h->text = copy;
  json_replacecheck(&h->text);
  h->context->cursor = h->text;
  return json_parse(h->context);
}

// The output fields are cleared before printing, so the text starts empty, and again afterwards,
// so the context keeps no pointer to a text the caller now owns. A partial text is released on
// failure.
char* jsonbuildstr(JsonHandle* h, JsonNode* tree) {
  if (!h) return nullptr;
  JsonContext* c = h->context;
  c->output = nullptr;
  c->outputLength = 0;
  c->outputBlocks = 0;
  int rc = json_print(c, tree);
  char* out = c->output;
  c->output = nullptr;
  c->outputLength = 0;
  c->outputBlocks = 0;
  if (rc != 0) {
    c->release(out);
    return nullptr;
  }
  return out;
}

void jsonfree(JsonHandle* h, JsonNode* tree) { json_free(contextOf(h), tree); }

void json_free(JsonContext* c, JsonNode* tree) {
  // Siblings in a loop, children by recursion: depth follows the nesting only.
  while (tree) {
    // Read before the node is released. The loop frees all following siblings too, so pass the
    // first node of a chain and not one from its middle.
    JsonNode* next = tree->next;
    switch (tree->kind) {
      case JSONNODE_MEMBER:
        releaseIn(c, tree->u.member.name);
        json_free(c, tree->u.member.value);
        break;
      case JSONNODE_ELEMENT: json_free(c, tree->u.element); break;
      case JSONNODE_STRING: releaseIn(c, tree->u.text); break;
      default: break;
    }
    releaseIn(c, tree);
    tree = next;
  }
}

JsonNode* jsoncreatestring(JsonHandle* h, const char* text) {
  if (!text) return nullptr;
  JsonContext* c = contextOf(h);
  char* copy = copyText(c, text);
  if (!copy) return nullptr;
  // json_transcheck swaps copy for a new block on success and leaves it alone on failure, so in
  // either case copy is the one block to release here.
  if (json_transcheck(&copy) != 0) {
    releaseIn(c, copy);
    return nullptr;
  }
  JsonNode* n = newNode(c, JSONNODE_STRING);
  if (!n) {
    releaseIn(c, copy);
    return nullptr;
  }
  n->u.text = copy;
  return n;
}

JsonNode* jsoncreatenumber_i(JsonHandle* h, int64_t value) {
  JsonNode* n = newNode(contextOf(h), value < 0 ? JSONNODE_NEGATIVE : JSONNODE_INTEGER);
  // Subtracting in unsigned arithmetic gives every magnitude without signed overflow: -5 becomes
  // 5, and INT64_MIN becomes 2^63, which int64_t could not hold.
  if (n) n->u.integer = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return n;
}

// The closing null must be passed as a pointer, since the list is read as const char* and a plain
// 0 would be an int.
JsonNode* jsoncreateobject(JsonHandle* h, ...) {
  va_list args;
  va_start(args, h);
  JsonNode* object = createEntries(contextOf(h), JSONNODE_MEMBER, args);
  va_end(args);
  return object;
}

JsonNode* jsoncreatearray(JsonHandle* h, ...) {
  va_list args;
  va_start(args, h);
  JsonNode* array = createEntries(contextOf(h), JSONNODE_ELEMENT, args);
  va_end(args);
  return array;
}

JsonNode* jsonobjectappend(JsonHandle* h, JsonNode* object, const char* name, JsonNode* value) {
  return addEntry(h, object, JSONNODE_MEMBER, name, value, true);
}

JsonNode* jsonobjectprepend(JsonHandle* h, JsonNode* object, const char* name, JsonNode* value) {
  return addEntry(h, object, JSONNODE_MEMBER, name, value, false);
}

JsonNode* jsonarrayappend(JsonHandle* h, JsonNode* array, JsonNode* value) {
  return addEntry(h, array, JSONNODE_ELEMENT, nullptr, value, true);
}

JsonNode* jsonarrayprepend(JsonHandle* h, JsonNode* array, JsonNode* value) {
  return addEntry(h, array, JSONNODE_ELEMENT, nullptr, value, false);
}

JsonNode* json_create_true(JsonContext* c) { return newNode(c, JSONNODE_TRUE); }
JsonNode* json_create_false(JsonContext* c) { return newNode(c, JSONNODE_FALSE); }
JsonNode* json_create_null(JsonContext* c) { return newNode(c, JSONNODE_NULL); }

// Only an object or array is accepted at the top. On success the cursor stands right after the
// closing bracket, and what follows is not read.
JsonNode* json_parse(JsonContext* c) {
  if (!c || !c->cursor) return nullptr;
  const char* start = c->cursor;
  c->depth = 0;
  skipSpace(c);
  int ch = c->getch(c);
  JsonNode* tree = ch == '{' ? parseContainer(c, true) : ch == '[' ? parseContainer(c, false) : nullptr;
  if (!tree)
    ov_dbgprintf("json_parse: no object or array, stopped at byte %ld\n", static_cast<long>(c->cursor - start));
  return tree;
}

// Appends to whatever output the context holds; jsonbuildstr clears it first. A tree whose top
// node is a plain value is refused.
int json_print(JsonContext* c, JsonNode* tree) {
  if (!c || !tree || (tree->kind != JSONNODE_MEMBER && tree->kind != JSONNODE_ELEMENT)) return -1;
  c->depth = 0;
  return printContainer(c, tree);
}

// One pass with a write pointer that never overtakes the read pointer. "&amp;lt;" becomes "&lt;"
// and stays so; an unknown entity is copied as written.
int json_replacecheck(char** text) {
  if (!text || !*text) return -1;
  char* s = *text;
  char* w = s;
  const char* r = s;
  while (*r) {
    if (*r == '&') {
      const Entity* hit = nullptr;
      for (const Entity& e : kEntities) {
        if (ov_strncmp(r, e.text, e.length) == 0) {
          hit = &e;
          break;
        }
      }
      if (hit) {
        // The decoded characters are not examined again.
        for (const char* d = hit->decoded; *d; ++d) *w++ = *d;
        r += hit->length;
        continue;
      }
    }
    *w++ = *r++;
  }
  *w = '\0';
  return 0;
}

// Yields a bare quotation mark, unlike json_replacecheck, whose backslash form is meant for text
// still to be parsed.
int json_replacecheck_str(char** text) {
  if (!text || !*text) return -1;
  char* w = *text;
  const char* r = *text;
  while (*r) {
    if (ov_strncmp(r, "&#34;", 5) == 0) {
      *w++ = '"';
      r += 5;
    } else {
      *w++ = *r++;
    }
  }
  *w = '\0';
  return 0;
}

// The first pass measures, the second writes, so the lengths here must match the entities below:
// a<b needs 1 + 4 + 1 = 6 bytes and a terminator. The text must come from the ov_malloc heap, and
// a second call would encode the "&" of the first result again.
int json_transcheck(char** text) {
  if (!text || !*text) return -1;
  const char* s = *text;
  int64_t length = 0;
  for (const char* p = s; *p; ++p) {
    switch (*p) {
      case '"':
      case '&':
      case '\\': length += 5; break;
      case '<':
      case '>': length += 4; break;
      default: length += 1; break;
    }
  }
  // Counting in 64 bits matters because a text can grow fivefold; below this limit the size with
  // its terminator still fits int32_t.
  if (length >= INT32_MAX) return -1;
  char* out = static_cast<char*>(ov_malloc(static_cast<int32_t>(length) + 1));
  if (!out) return -1;
  char* w = out;
  for (const char* p = s; *p; ++p) {
    const char* entity = nullptr;
    switch (*p) {
      case '"': entity = "&#34;"; break;
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\\': entity = "&#36;"; break;
      default: *w++ = *p; continue;
    }
    while (*entity) *w++ = *entity++;
  }
  *w = '\0';
  ov_free(*text);
  *text = out;
  return 0;
}

}  // extern "C"
