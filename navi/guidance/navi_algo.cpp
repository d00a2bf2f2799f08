// The guidance handle over the route matcher, and the voice announcements:
// start and finish from the route, a tip's text, and the yaw voices of the
// user's voice type from the voice file.
#include <jansson.h>

#include "navi/guidance/drive_algo.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"

namespace {

// The voice type's "user" and "property"; false for a type without voices.
bool sVoicePair(int32_t type, const char** user, const char** property) {
  // Types 7 to 10 take the male user and 11 to 14 the female one, while the property cycles
  // through the four entries. Type 12 gives (12 - 7) % 4 = 1, so user female with property female;
  // type 9 gives user male with property star. On false both outputs stay untouched.
  static const char* const kProperties[4] = {"male", "female", "star", "child"};
  if (type < 7 || type > 14) return false;
  *user = type <= 10 ? "male" : "female";
  *property = kProperties[(type - 7) % 4];
  return true;
}

// A missing key arrives as null, which json_is_string rejects, so callers can pass a lookup result
// straight in.
bool sIsString(json_t* v, const char* text) { return json_is_string(v) && ov_strcmp(json_string_value(v), text) == 0; }

// Length counts bytes without the terminator, which is added here. The caller owns the copy and
// releases it with ov_free; null means the allocation failed.
char* sCopyText(const char* text, uint32_t length) {
  auto* copy = static_cast<char*>(ov_malloc(static_cast<int32_t>(length) + 1));
  if (!copy) return nullptr;
  if (length) ov_memcpy(copy, text, static_cast<int32_t>(length));
  copy[length] = 0;
  return copy;
}

// Fills voice with an announcement of the route (flag and text).
void sAnnouncement(NaviCueVoicePoint* voice, const DrvInfo* texts, bool start) {
  // The old text must go before the assignment below overwrites its only pointer. The cue
  // therefore has to be initialised on entry, since a garbage pointer would be freed here.
  ov_free(voice->pNaviWavData);
  *voice = NaviCueVoicePoint{};
  voice->iCueType = 1;
  // Without texts the cue stays at type 1 with no text, size 0 and priority 0.
  if (!texts) return;
  const char* text = start ? texts->text1 : texts->text2;
  const uint8_t flag = start ? texts->flag1 : texts->flag2;
  const uint32_t length = text ? static_cast<uint32_t>(ov_strlen(text)) : 0;
  voice->pNaviWavData = text ? sCopyText(text, length) : nullptr;
  // The size follows the copy rather than the source, so a failed allocation leaves a null text
  // with size 0.
  voice->dwNaviSizeWavData = voice->pNaviWavData ? length : 0;
  voice->uPriority = 255;
  if (flag == 0) voice->iCueType = 3;
}

}  // namespace

