-- The user's favourite places, kept with favsynclib and synchronised with the
-- sync server. Every sync callback goes to the app through
-- commlib.initNotifyFun (code 300 + the callback's code, its argument, and
-- the text "favsync").
orvax = orvax or {}
orvax.favourites = orvax.favourites or {}
local f = orvax.favourites
require'lua/moduledata'

local SYNC_EVENT = 300

-- Three places of the demo town.
f.places = {
  {name = "Town Hall", lon = "41904000", lat = "180018000", address = "Market Square 1"},
  {name = "Harbour Cafe", lon = "41905800", lat = "180019200", address = "Quay 3"},
  {name = "Old Mill", lon = "41902600", lat = "180016800", address = "Mill Lane"},
}

local function framework(key)
  return tonumber(orvax.moduledata.moduledata_get('framework', key)) or 0
end

function favourites_onsync(code, argument)
  commlib.initNotifyFun(framework('pfunction'), framework('puser'), SYNC_EVENT + code, argument, "favsync")
  if code == 2 or code == 3 then f.result = code end
end

local function quoted(text)
  return '"' .. tostring(text):gsub('[%c"\\]', function(c) return string.format("\\u%04x", c:byte()) end) .. '"'
end

function f.open(user)
  f.store = favsynclib.create(user)
  favsynclib.notify(f.store, 'favourites_onsync')
  return favsynclib.getcount(f.store)
end

function f.addplaces()
  local added = 0
  for _, p in ipairs(f.places) do
    local json = '{"name":' .. quoted(p.name) .. ',"lon":' .. quoted(p.lon) .. ',"lat":' .. quoted(p.lat) ..
                 ',"address":' .. quoted(p.address) .. '}'
    if favsynclib.add(f.store, json, false) then added = added + 1 end
  end
  return added
end

-- Starts a run; f.result is nil until it ends (2 finished, 3 failed).
function f.sync()
  f.result = nil
  return favsynclib.startsync(f.store)
end

function f.done()
  return f.result ~= nil
end

-- The favourites as list JSON ("" when there are none).
function f.list()
  return favsynclib.getdata(f.store, 1, 0) or ""
end

function f.close()
  if f.store then favsynclib.destroy(f.store) end
  f.store = nil
end

return f
