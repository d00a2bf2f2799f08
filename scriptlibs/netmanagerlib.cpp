// netmanagerlib: start and stop of the process-wide network manager.
#include "platform/http/ov_http.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

int sInit(lua_State*) {
  netManagerInit();
  return 0;
}

int sRelease(lua_State*) {
  netManagerRelease();
  return 0;
}

const luaL_Reg kFunctions[] = {{"netManagerInit", sInit}, {"netManagerRelease", sRelease}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_netmanager(lua_State* L) { return ScriptRegisterLibrary(L, "netmanagerlib", kFunctions); }
