// The script loader over a real file: bit 0 of the first byte puts the file
// among the installed scripts ("lua/" of fs0) or in another root, the rest is
// the file, read by luaL_loadfile and its file reader (a first "#" line, the
// byte given back, the chunk in pieces). A precompiled chunk outside the
// installed scripts is refused with the loader's message. Precompiled chunks
// of the installed scripts are not fed: they are trusted, and Lua 5.1 does
// not verify bytecode. A text chunk loads or fails with a message, and the
// stack is left as it was plus the one result.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "scripthost/orvaxclib.h"
#include "scripthost/universal_tool.h"

namespace ox = orvaxclib;

namespace {

ox::lua_State* sLua() {
  static ox::lua_State* L = [] {
    fuzzhost::host();
    return reinterpret_cast<ox::lua_State*>(UniversalToolLua_open());
  }();
  return L;
}

// Where the chunk's first byte lies after the loader's optional "#" line.
size_t sFirstChunkByte(const uint8_t* p, size_t n) {
  if (n == 0 || p[0] != '#') return 0;
  const void* nl = std::memchr(p, '\n', n);
  return nl ? static_cast<const uint8_t*>(nl) - p + 1 : n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sLua();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool installed = (data[0] & 1) == 0;
  const uint8_t* file = data + 1;
  const size_t n = size - 1;
  const size_t first = sFirstChunkByte(file, n);
  const bool compiled = first < n && file[first] == 0x1B;
  if (installed && compiled) return 0;
  const char* path = installed ? "fs0:/lua/fuzz_chunk.lua" : "fs1:/fuzz_chunk.lua";
  fuzzhost::putFile(path, file, n);
  ox::lua_State* L = sLua();
  const int top = ox::lua_gettop(L);
  const int status = ox::luaL_loadfile(L, path);
  if (ox::lua_gettop(L) != top + 1) std::abort();  // the chunk or the message
  if (status != 0) {
    const char* why = ox::lua_tolstring(L, -1, nullptr);
    if (!why) std::abort();
    if (compiled && std::strstr(why, "precompiled chunk outside the installed scripts") == nullptr) std::abort();
  } else if (compiled) {
    std::abort();  // bytecode outside the installed scripts got through
  }
  ox::lua_settop(L, top);
  return 0;
}
