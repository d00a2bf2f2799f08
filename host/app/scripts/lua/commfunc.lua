-- Common helpers of the sample app. modifyResCFGFile is asked for after a
-- resource download failed its check: it keeps the request in module data
-- (group "commfunc", key "modifyResCFGFile": "<file>|<category>") and leaves
-- the configuration as it is, so the next version request asks again.
dofile('lua/moduledata.lua')
orvax = orvax or {}
orvax.commfunc = orvax.commfunc or {}
local c = orvax.commfunc

function c.modifyResCFGFile(file, category)
  local md = orvax.moduledata
  local before = md.moduledata_get('commfunc', 'modifyResCFGFile')
  local entry = tostring(file) .. '|' .. tostring(category)
  md.moduledata_set('commfunc', 'modifyResCFGFile', before and (before .. ';' .. entry) or entry)
  return true
end

return c
