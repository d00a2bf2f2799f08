// md5lib: MD5 digests as 32 lowercase hexadecimal characters. Library
// functions may raise engine errors: none holds an object with a destructor.
#include "platform/codec/md5.h"
#include "scriptlibs/script_binding.h"
#include "scriptlibs/script_libraries.h"

namespace {

// Pushes the platform's heap digest text and frees it.
int sPushDigest(lua_State* L, char* digest) {
  lua_pushstring(L, digest ? digest : "");
  if (digest) ov_free(digest);
  return 1;
}

int sPasswd(lua_State* L) { return sPushDigest(L, md5_passwd(ScriptCheckString(L, 1, nullptr))); }

int sPasswdByte(lua_State* L) {
  ScriptCheckArgs(L, 2);
  size_t have = 0;
  const char* data = ScriptCheckString(L, -2, &have);
  const int32_t length = ScriptCheckLength(L, -1, have, "md5lib.md5_passwd_byte");
  return sPushDigest(L, md5_passwd_byte(data, length));
}

const luaL_Reg kFunctions[] = {{"md5_passwd", sPasswd}, {"md5_passwd_byte", sPasswdByte}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_md5(lua_State* L) { return ScriptRegisterLibrary(L, "md5lib", kFunctions); }
