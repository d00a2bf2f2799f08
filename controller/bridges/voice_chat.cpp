// Group voice chat: a message id and two words pick one call of the script
// module "lua/voxmerlemgr"; only the message send passes a reply on.
#include <stdio.h>

#include "controller/bridges/friends.h"
#include "controller/bridges/snippet_args.h"
#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_text.h"

namespace {

#define VOX "require'lua/voxmerlemgr'; "

// The last reply of a message send, owned here: the script's own text lives
// on its stack only until the stack changes.
char* gReply = nullptr;

int sNumber(const char* word) { return static_cast<int>(reinterpret_cast<intptr_t>(word)); }

// A snippet with one number argument.
void sRunNumber(const char* format, int value) {
  char buf[160];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(buf, sizeof buf, format, value);
#pragma GCC diagnostic pop
  MNCScript_Run(buf);
}

}  // namespace

extern "C" const char* MeetManager_SendMessage1(int handle, int message, const char* a, const char* b) {
  if (!handle) return nullptr;
  switch (message) {
    case 4097: {
      // The group text, then a number the format prints unsigned.
      char* group = MNCScript_Escape(a);
      char* text = group ? ScriptFormat(VOX "orvax.voxmerlemgr.CreateGroup('%s',%u);", group,
                                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)))
                         : nullptr;
      if (text) MNCScript_Run(text);
      ov_free(text);
      ov_free(group);
      break;
    }
    case 4098:
      MNCBridge_RunTexts(VOX "orvax.voxmerlemgr.AppendNewFriend('%s');", a, nullptr);
      break;
    case 4099:
      sRunNumber(VOX "orvax.voxmerlemgr.GroupAccept(%d);", sNumber(a));
      break;
    case 4100:
      MNCBridge_RunTexts(VOX "orvax.voxmerlemgr.EditGroupInfo('%s');", a, nullptr);
      break;
    case 4101:
      MNCScript_Run(VOX "orvax.voxmerlemgr.ExitGroup();");
      break;
    case 4102:
      MNCScript_Run(sNumber(a) == 1 ? " " VOX "orvax.voxmerlemgr.UploadPositionInfo(1);"
                                    : " " VOX "orvax.voxmerlemgr.UploadPositionInfo(2);");
      break;
    case 4103:
      sRunNumber(VOX "orvax.voxmerlemgr.TalkRequest(%d);", sNumber(a));
      break;
    case 4104:
      MNCScript_Run(sNumber(a) ? " " VOX "orvax.voxmerlemgr.NetworkChanged(1);"
                               : " " VOX "orvax.voxmerlemgr.NetworkChanged(0);");
      break;
    case 4105:
      MNCScript_Run(VOX "orvax.voxmerlemgr.StopNavi();");
      break;
    case 4106: {
      char* text = b ? MNCBridge_Format(VOX "return orvax.voxmerlemgr.MessageSend('%s', '%s');", a, b)
                     : MNCBridge_Format(VOX "return orvax.voxmerlemgr.MessageSend('%s', nil);", a, nullptr);
      if (!text) return nullptr;
      ov_free(gReply);
      gReply = MNCScript_RunReply(text);
      ov_free(text);
      return gReply;
    }
    case 4107:
      if (a)
        MNCBridge_RunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordStart( '%s' );", a, nullptr);
      else
        MNCScript_Run(VOX "return orvax.voxmerlemgr.VoiceRecordStart( nil );");
      break;
    case 4108:
      if (b)
        MNCBridge_RunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordResend('%s', '%s');", a, b);
      else
        MNCBridge_RunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordResend('%s', nil);", a, nullptr);
      break;
    case 4109:
      MNCScript_Run(sNumber(a) == 1 ? VOX "return orvax.voxmerlemgr.VoiceRecordStop( false );"
                                    : VOX "return orvax.voxmerlemgr.VoiceRecordStop( true );");
      break;
    case 4110:
      if (a) MNCBridge_RunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordPlay('%s');", a, nullptr);
      break;
    case 4111:
      MNCScript_Run(VOX "orvax.voxmerlemgr.VoiceStop();");
      break;
    default:
      break;
  }
  return nullptr;
}
