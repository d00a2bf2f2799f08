// The voice prompt queue: the controller's spoken prompts in priority order.
// One entry plays at a time; a prompt of at least the playing one's priority
// interrupts it. Every step is reported to the entry's own notify function,
// which does the speaking. Nothing here speaks: unless a speech engine is set
// to report each prompt's end (PromptManager_WaitForSpeaker), a prompt that
// starts is handed on and counts as played at once (statuses 4, 0, 3), and the
// queue goes on to the next entry. The module manager owns one queue (its prompt
// manager); every operation accepts a null queue and then does nothing.
//
// Threading: no lock. The queue is used from controller calls and from the
// notify functions it calls, on the host's main queue.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PromptEntry PromptEntry;

// Statuses handed to an entry's notify function.
enum {
  PROMPT_STATUS_PROGRESS0 = 0,
  PROMPT_STATUS_PROGRESS1 = 1,
  PROMPT_STATUS_PROGRESS2 = 2,
  PROMPT_STATUS_FINISHED = 3,     // finished or stopped
  PROMPT_STATUS_START = 4,        // argument: uint8_t* starting at 1; clear it to refuse the prompt
  PROMPT_STATUS_INTERRUPTED = 5,  // argument: uint8_t* starting at 0; set it to keep the entry queued
};

typedef int (*PromptNotifyFn)(PromptEntry* entry, int status, void* argument);

enum { PROMPT_NAME_SIZE = 20 };

// A prompt as callers hand it in; the queue keeps its own copy (text included).
struct PromptEntry {
  char name[PROMPT_NAME_SIZE];  // empty for engine prompts
  uint32_t priority;            // higher plays first
  uint32_t reserved;
  char* prompt;    // UTF-8, required
  uint8_t isWait;  // queue even while a more important prompt plays
  PromptNotifyFn notify;
  void* user;
  int32_t voiceType;  // 0: the default voice
  PromptEntry* next;  // set by the queue
};

typedef struct PromptManager {
  PromptEntry head;  // head.next is the first queued entry
  PromptEntry* playing;
  uint8_t isPlaying;
  char* voiceKey;         // the last key the voice shop gave, owned by the queue
  uint8_t waitsSpeaker;   // 1: a playing prompt ends only through PromptManager_Notify
  uint8_t handing;        // 1 while entries are being started
  uint8_t startAgain;     // a start was asked for while handing
} PromptManager;

PromptManager* PromptManager_Create(void);
// Frees every queued entry, the kept voice key and the queue.
void PromptManager_Destory(PromptManager* queue);
// wait 1: a speech engine reports each playing prompt's end with status 3
// through PromptManager_Notify; 0 (the default): started prompts count as played.
void PromptManager_WaitForSpeaker(PromptManager* queue, uint8_t wait);
// 1 when the prompt was queued; 0 when it was refused or could not be copied.
int PromptManager_Add(PromptManager* queue, const PromptEntry* entry);
void PromptManager_Notify(PromptManager* queue, int status);
void PromptManager_Remove(PromptManager* queue, const char* name);
int PromptManager_IsPlayed(PromptManager* queue, const char* name);
// Without a name: stops the playing prompt and empties the queue. With one:
// stops the playing prompt of that name, which stays queued. 0 without a queue.
int PromptManager_Stop(PromptManager* queue, const char* name);
void PromptManager_DeleteEntry(PromptManager* queue, PromptEntry* entry);
// The voice of the user's gender and prompt type, from the settings script.
int PromptManager_GetPromptType(void);
// The voice key of a voice type from the voice shop script, also handed to
// PromptManager_SetVoiceKey; kept by the queue until the next call (null: none).
const char* PromptManager_SetVoiceKeyByVoiceType(PromptManager* queue, int voiceType);
void PromptManager_SetVoiceKey(PromptManager* queue, const char* key);
void PromptManager_GetTtsPath(PromptManager* queue);

#ifdef __cplusplus
}
#endif
