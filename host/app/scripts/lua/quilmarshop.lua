-- The voice shop: the prompt queue asks GetVoiceKey(voice type) for the key of
-- the voice bought for that type. Keys live in the module data ('quilmarshop'
-- group, key "voicekey_<type>"); the sample keeps the last type it was asked
-- about there too. An unknown type has no key (nil).
-- Run again and again (dofile): keeps what it already holds.
require "lua/moduledata"
orvax = orvax or {}
orvax.quilmarshop = orvax.quilmarshop or {}
local q = orvax.quilmarshop
q.audiogoods = q.audiogoods or {}
local md = orvax.moduledata

function q.audiogoods.GetVoiceKey(voiceType)
  local t = tostring(voiceType)
  md.moduledata_set('quilmarshop', 'lastvoicetype', t)
  return md.moduledata_get('quilmarshop', 'voicekey_' .. t)
end

return q
