-- Login checks. checkVersion answers the native callback it is given
-- (through commlib) with the scripts' version as JSON text.
orvax = orvax or {}
orvax.login = orvax.login or {}
local g = orvax.login

local function notify(fn, user, code, value, text)
  if commlib and commlib.initNotifyFun and tonumber(fn) and tonumber(fn) ~= 0 then
    commlib.initNotifyFun(fn, user, code, value, text)
  end
end

function g.checkVersion(fn, user)
  dofile('lua/framework.lua')
  local text = string.format('{"version":"%s","update":0}', orvax.framework.scriptversion)
  g.lastVersionAnswer = text
  notify(fn, user, 121, 0, text)
  return text
end

g.notify = notify
return g
