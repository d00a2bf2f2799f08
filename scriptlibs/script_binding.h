// What every native script library shares: the handle records, reading
// arguments and pushing results, opening a library, the one callback
// dispatcher, and the memory-block and wide-string records that several
// libraries pass around.
//
// Arguments. A library function of n arguments reads its first one at -n
// (counted from the top), so an extra leading argument is harmless and an
// extra trailing one shifts the rest; functions that take only a handle or
// one string read it at index 1. Type errors are the engine's own argument
// errors, raised from the library function.
//
// Numbers sent on as 32 bits go through a saturating 64-bit conversion
// (NaN gives 0) and keep their low 32 bits, so 4294967295 and -1 agree; no
// library converts a double with a bare cast. A length given with a string
// or a block is clamped to what the string or block holds.
//
// Results. A function that reports its "last argument" pushes nothing and
// returns ScriptLastArgument(L). Booleans are the low byte of the platform
// result; a null text pushes nil.
//
// Callbacks. A handle stores the state's main thread (ScriptBindState), never
// the calling coroutine, and heap copies of the global function name and the
// context. On an event the library calls ScriptCallBegin, pushes its values,
// then ScriptCallEnd: the global is looked up by name at every event, the
// call runs with error function 0, a failure is popped with one debug line
// and the stack top is what it was before. Events arrive one at a time on the
// host's main looper; a debug build aborts when two dispatches overlap from
// different threads.
//
// Every function here that takes a lua_State may raise an engine error (a
// longjmp) unless it says otherwise; callers hold no object with a destructor.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <lua.hpp>

#include "platform/ov_stdlib.h"

#define SCRIPT_MEMORY_META "MemoryMetaTableName"
#define SCRIPT_WIDE_META "WcharMetaTableName"

