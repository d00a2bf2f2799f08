// Writer of jansson values that follows jansson's own dump layout (indent,
// compact separators, escapes, key order, embedding) and prints reals in the
// system's fixed-point form.
#include "platform/json/json_output.h"

#include "platform/ov_stdlib.h"

namespace {

// Deeper values are refused rather than risking the stack; jansson's parser
// never builds deeper ones.
constexpr int kMaxDepth = 2048;
constexpr int kMaxRealText = 100;

struct Sink {
  json_dump_callback_t write;
  void* data;
  int put(const char* text, size_t n) const { return write(text, n, data); }
  int put(const char* text) const { return write(text, static_cast<size_t>(ov_strlen(text)), data); }
};

// Containers being written, innermost first, to refuse values that contain
// themselves.
struct Parent {
  const json_t* value;
  const Parent* up;
};

bool onPath(const Parent* p, const json_t* v) {
  for (; p; p = p->up) {
    if (p->value == v) return true;
  }
  return false;
}

int writeIndent(const Sink& out, size_t flags, int depth, bool space) {
  int indent = static_cast<int>(flags & JSON_MAX_INDENT);
  if (indent > 0) {
    static const char kSpaces[] = "                                ";  // 32
    if (out.put("\n", 1)) return -1;
    long n = static_cast<long>(depth) * indent;
    while (n > 0) {
      size_t chunk = n < 32 ? static_cast<size_t>(n) : 32;
      if (out.put(kSpaces, chunk)) return -1;
      n -= static_cast<long>(chunk);
    }
  } else if (space && !(flags & JSON_COMPACT)) {
    return out.put(" ", 1);
  }
  return 0;
}

// Decodes one UTF-8 sequence at s (n bytes left): its length, or 0 when the
// bytes are not valid UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
size_t decodeUtf8(const unsigned char* s, size_t n, int32_t* codepoint) {
  unsigned char c = s[0];
  size_t len;
  int32_t v;
  if (c < 0x80) {
    *codepoint = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  if ((len == 3 && v < 0x800) || (len == 4 && v < 0x10000)) return 0;
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *codepoint = v;
  return len;
}

int writeString(const Sink& out, const char* text, size_t length, size_t flags) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  if (out.put("\"", 1)) return -1;
  size_t runStart = 0;
  size_t i = 0;
  while (i < length) {
    int32_t cp;
    size_t n = decodeUtf8(s + i, length - i, &cp);
    if (n == 0) return -1;
    bool escape = cp == '\\' || cp == '"' || cp < 0x20 || ((flags & JSON_ESCAPE_SLASH) && cp == '/') ||
                  ((flags & JSON_ENSURE_ASCII) && cp > 0x7F);
    if (!escape) {
      i += n;
      continue;
    }
    if (i > runStart && out.put(text + runStart, i - runStart)) return -1;
    char seq[13];
    const char* piece = seq;
    switch (cp) {
      case '\\': piece = "\\\\"; break;
      case '"': piece = "\\\""; break;
      case '\b': piece = "\\b"; break;
      case '\f': piece = "\\f"; break;
      case '\n': piece = "\\n"; break;
      case '\r': piece = "\\r"; break;
      case '\t': piece = "\\t"; break;
      case '/': piece = "\\/"; break;
      default:
        if (cp < 0x10000) {
          ov_snprintf(seq, sizeof(seq), "\\u%04X", static_cast<unsigned>(cp));
        } else {
          int32_t u = cp - 0x10000;
          ov_snprintf(seq, sizeof(seq), "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 | (u >> 10)),
                      static_cast<unsigned>(0xDC00 | (u & 0x3FF)));
        }
        break;
    }
    if (out.put(piece)) return -1;
    i += n;
    runStart = i;
  }
  if (i > runStart && out.put(text + runStart, i - runStart)) return -1;
  return out.put("\"", 1);
}

struct KeyRef {
  const char* key;
  size_t length;
};

int compareKeys(const void* a, const void* b) {
  const KeyRef* x = static_cast<const KeyRef*>(a);
  const KeyRef* y = static_cast<const KeyRef*>(b);
  size_t n = x->length < y->length ? x->length : y->length;
  int r = n ? ov_memcmp(x->key, y->key, static_cast<int32_t>(n)) : 0;
  if (r) return r;
  return x->length < y->length ? -1 : (x->length > y->length ? 1 : 0);
}

int writeValue(const Sink& out, const json_t* json, size_t flags, int depth, const Parent* parents);

int writeArray(const Sink& out, const json_t* json, size_t flags, int depth, const Parent* parents, bool embed) {
  size_t n = json_array_size(json);
  if (!embed && out.put("[", 1)) return -1;
  if (n == 0) return embed ? 0 : out.put("]", 1);
  Parent self{json, parents};
  if (writeIndent(out, flags, depth + 1, false)) return -1;
  for (size_t i = 0; i < n; ++i) {
    if (writeValue(out, json_array_get(json, i), flags, depth + 1, &self)) return -1;
    if (i + 1 < n) {
      if (out.put(",", 1) || writeIndent(out, flags, depth + 1, true)) return -1;
    } else if (writeIndent(out, flags, depth, false)) {
      return -1;
    }
  }
  return embed ? 0 : out.put("]", 1);
}

int writeMember(const Sink& out, const char* key, size_t keyLength, const json_t* value, size_t flags, int depth,
                const Parent* self) {
  const char* separator = (flags & JSON_COMPACT) ? ":" : ": ";
  if (writeString(out, key, keyLength, flags) || out.put(separator)) return -1;
  return writeValue(out, value, flags, depth + 1, self);
}

int writeObject(const Sink& out, const json_t* json, size_t flags, int depth, const Parent* parents, bool embed) {
  // jansson's iterator functions take a non-const object but do not change it.
  json_t* object = const_cast<json_t*>(json);
  void* iter = json_object_iter(object);
  if (!embed && out.put("{", 1)) return -1;
  if (!iter) return embed ? 0 : out.put("}", 1);
  Parent self{json, parents};
  if (writeIndent(out, flags, depth + 1, false)) return -1;
  if (flags & JSON_SORT_KEYS) {
    size_t count = json_object_size(json);
    if (count > static_cast<size_t>(INT32_MAX) / sizeof(KeyRef)) return -1;
    KeyRef* keys = static_cast<KeyRef*>(ov_malloc(static_cast<int32_t>(count * sizeof(KeyRef))));
    if (!keys) return -1;
    size_t k = 0;
    for (; iter && k < count; iter = json_object_iter_next(object, iter)) {
      keys[k].key = json_object_iter_key(iter);
      keys[k].length = json_object_iter_key_len(iter);
      ++k;
    }
    ov_qsort(keys, static_cast<int32_t>(k), sizeof(KeyRef), compareKeys);
    int rc = 0;
    for (size_t i = 0; i < k && rc == 0; ++i) {
      const json_t* value = json_object_getn(json, keys[i].key, keys[i].length);
      rc = writeMember(out, keys[i].key, keys[i].length, value, flags, depth, &self);
      if (rc == 0) {
        if (i + 1 < k) {
          rc = (out.put(",", 1) || writeIndent(out, flags, depth + 1, true)) ? -1 : 0;
        } else {
          rc = writeIndent(out, flags, depth, false);
        }
      }
    }
    ov_free(keys);
    if (rc) return -1;
  } else {
    while (iter) {
      void* next = json_object_iter_next(object, iter);
      if (writeMember(out, json_object_iter_key(iter), json_object_iter_key_len(iter), json_object_iter_value(iter),
                      flags, depth, &self))
        return -1;
      if (next) {
        if (out.put(",", 1) || writeIndent(out, flags, depth + 1, true)) return -1;
      } else if (writeIndent(out, flags, depth, false)) {
        return -1;
      }
      iter = next;
    }
  }
  return embed ? 0 : out.put("}", 1);
}

int writeValue(const Sink& out, const json_t* json, size_t flags, int depth, const Parent* parents) {
  if (!json) return -1;
  bool embed = (flags & JSON_EMBED) != 0;  // applies to the outermost value only
  flags &= ~static_cast<size_t>(JSON_EMBED);
  switch (json_typeof(json)) {
    case JSON_NULL: return out.put("null", 4);
    case JSON_TRUE: return out.put("true", 4);
    case JSON_FALSE: return out.put("false", 5);
    case JSON_INTEGER: {
      char text[32];
      int n = ov_snprintf(text, sizeof(text), "%lld", static_cast<long long>(json_integer_value(json)));
      return n < 0 ? -1 : out.put(text, static_cast<size_t>(n));
    }
    case JSON_REAL: {
      char text[kMaxRealText + 8];
      int n = json_real_format(json_real_value(json), text, sizeof(text));
      return n < 0 ? -1 : out.put(text, static_cast<size_t>(n));
    }
    case JSON_STRING: return writeString(out, json_string_value(json), json_string_length(json), flags);
    case JSON_ARRAY:
    case JSON_OBJECT:
      if (depth >= kMaxDepth || onPath(parents, json)) return -1;
      return json_typeof(json) == JSON_ARRAY ? writeArray(out, json, flags, depth, parents, embed)
                                             : writeObject(out, json, flags, depth, parents, embed);
  }
  return -1;
}

// Growing text for json_out_dumps.
struct TextBuffer {
  char* text = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

int appendText(const char* piece, size_t n, void* data) {
  TextBuffer* b = static_cast<TextBuffer*>(data);
  if (n > static_cast<size_t>(INT32_MAX) - 1 - b->length) return -1;
  if (b->length + n + 1 > b->capacity) {
    size_t cap = b->capacity ? b->capacity : 64;
    while (cap < b->length + n + 1) cap = cap > static_cast<size_t>(INT32_MAX) / 2 ? static_cast<size_t>(INT32_MAX) : cap * 2;
    char* grown = static_cast<char*>(ov_realloc(b->text, static_cast<int32_t>(cap)));
    if (!grown) return -1;
    b->text = grown;
    b->capacity = cap;
  }
  ov_memcpy(b->text + b->length, piece, static_cast<int32_t>(n));
  b->length += n;
  b->text[b->length] = '\0';
  return 0;
}

int writeFile(const char* piece, size_t n, void* data) {
  if (n > static_cast<size_t>(INT32_MAX)) return -1;
  int32_t size = static_cast<int32_t>(n);
  return ov_fwrite(static_cast<ov_file*>(data), piece, size) == size ? 0 : -1;
}

int writeDecimal(char* out, uint32_t v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace

extern "C" {

int json_real_format(double value, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  if (value != value || value > 1.7976931348623157e308 || value < -1.7976931348623157e308) return -1;
  char text[kMaxRealText + 16];
  int n = 0;
  double v = value;
  if (v < 0) {  // -0.0 compares equal to 0 and gets no sign
    text[n++] = '-';
    v = -v;
  }
  double fraction;
  if (v < 2147483648.0) {
    int32_t i = static_cast<int32_t>(v);
    n += writeDecimal(text + n, static_cast<uint32_t>(i));
    fraction = v - i;
  } else {
    // Beyond 32 bits: the exact digits of the integer part, which is every
    // digit of such a value from 2^53 on.
    double ip;
    fraction = ov_modf(v, &ip);
    int digits = ov_snprintf(text + n, kMaxRealText, "%.0f", ip);
    if (digits < 0 || n + digits + 2 >= kMaxRealText) return -1;
    n += digits;
  }
  text[n++] = '.';
  int fractionStart = n;
  for (int k = 0; k < 10; ++k) {
    fraction = fraction * 10;
    int digit = static_cast<int>(fraction);
    fraction = fraction - digit;
    text[n++] = static_cast<char>('0' + digit);
  }
  while (n > fractionStart + 1 && text[n - 1] == '0') --n;
  if (n >= kMaxRealText || n >= size) return -1;
  ov_memcpy(buffer, text, n);
  buffer[n] = '\0';
  return n;
}

int json_out_dump_callback(const json_t* json, json_dump_callback_t callback, void* data, size_t flags) {
  if (!json || !callback) return -1;
  if (!(flags & JSON_ENCODE_ANY) && !json_is_array(json) && !json_is_object(json)) return -1;
  Sink out{callback, data};
  return writeValue(out, json, flags, 0, nullptr);
}

char* json_out_dumps(const json_t* json, size_t flags) {
  TextBuffer b;
  if (json_out_dump_callback(json, appendText, &b, flags) != 0 || appendText("", 0, &b) != 0) {
    ov_free(b.text);
    return nullptr;
  }
  return b.text;
}

int json_out_dumpf(const json_t* json, ov_file* file, size_t flags) {
  if (!file) return -1;
  return json_out_dump_callback(json, writeFile, file, flags);
}

int json_out_dump_file(const json_t* json, const char* path, size_t flags) {
  if (!path) return -1;
  // Text first, so that a value which cannot be written leaves the file alone.
  char* text = json_out_dumps(json, flags);
  if (!text) return -1;
  int32_t length = ov_strlen(text);
  if (!(ov_fexist(path) & 0xFF)) {
    ov_file* created = ov_fopen(path, OV_FCREATE);
    if (!created) {
      ov_free(text);
      return -1;
    }
    ov_fclose(created);
  }
  ov_file* file = ov_fopen(path, OV_FREADWRITE);
  int rc = -1;
  if (file) {
    // Update mode keeps the old bytes: cut what a longer earlier text left behind.
    if (ov_fwrite(file, text, length) == length) {
      ov_fchsize(file, length);  // the host's answer is not a reliable truth value
      rc = 0;
    }
    ov_fclose(file);
  }
  ov_free(text);
  return rc;
}

}  // extern "C"
