-- Short addresses. Without the HTTP library the address is answered as it
-- is (application event 516).
orvax = orvax or {}
orvax.shorturl = orvax.shorturl or {}
local s = orvax.shorturl

function s.shorturl(fn, user, url)
  require'lua/login'
  s.last = url
  orvax.login.notify(fn, user, 516, 0, url)
end

return s
