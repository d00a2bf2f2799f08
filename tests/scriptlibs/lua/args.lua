-- The argument rules, shown on the libraries of this half.

function test_argument_rules()
  local b = memorylib.malloc(4)
  memorylib.memset(b, 7, 4)
  -- counted from the top: an extra leading argument is harmless
  eq(packedlib.readuint8("extra", b, 0), 7, "an extra leading argument")
  -- an extra trailing argument shifts every argument
  local ok, message = pcall(packedlib.readuint8, b, 0, 1)
  check(not ok and message:find("bad argument #%-2") and message:find("MemoryMetaTableName expected, got number"),
        "an extra trailing argument: " .. tostring(message))
  -- too few arguments never read below the function's own
  ok, message = pcall(memorylib.memcpy, b)
  check(not ok and message:find("value expected"), "too few arguments: " .. tostring(message))
  -- handles are checked against their own metatable
  ok, message = pcall(timerlib.isbusy, b)
  check(not ok and message:find("TimerMetaTableName expected, got userdata"), "a foreign handle: " .. tostring(message))
  local loc = platgpslib.create()
  eq(platgpslib.isbusy(loc), false, "a PlatgGps handle")
  ok, message = pcall(platgpslib.isbusy, gpslib.start())
  check(not ok and message:find("PlatgGpsMetaTableName expected"), "the Platg spelling: " .. tostring(message))
  platgpslib.destroy(loc)
  -- last-argument results
  local t = timerlib.create()
  check(rawequal(timerlib.cancel(t), t), "cancel gives its argument")
  check(rawequal(timerlib.destroy(t), t), "destroy gives its argument")
  check(rawequal(timerlib.__gc(t), t), "a second release does nothing and gives its argument")
  local h = httplib.create()
  check(rawequal(httplib.destroy(h), h), "httplib.destroy gives its argument")
  -- numbers: strings convert, other types raise the engine's error
  eq(packedlib.readuint8(b, "1"), 7, "a numeric string as a number")
  ok, message = pcall(packedlib.readuint8, b, {})
  check(not ok and message:find("number expected, got table"), "a table as a number: " .. tostring(message))
  -- 32-bit conversions agree for 4294967295 and -1
  packedlib.writeuint32(b, 0, 4294967295)
  local a = packedlib.readuint32(b, 0)
  packedlib.writeuint32(b, 0, -1)
  eq(packedlib.readuint32(b, 0), a, "4294967295 and -1")
end
