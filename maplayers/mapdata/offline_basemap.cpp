// Offline base map: block file names, version records and unit reads.
//
// Block files come from downloads and may be cut short or damaged: every
// offset and length read from one is checked against the file before it is
// used, and a level whose parameters hold a zero has no block files at all
// (its grouping cannot be worked out).
#include "maplayers/mapdata/offline_basemap.h"

#include "maplayers/mapdata/offline_basemap_cut.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"

namespace {

constexpr int kParamSize = 6;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kVersionSize = 8;
constexpr uint32_t kHeadSize = 14;  // MeshRecord head
constexpr int32_t kPathSize = 96;   // root, five and four 10-digit numbers, separators

// P0..P5 of a level when all of them are usable, else null.
const uint8_t* sParams(const BaseMapLocal* local, uint8_t level) {
  if (!local || level < 1 || level > local->levelCount || !local->levelParams) return nullptr;
  const uint8_t* p = local->levelParams + kParamSize * (level - 1);
  for (int i = 0; i < kParamSize; ++i) {
    if (p[i] == 0) return nullptr;
  }
  return p;
}

// Where a vector mesh lies offline.
struct UnitPlace {
  const uint8_t* p = nullptr;  // level parameters
  uint32_t ux = 0, uy = 0;     // unit
  uint32_t entry = 0;          // index entry inside its block file
  uint64_t unitId() const { return MapConfigCombineXYToMeshID(ux, uy); }
};

bool sPlace(const BaseMapLocal* local, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh, UnitPlace* out) {
  out->p = sParams(local, level);
  if (!out->p) return false;
  out->ux = meshIdHigh / out->p[4];
  out->uy = meshIdLow / out->p[5];
  out->entry = (out->ux % out->p[2]) * out->p[3] + out->uy % out->p[3];
  return true;
}

char* sFilePath(const BaseMapLocal* local, uint8_t level, uint32_t folderPair, uint32_t filePair) {
  auto* path = static_cast<char*>(ov_malloc(kPathSize));
  if (!path) return nullptr;
  ov_snprintf(path, kPathSize, "%s%u/%u/%u/%u", BASEMAP_ROOT, static_cast<unsigned>(local->version),
              static_cast<unsigned>(level), static_cast<unsigned>(folderPair), static_cast<unsigned>(filePair));
  return path;
}

uint8_t sLevelOfScale(const BaseMapLocal* local, uint8_t scaleId) {
  const MapScale* scale = local ? MapConfigScale(local->config, scaleId) : nullptr;
  return scale ? scale->level : 0;
}

bool sReadAt(ov_file* file, uint32_t at, void* buffer, uint32_t size) {
  return ov_fseek(file, OV_SEEK_SET, static_cast<int32_t>(at)) == static_cast<int32_t>(at) &&
         ov_fread(file, buffer, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

void sForgetOpenFile(BaseMapLocal* local) {
  if (local->openFile) ov_fclose(local->openFile);
  local->openFile = nullptr;
  local->openFileSize = 0;
  local->openLevel = 0;
  local->openUnitId = 0;
}

// The block file of the unit, opened once and kept for the next reads.
ov_file* sOpenUnitFile(BaseMapLocal* local, uint8_t level, const UnitPlace& place) {
  if (local->openFile && local->openLevel == level && local->openUnitId == place.unitId()) return local->openFile;
  sForgetOpenFile(local);
  char* path = CombineBaseMapFileName(local, level, place.uy, place.ux);
  if (!path) return nullptr;
  int32_t size = ov_fgetsize(path);
  ov_file* file = ov_fopen(path, OV_FREAD);
  ov_free(path);
  if (!file) return nullptr;
  local->openFile = file;
  local->openFileSize = size;
  local->openLevel = level;
  local->openUnitId = place.unitId();
  return file;
}

// Cut rectangle of a vector mesh inside its unit, in unit coordinates: each
// mesh spans a x 2.55 units (a: pixel zoom of the level's finest scale) and
// takes one unit more, so neighbours overlap by one. The scale's pixel zoom
// carries the font zoom ratio; fontRatio takes it out again for coordinates
// the parser leaves unscaled (100 keeps it). False when the level or
// its scale is unknown or the rectangle leaves the 16-bit plane.
bool sCutRect(const MapConfig* config, uint8_t unitLevel, int32_t fontRatio, const UnitPlace& place, uint32_t meshIdLow,
              uint32_t meshIdHigh, _Rectangle* out) {
  const MapLevel* level = MapConfigLevel(config, unitLevel);
  const MapScale* finest =
      (level && level->lastScaleCode > 0) ? MapConfigScale(config, level->lastScaleCode - 1) : nullptr;
  if (!finest || fontRatio <= 0) return false;
  int64_t a = static_cast<int64_t>(finest->pixelZoom) * 100 / fontRatio;
  int64_t x = static_cast<int64_t>(meshIdHigh % place.p[4]) * a * 255 / 100;
  int64_t y = static_cast<int64_t>(meshIdLow % place.p[5]) * a * 255 / 100;
  int64_t side = a * 256 / 100;
  if (side <= 0 || x + side > INT16_MAX + 1 || y + side > INT16_MAX + 1) return false;
  *out = _Rectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(side),
                    static_cast<uint16_t>(side)};
  return true;
}

enum class UnitRead { Record, Empty, Damaged };

// The unit's record read through the index into a new buffer (*record,
// *length bytes). Damaged when the index entry or the record does not lie
// inside the file or the record's own length disagrees with the entry.
UnitRead sReadUnitRecord(BaseMapLocal* local, ov_file* file, const UnitPlace& place, uint8_t** record,
                         uint32_t* length) {
  *record = nullptr;
  uint64_t indexSize = static_cast<uint64_t>(kEntrySize) * place.p[2] * place.p[3];
  uint64_t fileSize = local->openFileSize > 0 ? static_cast<uint64_t>(local->openFileSize) : 0;
  uint8_t entry[kEntrySize];
  if (fileSize < indexSize + kVersionSize || !sReadAt(file, place.entry * kEntrySize, entry, kEntrySize)) {
    return UnitRead::Damaged;
  }
  uint32_t offset = readuint32(entry);
  *length = readuint32(entry + 4);
  if (*length == 0) return UnitRead::Empty;
  // Records lie between the index and the version record, and hold a whole MeshRecord.
  uint64_t end = static_cast<uint64_t>(offset) + *length;
  if (offset < indexSize || end > fileSize - kVersionSize || *length < kHeadSize) return UnitRead::Damaged;
  auto* bytes = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(*length)));
  // The body must inflate to its CRC: a flipped byte may inflate and parse.
  if (!bytes || !sReadAt(file, offset, bytes, *length) ||
      kHeadSize + static_cast<uint64_t>(readuint32(bytes + 10)) != *length || !MeshRecordCheck(bytes, *length)) {
    ov_free(bytes);
    return UnitRead::Damaged;
  }
  *record = bytes;
  return UnitRead::Record;
}

