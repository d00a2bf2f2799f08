// The owner list: which districts are installed and the rectangle of each, as
// a tree of provinces, cities and districts in ascending number order, kept
// in "localrsowner.lo" in the base folder and grown from the ".own" files that
// unpacked packages leave there.
#include "mapcore/geo_convert.h"
#include "maplayers/mapdata/byte_reader.h"
#include "platform/archive/archive_path.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"
#include "services/citymap/citymap.h"

namespace {

// Five 32-bit values: the code and the four rectangle sides.
constexpr int32_t kDistrictSize = 20;
// One byte for the number and one for the count of what follows; a province block begins in the
// same way.
constexpr int32_t kCitySize = 2;      // the least a city block takes
constexpr int32_t kProvinceSize = 2;  // the least a province block takes

// Codes are read as province, city and district in decimal pairs: 120305 gives province 12 here,
// and city 3 below from (120305 - 120000) / 100.
uint8_t sProvinceOf(uint32_t code) { return static_cast<uint8_t>(code / 10000); }
uint8_t sCityOf(uint32_t code) { return static_cast<uint8_t>((code - (code / 10000) * 10000) / 100); }

// A working copy of the handle's three list pointers. It owns nothing by itself, so after a change
// it has to be written back with sStore, or the handle keeps outdated ends.
struct Tree {
  CMProvince* head = nullptr;
  CMProvince* cursor = nullptr;
  CMProvince* tail = nullptr;
};

Tree sTreeOf(const CityMap* map) { return Tree{map->head, map->cursor, map->tail}; }
void sStore(CityMap* map, const Tree& t) {
  map->head = t.head;
  map->cursor = t.cursor;
  map->tail = t.tail;
}

CMProvince* sFindProvince(CMProvince* head, uint8_t number) {
  for (CMProvince* p = head; p; p = p->next)
    if (p->number == number) return p;
  return nullptr;
}

CMCity* sFindCity(CMProvince* province, uint8_t number) {
  for (CMCity* c = province ? province->cityHead : nullptr; c; c = c->next)
    if (c->number == number) return c;
  return nullptr;
}

CMDistrict* sFindDistrict(CMCity* city, uint32_t code) {
  for (CMDistrict* d = city ? city->districts : nullptr; d; d = d->next)
    if (d->code == code) return d;
  return nullptr;
}

void sFreeDistricts(CMDistrict* d) {
  while (d) {
    CMDistrict* next = d->next;
    ov_free(d);
    d = next;
  }
}

void sFreeCity(CMCity* c) {
  sFreeDistricts(c->districts);
  ov_free(c);
}

// Links a city into the province's list at its ascending place.
void sInsertCity(CMProvince* p, CMCity* c) {
  // With cities 1 and 3 in the list, city 2 stops behind 1 and takes 3 as its next. The city's old
  // links are overwritten, so it must already be detached from any other list.
  CMCity* after = nullptr;
  for (CMCity* x = p->cityHead; x && x->number < c->number; x = x->next) after = x;
  c->prev = after;
  c->next = after ? after->next : p->cityHead;
  if (c->next)
    c->next->prev = c;
  else
    p->cityTail = c;
  if (after)
    after->next = c;
  else
    p->cityHead = c;
  // The first city inserted becomes the cursor, and later ones leave it alone.
  if (!p->cityCursor) p->cityCursor = c;
  p->cityCount++;
}

// Works like sInsertCity, one level up; the caller makes sure that the number is not in the tree
// yet.
void sInsertProvince(Tree* t, CMProvince* p) {
  CMProvince* after = nullptr;
  for (CMProvince* x = t->head; x && x->number < p->number; x = x->next) after = x;
  p->prev = after;
  p->next = after ? after->next : t->head;
  if (p->next)
    p->next->prev = p;
  else
    t->tail = p;
  if (after)
    after->next = p;
  else
    t->head = p;
  if (!t->cursor) t->cursor = p;
}

// Moves the districts the city lacks from another city to the head of its
// list; districts it already has stay behind.
void sMoveDistricts(CMCity* into, CMCity* from) {
  // The source list is detached first because districts may be put back on it during the walk. If
  // the target holds 120301 and the source holds 120301 and 120302, then 120302 moves and 120301
  // goes back. A code listed twice in the source moves once, since the target is searched again
  // for each node.
  CMDistrict* d = from->districts;
  from->districts = nullptr;
  from->districtCount = 0;
  while (d) {
    CMDistrict* next = d->next;
    CMCity* owner = sFindDistrict(into, d->code) ? from : into;
    d->next = owner->districts;
    owner->districts = d;
    owner->districtCount++;
    d = next;
  }
}

// Moves what the fresh province holds that the tree lacks into the tree;
// what stays behind (districts already known) is left in the fresh province.
// True when the fresh province itself moved.
bool sMergeProvince(Tree* t, CMProvince* fresh) {
  CMProvince* mine = sFindProvince(t->head, fresh->number);
  if (!mine) {
    fresh->next = fresh->prev = nullptr;
    sInsertProvince(t, fresh);
    return true;
  }
  // The city list is taken off the fresh province before the walk, because cities with leftovers
  // are inserted into it again below.
  CMCity* c = fresh->cityHead;
  fresh->cityHead = fresh->cityCursor = fresh->cityTail = nullptr;
  fresh->cityCount = 0;
  while (c) {
    CMCity* nextCity = c->next;
    CMCity* myCity = sFindCity(mine, c->number);
    if (!myCity) {
      c->next = c->prev = nullptr;
      // The district count is taken anew from the list, so it does not depend on the source having
      // kept it right.
      c->districtCount = 0;
      for (CMDistrict* d = c->districts; d; d = d->next) c->districtCount++;
      sInsertCity(mine, c);
    } else {
      sMoveDistricts(myCity, c);
      c->next = c->prev = nullptr;
      // The city returns to the fresh province even if it is now empty, so that the caller can
      // free it there.
      sInsertCity(fresh, c);
    }
    c = nextCity;
  }
  return false;
}

// Merges every province of a tree into another; what could not move is freed.
void sMergeTree(Tree* into, Tree* fresh) {
  CMProvince* p = fresh->head;
  *fresh = Tree{};
  while (p) {
    CMProvince* next = p->next;
    // True means the node now belongs to the target tree. Otherwise the emptied province and the
    // duplicates in it are freed, so each node ends up with exactly one owner.
    if (!sMergeProvince(into, p)) {
      destoryownerlist(p);
      ov_free(p);
    }
    p = next;
  }
}

// The text in the file has no closing zero, so it is copied and closed here before being treated
// as a string.
void sCollectText(CityMap* map, const uint8_t* text, uint32_t length) {
  char* fresh = static_cast<char*>(ov_malloc(static_cast<int32_t>(length) + 1));
  if (!fresh) return;
  ov_memcpy(fresh, text, static_cast<int32_t>(length));
  fresh[length] = 0;
  // Text that the application has already fetched is replaced, while text still waiting is
  // extended. Replacing frees the string that CityMapGetNewRsStr returned.
  if (!map->resourceText || map->textHandedOut) {
    ov_free(map->resourceText);
    map->resourceText = fresh;
    map->textHandedOut = 0;
    return;
  }
  // The 2 extra bytes hold the comma and the closing zero: joining "ab" and "cd" takes 2 + 2 + 2 =
  // 6 bytes for "ab,cd".
  const int32_t cap = ov_strlen(map->resourceText) + static_cast<int32_t>(length) + 2;
  char* joined = static_cast<char*>(ov_malloc(cap));
  if (joined) ov_snprintf(joined, cap, "%s,%s", map->resourceText, fresh);
  ov_free(fresh);
  // Without memory for the joined text, the older text stays and the new part is dropped.
  if (!joined) return;
  ov_free(map->resourceText);
  map->resourceText = joined;
}

// One province block into a new node; null when the block is cut short, its
// counts promise more than the bytes left, or memory runs out.
CMProvince* sReadProvince(maplayers::ByteReader* r) {
  auto* p = static_cast<CMProvince*>(ov_calloc(1, sizeof(CMProvince)));
  if (!p) return nullptr;
  p->number = r->u8();
  const uint8_t cities = r->u8();
  // Tests the promised count before anything is allocated for it: 200 cities need at least 400
  // more bytes.
  bool ok = r->ok && static_cast<uint32_t>(cities) * kCitySize <= r->left();
  for (uint8_t i = 0; ok && i < cities; ++i) {
    auto* c = static_cast<CMCity*>(ov_calloc(1, sizeof(CMCity)));
    if (!c) {
      ok = false;
      break;
    }
    c->number = r->u8();
    const uint8_t districts = r->u8();
    // Three districts need 3 * 20 = 60 bytes left in the data. This city is not linked to the
    // province yet, so it has to be freed here.
    if (!r->ok || static_cast<uint32_t>(districts) * kDistrictSize > r->left()) {
      ov_free(c);
      ok = false;
      break;
    }
    for (uint8_t k = 0; k < districts; ++k) {
      auto* d = static_cast<CMDistrict*>(ov_calloc(1, sizeof(CMDistrict)));
      if (!d) {
        // The loop ends but the city is still linked in below, so the common failure path frees it
        // together with its districts.
        ok = false;
        break;
      }
      // The order in the file is code, lon1, lat2, lon2, lat1. sWriteProvince must keep the same
      // order.
      d->code = r->u32();
      d->lon1 = r->u32();
      d->lat2 = r->u32();
      d->lon2 = r->u32();
      d->lat1 = r->u32();
      d->next = c->districts;
      c->districts = d;
    }
    // A city number listed twice in one block is one city.
    CMCity* same = sFindCity(p, c->number);
    if (same) {
      sMoveDistricts(same, c);
      // What is freed here besides the city itself are the districts that the first one already
      // held.
      sFreeCity(c);
    } else {
      c->districtCount = 0;
      for (CMDistrict* d = c->districts; d; d = d->next) c->districtCount++;
      sInsertCity(p, c);
    }
  }
  if (!ok || !r->ok) {
    destoryownerlist(p);
    ov_free(p);
    return nullptr;
  }
  return p;
}

// Once the flag is false nothing more is written, so the callers can check it one time at the end.
void sWriteU8(ov_file* f, uint8_t v, bool* ok) { *ok = *ok && ov_fwrite(f, &v, 1) == 1; }

// A province block with only the cities that hold districts; false (nothing
// written) when none does.
bool sWriteProvince(ov_file* f, const CMProvince* p, bool* ok) {
  // The number of cities precedes them in the file, so they are counted first, with the same test
  // that the writing loop uses to skip empty ones.
  uint8_t cities = 0;
  for (const CMCity* c = p->cityHead; c; c = c->next)
    if (c->districts) cities++;
  if (cities == 0) return false;
  sWriteU8(f, p->number, ok);
  sWriteU8(f, cities, ok);
  for (const CMCity* c = p->cityHead; c; c = c->next) {
    if (!c->districts) continue;
    uint8_t n = 0;
    // The count is a single byte, so it stops at 255, and the loop below writes exactly that many
    // records.
    for (const CMDistrict* d = c->districts; d && n < 255; d = d->next) n++;
    sWriteU8(f, c->number, ok);
    sWriteU8(f, n, ok);
    uint8_t k = 0;
    for (const CMDistrict* d = c->districts; d && k < n; d = d->next, ++k) {
      uint8_t rec[kDistrictSize];
      writeuint32(rec, d->code);
      writeuint32(rec + 4, d->lon1);
      writeuint32(rec + 8, d->lat2);
      writeuint32(rec + 12, d->lon2);
      writeuint32(rec + 16, d->lat1);
      *ok = *ok && ov_fwrite(f, rec, kDistrictSize) == kDistrictSize;
    }
  }
  return true;
}

// ---- Base-map files of a district ----

struct TileRect {
  // Both corners belong to the rectangle, so a single tile has equal corners.
  uint32_t tx1, ty1, tx2, ty2;
};

// The first scale id of a level (its vector-mesh grid), or -1.
int sScaleOfLevel(const MapConfig* config, uint8_t level) {
  for (uint8_t s = 0; s < MapConfigScaleCount(config); ++s) {
    const MapScale* scale = MapConfigScale(config, s);
    if (scale && scale->level == level) return s;
  }
  return -1;
}

// Base-map level parameters with every divisor non-zero, else null.
const uint8_t* sUsableParams(const MapConfig* config, uint8_t level) {
  // Levels start at 1 while the parameter table starts at 0. The divisors used by sCornerTile are
  // among the six bytes tested, so a level that returns null must be skipped to avoid a division
  // by zero.
  const uint8_t* p = MapConfigGetBaseMapLevelParam(config, static_cast<uint8_t>(level - 1));
  if (!p) return nullptr;
  for (int i = 0; i < 6; ++i)
    if (p[i] == 0) return nullptr;
  return p;
}

void sCornerTile(const MapConfig* config, int scale, const uint8_t* p, uint32_t lon, uint32_t lat, uint32_t* tx,
                 uint32_t* ty) {
  // Turns a position into a tile number: projection, mesh of the scale, then two integer divisions
  // per axis. A mesh x of 1000 with p[4] = 10 and p[2] = 4 gives 100 and then tile 25. The mask
  // keeps 16 bits per axis.
  const _Position pos{static_cast<int32_t>(lon), static_cast<int32_t>(lat)};
  const _Mercator m = PositionToMercator(&pos);
  const MeshId id = MapConfigMercatorToVMeshID(config, static_cast<uint8_t>(scale), &m);
  const MeshId local =
      MapConfigCombineXYToMeshID(MapConfigDepartXFromMeshID(id) / p[4], MapConfigDepartYFromMeshID(id) / p[5]);
  *tx = (MapConfigDepartXFromMeshID(local) / p[2]) & 0xFFFF;
  *ty = (MapConfigDepartYFromMeshID(local) / p[3]) & 0xFFFF;
}

// The corners may come out in either order, so they are sorted per axis: x values 9 and 4 become
// the range 4 to 9. The loops and the containment test rely on this.
TileRect sTiles(const MapConfig* config, int scale, const uint8_t* p, const CMDistrict* d) {
  uint32_t ax, ay, bx, by;
  sCornerTile(config, scale, p, d->lon1, d->lat1, &ax, &ay);
  sCornerTile(config, scale, p, d->lon2, d->lat2, &bx, &by);
  return TileRect{ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax, ay < by ? by : ay};
}

// Whether a district counts as "other" for the delete in progress.
using OtherTest = bool (*)(uint32_t victim, uint32_t other);

// Goes through the whole tree for each tile asked about. The scale and parameters must be those
// the tile number was computed with, or the numbers cannot be compared.
bool sCoveredByOther(CityMap* map, int scale, const uint8_t* p, uint32_t victim, OtherTest isOther, uint32_t tx,
                     uint32_t ty) {
  for (CMProvince* pr = map->head; pr; pr = pr->next)
    for (CMCity* c = pr->cityHead; c; c = c->next)
      for (CMDistrict* d = c->districts; d; d = d->next) {
        if (!isOther(victim, d->code)) continue;
        const TileRect r = sTiles(map->config, scale, p, d);
        if (r.tx1 <= tx && tx <= r.tx2 && r.ty1 <= ty && ty <= r.ty2) return true;
      }
  return false;
}

// Needs the district's rectangle and the other districts' nodes, so it runs before anything is
// taken out of the tree.
void sRemoveDistrictFiles(CityMap* map, const CMDistrict* d, OtherTest isOther) {
  const uint8_t levels = MapConfigLevelCount(map->config);
  for (uint8_t level = 1; level <= levels; ++level) {
    const uint8_t* p = sUsableParams(map->config, level);
    const int scale = sScaleOfLevel(map->config, level);
    // A level without usable parameters or without a scale has no tile numbers, so its files are
    // left alone.
    if (!p || scale < 0) continue;
    const TileRect r = sTiles(map->config, scale, p, d);
    for (uint32_t tx = r.tx1; tx <= r.tx2; ++tx)
      for (uint32_t ty = r.ty1; ty <= r.ty2; ++ty) {
        // Neighbouring districts can share a tile; its file stays as long as a district that
        // counts as other still needs it.
        if (sCoveredByOther(map, scale, p, d->code, isOther, tx, ty)) continue;
        // The tile's file lives in its own folder cell, where the base map reads it.
        char* path = BaseMapCreateFilePath(map->baseMap, level, combineXYToUint32(tx, ty));
        if (path && ov_fexist(path)) ov_fremove(path);
        ov_free(path);
      }
  }
}

// These tests decide whose tiles are protected. Deleting one district protects those of each other
// district. Deleting a city protects only districts of other cities, so 120306 does not hold on to
// a tile shared with 120305 when city 3 goes. Deleting a province works the same way one level up.
bool sAnyOther(uint32_t victim, uint32_t other) { return other != victim; }
bool sOtherCity(uint32_t victim, uint32_t other) {
  return sProvinceOf(other) != sProvinceOf(victim) || sCityOf(other) != sCityOf(victim);
}
bool sOtherProvince(uint32_t victim, uint32_t other) { return sProvinceOf(other) != sProvinceOf(victim); }

// Removes the files and the district nodes of one city.
void sDeleteCityDistricts(CityMap* map, CMCity* city, OtherTest isOther) {
  // The files go while the node is still linked, and the node follows. The emptied city stays in
  // the tree; lookups still find it, but saving leaves it out.
  while (city->districts) {
    CMDistrict* d = city->districts;
    sRemoveDistrictFiles(map, d, isOther);
    city->districts = d->next;
    city->districtCount--;
    ov_free(d);
  }
}

// Load and merge, as every lookup begins.
bool sEnsureLoaded(CityMap* map) {
  // A failure here leaves the flags unset, so the next lookup tries again. The tree must be loaded
  // before the merge, because tidylocalownerfile refuses to work without it.
  if (!map->treeLoaded && !createlocalrslist(map)) return false;
  map->treeLoaded = 1;
  if (map->needsMerge) {
    if (!tidylocalownerfile(map)) return false;
    savelocalownerlist(map);
    map->needsMerge = 0;
  }
  return true;
}

}  // namespace