extern "C" {

// Handle records (full userdata owned by the engine; what they point to is
// owned by the handle). Pointer fields are pointer-sized.
typedef struct LuaCallbackHandle {
  void* handle;   // the platform object
  lua_State* L;   // the state's main thread
  char* fname;    // global function name, null until registered
  char* context;  // context string, null until registered
} LuaCallbackHandle;

typedef struct LuaUploadHandle {
  LuaCallbackHandle base;
  int32_t mode;  // 1 file upload (create, pushfile), 0 data request (post, data)
} LuaUploadHandle;

typedef struct LuaGpsHandle {
  lua_State* L;
  char* fname;
  char* context;
  uint8_t busy;
} LuaGpsHandle;

typedef struct LuaServiceHandle {
  void* service;
  lua_State* L;
  char* fname;
} LuaServiceHandle;

typedef struct LuaSpeechHandle {
  lua_State* L;
  char* fname;
  char* context;
} LuaSpeechHandle;

typedef struct LuaPointerHandle {
  void* pointer;
} LuaPointerHandle;

// A memory block ("MemoryMetaTableName") knows its size; realloc updates it.
typedef struct LuaMemoryBlock {
  void* pointer;  // from ov_malloc/ov_calloc/ov_realloc, null after free
  int32_t size;   // bytes at pointer (0 when null)
} LuaMemoryBlock;

// A wide string ("WcharMetaTableName"). An owning record holds its text and
// capacity; a rest (the second result of the wcsto* functions) holds no text
// of its own but its owner and a byte offset into the owner's storage, and
// keeps the owner alive through its environment table. Read either with
// ScriptWideText.
typedef struct LuaWideString {
  ov_wchar* text;               // owned text (null for a rest, or after destroy)
  int32_t capacity;             // bytes of storage at text (0 when null)
  struct LuaWideString* owner;  // a rest's owner (never itself a rest)
  int32_t offset;               // a rest's offset in bytes into the owner's text
} LuaWideString;

// --- Numbers (never raise) --------------------------------------------------

// Truncation toward zero, saturating at the 64-bit limits; NaN gives 0.
int64_t ScriptNumberToInt64(double d);
// As above, but values from 2^63 up keep their unsigned bit pattern
// (saturating at 2^64-1); negative values give their two's complement.
uint64_t ScriptNumberToUInt64(double d);
// The low 32 bits of ScriptNumberToInt64.
uint32_t ScriptNumberToUInt32(double d);
int32_t ScriptNumberToInt32(double d);

// --- Arguments -------------------------------------------------------------

// Raises an argument error when fewer than count arguments were given, so that
// reads counted from the top never reach below the function's own arguments.
void ScriptCheckArgs(lua_State* L, int count);
// luaL_checknumber, then the conversions above.
int64_t ScriptCheckInt64(lua_State* L, int index);
uint64_t ScriptCheckUInt64(lua_State* L, int index);
int32_t ScriptCheckInt32(lua_State* L, int index);
uint32_t ScriptCheckUInt32(lua_State* L, int index);
// 0 for nil (or no value); otherwise as ScriptCheckUInt32.
uint32_t ScriptOptUInt32(lua_State* L, int index);
// luaL_checklstring.
const char* ScriptCheckString(lua_State* L, int index, size_t* length);
// The number at lengthIndex (luaL_checknumber), clamped to 0..available; a
// clamp writes one debug line naming what. Never more than INT32_MAX.
int32_t ScriptCheckLength(lua_State* L, int lengthIndex, size_t available, const char* what);

// --- Results ---------------------------------------------------------------

// Returns "the function's own last argument": the top value, or nothing on an
// empty stack. Use as `return ScriptLastArgument(L);`.
int ScriptLastArgument(lua_State* L);
// nil for null.
void ScriptPushString(lua_State* L, const char* text);
// The low byte of a platform truth value.
void ScriptPushBoolean(lua_State* L, int platformResult);

// --- Opening and handles ---------------------------------------------------

// luaL_newmetatable(name) with "__gc" bound to release (none when null); the
// stack is left as it was.
void ScriptNewMetatable(lua_State* L, const char* name, lua_CFunction release);
// luaL_register of the global table; returns 1 (the opener's result).
int ScriptRegisterLibrary(lua_State* L, const char* name, const luaL_Reg* functions);
// A zero-filled userdata of size bytes, pushed, with the named metatable
// (none when name is null or the metatable does not exist).
void* ScriptNewHandle(lua_State* L, size_t size, const char* metatable);
// luaL_checkudata.
void* ScriptCheckHandle(lua_State* L, int index, const char* metatable);

// --- Callback names and state ----------------------------------------------

// The main thread of L's state, as luaL_newstate recorded it (L when none is
// recorded). Never raises.
lua_State* ScriptBindState(lua_State* L);
// Replaces *slot with a heap copy of text (length bytes and a zero); null text
// stores null. Never raises; 0 when the copy could not be made.
int ScriptCopyText(char** slot, const char* text, size_t length);
// Frees *slot and sets it to null. Never raises.
void ScriptFreeText(char** slot);
// Reads the function name (a string) at nameIndex and the context at
// contextIndex (a string or number; anything else stores no context; index 0:
// no context is read), then replaces the copies in *fname and *context and
// stores the main thread in *state. Reads everything before it changes anything.
void ScriptBindCallback(lua_State* L, int nameIndex, int contextIndex, lua_State** state, char** fname, char** context);
// Frees both copies (either may be null). Never raises.
void ScriptUnbindCallback(char** fname, char** context);
// A handle's release (destroy, close, "__gc"): the name copies first, then the
// platform object through release (when set), and every field cleared, so a
// second release does nothing. Never raises.
void ScriptReleaseCallbackHandle(LuaCallbackHandle* h, void (*release)(void* platformObject));

// --- The dispatcher (never raises) -----------------------------------------

typedef struct ScriptCall {
  lua_State* L;
  int top;            // the top before the event
  const char* fname;  // as given; may be freed by the callback, not read after it
} ScriptCall;

// Begins an event for the global fname on state L (the main thread stored by
// ScriptBindState), with room for `values` more values. 1: the global is
// pushed and the caller pushes the context and the values (strings with
// lua_pushlstring); 0: nothing to call (no state, no name, no stack room), the
// stack untouched and ScriptCallEnd not to be called.
int ScriptCallBegin(ScriptCall* call, lua_State* L, const char* fname, int values);
// Calls the global with everything pushed after it, error function 0, no
// results; pops a failure with one debug line and restores the top.
// 1 when the call succeeded.
int ScriptCallEnd(ScriptCall* call);

// --- Destroy during a callback (never raises) -------------------------------
// A platform object that goes on using itself after it reports cannot be
// destroyed from inside its own callback. A library keeps one static
// ScriptDeferral for its objects, ends their events with
// ScriptCallEndDeferring, and destroys them with ScriptDestroyDeferred: at
// once outside such an event; inside one the object is detached (its callback
// dropped) now and destroyed on a 0 ms timer, once the event has unwound.

typedef struct ScriptDoomed ScriptDoomed;
typedef struct ScriptDeferral {
  void (*destroy)(void* object);
  void (*detach)(void* object);  // drops the object's callback
  const char* what;              // names the object in the log line
  int dispatching;               // this library's events on the stack
  ScriptDoomed* doomed;          // waiting for the timer
  struct ov_tmr_s* reaper;
} ScriptDeferral;

// ScriptCallEnd with the library's event counted as on the stack.
int ScriptCallEndDeferring(ScriptDeferral* deferral, ScriptCall* call);
// Destroys object (null: nothing), or defers it as above. With no room to
// wait (no timer, no memory) the object is kept detached, with a debug line:
// destroying it under its own callback is what this exists to prevent.
void ScriptDestroyDeferred(ScriptDeferral* deferral, void* object);
// A service handle's destroy and "__gc" (the handle at 1, of metatable meta):
// the name copy freed, the service destroyed through the deferral, the handle
// cleared. Returns the last argument.
int ScriptServiceHandleDestroy(lua_State* L, const char* meta, ScriptDeferral* deferral);
// A service handle's notify(handle, fname): the global name bound on the
// state's main thread; the handle is returned for the library to hand its
// event function to the service.
LuaServiceHandle* ScriptServiceHandleBindNotify(lua_State* L, const char* meta);

// --- Memory blocks ---------------------------------------------------------

// luaL_checkudata against "MemoryMetaTableName".
LuaMemoryBlock* ScriptCheckBlock(lua_State* L, int index);
// A new block record owning pointer (size bytes), with its metatable.
LuaMemoryBlock* ScriptPushBlock(lua_State* L, void* pointer, int32_t size);
// block pointer + offset when [offset, offset + length) lies inside the block;
// null otherwise (a null block, a negative length, out of range), with one
// debug line naming what when the block is live. Never raises.
void* ScriptBlockRange(const LuaMemoryBlock* block, int64_t offset, int64_t length, const char* what);
// The block's "__gc": frees the memory once. Returns the last argument.
int ScriptBlockRelease(lua_State* L);

// --- Wide strings ----------------------------------------------------------

// luaL_checkudata against "WcharMetaTableName".
LuaWideString* ScriptCheckWide(lua_State* L, int index);
// The text a record designates (a rest: inside its owner) and, when capacity
// is not null, the bytes from there to the end of the storage; null (capacity
// 0) when there is no text. Never raises.
ov_wchar* ScriptWideText(const LuaWideString* wide, int32_t* capacity);
// A new owning wide-string record over text (capacity bytes), with its
// metatable; text is freed with ov_free by destroy or "__gc".
LuaWideString* ScriptPushWide(lua_State* L, ov_wchar* text, int32_t capacity);
// A rest of the record at ownerIndex from text on (text inside its storage).
LuaWideString* ScriptPushWideRest(lua_State* L, int ownerIndex, const ov_wchar* text);
// The wide string's "__gc" and destroy: frees owned text once; a rest frees
// nothing. Returns nothing.
int ScriptWideRelease(lua_State* L);

}  // extern "C"
