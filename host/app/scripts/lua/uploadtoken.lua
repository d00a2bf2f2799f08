-- The device token for push messages: kept in the framework profile and
-- acknowledged (application event 517, argument 1).
orvax = orvax or {}
orvax.uploadtoken = orvax.uploadtoken or {}
local u = orvax.uploadtoken

function u.uploadtoken(fn, user, token)
  dofile('lua/config.lua')
  orvax.config.ProfileStart('framework', 'frameworkcfg')
  orvax.config.setValue('frameworkcfg', 'devicetoken', token)
  u.last = token
  require'lua/login'
  orvax.login.notify(fn, user, 517, 1, token)
end

return u
