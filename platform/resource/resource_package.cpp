// Resource package reader. Packages ship with the app but may also arrive from
// the network (a new "vmap.rs" is written from a map-data response), so every
// count, offset and size read from the file is checked against the file's real
// length before it is used, and a gzip item counts only when it inflates
// completely to its recorded size.
#include "platform/resource/resource_package.h"

#include <zlib.h>

#include "platform/graphics/ov_graphics.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"

namespace {

struct Entry {
  int32_t id;
  uint32_t offset;
};

// No real gzip stream inflates by more than deflate's limit of about 1032:1; a
// larger recorded size is damage and must not turn into a huge allocation.
constexpr uint64_t kMaxInflateRatio = 1032;
// Room for the two terminator bytes (plus one to round wide text up to whole
// units) that the string forms add, inside ov_malloc's signed 32-bit size.
constexpr uint32_t kMaxItemSize = INT32_MAX - 3;

inline uint32_t sLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly `size` bytes at the current position.
bool sReadExact(ov_file* f, void* buffer, uint32_t size) {
  return size <= INT32_MAX && ov_fread(f, buffer, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

struct ItemHeader {
  uint32_t stored;
  uint32_t unpacked;
};

}  // namespace

struct ResourcePackage {
  ov_file* file;
  uint32_t count;
  Entry* entries;
  uint32_t fileSize;  // length of the package file, the bound for every offset
};

namespace {

// Finds the item, seeks to it and reads its header; on success the file stands
// at the item's data and both sizes are known to fit the file.
bool sLocate(ResourcePackage* h, int32_t id, ItemHeader* out) {
  if (!h || h->count == 0) return false;
  const Entry* e = nullptr;
  for (uint32_t i = 0; i < h->count; ++i) {
    if (h->entries[i].id == id) {
      e = &h->entries[i];
      break;
    }
  }
  if (!e) return false;
  uint64_t dataStart = uint64_t(e->offset) + 8;
  uint8_t head[8];
  bool ok = e->offset != 0 && dataStart <= h->fileSize &&
            ov_fseek(h->file, OV_SEEK_SET, static_cast<int32_t>(e->offset)) == static_cast<int32_t>(e->offset) &&
            sReadExact(h->file, head, sizeof head);
  if (ok) {
    out->stored = sLe32(head);
    out->unpacked = sLe32(head + 4);
    ok = dataStart + out->stored <= h->fileSize &&
         (out->unpacked == 0 ||
          (out->unpacked <= kMaxItemSize && out->unpacked <= uint64_t(out->stored) * kMaxInflateRatio));
  }
  if (!ok) ov_dbgprintf("Resource: item %d: header or sizes outside the package\n", id);
  return ok;
}

// Inflates one whole gzip stream of `stored` bytes into exactly `unpacked` bytes.
bool sInflate(const uint8_t* src, uint32_t stored, void* dst, uint32_t capacity, uint32_t unpacked) {
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = stored;
  zs.next_out = static_cast<Bytef*>(dst);
  zs.avail_out = capacity;
  int r = inflate(&zs, Z_SYNC_FLUSH);
  bool ok = r == Z_STREAM_END && zs.total_out == unpacked;
  inflateEnd(&zs);
  return ok;
}

enum class Terminator { None, Byte, WideUnit };

// Reads the whole item into a new block of its size plus its zeroed terminator.
uint8_t* sReadWhole(ResourcePackage* h, int32_t id, Terminator term, uint32_t* size) {
  uint32_t need = Resource_Data(h, id, nullptr, 0);
  if (need == 0 || need > kMaxItemSize) return nullptr;
  // An odd byte count of wide text still ends in a whole zero unit.
  uint32_t extra = term == Terminator::Byte ? 1 : term == Terminator::WideUnit ? 2 + (need & 1) : 0;
  auto* block = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(need + extra)));
  if (!block) return nullptr;
  if (Resource_Data(h, id, block, need) != need) {
    ov_free(block);
    return nullptr;
  }
  ov_memset(block + need, 0, static_cast<int32_t>(extra));
  *size = need;
  return block;
}

}  // namespace

namespace {
// The one-shot forms open the package, read one item and close it again.
template <typename R, typename Read>
R sWithPackage(const char* path, R failure, Read read) {
  ResourcePackage* h = Resource_Open(path);
  if (!h) return failure;
  R r = read(h);
  Resource_Close(h);
  return r;
}
}  // namespace