extern "C" {

// Frees the cities and districts but not the province itself, which the caller frees. The pointers
// are cleared, so the node is left as a valid empty province.
void destoryownerlist(CMProvince* p) {
  if (!p) return;
  CMCity* c = p->cityHead;
  while (c) {
    CMCity* next = c->next;
    sFreeCity(c);
    c = next;
  }
  p->cityHead = p->cityCursor = p->cityTail = nullptr;
  p->cityCount = 0;
}

// Frees whole provinces along the list. The caller still holds the old head, cursor and tail and
// must clear them.
void clearmanageinfo(CMProvince* p) {
  while (p) {
    CMProvince* next = p->next;
    destoryownerlist(p);
    ov_free(p);
    p = next;
  }
}

int parseownerdata(CityMap* map, CMProvince** head, CMProvince** cursor, CMProvince** tail, const uint8_t* data,
                   int32_t length, int withText) {
  // Reads records until the data ends: an optional text with a length byte, a count byte, then
  // that many province blocks. With text "ab" and one province of one city and one district, a
  // record takes 3 + 1 + 2 + 2 + 20 = 28 bytes. Empty data is a success that adds nothing.
  if (!map || !head || !cursor || !tail || (!data && length > 0) || length < 0) return 0;
  Tree t{*head, *cursor, *tail};
  maplayers::ByteReader r{data, data + length};
  bool ok = true;
  while (ok && r.left() > 0) {
    if (withText) {
      const uint8_t n = r.u8();
      const uint8_t* text = n ? r.bytes(n) : nullptr;
      // The reader's own flag stays false after this break and turns the result into 0 at the end.
      if (!r.ok) break;
      if (text) sCollectText(map, text, n);
    }
    const uint8_t blocks = r.u8();
    if (!r.ok || static_cast<uint32_t>(blocks) * kProvinceSize > r.left()) {
      ok = false;
      break;
    }
    for (uint8_t i = 0; i < blocks; ++i) {
      CMProvince* p = sReadProvince(&r);
      if (!p) {
        ok = false;
        break;
      }
      // Wrapped as a tree of one, so that a province listed more than once is merged by the same
      // rules as two separate trees.
      Tree one{};
      sInsertProvince(&one, p);
      sMergeTree(&t, &one);
    }
  }
  // The pointers are handed back on failure too, holding what was read so far, and the caller has
  // to free that tree.
  ok = ok && r.ok;
  *head = t.head;
  *cursor = t.cursor;
  *tail = t.tail;
  return ok ? 1 : 0;
}

int createlocalrslist(CityMap* map) {
  if (!map || !map->baseFolder) return 0;
  char* path = stringandstring(map->baseFolder, CITYMAP_OWNER_FILE);
  if (!path) return 0;
  // A missing or empty file is a valid empty list, not an error, and the tree counts as loaded.
  if (!ov_fexist(path) || ov_fgetsize(path) == 0) {
    ov_free(path);
    map->treeLoaded = 1;
    return 1;
  }
  int32_t size = 0;
  uint8_t* bytes = Base_ReadFileInfo(path, &size);
  if (!bytes) {
    ov_dbgprintf("citymap: cannot read %s\n", path);
    ov_free(path);
    return 0;
  }
  // The old tree is dropped before the new one is parsed, so a damaged file leaves the handle with
  // an empty tree.
  clearmanageinfo(map->head);
  map->head = map->cursor = map->tail = nullptr;
  Tree t{};
  // The saved list carries no texts, unlike the owner files from packages, hence the 0.
  const int ok = parseownerdata(map, &t.head, &t.cursor, &t.tail, bytes, size, 0);
  ov_free(bytes);
  if (!ok) {
    ov_dbgprintf("citymap: owner file %s is damaged\n", path);
    clearmanageinfo(t.head);
    ov_free(path);
    return 0;
  }
  ov_free(path);
  sStore(map, t);
  map->treeLoaded = 1;
  return 1;
}

int addlocalownerlist(CityMap* map, CMProvince** head, CMProvince** cursor, CMProvince** tail) {
  if (!map || !head || !cursor || !tail) return 0;
  // Loading has to come first, because createlocalrslist clears the handle's tree and would throw
  // away districts merged before it.
  if (!map->treeLoaded) {
    if (!createlocalrslist(map)) return 0;
    map->treeLoaded = 1;
  }
  // From here on the nodes belong to the handle or are freed as duplicates; the caller's pointers
  // are cleared so that it cannot free them again.
  Tree fresh{*head, *cursor, *tail};
  *head = *cursor = *tail = nullptr;
  if (!map->head) {
    sStore(map, fresh);
    return 1;
  }
  Tree mine = sTreeOf(map);
  sMergeTree(&mine, &fresh);
  sStore(map, mine);
  return 1;
}

int tidylocalownerfile(CityMap* map) {
  if (!map || !map->treeLoaded) return 0;
  ov_fenum* e = ov_fenumstart(map->baseFolder, 0);
  // A folder that cannot be listed counts as having nothing to merge.
  if (!e) return 1;
  int result = 1;
  for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
    const int32_t n = ov_strlen(name);
    // The length test keeps the suffix pointer inside the name. The saved list ends in ".lo" and
    // is therefore not picked up here.
    if (n < 4 || ov_strcmp(name + n - 4, ".own") != 0) continue;
    char* path = stringandstring(map->baseFolder, name);
    if (!path) {
      result = 0;
      break;
    }
    if (ov_fgetsize(path) == 0) {
      ov_free(path);
      break;  // an empty owner file ends the pass; it and the rest wait
    }
    int32_t size = 0;
    uint8_t* bytes = Base_ReadFileInfo(path, &size);
    Tree fresh{};
    const int parsed = bytes ? parseownerdata(map, &fresh.head, &fresh.cursor, &fresh.tail, bytes, size, 1) : 0;
    ov_free(bytes);
    // A refused file stays in the folder and ends the pass. The 0 makes the callers keep
    // needsMerge set, so the merge is tried again at the next query.
    if (!parsed) {
      ov_dbgprintf("citymap: owner file %s refused\n", path);
      clearmanageinfo(fresh.head);
      ov_free(path);
      result = 0;
      break;
    }
    addlocalownerlist(map, &fresh.head, &fresh.cursor, &fresh.tail);
    // From now on these districts exist only in memory, which is why the callers here save the
    // list right after a successful pass.
    ov_fremove(path);
    ov_free(path);
  }
  ov_fenumend(e);
  return result;
}