extern "C" {

NaviAlgo* NaviAlgoCreate(void) {
  auto* handle = static_cast<NaviAlgo*>(ov_calloc(1, sizeof(NaviAlgo)));
  if (!handle) return nullptr;
  handle->pDrive = DriveAlgoCreate();
  // The matcher is required, so its failure undoes the handle and the caller sees a single null.
  if (!handle->pDrive) {  // a handle without a matcher would be taken as made
    ov_free(handle);
    return nullptr;
  }
  return handle;
}

void NaviAlgoDestroy(NaviAlgo* handle) {
  if (!handle) return;
  // The matcher goes first, because the handle holds the pointer to it.
  DriveAlgoDestroy(handle->pDrive);
  ov_free(handle);
}

void NaviAlgo_SettingStart(NaviAlgo* handle, uint32_t routeLength, const _Position* start, const _Position* end,
                           const _Position* routeFirst, const _Position* routeLast, uint8_t finishByDistance,
                           const DrvInfo* voiceTexts, int32_t voiceType) {
  if (handle)
    DriveAlgo_Setting(handle->pDrive, routeLength, start, end, routeFirst, routeLast, finishByDistance, voiceTexts,
                      voiceType);
}

NaviAlgoResult* NaviAlgoGetNaviAlgoInfo(NaviAlgo* handle, const NaviMatchFix* fix, DriveRouteMeshNode* routeMeshes,
                                        DrvTipMesh* tipMeshes, uint32_t tipMeshCount, DrvLineDescription* lines) {
  return handle ? DriveAlgoGetMatch(handle->pDrive, fix, routeMeshes, tipMeshes, tipMeshCount, lines) : nullptr;
}

void NaviAlgo_SetVoiceBusy(NaviAlgo* handle, int32_t busy) {
  // Only the low byte reaches the matcher: 1 stays 1, but 256 becomes 0.
  if (handle) DriveAlgo_SetVoiceBusying(handle->pDrive, static_cast<uint8_t>(busy & 0xFF));
}

void NaviAlgoStopResetAlgo(NaviAlgo* handle) {
  if (handle) DriveAlgoStopNaviReset(handle->pDrive);
}

void NaviAlgoContinueResetAlgo(NaviAlgo* handle) {
  if (handle) DriveAlgoContinueNaviReset(handle->pDrive);
}

uint8_t NaviAlgoGetOffRoute(const NaviAlgo* handle) { return handle ? DriveAlgoGetOffRoute(handle->pDrive) : 0; }

void NaviAlgoVoiceNaviStart(NaviCueVoicePoint* voice, uint32_t /*routeLength*/, const DrvInfo* texts) {
  if (voice) sAnnouncement(voice, texts, true);
}

void NaviAlgoVoiceNaviFinish(NaviCueVoicePoint* voice, const DrvInfo* texts) {
  if (voice) sAnnouncement(voice, texts, false);
}

void NaviAlgoVoiceCommon(NaviCueVoicePoint* voice, const DrvInfo* texts, const DrvTip* tip, int flag) {
  if (!voice) return;
  // Flag 1 selects the route's start announcement even when a tip is given; a null tip falls back
  // to the same text.
  if (flag == 1 || !tip) {
    sAnnouncement(voice, texts, true);
    return;
  }
  ov_free(voice->pNaviWavData);
  *voice = NaviCueVoicePoint{};
  voice->iCueType = 1;
  voice->pNaviWavData = tip->text ? sCopyText(tip->text, tip->textLength) : nullptr;
  voice->dwNaviSizeWavData = voice->pNaviWavData ? tip->textLength : 0;
  // Unlike the route announcements, which use priority 255, a tip brings its own priority and two
  // flags.
  voice->uPriority = tip->byte2;
  voice->uFlag1 = tip->byte3;
  voice->uFlag2 = tip->byte4;
}

// Walks data, the entry whose datapro is yaw, its dataval items for the user, their voicedata
// items for the property, and finally the voice strings in value. Items of an unexpected shape are
// skipped rather than ending the parse. The caller owns both the array and each string in it.
char** NaviAlgoParseYawVoices(const uint8_t* text, uint32_t length, int32_t voiceType, uint8_t* countOut) {
  *countOut = 0;
  const char* user = nullptr;
  const char* property = nullptr;
  // The count is already 0 here, so every early null return leaves pointer and count in agreement.
  if (!text || length == 0 || !sVoicePair(voiceType, &user, &property)) return nullptr;
  json_error_t error;
  json_t* root = json_loadb(reinterpret_cast<const char*>(text), length, 0, &error);
  if (!root) {
    ov_dbgprintf("voice file refused: %s at line %d\n", error.text, error.line);
    return nullptr;
  }
  char** voices = nullptr;
  uint32_t count = 0;
  json_t* data = json_is_object(root) ? json_object_get(root, "data") : nullptr;
  json_t* yaw = nullptr;
  // The !yaw condition ends the search at the first yaw entry; later ones are ignored. A null data
  // fails json_is_array, so the loop does not run.
  for (size_t i = 0; json_is_array(data) && i < json_array_size(data) && !yaw; ++i) {
    json_t* entry = json_array_get(data, i);
    if (json_is_object(entry) && sIsString(json_object_get(entry, "datapro"), "yaw")) yaw = entry;
  }
  json_t* values = yaw ? json_object_get(yaw, "dataval") : nullptr;
  for (size_t i = 0; json_is_array(values) && i < json_array_size(values); ++i) {
    json_t* val = json_array_get(values, i);
    if (!json_is_object(val) || !sIsString(json_object_get(val, "user"), user)) continue;
    json_t* voicedata = json_object_get(val, "voicedata");
    for (size_t k = 0; json_is_array(voicedata) && k < json_array_size(voicedata); ++k) {
      json_t* prop = json_array_get(voicedata, k);
      if (!json_is_object(prop) || !sIsString(json_object_get(prop, "property"), property)) continue;
      json_t* list = json_object_get(prop, "value");
      if (!json_is_array(list) || json_array_size(list) == 0) continue;
      // The count runs on across all matching lists, so 255 limits the total and the result fits
      // the 8-bit countOut.
      for (size_t v = 0; v < json_array_size(list) && count < 255; ++v) {
        json_t* voice = json_array_get(list, v);
        json_t* s = json_is_object(voice) ? json_object_get(voice, "voice") : nullptr;
        if (!json_is_string(s)) continue;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated; the voices gathered so far are kept.
        auto** grown = static_cast<char**>(ov_realloc(voices, static_cast<int32_t>((count + 1) * sizeof(char*))));
        if (!grown) break;
        voices = grown;
        voices[count] = sCopyText(json_string_value(s), static_cast<uint32_t>(json_string_length(s)));
        // A failed copy is not counted, so its slot is reused by the next voice and no null entry
        // falls within the count.
        if (voices[count]) ++count;
      }
    }
  }
  // The objects fetched above are borrowed references into root, so this one release frees the
  // tree. The voices survive because they were copied.
  json_decref(root);
  // The array can exist with no counted voice when its copies failed, so it is freed here too.
  if (count == 0) {
    ov_free(voices);
    return nullptr;
  }
  *countOut = static_cast<uint8_t>(count);
  return voices;
}

// Each call counts one more departure from the route and picks the yaw voice for that number, so
// repeated departures can sound different.
void NaviAlgoVoiceOffRoute(_DriveAlgo* algo, NaviCueVoicePoint* voice) {
  if (!algo || !voice) return;
  if (algo->uOffRouteCount < 255) ++algo->uOffRouteCount;  // 8 bits: saturate, never wrap to 0
  // The voices are loaded on first need and kept in the matcher, so later calls skip the file. If
  // loading yields nothing the pointer stays null and the next call tries again.
  if (!algo->ppYawVoices) {
    const char* path = ov_fexist(NAVI_VOICE_TABLE) ? NAVI_VOICE_TABLE : NAVI_VOICE_DEFAULT;
    int32_t size = 0;
    uint8_t* file = Base_ReadFileInfo(path, &size);
    if (file && size > 0)
      algo->ppYawVoices =
          NaviAlgoParseYawVoices(file, static_cast<uint32_t>(size), algo->iVoiceType, &algo->uYawVoiceCount);
    ov_free(file);
  }
  ov_free(voice->pNaviWavData);
  *voice = NaviCueVoicePoint{};
  voice->iCueType = 1;
  // Without yaw voices the caller still gets an emptied cue of type 1, not the text of an earlier
  // announcement.
  if (!algo->ppYawVoices || algo->uYawVoiceCount == 0) return;
  // With three voices, departures 1, 2 and 3 use indexes 0, 1 and 2; the fifth computes 4 and is
  // held at 2, so the last voice repeats.
  uint32_t index = algo->uOffRouteCount - 1u;
  if (index >= algo->uYawVoiceCount) index = algo->uYawVoiceCount - 1u;
  const char* text = algo->ppYawVoices[index];
  const uint32_t length = static_cast<uint32_t>(ov_strlen(text));
  voice->pNaviWavData = sCopyText(text, length);
  voice->dwNaviSizeWavData = voice->pNaviWavData ? length : 0;
  voice->uPriority = 255;
}

}  // extern "C"
