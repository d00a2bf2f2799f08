-- Shared notices across modules.
orvax = orvax or {}
orvax.together = orvax.together or {}
local t = orvax.together

-- After an upgrade over an installed version the new features are marked.
function t.ShowRedIconAfterCoverInstallation()
  dofile('lua/config.lua')
  orvax.config.ProfileStart('framework', 'frameworkcfg')
  orvax.config.setValue('frameworkcfg', 'showredicon', '1')
  t.redicon = true
end

return t
