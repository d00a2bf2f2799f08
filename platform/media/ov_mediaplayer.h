// Audio playback through the host's media player, one host player per handle;
// the player's notifications go to one registered callback.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_mediaplayer_s ov_mediaplayer;

// (user, three host integers, passed on unchanged).
typedef void (*ov_mediaplayercallback)(void* user, int32_t a, int32_t b, int32_t c);

ov_mediaplayer* ov_mediaplayercreate(void);
void ov_mediaplayerregistnotify(ov_mediaplayer* mp, ov_mediaplayercallback callback, void* user);
int ov_mediaplayerinit(ov_mediaplayer* mp);
int ov_mediaplayergetstate(ov_mediaplayer* mp);
int ov_mediaplayer_playlocalfile(ov_mediaplayer* mp, const char* path);
int ov_mediaplayer_playstream(ov_mediaplayer* mp, const void* data, int32_t length);
int ov_mediaplayer_pause(ov_mediaplayer* mp);
int ov_mediaplayer_resume(ov_mediaplayer* mp);
int ov_mediaplayer_stop(ov_mediaplayer* mp);
int ov_mediaplayer_stopall(ov_mediaplayer* mp);
void ov_mediaplayerdestory(ov_mediaplayer* mp);

ov_mediaplayer* sys_mediaplayercreate(void);
void sys_mediaplayerregistnotify(ov_mediaplayer* mp, ov_mediaplayercallback callback, void* user);
int sys_mediaplayerinit(ov_mediaplayer* mp);
int sys_mediaplayergetstate(ov_mediaplayer* mp);
int sys_mediaplayer_playlocalfile(ov_mediaplayer* mp, const char* path);
int sys_mediaplayer_playstream(ov_mediaplayer* mp, const void* data, int32_t length);
int sys_mediaplayer_pause(ov_mediaplayer* mp);
int sys_mediaplayer_resume(ov_mediaplayer* mp);
int sys_mediaplayer_stop(ov_mediaplayer* mp);
int sys_mediaplayer_stopall(ov_mediaplayer* mp);
void sys_mediaplayerdestory(ov_mediaplayer* mp);

#ifdef __cplusplus
}
#endif