bool sRefused(const BaseMapLocal* local, uint8_t level, uint64_t unit) {
  for (uint8_t i = 0; i < local->refusedCount; ++i)
    if (local->refusedLevels[i] == level && local->refusedUnits[i] == unit) return true;
  return false;
}

void sRefuse(BaseMapLocal* local, uint8_t level, uint64_t unit) {
  if (sRefused(local, level, unit)) return;
  const uint8_t at = local->refusedNext;
  local->refusedUnits[at] = unit;
  local->refusedLevels[at] = level;
  local->refusedNext = static_cast<uint8_t>((at + 1) % BASEMAP_REFUSED_UNITS);
  if (local->refusedCount < BASEMAP_REFUSED_UNITS) ++local->refusedCount;
}

bool sLevelHasScales(const MapConfig* config, uint8_t level) {
  for (uint8_t i = 0; i < MapConfigScaleCount(config); ++i) {
    const MapScale* s = MapConfigScale(config, i);
    if (s && s->level == level) return true;
  }
  return false;
}

}  // namespace

extern "C" {

uint32_t combineXYToUint32(uint32_t a, uint32_t b) { return (a << 16) | (b & 0xFFFF); }
uint32_t departXFromUint32(uint32_t packed) { return packed >> 16; }
uint32_t departYFromUint32(uint32_t packed) { return packed & 0xFFFF; }

BaseMapLocal* BaseMapCreate(const MapConfig* config, uint16_t version) {
  if (!config) return nullptr;
  auto* local = static_cast<BaseMapLocal*>(ov_calloc(1, sizeof(BaseMapLocal)));
  if (!local) return nullptr;
  local->levelCount = MapConfigLevelCount(config);
  if (local->levelCount > 0) {
    local->levelParams = static_cast<uint8_t*>(ov_calloc(local->levelCount, kParamSize));
    if (!local->levelParams) {
      ov_free(local);
      return nullptr;
    }
  }
  for (uint8_t i = 0; i < local->levelCount; ++i) {
    const uint8_t* p = MapConfigGetBaseMapLevelParam(config, i);
    // A level without parameters or without scales keeps zeros: it has no block files.
    if (p && sLevelHasScales(config, static_cast<uint8_t>(i + 1)))
      ov_memcpy(local->levelParams + kParamSize * i, p, kParamSize);
  }
  local->config = config;
  local->version = version;
  return local;
}

void BaseMapDestroy(BaseMapLocal* local) {
  if (!local) return;
  sForgetOpenFile(local);
  ov_free(local->levelParams);
  ov_free(local);
}

char* CombineBaseMapFileName(BaseMapLocal* local, uint8_t level, uint32_t unitIdLow, uint32_t unitIdHigh) {
  const uint8_t* p = sParams(local, level);
  if (!p) return nullptr;
  uint32_t x = unitIdHigh, y = unitIdLow;
  uint32_t folder =
      combineXYToUint32(x / (static_cast<uint32_t>(p[2]) * p[0]), y / (static_cast<uint32_t>(p[3]) * p[1]));
  return sFilePath(local, level, folder, combineXYToUint32(x / p[2], y / p[3]));
}

char* BaseMapCreateFilePath(BaseMapLocal* local, uint8_t level, uint32_t packedFilePair) {
  if (!local) return nullptr;
  if (level == 0 && packedFilePair == 0) {
    auto* path = static_cast<char*>(ov_malloc(kPathSize));
    if (path) ov_snprintf(path, kPathSize, "%s%u/", BASEMAP_ROOT, static_cast<unsigned>(local->version));
    return path;
  }
  const uint8_t* p = sParams(local, level);
  if (!p) return nullptr;
  uint32_t fx = departXFromUint32(packedFilePair), fy = departYFromUint32(packedFilePair);
  return sFilePath(local, level, combineXYToUint32(fx / p[0], fy / p[1]), packedFilePair);
}

int BaseMapGetMapVersion(BaseMapLocal* local, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh,
                         BaseMapVersionRecord* out) {
  if (!local || !out) return 0;
  ov_memset(out, 0, sizeof *out);
  UnitPlace place;
  // A level without usable parameters holds no block files.
  if (!sPlace(local, level, meshIdLow, meshIdHigh, &place)) return 1;
  char* path = CombineBaseMapFileName(local, level, place.uy, place.ux);
  if (!path) return 0;
  if (!ov_fexist(path)) {
    ov_free(path);
    return 1;
  }
  int32_t size = ov_fgetsize(path);
  ov_file* file = ov_fopen(path, OV_FREAD);
  uint8_t bytes[kVersionSize];
  bool ok = file && size >= static_cast<int32_t>(kVersionSize) &&
            sReadAt(file, static_cast<uint32_t>(size) - kVersionSize, bytes, kVersionSize);
  if (file) ov_fclose(file);
  if (!ok) ov_dbgprintf("basemap: block file %s (%d bytes) holds no version record", path, size);
  ov_free(path);
  if (!ok) return 0;
  out->head = readuint32(bytes);
  out->version = readuint16(bytes + 4);
  out->tail = readuint16(bytes + 6);
  return 1;
}

int BaseMapIsExistMesh(BaseMapLocal* local, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh,
                       uint16_t version) {
  uint8_t level = sLevelOfScale(local, scaleId);
  UnitPlace place;
  if (!sPlace(local, level, meshIdLow, meshIdHigh, &place) || sRefused(local, level, place.unitId())) return 0;
  if (local->blockVersion != 0 && local->blockVersion != version) return 0;
  if (local->blockVersion == 0) {
    BaseMapVersionRecord record;
    if (!BaseMapGetMapVersion(local, level, meshIdLow, meshIdHigh, &record)) return 0;
    local->blockVersion = record.version;  // stays 0 (unknown) when the file was missing
    if (record.version != version) return 0;
  }
  char* path = CombineBaseMapFileName(local, level, place.uy, place.ux);
  int exists = path ? ov_fexist(path) : 0;
  ov_free(path);
  return exists ? 1 : 0;
}

VMapMesh* BaseMapReadMesh(BaseMapLocal* local, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh) {
  uint8_t level = sLevelOfScale(local, scaleId);
  UnitPlace place;
  if (!sPlace(local, level, meshIdLow, meshIdHigh, &place)) return nullptr;
  ov_file* file = sOpenUnitFile(local, level, place);
  if (!file) return nullptr;
  uint8_t* record = nullptr;
  uint32_t length = 0;
  switch (sReadUnitRecord(local, file, place, &record, &length)) {
    case UnitRead::Empty:
      return VMapMeshCreateEmpty(level, meshIdLow, meshIdHigh);
    case UnitRead::Damaged:
      // Opened afresh next time: the file may have been replaced meanwhile.
      ov_dbgprintf("basemap: damaged unit record, level %u mesh %u/%u", level, meshIdHigh, meshIdLow);
      sForgetOpenFile(local);
      sRefuse(local, level, place.unitId());
      return nullptr;
    case UnitRead::Record:
      break;
  }
  VMapMesh* unit = VMapMeshCreate(record, VMAPMESH_BLOCK);
  ov_free(record);
  if (!unit) {
    sRefuse(local, level, place.unitId());
    return nullptr;
  }
  // The cut is sized by the unit's level: a head that names another level
  // than its file's would cut a mesh of another size.
  if (unit->level != level) {
    ov_dbgprintf("basemap: unit record of level %u in a level %u file", unit->level, level);
    VMapMeshDestroy(unit);
    sRefuse(local, level, place.unitId());
    return nullptr;
  }
  _Rectangle rect, zoomRect;
  const MapConfig* config = local->config;
  VMapMesh* mesh = nullptr;
  // The parser scales every group to the font zoom except the per-zoom point sets.
  if (sCutRect(config, unit->level, 100, place, meshIdLow, meshIdHigh, &rect) &&
      sCutRect(config, unit->level, config->fontZoomRatio > 0 ? config->fontZoomRatio : 100, place, meshIdLow,
               meshIdHigh, &zoomRect)) {
    mesh = maplayers::OfflineUnitCut(unit, rect, zoomRect, level, meshIdLow, meshIdHigh);
  }
  VMapMeshDestroy(unit);
  return mesh;
}

}  // extern "C"
