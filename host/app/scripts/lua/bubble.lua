-- The position bubble's travel time: the native side answers a travel-time
-- request with bubblenavitimedata(source, name, seconds, end longitude, end
-- latitude). The sample keeps the last answer in the module data ('bubble'
-- group, key "navitime_<source>", fields joined by '|') for the page to read.
-- Run again and again (dofile): keeps what it already holds.
require "lua/moduledata"
orvax = orvax or {}
orvax.bubble = orvax.bubble or {}
local b = orvax.bubble
local md = orvax.moduledata

function b.bubblenavitimedata(source, name, seconds, lon, lat)
  local text = table.concat({ tostring(source), tostring(name), tostring(seconds), tostring(lon), tostring(lat) }, '|')
  md.moduledata_set('bubble', 'navitime_' .. tostring(source), text)
  md.moduledata_set('bubble', 'lastsource', tostring(source))
  return true
end

return b
