// Group voice chat: a message id and two words pick one call of the script
// module "lua/voxmerlemgr"; only the message send passes a reply on.
#include <stdint.h>

#include "controller/bridges/friends.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_gateway.h"

namespace {

// The last reply of a message send, owned here: the script's own text lives
// on its stack only until the stack changes.
char* gReply = nullptr;

int sNumber(const char* word) { return static_cast<int>(reinterpret_cast<intptr_t>(word)); }

}  // namespace

extern "C" const char* MeetManager_SendMessage1(int handle, int message, const char* a, const char* b) {
  if (!handle) return nullptr;
  switch (message) {
    case 4097:
      // The group text, then a number the format prints unsigned.
      ScriptGateway_VoxCreateGroup(a, static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)));
      break;
    case 4098:
      ScriptGateway_VoxAppendFriend(a);
      break;
    case 4099:
      ScriptGateway_VoxGroupAccept(sNumber(a));
      break;
    case 4100:
      ScriptGateway_VoxEditGroup(a);
      break;
    case 4101:
      ScriptGateway_VoxExitGroup();
      break;
    case 4102:
      ScriptGateway_VoxUploadPosition(sNumber(a));
      break;
    case 4103:
      ScriptGateway_VoxTalkRequest(sNumber(a));
      break;
    case 4104:
      ScriptGateway_VoxNetworkChanged(sNumber(a));
      break;
    case 4105:
      ScriptGateway_VoxStopNavi();
      break;
    case 4106: {
      ov_free(gReply);
      gReply = ScriptGateway_VoxMessageSend(a, b);
      return gReply;
    }
    case 4107:
      ScriptGateway_VoxRecordStart(a);
      break;
    case 4108:
      ScriptGateway_VoxRecordResend(a, b);
      break;
    case 4109:
      ScriptGateway_VoxRecordStop(sNumber(a));
      break;
    case 4110:
      if (a) ScriptGateway_VoxRecordPlay(a);
      break;
    case 4111:
      ScriptGateway_VoxStop();
      break;
    default:
      break;
  }
  return nullptr;
}