extern "C" {

ResourcePackage* Resource_Open(const char* path) {
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return nullptr;
  int32_t length = ov_fseek(f, OV_SEEK_END, 0);
  uint8_t head[8];
  if (length < 8 || ov_fseek(f, OV_SEEK_SET, 0) != 0 || !sReadExact(f, head, sizeof head) ||
      ov_memcmp(head, "ovrs", 4) != 0) {
    ov_dbgprintf("Resource_Open: %s: not a resource package\n", path);
    ov_fclose(f);
    return nullptr;
  }
  uint32_t count = sLe32(head + 4);
  // The directory must lie inside the file; this also keeps N * 8 small.
  if (count == 0 || 8 + uint64_t(count) * 8 > static_cast<uint32_t>(length)) {
    ov_dbgprintf("Resource_Open: %s: directory of %u items outside the file\n", path, count);
    ov_fclose(f);
    return nullptr;
  }
  auto* h = static_cast<ResourcePackage*>(ov_malloc(sizeof(ResourcePackage)));
  auto* entries = static_cast<Entry*>(ov_malloc(static_cast<int32_t>(count * sizeof(Entry))));
  if (!h || !entries || !sReadExact(f, entries, count * 8)) {
    ov_free(entries);
    ov_free(h);
    ov_fclose(f);
    return nullptr;
  }
  // The entries were read as raw little-endian bytes; decode them in place.
  auto* raw = reinterpret_cast<uint8_t*>(entries);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = sLe32(raw + i * 8);
    uint32_t offset = sLe32(raw + i * 8 + 4);
    entries[i].id = static_cast<int32_t>(id);
    entries[i].offset = offset;
  }
  h->file = f;
  h->count = count;
  h->entries = entries;
  h->fileSize = static_cast<uint32_t>(length);
  return h;
}

void Resource_Close(ResourcePackage* handle) {
  if (!handle) return;
  ov_fclose(handle->file);
  ov_free(handle->entries);
  ov_free(handle);
}

uint32_t Resource_Data(ResourcePackage* handle, int32_t id, void* buffer, uint32_t capacity) {
  ItemHeader item;
  if (!sLocate(handle, id, &item)) return 0;
  if (!buffer) return item.unpacked ? item.unpacked : item.stored;
  if (item.stored == 0) return 0;
  if (item.unpacked == 0) {
    if (capacity < item.stored) return 0;
    return sReadExact(handle->file, buffer, item.stored) ? item.stored : 0;
  }
  if (capacity < item.unpacked) return 0;
  auto* packed = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(item.stored)));
  if (!packed) return 0;
  bool ok = sReadExact(handle->file, packed, item.stored) &&
            sInflate(packed, item.stored, buffer, capacity, item.unpacked);
  if (!ok) ov_dbgprintf("Resource_Data: item %d does not inflate to its %u bytes\n", id, item.unpacked);
  ov_free(packed);
  return ok ? item.unpacked : 0;
}

char* Resource_Str(ResourcePackage* handle, int32_t id) {
  uint32_t size = 0;
  return reinterpret_cast<char*>(sReadWhole(handle, id, Terminator::Byte, &size));
}

ov_wchar* Resource_Wstr(ResourcePackage* handle, int32_t id) {
  uint32_t size = 0;
  return reinterpret_cast<ov_wchar*>(sReadWhole(handle, id, Terminator::WideUnit, &size));
}

ov_img* Resource_Image(ResourcePackage* handle, int32_t id) {
  uint32_t size = 0;
  uint8_t* bytes = sReadWhole(handle, id, Terminator::None, &size);
  if (!bytes) return nullptr;
  ov_img* image = ov_imgload(bytes, static_cast<int32_t>(size));
  ov_free(bytes);
  // The host answers undecodable bytes with an empty picture; that is no image.
  if (image && (ov_imggetwidth(image) == 0 || ov_imggetheight(image) == 0)) {
    ov_dbgprintf("Resource_Image: item %d is no picture\n", id);
    ov_imgdestroy(image);
    image = nullptr;
  }
  return image;
}

uint32_t Resource_Data_s(const char* path, int32_t id, void* buffer, uint32_t capacity) {
  return sWithPackage(path, 0u, [&](ResourcePackage* h) { return Resource_Data(h, id, buffer, capacity); });
}

char* Resource_Str_s(const char* path, int32_t id) {
  return sWithPackage(path, static_cast<char*>(nullptr), [&](ResourcePackage* h) { return Resource_Str(h, id); });
}

ov_wchar* Resource_Wstr_s(const char* path, int32_t id) {
  return sWithPackage(path, static_cast<ov_wchar*>(nullptr),
                      [&](ResourcePackage* h) { return Resource_Wstr(h, id); });
}

ov_img* Resource_Image_s(const char* path, int32_t id) {
  return sWithPackage(path, static_cast<ov_img*>(nullptr), [&](ResourcePackage* h) { return Resource_Image(h, id); });
}

}  // extern "C"
