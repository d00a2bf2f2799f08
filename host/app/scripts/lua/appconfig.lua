-- The app's configuration at start-up: fetched from the configuration
-- service named by item 401 of res/api/module.rs (httplib, with a timerlib
-- time-out), parsed (janssonlib), saved to "fs1:/config/app.json" with its
-- MD5 digest beside it, a value and a start count stored in the database and
-- the device id read. Each step is reported to the app through
-- commlib.initNotifyFun with code 401 to 404. Without a service item nothing
-- is fetched and nothing reported.
-- Run again and again (dofile): keeps what it already holds.
orvax = orvax or {}
orvax.appconfig = orvax.appconfig or {}
local a = orvax.appconfig

local SERVICE_ITEM = 401
local TIMEOUT_MS = 5000
local FILE = "fs1:/config/app.json"
local JSON_SORTED = 0x80
local FETCHED, SAVED, STORED, DEVICE = 401, 402, 403, 404

local function report(code, argument, text)
  require'lua/moduledata'
  local fn = tonumber(orvax.moduledata.moduledata_get('framework', 'pfunction'))
  local user = tonumber(orvax.moduledata.moduledata_get('framework', 'puser')) or 0
  a.reports[#a.reports + 1] = text
  if fn and fn ~= 0 then commlib.initNotifyFun(fn, user, code, argument, text) end
end

-- Values go into the SQL text with their quotes doubled.
local function quoted(s) return "'" .. tostring(s):gsub("'", "''") .. "'" end

local function readWhole(path)
  local size = filelib.fgetsize(path)
  local f = size > 0 and filelib.fopen(path, 0)
  if not f then return nil end
  local text = filelib.fread(f, size)
  filelib.fclose(f)
  return type(text) == "string" and text or nil
end

local function writeWhole(path, text)
  local f = filelib.fopen(path, 3)
  if not f then return false end
  local n = filelib.fwrite(f, text, #text)
  filelib.fclose(f)
  return n == #text
end

-- The configuration's own values: its name, greeting and places.
local function take(j)
  local J = janssonlib
  a.name = J.j_string_value(J.j_object_get(j, "name")) or "?"
  a.greeting = J.j_string_value(J.j_object_get(j, "greeting")) or ""
  a.places = {}
  local list = J.j_object_get(j, "places")
  for i = 0, J.j_array_size(list) - 1 do
    local p = J.j_array_get(list, i)
    local name = J.j_string_value(J.j_object_get(p, "name"))
    if name then
      a.places[#a.places + 1] = { name = name, lon = J.j_number_value(J.j_object_get(p, "lon")),
                                  lat = J.j_number_value(J.j_object_get(p, "lat")) }
    end
  end
end

local function save(j)
  filelib.fmkdir("fs1:/config")
  local saved = janssonlib.j_dump_file(j, FILE, JSON_SORTED) == 0 and readWhole(FILE)
  if not saved then
    report(SAVED, 0, "could not save " .. FILE)
    return
  end
  -- The digest of the bytes as saved, beside them.
  a.digest = md5lib.md5_passwd(saved)
  if not writeWhole(FILE .. ".md5", a.digest) then
    report(SAVED, 0, "could not save the digest of " .. FILE)
    return
  end
  report(SAVED, 1, string.format("saved %s (%d bytes), md5 %s", FILE, #saved, a.digest))
end

local function queryOne(key)
  local rows = dblib.Query("SELECT v FROM appconfig WHERE k = " .. quoted(key))
  if not rows then return nil end
  local j = janssonlib.j_loads(rows, 0)
  local v = janssonlib.j_string_value(janssonlib.j_object_get(janssonlib.j_array_get(j, 0), "v"))
  janssonlib.j_delete(j)
  return v
end

-- The value this start stores and the start count, beside what an earlier start stored.
local function store()
  dblib.open()
  local ok = dblib.execSQL("CREATE TABLE IF NOT EXISTS appconfig (k TEXT PRIMARY KEY, v TEXT)")
  a.previous = ok and queryOne("value") or nil
  a.startcount = (tonumber(ok and queryOne("startcount")) or 0) + 1
  a.value = string.format("%s (start %d)", a.greeting ~= "" and a.greeting or "no configuration", a.startcount)
  ok = ok and dblib.execSQL("INSERT OR REPLACE INTO appconfig VALUES ('value', " .. quoted(a.value) .. ")")
  ok = ok and dblib.execSQL("INSERT OR REPLACE INTO appconfig VALUES ('startcount', " ..
                            quoted(a.startcount) .. ")")
  dblib.close()
  if not ok then
    report(STORED, 0, "the database refused the values")
    return
  end
  report(STORED, a.startcount, string.format("stored '%s', start count %d; stored before: %s", a.value,
                                             a.startcount, a.previous and ("'" .. a.previous .. "'") or "nothing"))
end

local function device()
  local t = tapilib.create()
  a.deviceid = tapilib.getmobileid(t)
  tapilib.destroy(t)
  report(DEVICE, 0, "device id " .. tostring(a.deviceid))
end

-- The fetch ended (once): the remaining steps follow, fetched or not.
local function finish(j, why)
  if not a.fetching then return end
  a.fetching = false
  timerlib.cancel(a.timer)
  if j then
    take(j)
    report(FETCHED, a.status, string.format("configuration '%s' fetched (%d bytes)", a.name, #a.text))
    save(j)
    janssonlib.j_delete(j)
  else
    report(FETCHED, 0, "configuration not fetched: " .. why)
    report(SAVED, 0, "nothing saved")
  end
  store()
  device()
  a.done = true
end

-- httplib's callback (a global: it is called by name): 2 status, 3 a body
-- piece, 4 the end, 5 a failure.
function orvax_appconfig_http(context, kind, value, data)
  if not a.fetching then return end
  if kind == 2 then
    a.status = value
  elseif kind == 3 and type(data) == "string" then
    a.body[#a.body + 1] = data
  elseif kind == 4 then
    a.text = table.concat(a.body)
    if a.status ~= 200 then return finish(nil, "status " .. tostring(a.status)) end
    local j = janssonlib.j_loads(a.text, 0)
    if janssonlib.j_object_size(j) == 0 then
      janssonlib.j_delete(j)
      return finish(nil, "not a JSON object")
    end
    finish(j)
  elseif kind == 5 then
    finish(nil, "failure " .. tostring(value))
  end
end

function orvax_appconfig_timeout(context)
  if not a.fetching then return end
  httplib.cancel(a.http)
  finish(nil, "no answer within " .. TIMEOUT_MS .. " ms")
end

-- Starts the fetch; false when there is no service to ask.
function a.start()
  if a.fetching then return true end
  dofile('lua/framework.lua')
  local url = orvax.framework.getUrlFromResource("res/api/module.rs", SERVICE_ITEM)
  if not url then
    print("appconfig: no configuration service")
    return false
  end
  a.reports, a.body, a.status, a.text, a.done = {}, {}, 0, "", false
  -- The handles stay referenced until the next start: their callbacks may still be running.
  a.http = httplib.create()
  httplib.registernotify(a.http, "orvax_appconfig_http", "config")
  a.timer = timerlib.create()
  a.fetching = true
  timerlib.start(a.timer, TIMEOUT_MS, "orvax_appconfig_timeout", "config")
  if not httplib.get(a.http, url .. "/config") then finish(nil, "refused URL " .. url) end
  return true
end

return a
