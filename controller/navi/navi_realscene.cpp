// Junction pictures and bus routes of the navi module. Every offset, size and
// count of a picture file is checked against the file's size before anything
// is allocated or read, and a failed read leaves the scene record empty, never
// holding another junction's picture.
#include "controller/navi/navi_realscene.h"

#include <jansson.h>
#include <string.h>

#include <cstddef>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_gateway.h"
#include "scripthost/script_text.h"
#include "services/realscene/realscene.h"

namespace {

constexpr int kShowModeBus = 7;
constexpr uint32_t kNbOffset = 13;
constexpr uint32_t kNaOffset = 17;
// Records count from 1, so background 1 sits at 33. With nb = 2 the backgrounds start at 33 and
// 45, and the arrow records follow directly at 33 + 24 = 57.
constexpr uint32_t kBackgroundRecords = 21;  // record a at 21 + 12 a
constexpr uint32_t kArrowRecords = 33;       // record b at 33 + 12 nb + 16 (b - 1)

using Guide = MNCNaviGuide;

// A city alone is not enough: without a background or arrow id there is nothing to look up, and
// the scene stays empty.
bool sHasPictures(const Guide* g) { return g && g->city && (g->back || g->arrow); }

bool sEmpty(const NaviRealScene* s) { return !s->m_pBackgroundImg && !s->m_pArrowImg && !s->m_pPoints; }

// Resets the whole record, ids and pending flag included. The three buffers must be null or blocks
// from ov_malloc.
void sClear(NaviRealScene* s) {
  ov_free(s->m_pBackgroundImg);
  ov_free(s->m_pArrowImg);
  ov_free(s->m_pPoints);
  *s = NaviRealScene{};
}

// The top byte is widened before its shift, as a value of 128 or more would not fit a signed int
// at bit 24.
uint32_t sLe32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

// The size of an open file (its position is left at the end).
uint64_t sFileSize(ov_file* f) {
  const int32_t size = ov_fseek(f, OV_SEEK_END, 0);
  // A failed seek counts as size 0, which makes the later range checks refuse the file.
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool sReadAt(ov_file* f, uint64_t fileSize, uint64_t offset, void* buffer, uint32_t length) {
  // The sum is 64-bit, so an offset near 4 GB taken from the file cannot wrap round and pass. The
  // second test keeps the offset within the signed range that the seek takes.
  if (offset + length > fileSize || offset > INT32_MAX) return false;
  if (ov_fseek(f, OV_SEEK_SET, static_cast<int32_t>(offset)) != static_cast<int32_t>(offset)) return false;
  return ov_fread(f, buffer, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
}

bool sU32At(ov_file* f, uint64_t fileSize, uint64_t offset, uint32_t* value) {
  uint8_t b[4];
  if (!sReadAt(f, fileSize, offset, b, 4)) return false;
  *value = sLe32(b);
  return true;
}

// length bytes at offset into a new block; null when they do not lie in the
// file, exceed the cap or cannot be read whole. A length of 0 reads nothing.
uint8_t* sBlockAt(ov_file* f, uint64_t fileSize, uint64_t offset, uint32_t length, const char* what) {
  // Null therefore also stands for "no bytes asked for"; sSetArrow tells the two cases apart by
  // the length.
  if (length == 0) return nullptr;
  if (length > NAVI_REALSCENE_MAX_BYTES || offset + length > fileSize) {
    ov_dbgprintf("real-scene %s refused: %u bytes at %llu in a file of %llu", what, length,
                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(fileSize));
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(length)));
  if (block && !sReadAt(f, fileSize, offset, block, length)) {
    ov_dbgprintf("real-scene %s: short read", what);
    ov_free(block);
    block = nullptr;
  }
  return block;
}

// The arrow half from picture and point bytes lying one after the other.
bool sSetArrow(NaviRealScene* s, ov_file* f, uint64_t fileSize, uint64_t offset, uint32_t pictureSize,
               uint64_t pointOffset, uint32_t pointBytes) {
  uint8_t* picture = sBlockAt(f, fileSize, offset, pictureSize, "arrow picture");
  uint8_t* points = sBlockAt(f, fileSize, pointOffset, pointBytes, "arrow points");
  // A picture is required, points are optional. Both blocks are loaded before the old ones are
  // freed, so a failure here leaves the record's pointers and sizes consistent.
  if (!picture || (pointBytes && !points)) {
    ov_free(picture);
    ov_free(points);
    return false;
  }
  ov_free(s->m_pArrowImg);
  ov_free(s->m_pPoints);
  s->m_pArrowImg = picture;
  s->m_ArrowImgSize = pictureSize;
  s->m_pPoints = reinterpret_cast<int16_t*>(points);
  // A point is two 16-bit values, 4 bytes. A length of 10 gives 2 points and the last 2 bytes are
  // not counted.
  s->m_PointCount = points ? pointBytes / 4 : 0;
  return true;
}

// Needs a of at least 1; the caller skips this half for id 0. The new picture is loaded before the
// old one is freed.
bool sLocalBackground(NaviRealScene* s, ov_file* f, uint64_t fileSize, uint32_t a) {
  uint32_t nb = 0, offset = 0, size = 0;
  if (!sU32At(f, fileSize, kNbOffset, &nb) || a > nb) return false;
  const uint64_t record = kBackgroundRecords + 12ull * a;
  if (!sU32At(f, fileSize, record, &offset) || !sU32At(f, fileSize, record + 4, &size)) return false;
  uint8_t* picture = sBlockAt(f, fileSize, offset, size, "background");
  if (!picture) return false;
  ov_free(s->m_pBackgroundImg);
  s->m_pBackgroundImg = picture;
  s->m_BgImgSize = size;
  return true;
}

// Needs b of at least 1, since b - 1 is unsigned and would wrap at 0. With nb = 2, arrow 3 has its
// record at 33 + 24 + 32 = 89.
bool sLocalArrow(NaviRealScene* s, ov_file* f, uint64_t fileSize, uint32_t b) {
  uint32_t nb = 0, na = 0, offset = 0, size = 0, points = 0;
  if (!sU32At(f, fileSize, kNbOffset, &nb) || !sU32At(f, fileSize, kNaOffset, &na) || b > na) return false;
  const uint64_t record = kArrowRecords + 12ull * nb + 16ull * (b - 1);
  if (!sU32At(f, fileSize, record, &offset) || !sU32At(f, fileSize, record + 4, &size) ||
      !sU32At(f, fileSize, record + 8, &points))
    return false;
  // The record holds no offset for the points: they start where the picture ends, and its third
  // word is their length in bytes.
  return sSetArrow(s, f, fileSize, offset, size, static_cast<uint64_t>(offset) + size, points);
}

// Both halves from the online cache files, heads already checked.
bool sOnlineScene(NaviRealScene* s, ov_file* b, ov_file* a) {
  // The background file is a head followed by the picture up to the end of the file, so the
  // picture size comes from the file size.
  const uint64_t bSize = sFileSize(b), aSize = sFileSize(a);
  if (bSize <= REALSCENE_HEAD_SIZE) return false;
  uint8_t* background =
      sBlockAt(b, bSize, REALSCENE_HEAD_SIZE, static_cast<uint32_t>(bSize - REALSCENE_HEAD_SIZE), "online background");
  if (!background) return false;
  // Stored without freeing an older block, so the scene must be empty on entry. If the arrow half
  // fails afterwards, the caller's clear releases this block.
  s->m_pBackgroundImg = background;
  s->m_BgImgSize = static_cast<uint32_t>(bSize - REALSCENE_HEAD_SIZE);
  uint32_t pictureSize = 0, pointBytes = 0;
  // After its head the arrow file holds the picture size, the picture, the point length and the
  // points. A picture of 1000 bytes puts the point length 1004 bytes after the head and the points
  // 1008 after it.
  const uint64_t picture = REALSCENE_HEAD_SIZE + 4;
  if (!sU32At(a, aSize, REALSCENE_HEAD_SIZE, &pictureSize) || !sU32At(a, aSize, picture + pictureSize, &pointBytes))
    return false;
  return sSetArrow(s, a, aSize, picture, pictureSize, picture + pictureSize + 4, pointBytes);
}

// The guide point's pictures: the local package, else the online files, else
// (when the client has nothing to do) a request for them.
void sReadScene(MNCNavi* m, const Guide& g, bool request) {
  const uint32_t city = g.city, back = g.back, arrow = g.arrow;
  // The open must come first, because the read works on the package it leaves in the module. A
  // non-null result can still be an empty scene, hence the second test.
  if (MNCNavi_OpenRealSceneFile(m, city) && !sEmpty(MNCNavi_GetRealSceneData(m, 0, back, arrow))) return;
  MNCNavi_GetRealSceneDataByOnlineRealSceneFile(m, city, back, arrow);
  OnlineRealSceneMap* client = m->onlineRealScene;
  // With request set, a new junction is queued even behind a running transfer. Without it,
  // repeated calls for the same junction add nothing until the client is idle.
  if (!sEmpty(&m->scene) || !client || (!request && (client->busy || client->current || client->pending))) return;
  auto* r = static_cast<OnlineRealSceneRequest*>(ov_malloc(sizeof(OnlineRealSceneRequest)));
  if (!r) return;
  *r = OnlineRealSceneRequest{city, back, arrow, nullptr};
  NaviOnlineRealSceneMap_RequestAdd(client, r);
  // A running transfer pops it when done; sending now would replace its request.
  if (!client->busy && !client->current) NaviOnlineRealSceneMap_SendMapRequest(client);
}

int sEnsureEngine(MNCNavi* m) { return m && MNCNavi_NaviCreate(m) && m->handle; }

void sBusMode(MNCNavi* m) {
  // The engine and showMode change together, as showMode records the last mode the engine was
  // given.
  Navi_ShowModeSetting(m->handle, kShowModeBus);
  m->showMode = kShowModeBus;
}

}  // namespace

extern "C" {

void sMNCNavi_ClearSceneData(MNCNavi* module) {
  if (!module) return;
  sClear(&module->scene);
  // Forgetting the guide makes the next guide point with pictures count as new, so it is read
  // again and may be requested at once.
  module->guide = MNCNaviGuide{0, 0, 0};
}

int MNCNavi_OpenRealSceneFile(MNCNavi* module, uint32_t id) {
  if (!module) return 0;
  // The package of another junction is closed even when this one is missing.
  if (module->realSceneFile) ov_fclose(module->realSceneFile);
  // Cleared before the early return below, so the module does not keep a closed file.
  module->realSceneFile = nullptr;
  // A folder created just now holds no package, so there is nothing to open yet.
  if (!ov_fexist(NAVI_REALSCENE_FOLDER)) {
    ov_fmkdir(NAVI_REALSCENE_FOLDER);
    sClear(&module->scene);
    return 0;
  }
  char* path = ScriptFormat(NAVI_REALSCENE_PACKAGE, id);
  if (path && ov_fexist(path)) module->realSceneFile = ov_fopen(path, OV_FREAD);
  ov_free(path);
  if (!module->realSceneFile) sClear(&module->scene);
  return module->realSceneFile ? 1 : 0;
}

// Returns the module's own record, not a copy, or null when no package is open. An id of 0 leaves
// that half as it was; if either requested half fails, both are dropped.
NaviRealScene* MNCNavi_GetRealSceneData(MNCNavi* module, int reserved, uint32_t background, uint32_t arrow) {
  (void)reserved;
  if (!module || !module->realSceneFile) return nullptr;
  NaviRealScene* s = &module->scene;
  ov_file* f = module->realSceneFile;
  const uint64_t size = sFileSize(f);
  if ((background && !sLocalBackground(s, f, size, background)) || (arrow && !sLocalArrow(s, f, size, arrow))) {
    ov_dbgprintf("real-scene package: background %u / arrow %u not readable", background, arrow);
    sClear(s);
  }
  return s;
}

// The reads run on from the file start: id in 4 bytes, a flag byte, number in 4. Id 2, flag 1 and
// number 5 match 02 00 00 00 01 05 00 00 00. Of the flag byte just the lowest bit counts: 0 marks
// a background file, 1 an arrow file.
int sMNCNavi_CheckOnlineSceneHead(ov_file* file, uint32_t id, uint32_t number, uint8_t flag) {
  if (!file || ov_fseek(file, OV_SEEK_SET, 0) != 0) return 0;
  uint8_t b[4];
  if (ov_fread(file, b, 4) != 4 || sLe32(b) != id) return 0;
  if (ov_fread(file, b, 1) != 1 || (b[0] & 1) != (flag & 1)) return 0;
  return ov_fread(file, b, 4) == 4 && sLe32(b) == number;
}

void MNCNavi_GetRealSceneDataByOnlineRealSceneFile(MNCNavi* module, uint32_t id, uint32_t background, uint32_t arrow) {
  if (!module) return;
  char* bPath = ScriptFormat(NAVI_REALSCENE_ONLINE_B, id, background);
  char* aPath = ScriptFormat(NAVI_REALSCENE_ONLINE_A, id, arrow);
  // Both files must exist and open; one alone gives an empty scene.
  ov_file* b = (bPath && aPath && ov_fexist(bPath) && ov_fexist(aPath)) ? ov_fopen(bPath, OV_FREAD) : nullptr;
  ov_file* a = b ? ov_fopen(aPath, OV_FREAD) : nullptr;
  // Must precede sOnlineScene, which stores its background without freeing an older one.
  sClear(&module->scene);
  if (a && b) {
    if (!sMNCNavi_CheckOnlineSceneHead(b, id, background, 0) || !sMNCNavi_CheckOnlineSceneHead(a, id, arrow, 1))
      ov_dbgprintf("online real-scene %u: head of B%u or A%u does not match", id, background, arrow);
    else if (!sOnlineScene(&module->scene, b, a))
      sClear(&module->scene);
  }
  if (a) ov_fclose(a);
  if (b) ov_fclose(b);
  ov_free(aPath);
  ov_free(bPath);
}

void MNCNavi_RealSceneGuide(MNCNavi* module, const NaviCueGuidePoint* guide) {
  if (!module || !guide) return;
  Guide* g = &module->guide;
  const bool same = guide->dwCityID == g->city && guide->dwBackID == g->back && guide->dwArrowID == g->arrow;
  // The same junction with its pictures loaded needs no work. The same junction with an empty
  // scene is tried again below, in case its files have arrived since.
  if (same && !sEmpty(&module->scene)) return;
  // Kept even if the read finds nothing, so that MNCNavi_GetRealScene can retry from it.
  g->city = guide->dwCityID;
  g->back = guide->dwBackID;
  g->arrow = guide->dwArrowID;
  sClear(&module->scene);
  if (sHasPictures(g)) sReadScene(module, *g, !same);
}

// Retries an empty scene on demand, which picks up files downloaded since the guide point arrived.
// The result points into the module and its buffers last until the next clear or read.
NaviRealScene* MNCNavi_GetRealScene(MNCNavi* module) {
  if (!module) return nullptr;
  const Guide* g = &module->guide;
  if (sEmpty(&module->scene) && sHasPictures(g)) sReadScene(module, *g, false);
  return sEmpty(&module->scene) ? nullptr : &module->scene;
}

// Any output may be null. On 0 the outputs are untouched; on 1 a key that is missing or not an
// integer reads as 0.
int MNCNavi_ReadBusSettings(const char* text, int32_t* planType, int32_t* time, int32_t positions[4]) {
  json_t* root = (text && *text) ? json_loads(text, 0, nullptr) : nullptr;
  if (text && *text && !json_is_object(root)) ov_dbgprintf("bus plan settings are not a JSON object");
  if (!json_is_object(root)) {
    // Also reached with a null root after empty or unparsable text, which jansson's json_decref
    // accepts.
    json_decref(root);
    return 0;
  }
  const auto integer = [root](const char* key) {
    return static_cast<int32_t>(json_integer_value(json_object_get(root, key)));
  };
  if (planType) *planType = integer("plantype");
  if (time) *time = integer("time");
  if (positions) {
    positions[0] = integer("slon");
    positions[1] = integer("slat");
    positions[2] = integer("elon");
    positions[3] = integer("elat");
  }
  json_decref(root);
  return 1;
}

// The engine is created even when start is 0. The bus mode is set after the engine accepts the
// settings and before the show starts, so refused settings leave the current mode alone.
int MNCNavi_BusStart(MNCNavi* module, int start) {
  if (!sEnsureEngine(module) || !start) return 0;
  char* text = ScriptGateway_WebText("busplansetting_ptp");
  int32_t planType = 0, time = 0, positions[4] = {0, 0, 0, 0};
  const int read = MNCNavi_ReadBusSettings(text, &planType, &time, positions);
  ov_free(text);
  if (!read) return 0;
  int started = 0;
  if (Navi_BusSetting(module->handle, planType, positions, time)) {
    sBusMode(module);
    started = NaviStartShow(module->handle, nullptr);
  }
  return started;
}

int MNCNavi_BusGetDetails(MNCNavi* module, const char* text) {
  (void)module;
  (void)text;
  return 0;
}

void sSendBusDataToLua(int kind, const char* text) {
  const char* key = kind == 0 ? "busplandata_ptp" : kind == 1 ? "busplandetail_ptp" : nullptr;
  // Kinds other than 0 and 1 have no key and are dropped.
  if (key) ScriptGateway_NotifyBus(kind, key, text);
}

int MNCNavi_SendTrafficRouteLineData(MNCNavi* module, const char* json) {
  if (!sEnsureEngine(module)) return 0;
  sBusMode(module);
  // Null JSON skips the engine call, yet the manager still gets its message, with 0 as the result.
  // The return value is the manager's answer.
  NaviBusSite* result = json ? Navi_SetBusRouteByJsonData(module->handle, json) : nullptr;
  return MNCNavi_ManagerCallback(module, MNCNAVI_MSG_TRAFFIC_ROUTE, reinterpret_cast<MNCWord>(result), 0, 0, 0, 0);
}

}  // extern "C"
