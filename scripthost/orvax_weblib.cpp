#include "scripthost/orvax_weblib.h"

#include <lua.hpp>

#include "platform/ov_glhooks.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_text.h"
#include "scripthost/universal_tool.h"

namespace {

struct TextNode {
  char* text;
  TextNode* next;
};

}  // namespace

struct OrvaxWebLib {
  char* messageFunction;
  void* user;
  OrvaxWebLibEventCB callback;
  lua_State* state;
  // Callback queue, oldest first.
  TextNode* queueHead;
  TextNode* queueTail;
  // Page stack, top first.
  TextNode* pages;
};

namespace {

void sPopPage(OrvaxWebLib* lib) {
  TextNode* n = lib->pages;
  if (!n) return;
  lib->pages = n->next;
  ov_free(n->text);
  ov_free(n);
}

}  // namespace

extern "C" {

OrvaxWebLib* OrvaxWebLibCreate(OrvaxWebLibEventCB callback, void* user) {
  auto* lib = static_cast<OrvaxWebLib*>(ov_calloc(1, sizeof(OrvaxWebLib)));
  if (!lib) return nullptr;
  lib->callback = callback;
  lib->user = user;
  lib->state = UniversalToolLua_open();
  return lib;
}

void OrvaxWebLibDestroy(OrvaxWebLib* lib) {
  if (!lib) return;
  UniversalToolLua_close(lib->state);
  ov_free(lib->messageFunction);
  while (lib->queueHead) {
    TextNode* n = lib->queueHead;
    lib->queueHead = n->next;
    ov_free(n->text);
    ov_free(n);
  }
  OrvaxWebLibCleanWebViewQueue(lib);
  ov_free(lib);
}

lua_State* OrvaxWebLibResetLuaState(OrvaxWebLib* lib) {
  if (!lib) return nullptr;
  UniversalToolLua_close(lib->state);
  lib->state = UniversalToolLua_open();
  return lib->state;
}

lua_State* OrvaxWebLibGetLuaState(OrvaxWebLib* lib) { return lib ? lib->state : nullptr; }

void OrvaxWebLibSetMsgFunName(OrvaxWebLib* lib, const char* name) {
  if (!lib) return;
  ov_free(lib->messageFunction);
  lib->messageFunction = name ? ov_strdup(name) : nullptr;
}

void OrvaxWebLibWeb2NaviveEvent(OrvaxWebLib* lib, unsigned int code, int argument, void* text) {
  if (lib && lib->callback) lib->callback(lib->user, code, argument, text);
}

void OrvaxWebLibNative2WebMessage(OrvaxWebLib* lib, int code, const char* text) {
  if (!lib || !lib->messageFunction) return;
  char* script = nullptr;
  if (text) {
    char* quoted = ScriptQuoteJs(text);
    if (quoted) script = ScriptFormat("%s(%d,%s);", lib->messageFunction, code, quoted);
    ov_free(quoted);
  } else {
    script = ScriptFormat("%s(%d);", lib->messageFunction, code);
  }
  if (!script) return;
  AppGlobalInfo* info = ov_getappglobalinfo();
  if (info && info->execJavaScript) info->execJavaScript(script);
  ov_free(script);
}

int OrvaxWebLibLuaDoString(OrvaxWebLib* lib, const char* text) {
  if (!lib || !lib->state) return 1;
  // The page reads nothing back: leave the stack as it was so that repeated
  // calls cannot fill it.
  const int top = lua_gettop(lib->state);
  const int r = UniversalToolluaL_dostring(lib->state, text);
  lua_settop(lib->state, top);
  return r;
}

int OrvaxWebLibSetCallBackQueueData(OrvaxWebLib* lib, const char* text) {
  if (!lib) return 0;
  auto* n = static_cast<TextNode*>(ov_calloc(1, sizeof(TextNode)));
  if (!n) return 0;
  n->text = text ? ov_strdup(text) : nullptr;
  if (text && !n->text) {
    ov_free(n);
    return 0;
  }
  if (lib->queueTail)
    lib->queueTail->next = n;
  else
    lib->queueHead = n;
  lib->queueTail = n;
  return 0;
}

char* OrvaxWebLibGetCallBackQueueData(OrvaxWebLib* lib, const char* pageId) {
  if (!lib || !pageId || !lib->pages || !lib->pages->text || ov_strcmp(lib->pages->text, pageId) != 0)
    return nullptr;
  TextNode* n = lib->queueHead;
  if (!n) return nullptr;
  lib->queueHead = n->next;
  if (!lib->queueHead) lib->queueTail = nullptr;
  char* text = n->text;
  ov_free(n);
  return text;
}

void OrvaxWebLibPushWebViewQueue(OrvaxWebLib* lib, const char* pageId) {
  if (!lib || !pageId) return;
  auto* n = static_cast<TextNode*>(ov_calloc(1, sizeof(TextNode)));
  if (!n) return;
  n->text = ov_strdup(pageId);
  if (!n->text) {
    ov_free(n);
    return;
  }
  n->next = lib->pages;
  lib->pages = n;
}

void OrvaxWebLibPopWebViewQueue(OrvaxWebLib* lib, const char* pageId) {
  if (!lib) return;
  if (!pageId || !pageId[0]) {
    sPopPage(lib);
    return;
  }
  int count = 0;
  bool found = false;
  for (TextNode* n = lib->pages; n; n = n->next, ++count) {
    if (n->text && ov_strcmp(n->text, pageId) == 0) {
      found = true;
      break;
    }
  }
  if (!found) return;
  while (count-- > 0) sPopPage(lib);
}

void OrvaxWebLibCleanWebViewQueue(OrvaxWebLib* lib) {
  if (!lib) return;
  while (lib->pages) sPopPage(lib);
}

}  // extern "C"
