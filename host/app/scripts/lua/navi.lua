-- General-route data from the native side: the route settings, the start and
-- end, the planned lines (JSON texts), the current line and the web page's
-- route switches. The sample keeps each in the module data ('navi' group)
-- for the page to read.
-- Run again and again (dofile): keeps what it already holds.
require "lua/moduledata"
orvax = orvax or {}
orvax.navi = orvax.navi or {}
local n = orvax.navi
local md = orvax.moduledata

function n.SetGeneralRouteMoreInfoData(json)
  md.moduledata_set('navi', 'generalroutemoreinfo', json)
  return true
end

function n.SetGeneralRouteStartAndEndPointData(json)
  md.moduledata_set('navi', 'generalroutestartend', json)
  return true
end

function n.SetGeneralRouteLineData(json)
  md.moduledata_set('navi', 'generalroutelinedata', json)
  return true
end

function n.SetGeneralRouteCurrentLine(line)
  md.moduledata_set('navi', 'generalroutecurrentline', tostring(line))
  return true
end

function n.SendWebSwitchRouteEvent(line)
  md.moduledata_set('navi', 'webswitchroute', tostring(line))
  return true
end

return n
