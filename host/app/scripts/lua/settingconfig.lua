-- User settings: the web-resource variant (1 "man", 2 "woman") and flags.
dofile('lua/config.lua')
orvax.settingconfig = orvax.settingconfig or {}
local s = orvax.settingconfig
orvax.config.ProfileStart('framework', 'settingconfig')

function s.set_usergender(variant)
  orvax.config.setValue('settingconfig', 'usergender', tostring(variant))
  orvax.config.ProfileStop('settingconfig')
end

function s.get_usergender()
  return tonumber(orvax.config.getValue('settingconfig', 'usergender')) or 1
end

-- The voice prompt type (1, 2, ...); 0 while the user has chosen none.
function s.get_prompttype()
  return tonumber(orvax.config.getValue('settingconfig', 'prompttype')) or 0
end

function s.set_configinfo(key, value)
  orvax.config.setValue('settingconfig', key, tostring(value))
  orvax.config.ProfileStop('settingconfig')
end

function s.get_configinfo(key)
  return orvax.config.getValue('settingconfig', key)
end

-- A batch of settings written by native code: open, any number of setinfo,
-- then close saves the profile once.
function s.settingconfig_open()
  orvax.config.ProfileStart('framework', 'settingconfig')
end

function s.settingconfig_setinfo(key, value)
  orvax.config.setValue('settingconfig', key, tostring(value))
end

function s.settingconfig_getinfo(key)
  return orvax.config.getValue('settingconfig', key)
end

function s.settingconfig_close()
  orvax.config.ProfileStop('settingconfig')
end

return s
