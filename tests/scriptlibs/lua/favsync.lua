-- favsynclib against the favourite store; the C++ side starts syncserver and
-- pumps the events. Each test_ function asserts for itself.
events = {}
function onsync(code, argument)
  events[#events + 1] = code .. ":" .. argument
end

local function names(s)
  local list = favsynclib.getdata(s, 1, 0)
  if not list then return "" end
  local out = {}
  for name in list:gmatch('"name":"([^"]*)"') do out[#out + 1] = name end
  return table.concat(out, ",")
end

function test_store()
  check(favsynclib.create() ~= nil, "a handle without a user name")
  eq(favsynclib.getcount(favsynclib.create({})), 0, "null store count")
  eq(favsynclib.add(favsynclib.create(), '{"name":"x"}', false), false, "null store add")

  store = favsynclib.create("alice")
  eq(favsynclib.getcount(store), 0, "empty")
  eq(favsynclib.getdata(store, 1, 0), nil, "empty list")
  eq(favsynclib.add(store, '{"name":"Mill","poigid":"18446744073709551615","lon":"116"}', false), true, "add")
  eq(favsynclib.add(store, '{"name":"Pond"}', 1), true, "add with a temporary id")
  eq(favsynclib.add(store, '{"lon":"1"}', false), false, "no name")
  eq(favsynclib.getcount(store), 2, "count")
  eq(names(store), "Pond,Mill", "newest first")
  local pid = favsynclib.getpid(store, "18446744073709551615")
  check(pid and pid:match("^%d+$"), "pid text")
  eq(favsynclib.exist(store, "18446744073709551615"), true, "exist")
  eq(names(store), "Mill,Pond", "exist refreshes")
  local one = favsynclib.getsingledata(store, pid)
  check(one:find('"count":2', 1, true) and one:find('"lon":"116"', 1, true), "single: " .. one)
  eq(favsynclib.modify(store, '{"pid":"' .. pid .. '","name":"Mill2"}'), true, "modify")
  eq(favsynclib.modify(store, '{"pid":"1","name":"x"}'), false, "modify unknown")
  eq(favsynclib.getsingledata(store, "1"), nil, "single unknown")
  eq(favsynclib.isfull(store), false, "not full")
  eq(favsynclib.syncisbusy(store), false, "idle")
  eq(favsynclib.getpid(store, "18446744073709551615"), nil, "the new record has no poigid")
  eq(favsynclib.delbypid(store, pid), true, "delete")
  eq(favsynclib.delbypid(store, pid), false, "delete again")
  eq(names(store), "Pond", "left")
  favsynclib.notify(store, "onsync")
end

function test_start()
  eq(favsynclib.startsync(store), true, "started")
end

function check_synced()
  eq(events[#events], "2:1", "run finished with changes")
  for i = 1, #events - 1 do eq(events[i], "1:0", "progress " .. i) end
  eq(names(store), "Pond,Harbour", "the server's record arrived")
  eq(favsynclib.syncisbusy(store), false, "idle after the run")
end

function test_stop_and_destroy()
  events = {}
  eq(favsynclib.startsync(store), true, "started again")
  favsynclib.syncstop(store)
  eq(favsynclib.syncisbusy(store), false, "stopped")
  check(favsynclib.destroy(store) == store, "destroy gives its argument")
  eq(favsynclib.getcount(store), 0, "destroyed")
  favsynclib.destroy(store)
  store = nil
  collectgarbage()
end

-- A script may destroy the store from inside any of its sync callbacks.
function ondestroy(code, argument)
  if doomed then
    favsynclib.destroy(doomed)
    doomed = nil
    destroyed_at = code
  end
end

function test_destroy_in_callback()
  doomed = favsynclib.create("alice")
  favsynclib.notify(doomed, "ondestroy")
  eq(favsynclib.startsync(doomed), true, "started")
end
