// Stream buffers that native code hands to scripts for mediaplayerlib's
// playstream: a script receives the buffer's id, never its address, and an id
// that is not (or no longer) registered plays nothing.
#pragma once
#include <stdint.h>

extern "C" {

enum { HANDLE_SCRIPT_STREAM = 230 };

// An id for length bytes at data, which must stay valid until the id is
// released; 0 for null data or a negative length.
uint32_t ScriptStreamRegister(const void* data, int32_t length);
void ScriptStreamRelease(uint32_t id);

}  // extern "C"
