-- Configuration profiles. A profile is loaded from "config/<name>.cfg" when
-- it starts and saved there when it stops (saving needs the file library).
orvax = orvax or {}
orvax.config = orvax.config or {}
local c = orvax.config
c.profiles = c.profiles or {}

-- Known keys and their types: values arrive as text and are read back typed.
c.defaults = c.defaults or {
  frameworkcfg = { firststart = true, mapscale = 12, nightmode = false, username = "" },
}

local function path_of(profile)
  return "config/" .. profile .. ".cfg"
end

local function typed(profile, key, value)
  local d = c.defaults[profile]
  local want = d and d[key]
  if type(value) ~= "string" or want == nil then return value end
  if type(want) == "boolean" then
    if value == "1" or value == "true" then return true end
    if value == "0" or value == "false" then return false end
  elseif type(want) == "number" then
    return tonumber(value) or want
  end
  return value
end

function c.ProfileStart(group, profile)
  if c.profiles[profile] then return end
  local values = {}
  local chunk = loadfile(path_of(profile))
  if chunk then
    local ok, saved = pcall(chunk)
    if ok and type(saved) == "table" then values = saved end
  end
  c.profiles[profile] = { group = group, values = values }
end

function c.getValue(profile, key)
  local p = c.profiles[profile]
  local v = p and p.values[key]
  if v == nil then
    local d = c.defaults[profile]
    v = d and d[key]
  end
  return typed(profile, key, v)
end

function c.setValue(profile, key, value)
  local p = c.profiles[profile]
  if not p then return false end
  p.values[key] = value
  return true
end

function c.removeValue(profile, key)
  local p = c.profiles[profile]
  if p then p.values[key] = nil end
end

local function serialize(values)
  local keys = {}
  for k in pairs(values) do keys[#keys + 1] = k end
  table.sort(keys)
  local out = { "return {\n" }
  for _, k in ipairs(keys) do
    local v = values[k]
    if type(v) == "string" then
      out[#out + 1] = string.format("  [%q] = %q,\n", k, v)
    elseif type(v) == "number" or type(v) == "boolean" then
      out[#out + 1] = string.format("  [%q] = %s,\n", k, tostring(v))
    end
  end
  out[#out + 1] = "}\n"
  return table.concat(out)
end

function c.ProfileStop(profile)
  local p = c.profiles[profile]
  if not p then return false end
  if not (filelib and filelib.fopen and filelib.fwrite and filelib.fclose) then return false end
  local text = serialize(p.values)
  if filelib.fmkdir then filelib.fmkdir('config') end
  if filelib.fremove then filelib.fremove(path_of(profile)) end
  local f = filelib.fopen(path_of(profile), 3)
  if not f then return false end
  filelib.fwrite(f, text, #text)
  filelib.fclose(f)
  return true
end

return c
