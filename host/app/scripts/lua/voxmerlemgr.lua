-- The sample app's group voice chat: keeps every call it receives in module
-- data (group "voxmerle", key the call) and answers a message send with the
-- text it sent.
require 'lua/moduledata'
orvax = orvax or {}
orvax.voxmerlemgr = orvax.voxmerlemgr or {}
local v = orvax.voxmerlemgr

local function keep(call, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  orvax.moduledata.moduledata_set('voxmerle', call, table.concat(parts, '|'))
  orvax.moduledata.moduledata_set('voxmerle', 'last', call)
end

for _, call in ipairs({"CreateGroup", "AppendNewFriend", "GroupAccept", "EditGroupInfo", "ExitGroup",
                       "UploadPositionInfo", "TalkRequest", "NetworkChanged", "StopNavi", "VoiceRecordStart",
                       "VoiceRecordResend", "VoiceRecordStop", "VoiceRecordPlay", "VoiceStop"}) do
  v[call] = function(...) keep(call, ...) end
end

function v.MessageSend(text, to)
  keep('MessageSend', text, to)
  return 'sent:' .. tostring(text) .. (to and ('>' .. to) or '')
end

return v
