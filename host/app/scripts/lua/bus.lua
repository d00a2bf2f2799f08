-- Bus plans: the native side stores each bus text in the module data ('web'
-- group, key "busplandata_ptp" for plan data and errors, "busplandetail_ptp"
-- for details) and then calls busNotify(kind, key). The sample keeps the last
-- notification and the text it named in the module data ('bus' group) for the
-- page to read.
-- Run again and again (require and dofile): keeps what it already holds.
require "lua/moduledata"
orvax = orvax or {}
orvax.bus = orvax.bus or {}
local b = orvax.bus
local md = orvax.moduledata

function b.busNotify(kind, key)
  local text = md.moduledata_get('web', key)
  md.moduledata_set('bus', 'lastkind', kind)
  md.moduledata_set('bus', 'lastkey', key)
  md.moduledata_set('bus', key, text)
  md.moduledata_set('bus', 'notifycount', (md.moduledata_get('bus', 'notifycount') or 0) + 1)
  return true
end

return b