int savelocalownerlist(CityMap* map) {
  // With no province at all, nothing is written and the old file stays as it is.
  if (!map || !map->head) return 0;
  char* path = stringandstring(map->baseFolder, CITYMAP_OWNER_FILE);
  char* temp = stringandstring(map->baseFolder, CITYMAP_OWNER_TEMP_FILE);
  ov_file* f = nullptr;
  if (temp) {
    cmcmDelFile(temp);
    archive::makeParentFolder(temp);
    f = ov_fopen(temp, OV_FCREATE);
  }
  bool ok = f != nullptr && path != nullptr;
  if (ok) {
    int blocks = 0;
    // The block count is one byte, so at most 255 provinces are written.
    for (CMProvince* p = map->head; p && blocks < 255; p = p->next) {
      if (blocks == 0) {
        // The count byte is placed only once a province with districts turns up. If there is none,
        // the new file stays empty, and createlocalrslist reads an empty file as an empty list.
        bool any = false;
        for (CMCity* c = p->cityHead; c && !any; c = c->next) any = c->districts != nullptr;
        if (!any) continue;
        sWriteU8(f, 0, &ok);  // the block count, filled in below
      }
      if (sWriteProvince(f, p, &ok)) blocks++;
    }
    if (blocks > 0) {
      // The real count is known only after the loop, so the first byte is overwritten at the end.
      ok = ok && ov_fseek(f, OV_SEEK_SET, 0) == 0;
      sWriteU8(f, static_cast<uint8_t>(blocks), &ok);
    }
  }
  // Closed before the rename, so that the data is complete when the file takes the old one's
  // place.
  if (f) ov_fclose(f);
  // The old list stays until the new one is whole.
  if (ok) ok = ov_frename(temp, path) != 0;
  if (!ok) {
    ov_dbgprintf("citymap: cannot save the owner list\n");
    if (temp) ov_fremove(temp);
  }
  ov_free(path);
  ov_free(temp);
  return ok ? 1 : 0;
}

