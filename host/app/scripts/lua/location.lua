-- Location monitoring of the scripts; stopped before every restart.
orvax = orvax or {}
orvax.location = orvax.location or { running = false, stops = 0 }
local l = orvax.location

function l.lkstart()
  l.running = true
end

function l.lkstop()
  l.running = false
  l.stops = l.stops + 1
end

return l
