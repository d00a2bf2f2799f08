// ttslib and ttsmanagerlib: the script face of a speech engine this system
// does not contain. Handles keep the names a script registers; every other
// function checks its arguments and does nothing. Both libraries share the
// handle code, so they live in one file.
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

constexpr const char* kTtsMeta = "TTSMetaTableName";
constexpr const char* kManagerMeta = "TTSManagerMetaTableName";

template <const char* const* Meta>
LuaSpeechHandle* sHandle(lua_State* L, int index) {
  return static_cast<LuaSpeechHandle*>(ScriptCheckHandle(L, index, *Meta));
}

template <const char* const* Meta>
int sCreate(lua_State* L) {
  ScriptNewHandle(L, sizeof(LuaSpeechHandle), *Meta);
  return 1;
}

template <const char* const* Meta>
int sDestroy(lua_State* L) {
  LuaSpeechHandle* h = sHandle<Meta>(L, 1);
  ScriptUnbindCallback(&h->fname, &h->context);
  return ScriptLastArgument(L);
}

template <const char* const* Meta>
int sRegistNotify(lua_State* L) {
  LuaSpeechHandle* h = sHandle<Meta>(L, -3);
  ScriptBindCallback(L, -2, -1, &h->L, &h->fname, &h->context);
  return ScriptLastArgument(L);
}

// handle (from the top, or index 1), nothing done, last argument.
template <const char* const* Meta, int Index>
int sInert(lua_State* L) {
  sHandle<Meta>(L, Index);
  return ScriptLastArgument(L);
}

// handle, text; nothing done, last argument.
template <const char* const* Meta>
int sInertText(lua_State* L) {
  sHandle<Meta>(L, -2);
  ScriptCheckString(L, -1, nullptr);
  return ScriptLastArgument(L);
}

int sSetVoiceType(lua_State* L) {
  sInertText<&kTtsMeta>(L);
  return 0;
}

}  // namespace

extern "C" {

int luaopen_tts(lua_State* L) {
  ScriptNewMetatable(L, kTtsMeta, sDestroy<&kTtsMeta>);
  static const luaL_Reg kFunctions[] = {
      {"create", sCreate<&kTtsMeta>},
      {"destroy", sDestroy<&kTtsMeta>},
      {"registnotify", sRegistNotify<&kTtsMeta>},
      {"init", sInert<&kTtsMeta, -1>},
      {"getplayerstate", sInert<&kTtsMeta, -1>},
      {"player_start", sInertText<&kTtsMeta>},
      {"player_pause", sInert<&kTtsMeta, 1>},
      {"player_resume", sInert<&kTtsMeta, 1>},
      {"player_stop", sInert<&kTtsMeta, 1>},
      {"get_datapath", sInert<&kTtsMeta, -1>},
      {"set_voicetype", sSetVoiceType},
      {"__gc", sDestroy<&kTtsMeta>},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "ttslib", kFunctions);
}

int luaopen_ttsmanager(lua_State* L) {
  ScriptNewMetatable(L, kManagerMeta, sDestroy<&kManagerMeta>);
  static const luaL_Reg kFunctions[] = {
      {"create", sCreate<&kManagerMeta>},
      {"destroy", sDestroy<&kManagerMeta>},
      {"init", sInert<&kManagerMeta, -1>},
      {"registnotify", sRegistNotify<&kManagerMeta>},
      {"isbusy", sInert<&kManagerMeta, -1>},
      {"play", sInertText<&kManagerMeta>},
      {"stop", sInert<&kManagerMeta, -1>},
      {"__gc", sDestroy<&kManagerMeta>},
      {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "ttsmanagerlib", kFunctions);
}

}  // extern "C"