int checkmaprsbycodeandgetdisnode(CityMap* map, uint32_t code, CMProvince** province, CMCity** city,
                                  CMDistrict** district, int depth) {
  // The outputs are cleared first and then filled level by level. After a 0, they still show how
  // far the search came: the province may be set while the city is null.
  if (province) *province = nullptr;
  if (city) *city = nullptr;
  if (district) *district = nullptr;
  if (!map || !sEnsureLoaded(map)) return 0;
  CMProvince* p = sFindProvince(map->head, sProvinceOf(code));
  if (province) *province = p;
  if (!p) return 0;
  // Depth 0 stops at the province, 1 at the city, and 2 looks for the full code among the city's
  // districts.
  if (depth == 0) return 1;
  CMCity* c = sFindCity(p, sCityOf(code));
  if (city) *city = c;
  if (!c) return 0;
  if (depth == 1) return 1;
  CMDistrict* d = sFindDistrict(c, code);
  if (district) *district = d;
  return d ? 1 : 0;
}

// Takes nodes out of the tree in memory: level 0 a province, 1 a city, any other value one
// district. It does not load the tree or touch files, and pointers to the removed node are invalid
// afterwards.
void dellocalownerlistbycode(CityMap* map, uint32_t code, int level) {
  if (!map) return;
  CMProvince* p = sFindProvince(map->head, sProvinceOf(code));
  if (!p) return;
  if (level == 0) {
    if (p->prev)
      p->prev->next = p->next;
    else
      map->head = p->next;
    if (p->next)
      p->next->prev = p->prev;
    else
      map->tail = p->prev;
    // The cursor must not point to the freed node; it moves to the next province, else to the
    // previous one, and becomes null when this was the last.
    if (map->cursor == p) map->cursor = p->next ? p->next : p->prev;
    destoryownerlist(p);
    ov_free(p);
    return;
  }
  CMCity* c = sFindCity(p, sCityOf(code));
  if (!c) return;
  if (level == 1) {
    if (c->prev)
      c->prev->next = c->next;
    else
      p->cityHead = c->next;
    if (c->next)
      c->next->prev = c->prev;
    else
      p->cityTail = c->prev;
    if (p->cityCursor == c) p->cityCursor = c->next ? c->next : c->prev;
    p->cityCount--;
    sFreeCity(c);
    return;
  }
  for (CMDistrict** at = &c->districts; *at; at = &(*at)->next) {
    if ((*at)->code != code) continue;
    CMDistrict* d = *at;
    *at = d->next;
    c->districtCount--;
    ov_free(d);
    return;
  }
}

