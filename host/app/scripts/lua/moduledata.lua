-- Module data handed over by the native side: values by group and key.
-- Run again and again (require and dofile): keeps what it already holds.
orvax = orvax or {}
orvax.moduledata = orvax.moduledata or {}
local m = orvax.moduledata
m.groups = m.groups or {}

function m.moduledata_set(group, key, value)
  local g = m.groups[group]
  if not g then
    g = {}
    m.groups[group] = g
  end
  g[key] = value
  return true
end

function m.moduledata_get(group, key)
  local g = m.groups[group]
  if not g then return nil end
  return g[key]
end

return m
