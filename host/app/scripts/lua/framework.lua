-- Framework services: where the web resources of a name lie.
orvax = orvax or {}
orvax.framework = orvax.framework or {}
local f = orvax.framework
f.scriptversion = "4.7.0"

function f.getUrlFromResource(name, number)
  if type(name) ~= "string" or name == "" then return nil end
  -- A resource package's address items: the sync server's in res/api/module.rs, the resource
  -- update service's (2105) in res/api/api.rs.
  if name:sub(-3) == ".rs" then return resourcelib.str_s(name, tonumber(number) or 0) end
  dofile('lua/settingconfig.lua')
  local folder = orvax.settingconfig.get_usergender() == 2 and "webres-woman" or "webres-man"
  return string.format("fs0:/%s/%s?n=%d", folder, name, tonumber(number) or 0)
end

return f
