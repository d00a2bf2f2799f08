#include "controller/bridges/snippet_args.h"

#include "scripthost/script_gateway.h"

extern "C" {

// The escaping lives with the script gateway; the bridges keep their name for it.
char* MNCBridge_Format(const char* format, const char* first, const char* second) {
  return ScriptGateway_FormatTexts(format, first, second);
}

}  // extern "C"
