#include "controller/prompt_queue.h"

#include <string.h>

#include "platform/ov_stdlib.h"
#include "scripthost/script_gateway.h"

namespace {

void sFreeEntry(PromptEntry* entry) {
  ov_free(entry->prompt);
  ov_free(entry);
}

// The entry before `entry` in the chain (the head for the first); null when it is not queued.
PromptEntry* sPrevious(PromptManager* q, const PromptEntry* entry) {
  for (PromptEntry* p = &q->head; p->next; p = p->next)
    if (p->next == entry) return p;
  return nullptr;
}

void sStopPlaying(PromptManager* q) {
  q->playing = nullptr;
  q->isPlaying = 0;
}

// Unlinks and frees a queued entry; the playing one stops first.
void sDelete(PromptManager* q, PromptEntry* entry) {
  PromptEntry* previous = sPrevious(q, entry);
  if (!previous) return;
  previous->next = entry->next;
  if (q->playing == entry) sStopPlaying(q);
  sFreeEntry(entry);
}

PromptEntry* sFindNamed(PromptManager* q, const char* name) {
  for (PromptEntry* e = q->head.next; e; e = e->next)
    if (ov_strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// The queue's own copy of a prompt, its text included; null when memory runs out.
PromptEntry* sCopy(const PromptEntry* entry) {
  auto* copy = static_cast<PromptEntry*>(ov_malloc(sizeof(PromptEntry)));
  if (!copy) return nullptr;
  memcpy(copy, entry, sizeof *copy);
  copy->name[PROMPT_NAME_SIZE - 1] = 0;
  copy->next = nullptr;
  copy->prompt = ov_strdup(entry->prompt);
  if (!copy->prompt) {
    ov_free(copy);
    return nullptr;
  }
  return copy;
}

// Offers the first queued entry; one whose notify function refuses it goes and
// the next is offered. Without a speaker to wait for, the started entry is
// handed on at once: its notify function hears 0 and 3, it goes, and the next
// is offered. Notify functions may add, stop or remove prompts meanwhile: a
// start they ask for is taken up by this loop, never nested in it.
void sPromptManager_PlayNext(PromptManager* q) {
  if (q->handing) {
    q->startAgain = 1;
    return;
  }
  q->handing = 1;
  while (PromptEntry* first = q->head.next) {
    q->startAgain = 0;
    if (first->notify) {
      uint8_t go = 1;
      first->notify(first, PROMPT_STATUS_START, &go);
      if (q->head.next != first) continue;  // a prompt came first meanwhile
      if (!go) {
        sDelete(q, first);
        continue;
      }
    }
    q->playing = first;
    q->isPlaying = 1;
    if (q->waitsSpeaker) break;
    if (first->notify) {
      first->notify(first, PROMPT_STATUS_PROGRESS0, nullptr);
      if (q->playing == first) first->notify(first, PROMPT_STATUS_FINISHED, nullptr);
    }
    if (q->playing == first) {
      sDelete(q, first);
      continue;
    }
    // Interrupted, stopped or removed while handed on: go on only where a start was asked for.
    if (!q->startAgain) break;
  }
  q->handing = 0;
  q->startAgain = 0;
}

void sFreeAll(PromptManager* q) {
  while (PromptEntry* e = q->head.next) {
    q->head.next = e->next;
    sFreeEntry(e);
  }
  sStopPlaying(q);
}

}  // namespace

extern "C" {

PromptManager* PromptManager_Create(void) { return static_cast<PromptManager*>(ov_calloc(1, sizeof(PromptManager))); }

void PromptManager_WaitForSpeaker(PromptManager* q, uint8_t wait) {
  if (q) q->waitsSpeaker = wait ? 1 : 0;
}

void PromptManager_Destory(PromptManager* q) {
  if (!q) return;
  sFreeAll(q);
  ov_free(q->voiceKey);
  ov_free(q);
}

int PromptManager_Add(PromptManager* q, const PromptEntry* entry) {
  if (!q || !entry || !entry->prompt) return 0;
  PromptEntry* playing = q->playing;
  if (playing && entry->priority < playing->priority && !entry->isWait) return 0;
  // Copy before interrupting: a prompt that cannot be queued must not silence another.
  PromptEntry* copy = sCopy(entry);
  if (!copy) return 0;
  if (playing && entry->priority >= playing->priority) {
    uint8_t keep = 0;
    if (playing->notify) playing->notify(playing, PROMPT_STATUS_INTERRUPTED, &keep);
    if (!keep) sDelete(q, playing);
    sStopPlaying(q);
  }
  PromptEntry* previous = &q->head;
  while (previous->next && previous->next->priority >= copy->priority) previous = previous->next;
  copy->next = previous->next;
  previous->next = copy;
  if (!q->playing) sPromptManager_PlayNext(q);
  return 1;
}

void PromptManager_Notify(PromptManager* q, int status) {
  PromptEntry* playing = q ? q->playing : nullptr;
  if (!playing || !playing->notify) return;
  if (status >= PROMPT_STATUS_PROGRESS0 && status <= PROMPT_STATUS_PROGRESS2) {
    playing->notify(playing, status, nullptr);
  } else if (status == PROMPT_STATUS_FINISHED) {
    playing->notify(playing, status, nullptr);
    // The notify function may have stopped or removed it already.
    if (q->playing == playing) sDelete(q, playing);
  }
}

void PromptManager_Remove(PromptManager* q, const char* name) {
  if (!q || !name) return;
  PromptEntry* entry = sFindNamed(q, name);
  if (!entry) return;
  const bool wasPlaying = entry == q->playing;
  sDelete(q, entry);
  if (wasPlaying) sPromptManager_PlayNext(q);
}

int PromptManager_IsPlayed(PromptManager* q, const char* name) {
  if (!q || !name) return 0;
  if (q->playing && ov_strcmp(q->playing->name, name) == 0) return 1;
  return sFindNamed(q, name) ? 0 : 1;
}

int PromptManager_Stop(PromptManager* q, const char* name) {
  if (!q) return 0;
  PromptEntry* playing = q->playing;
  if (!name) {
    if (playing && playing->notify) playing->notify(playing, PROMPT_STATUS_FINISHED, nullptr);
    sFreeAll(q);
    return 1;
  }
  if (playing && ov_strcmp(playing->name, name) == 0) {
    sStopPlaying(q);
    if (playing->notify) playing->notify(playing, PROMPT_STATUS_FINISHED, nullptr);
  }
  return 1;
}

void PromptManager_DeleteEntry(PromptManager* q, PromptEntry* entry) {
  if (q && entry) sDelete(q, entry);
}

int PromptManager_GetPromptType(void) {
  const int g = ScriptGateway_UserGender();
  const int t = ScriptGateway_PromptType();
  return (g != 0 ? 4 * g - 5 : 3) + (t != 0 ? t : 2);
}

const char* PromptManager_SetVoiceKeyByVoiceType(PromptManager* q, int voiceType) {
  if (!q) return nullptr;
  char* key = ScriptGateway_VoiceKey(voiceType);
  if (!key) return nullptr;
  ov_free(q->voiceKey);
  q->voiceKey = key;
  PromptManager_SetVoiceKey(q, key);
  return key;
}

void PromptManager_SetVoiceKey(PromptManager*, const char*) {}

void PromptManager_GetTtsPath(PromptManager*) {}

}  // extern "C"
