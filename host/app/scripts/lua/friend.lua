-- The sample app's friends and address book: keeps every request it receives
-- in module data (group "friend", key the command) and answers the friend
-- list and stored-friend queries from the friends it holds. Run by dofile on
-- every request: keeps what it already holds.
dofile('lua/moduledata.lua')
orvax = orvax or {}
orvax.friendmanger = orvax.friendmanger or {}
orvax.addbook = orvax.addbook or {}
local fm = orvax.friendmanger
local ab = orvax.addbook
local md = orvax.moduledata

fm.friends = fm.friends or {
  {AID = "a1", HEADPATH = "fs1:/head/ada.png", UID = "1001", PHONE = "5550101", NICKNAME = "Ada", ADDBOOKNAME = "Ada L"},
  {AID = "a2", HEADPATH = "fs1:/head/bo.png", UID = "1002", PHONE = "5550102", NICKNAME = "Bo", ADDBOOKNAME = "Bo K"},
}

local function keep(command, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  md.moduledata_set('friend', command, table.concat(parts, '|'))
end

local function quote(s)
  return '"' .. tostring(s):gsub('[%c"\\]', function(c) return string.format('\\u%04x', c:byte()) end) .. '"'
end

local function infoJson(f)
  local members = {}
  for _, k in ipairs({"AID", "HEADPATH", "UID", "PHONE", "NICKNAME", "ADDBOOKNAME"}) do
    if f[k] then members[#members + 1] = quote(k) .. ':' .. quote(f[k]) end
  end
  return '{' .. table.concat(members, ',') .. '}'
end

function fm.friendlist_update(who, command, text) keep(command, who, text) end
function fm.addFriend(who, command, a, b) keep(command, who, a, b) end
function fm.deleteFriend(who, command, a, b) keep(command, who, a, b) end
function fm.friendlist_friendinfo(who, command, text) keep(command, who, text) end
function fm.queryPhone(who, command, text) keep(command, who, text) end
function fm.friendlist_sms(who, command) keep(command, who) end
function fm.InitLocalAddrBook() keep('InitLocalAddrBook') end
function fm.friendRequestCancel() keep('friendRequestCancel') end
function fm.friendheadimgupdateCancel() keep('friendheadimgupdateCancel') end

function fm.friendlist_get()
  local items = {}
  for _, f in ipairs(fm.friends) do items[#items + 1] = infoJson(f) end
  return '{"data":[' .. table.concat(items, ',') .. ']}'
end

function fm.friend_dbquery_friendinfo(uid)
  keep('friend_dbquery_friendinfo', uid)
  for _, f in ipairs(fm.friends) do
    if f.UID == uid then return infoJson(f) end
  end
  return nil
end

-- The native callback and manager arrive as ids; they are kept for the answer.
function ab.addressbookuploadforc(who, text, fn, source, user)
  keep('addrbook', who, text, fn, source, user)
  ab.fn, ab.user = fn, user
end
function ab.addressbookabort(who) keep('addressbookabort', who) end

return fm
