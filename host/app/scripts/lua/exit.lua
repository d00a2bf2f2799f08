-- End of the scripts: save what the profiles hold.
if orvax and orvax.config and orvax.config.profiles then
  for name in pairs(orvax.config.profiles) do
    orvax.config.ProfileStop(name)
  end
end
if orvax and orvax.location and orvax.location.lkstop then orvax.location.lkstop() end
orvax = orvax or {}
orvax.exitcount = (orvax.exitcount or 0) + 1
