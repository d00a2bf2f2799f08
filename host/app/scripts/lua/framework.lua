-- Framework services: where the web resources of a name lie.
orvax = orvax or {}
orvax.framework = orvax.framework or {}
local f = orvax.framework
f.scriptversion = "4.7.0"

function f.getUrlFromResource(name, number)
  if type(name) ~= "string" or name == "" then return nil end
  -- The bus plan service's address (102 of res/navigation/navi.rs): the one the app stored, else
  -- the package's item.
  if name == "res/navigation/navi.rs" and tonumber(number) == 102 then
    dofile('lua/settingconfig.lua')
    local url = orvax.settingconfig.get_configinfo("bus.url")
    if type(url) == "string" and url ~= "" then return url end
  end
  -- A resource package's address items: the sync server's in res/api/module.rs, the resource
  -- update service's (2105) in res/api/api.rs.
  if name:sub(-3) == ".rs" then return resourcelib.str_s(name, tonumber(number) or 0) end
  dofile('lua/settingconfig.lua')
  local folder = orvax.settingconfig.get_usergender() == 2 and "webres-woman" or "webres-man"
  return string.format("fs0:/%s/%s?n=%d", folder, name, tonumber(number) or 0)
end

return f
