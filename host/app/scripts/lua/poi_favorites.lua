-- The sample app's favourites handed over from the previous version: keeps
-- each one in module data (group "poifavorites", keys "count" and "poi<n>",
-- its fields joined by '|').
require 'lua/moduledata'
orvax = orvax or {}
orvax.poifavorites = orvax.poifavorites or {}
local p = orvax.poifavorites

function p.poifav_add_single(poi)
  local md = orvax.moduledata
  local n = (tonumber(md.moduledata_get('poifavorites', 'count')) or 0) + 1
  local fields = {}
  for _, k in ipairs({"poigid", "name", "categoryId", "lon", "lat", "address", "tel", "remark"}) do
    fields[#fields + 1] = tostring(poi[k])
  end
  md.moduledata_set('poifavorites', 'poi' .. n, table.concat(fields, '|'))
  md.moduledata_set('poifavorites', 'count', tostring(n))
  return true
end

return p
