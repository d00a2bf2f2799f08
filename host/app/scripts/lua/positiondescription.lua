-- Position descriptions: a request is answered after a short timer delay
-- with the nearest place the configuration names, through
-- commlib.universalnotifyFun(fn, key, user, first, second, text). Positions
-- are in 1/360000 degree (first: longitude, second: latitude).
-- Run again and again (dofile): keeps what it already holds.
orvax = orvax or {}
orvax.PSTdescription = orvax.PSTdescription or { pending = {} }
local d = orvax.PSTdescription
d.pending = d.pending or {}
d.delay = d.delay or 50

local UNIT = 360000
local EARTH = 6371000

local function places()
  return orvax.appconfig and orvax.appconfig.places or {}
end

function d.describe(first, second)
  local lon, lat = first / UNIT, second / UNIT
  local best, metres
  for _, p in ipairs(places()) do
    local dx = math.rad(p.lon - lon) * math.cos(math.rad((p.lat + lat) / 2))
    local dy = math.rad(p.lat - lat)
    local m = EARTH * math.sqrt(dx * dx + dy * dy)
    if not metres or m < metres then best, metres = p, m end
  end
  if not best then return string.format("%.5f, %.5f", lon, lat) end
  return string.format("%s, %d m", best.name, math.floor(metres + 0.5))
end

-- The timer's callback (a global: timerlib calls it by name); the context is the key.
function orvax_pstdescription_due(key)
  local list = d.pending[key]
  d.pending[key] = nil
  if not list then return end
  for _, r in ipairs(list) do
    commlib.universalnotifyFun(r.fn, key, r.user, r.first, r.second, d.describe(r.first, r.second))
  end
end

function d.positiondescriptionforc(key, fn, first, second, user)
  key = tostring(key)
  local r = { fn = tonumber(fn) or 0, user = tonumber(user) or 0, first = tonumber(first) or 0,
              second = tonumber(second) or 0, timer = timerlib.create() }
  local list = d.pending[key]
  if not list then
    list = {}
    d.pending[key] = list
  end
  list[#list + 1] = r
  timerlib.start(r.timer, d.delay, "orvax_pstdescription_due", key)
  return true
end

function d.positiondescriptionabort(key)
  key = tostring(key)
  local list = d.pending[key]
  d.pending[key] = nil
  for _, r in ipairs(list or {}) do
    timerlib.cancel(r.timer)
  end
end

return d
