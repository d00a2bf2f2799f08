-- gpslib, platgpslib, tapilib, timelib and timerlib.

fixes = {}
function onfix(context, a, b, c, d) fixes[#fixes + 1] = {context, a, b, c, d} end
locations = {}
function onlocation(context, a, b, c) locations[#locations + 1] = {context, a, b, c} end

function gps_two_handles()
  first = gpslib.start("onfix", "first")
  second = gpslib.start("onfix", "second")
  eq(gpslib.isbusy(first), true, "first busy")
  eq(gpslib.isbusy(second), true, "second busy")
  idle = gpslib.start({}, "x")
  eq(gpslib.isbusy(idle), false, "a start without a name is idle")
end

function check_fix(n, context, a, b, c, d)
  local f = fixes[tonumber(n)]
  check(f, "fix " .. n .. " arrived")
  eq(f[1], context, "the receiving handle's context")
  eq(f[2], tonumber(a), "value 1"); eq(f[3], tonumber(b), "value 2")
  eq(f[4], tonumber(c), "value 3"); eq(f[5], tonumber(d), "value 4")
end

function gps_stop_first()
  check(rawequal(gpslib.stop(first), first), "stop gives its argument")
  eq(gpslib.isbusy(first), false, "first idle")
  eq(gpslib.isbusy(second), true, "the second still reads busy")
end

function location_start()
  loc = platgpslib.create()
  platgpslib.regist(loc, "onlocation", "loc")
  platgpslib.start(loc)
end

function check_location(a, b, c)
  local l = locations[#locations]
  check(l, "a location arrived")
  eq(l[1], "loc", "the context"); eq(l[2], tonumber(a), "value 1")
  eq(l[3], tonumber(b), "value 2"); eq(l[4], tonumber(c), "value 3")
  platgpslib.stop(loc)
  platgpslib.destroy(loc)
end

function tapi_without_records()
  local t = tapilib.create()
  eq(pack(tapilib.getbsbyindex(t, 0)).n, 7, "seven values")
  eq(select('#', tapilib.getbsbyindex(t, 5)), 7, "seven values")
  for i, v in ipairs({tapilib.getbsbyindex(t, 5)}) do eq(v, nil, "value " .. i) end
  local w = pack(tapilib.getconnwifiinfo(t))
  eq(w.n, 4, "four wifi values"); eq(w[1], nil, "no wifi")
  eq(tapilib.getbscount(t), 0, "no base station")
  eq(type(tapilib.getmobileid(t)), "string", "a mobile id")
  check(rawequal(tapilib.destroy(t), t), "destroy gives its argument")
  eq(tapilib.getimsi(t), t, "a destroyed handle reports its last argument")
  tapilib.__gc(t)
end

function tapi_records()
  local t = tapilib.create()
  eq(tapilib.getbscount(t), 1, "one base station")
  local bs = pack(tapilib.getbsbyindex(t, 0))
  eq(bs.n, 7, "seven values")
  eq(bs[1], 4294967294, "lac unsigned"); eq(bs[2], 20361, "cell id"); eq(bs[3], 460, "mcc"); eq(bs[4], 1, "mnc")
  eq(bs[5], -71, "signal signed"); eq(bs[6], 39.5, "latitude"); eq(bs[7], 116.25, "longitude")
  local w = pack(tapilib.getconnwifiinfo(t))
  eq(w[1], "home", "wifi name"); eq(w[2], "aa:bb", "mac"); eq(w[3], "10.0.0.2", "ip"); eq(w[4], -40, "signal")
  local d = pack(tapilib.getdeviceinfo(t))
  eq(d[1], "Maker", "maker"); eq(d[2], "Model", "model"); eq(d[3], "14", "os")
  eq(tapilib.getnettype(t), 13, "net type")
end

function time_roundtrip()
  local y, mo, d, h, mi, s = timelib.time()
  check(y >= 1970 and mo >= 1 and mo <= 12, "a calendar time")
  local seconds = timelib.mktime(y, mo, d, h, mi, s)
  eq(timelib.mktime(1970, 1, 1, 0, 0, 0), 0, "the epoch")
  eq(timelib.mktime(2000.9, 1.9, 1, 0, 0, 0), 946684800, "values truncate toward zero")
  eq(timelib.mktime("extra", 1970, 1, 2, 0, 0, 0), 86400, "read from the top")
  return seconds
end

ticks = 0
function ontick(context)
  ticks = ticks + 1
  tick_context = context
  if ticks < 3 then timerlib.start(tm, 100, "ontick", context) end
end

function timer_start()
  tm = timerlib.create()
  timerlib.start(tm, 100, "ontick", "tick")
  eq(timerlib.isbusy(tm), true, "running")
  cancelled = timerlib.create()
  timerlib.start(cancelled, 50, "ontick", "never")
  check(rawequal(timerlib.cancel(cancelled), cancelled), "cancel gives its argument")
  eq(timerlib.isbusy(cancelled), false, "cancelled")
end
