// The engine's library list: the engine libraries with the system's changes,
// then the native script libraries, in the fixed order.
#include "scripthost/script_engine.h"
#include "scriptlibs/citymaplib.h"
#include "scriptlibs/favsynclib.h"
#include "scriptlibs/navirealscenelib.h"
#include "scriptlibs/script_libraries.h"

namespace {

const luaL_Reg kLibraryList[] = {
    {"", script_open_base},
    {LUA_LOADLIBNAME, script_open_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, script_open_math},
    {"httplib", luaopen_http},
    {"filelib", luaopen_file},
    {"socketlib", luaopen_socket},
    {"timerlib", luaopen_timer},
    {"gpslib", luaopen_gps},
    {"tapilib", luaopen_tapi},
    {"janssonlib", luaopen_jansson},
    {"platgpslib", luaopen_platgps},
    {"commlib", luaopen_commlib},
    {"timelib", luaopen_time},
    {"memorylib", luaopen_memory},
    {"packedlib", luaopen_packed},
    {"netmanagerlib", luaopen_netmanager},
    {"resourcelib", luaopen_resource},
    {"wcharlib", luaopen_wchar},
    {"md5lib", luaopen_md5},
    {"fontlib", luaopen_font},
    {"encryptiongpslib", luaopen_encryptiongps},
    {"citymaplib", luaopen_citymap},
    {"navirealscenelib", luaopen_navirealscene},
    {"dblib", luaopen_database},
    {"httpuploadlib", luaopen_httpupload},
    {"ttslib", luaopen_tts},
    {"favsynclib", luaopen_favsync},
    {"mediaplayerlib", luaopen_mediaplayer},
    {"ttsmanagerlib", luaopen_ttsmanager},
    {nullptr, nullptr},
};

}  // namespace

extern "C" const luaL_Reg* ScriptLibraryList(void) { return kLibraryList; }
