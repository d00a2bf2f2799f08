// mediaplayerlib: the platform media player for local files and registered
// stream buffers, with its events delivered to a script function as
// fname(context, a, b, c), the three values unsigned.
#include "scriptlibs/media_lib.h"

#include "platform/handle_table.h"
#include "platform/media/ov_mediaplayer.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kMeta = "MediaPlayerMetaTableName";

struct StreamBuffer {
  const void* data;
  int32_t length;
};

LuaCallbackHandle* sHandle(lua_State* L, int index) {
  return static_cast<LuaCallbackHandle*>(ScriptCheckHandle(L, index, kMeta));
}

ov_mediaplayer* sPlayer(lua_State* L, int index) { return static_cast<ov_mediaplayer*>(sHandle(L, index)->handle); }

void sMediaEvent(void* user, int32_t a, int32_t b, int32_t c) {
  auto* h = static_cast<LuaCallbackHandle*>(user);
  ScriptCall call;
  if (!h || !ScriptCallBegin(&call, h->L, h->fname, 4)) return;
  ScriptPushString(h->L, h->context);
  lua_pushnumber(h->L, static_cast<uint32_t>(a));
  lua_pushnumber(h->L, static_cast<uint32_t>(b));
  lua_pushnumber(h->L, static_cast<uint32_t>(c));
  ScriptCallEnd(&call);
}

int sCreate(lua_State* L) {
  auto* h = static_cast<LuaCallbackHandle*>(ScriptNewHandle(L, sizeof(LuaCallbackHandle), kMeta));
  h->handle = ov_mediaplayercreate();
  return 1;
}

int sDestroy(lua_State* L) {
  LuaCallbackHandle* h = sHandle(L, 1);
  ScriptUnbindCallback(&h->fname, &h->context);
  if (h->handle) ov_mediaplayerdestory(static_cast<ov_mediaplayer*>(h->handle));
  h->handle = nullptr;
  h->L = nullptr;
  return ScriptLastArgument(L);
}

int sNotify(lua_State* L) {
  LuaCallbackHandle* h = sHandle(L, -3);
  ScriptBindCallback(L, -2, -1, &h->L, &h->fname, &h->context);
  ov_mediaplayerregistnotify(static_cast<ov_mediaplayer*>(h->handle), sMediaEvent, h);
  return ScriptLastArgument(L);
}

int sInit(lua_State* L) {
  ScriptPushBoolean(L, ov_mediaplayerinit(sPlayer(L, -1)));
  return 1;
}

int sGetState(lua_State* L) {
  lua_pushnumber(L, static_cast<uint32_t>(ov_mediaplayergetstate(sPlayer(L, -1))));
  return 1;
}

int sPlayLocalFile(lua_State* L) {
  ov_mediaplayer* mp = sPlayer(L, -2);
  lua_pushnumber(L, ov_mediaplayer_playlocalfile(mp, ScriptCheckString(L, -1, nullptr)));
  return 1;
}

int sPlayStream(lua_State* L) {
  ov_mediaplayer* mp = sPlayer(L, -3);
  const uint32_t id = ScriptCheckUInt32(L, -2);
  auto* stream = static_cast<StreamBuffer*>(HandleTableGet(id, HANDLE_SCRIPT_STREAM));
  if (!stream) {
    ScriptCheckInt64(L, -1);
    ov_dbgprintf("mediaplayerlib.playstream: %u is no registered stream\n", id);
    lua_pushnumber(L, 0);
    return 1;
  }
  const int32_t length = ScriptCheckLength(L, -1, static_cast<size_t>(stream->length), "mediaplayerlib.playstream");
  lua_pushnumber(L, ov_mediaplayer_playstream(mp, stream->data, length));
  return 1;
}

template <int (*Call)(ov_mediaplayer*)>
int sRequest(lua_State* L) {
  lua_pushnumber(L, Call(sPlayer(L, -1)));
  return 1;
}

}  // namespace

extern "C" {

uint32_t ScriptStreamRegister(const void* data, int32_t length) {
  if (!data || length < 0) return 0;
  auto* s = static_cast<StreamBuffer*>(ov_malloc(sizeof(StreamBuffer)));
  if (!s) return 0;
  s->data = data;
  s->length = length;
  const uint32_t id = HandleTableAdd(s, HANDLE_SCRIPT_STREAM);
  if (!id) ov_free(s);
  return id;
}

void ScriptStreamRelease(uint32_t id) {
  void* s = HandleTableGet(id, HANDLE_SCRIPT_STREAM);
  if (!s) return;
  HandleTableRemove(id);
  ov_free(s);
}

int luaopen_mediaplayer(lua_State* L) {
  ScriptNewMetatable(L, kMeta, sDestroy);
  static const luaL_Reg kFunctions[] = {
      {"create", sCreate},
      {"destroy", sDestroy},
      {"notify", sNotify},
      {"init", sInit},
      {"getstate", sGetState},
      {"playlocalfile", sPlayLocalFile},
      {"playstream", sPlayStream},
      {"pause", sRequest<ov_mediaplayer_pause>},
      {"resume", sRequest<ov_mediaplayer_resume>},
      {"stop", sRequest<ov_mediaplayer_stop>},
      {"__gc", sDestroy},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "mediaplayerlib", kFunctions);
}

}  // extern "C"
