-- After an upgrade: values of the backed-up profiles that the new ones do
-- not hold are taken over.
dofile('lua/config.lua')
orvax.configmerge = orvax.configmerge or { merged = {} }
for _, profile in ipairs({ 'frameworkcfg', 'settingconfig' }) do
  local chunk = loadfile('config_backup/' .. profile .. '.cfg')
  if chunk then
    local ok, saved = pcall(chunk)
    if ok and type(saved) == 'table' then
      orvax.config.ProfileStart('framework', profile)
      local values = orvax.config.profiles[profile].values
      for k, v in pairs(saved) do
        if values[k] == nil then values[k] = v end
      end
      orvax.config.ProfileStop(profile)
      orvax.configmerge.merged[profile] = true
    end
  end
end