int CityMapDelMapRsByCode(CityMap* map, uint32_t code, int exact) {
  if (!map || sProvinceOf(code) == 0) return 0;
  // Without the exact flag, 120000 deletes a province, 120300 a city and 120305 a district. With
  // the flag, 120300 too is taken as a district code.
  if (exact || code % 100 != 0) {
    CMDistrict* d = nullptr;
    if (!checkmaprsbycodeandgetdisnode(map, code, nullptr, nullptr, &d, 2) || !d) return 0;
    // The files must go first: the rectangle is read from the node, which the next call frees.
    sRemoveDistrictFiles(map, d, sAnyOther);
    dellocalownerlistbycode(map, code, 2);
  } else {
    // Make sure the tree is there: the caller has already dropped the packages.
    if (!sEnsureLoaded(map)) return 0;
    CMProvince* p = sFindProvince(map->head, sProvinceOf(code));
    if (code % 10000 != 0) {
      // The province may be null here; sFindCity then returns null and nothing is deleted.
      CMCity* c = sFindCity(p, sCityOf(code));
      if (c) sDeleteCityDistricts(map, c, sOtherCity);
    } else if (p) {
      for (CMCity* c = p->cityHead; c; c = c->next) sDeleteCityDistricts(map, c, sOtherProvince);
    }
  }
  // The emptied cities and provinces are still in memory, so the tree has a head and the shortened
  // list is written even when no district is left.
  return savelocalownerlist(map);
}

}  // extern "C"
