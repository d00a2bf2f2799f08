// dblib: the platform's one application database, driven by SQL text. The
// text goes on unchanged: the platform takes text only, so scripts double the
// quotes in the values they put into it.
#include "platform/database/ov_db.h"
#include "scriptlibs/owned_text.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

int sOpen(lua_State*) {
  ov_dbopen();
  return 0;
}

int sClose(lua_State*) {
  ov_dbclose();
  return 0;
}

int sExecSql(lua_State* L) {
  ScriptPushBoolean(L, ov_dbexecSQL(ScriptCheckString(L, -1, nullptr)));
  return 1;
}

int sQuery(lua_State* L) {
  ScriptPushOwnedText(L, ov_dbQuery(ScriptCheckString(L, -1, nullptr)), false);
  return 1;
}

}  // namespace

extern "C" int luaopen_database(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"open", sOpen}, {"close", sClose}, {"execSQL", sExecSql}, {"Query", sQuery}, {nullptr, nullptr},
  };
  return ScriptRegisterLibrary(L, "dblib", kFunctions);
}
