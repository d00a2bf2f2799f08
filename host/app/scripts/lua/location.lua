-- Location monitoring of the scripts; stopped before every restart. The
-- platform receiver's fixes (lon, lat, speed, course) are kept in memory and
-- in a file, and handed to each monitor through commlib.locationnotify.
-- Run again and again (dofile): keeps what it already holds.
orvax = orvax or {}
orvax.location = orvax.location or { running = false, stops = 0, monitors = {} }
local l = orvax.location
l.monitors = l.monitors or {}

local LAST_FIX_FILE = "fs1:/config/lastposition.json"

-- The receiver's callback (a global: gpslib calls it by name).
function orvax_location_fix(context, lon, lat, speed, course)
  -- The receiver gives four values: altitude and radius stay 0.
  local fix = { lon or 0, lat or 0, speed or 0, course or 0, 0, 0 }
  l.lastfix = fix
  local j = janssonlib.j_array()
  for _, v in ipairs(fix) do janssonlib.j_array_append_new(j, janssonlib.j_real(v)) end
  filelib.fmkdir("fs1:/config")
  janssonlib.j_dump_file(j, LAST_FIX_FILE, 0)
  janssonlib.j_delete(j)
  -- A copy: a monitor may remove itself while it is told.
  local monitors = {}
  for i, m in ipairs(l.monitors) do monitors[i] = m end
  for _, m in ipairs(monitors) do
    commlib.locationnotify(m.fn, m.user, fix[1], fix[2], fix[3], fix[4], fix[5], fix[6], m.n)
  end
end

-- The receiver runs while there are monitors and the scripts run. It is the
-- platform's one: stopping any handle stops it.
local function receive(on)
  if on and not l.gps then
    l.gps = gpslib.start("orvax_location_fix", "location")
  elseif not on and l.gps then
    gpslib.stop(l.gps)
    l.gps = nil
  end
end

-- With (n, fn, user): also tell the native callback fn (a locationnotify id)
-- about each fix.
function l.lkstart(n, fn, user)
  l.running = true
  if tonumber(fn) and tonumber(fn) ~= 0 then
    l.monitors[#l.monitors + 1] = { n = tonumber(n) or 0, fn = tonumber(fn), user = tonumber(user) or 0 }
  end
  receive(#l.monitors > 0)
end

function l.lkdelmonitor(fn, user)
  fn, user = tonumber(fn), tonumber(user) or 0
  for i = #l.monitors, 1, -1 do
    if l.monitors[i].fn == fn and l.monitors[i].user == user then table.remove(l.monitors, i) end
  end
  if #l.monitors == 0 then receive(false) end
end

function l.lkstop()
  l.running = false
  l.stops = l.stops + 1
  receive(false)
end

-- The last fix: lon, lat, speed, course, altitude, radius (six zeros before any).
function l.lkgetlastposition_mem()
  local f = l.lastfix or { 0, 0, 0, 0, 0, 0 }
  return f[1], f[2], f[3], f[4], f[5], f[6]
end

-- The same six values as the file kept them (it outlives the scripts).
function l.lkgetlastposition_file()
  local v = { 0, 0, 0, 0, 0, 0 }
  local size = filelib.fgetsize(LAST_FIX_FILE)
  local f = size > 0 and filelib.fopen(LAST_FIX_FILE, 0)
  if not f then return unpack(v) end
  local text = filelib.fread(f, size)
  filelib.fclose(f)
  local j = type(text) == "string" and janssonlib.j_loads(text, 0)
  if j then
    for i = 1, 6 do v[i] = janssonlib.j_number_value(janssonlib.j_array_get(j, i - 1)) or 0 end
    janssonlib.j_delete(j)
  end
  return v[1], v[2], v[3], v[4], v[5], v[6]
end

return l
