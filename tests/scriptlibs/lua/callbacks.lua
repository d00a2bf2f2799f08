-- The dispatcher, driven by timerlib on the virtual clock.

calls = {}

function failing(context)
  calls[#calls + 1] = context
  error("boom " .. tostring(context))
end

function arm(name, ms, context)
  local t = timerlib.create()
  timerlib.start(t, tonumber(ms), name, context)
  return t
end

function test_fail_runs_once()
  timers = {}
  for i = 1, 200 do timers[i] = arm("failing", 10 * i, "c" .. i) end
end

function check_fail_runs_once()
  eq(#calls, 200, "each failing callback ran once")
  for i = 1, 200 do eq(calls[i], "c" .. i, "call " .. i .. " got its context, never the message") end
end

function test_redefined()
  seen = {}
  function receiver(context) seen[#seen + 1] = "first " .. context end
  t1 = arm("receiver", 10, "a")
  t2 = arm("receiver", 20, "b")
  t3 = arm("missing_global", 30, "c")
  t4 = arm("receiver", 40, "d")
end

function redefine()
  function receiver(context) seen[#seen + 1] = "second " .. context end
end

function check_redefined()
  eq(table.concat(seen, ","), "first a,second b,second d", "events reach the global of the moment")
end

function test_coroutine_handle()
  got = nil
  function from_coroutine(context) got = context end
  local co = coroutine.create(function()
    coroutine_timer = arm("from_coroutine", 10, "made in a coroutine")
  end)
  assert(coroutine.resume(co))
  eq(coroutine.status(co), "dead", "the coroutine ended")
  co = nil
  collectgarbage("collect")
  collectgarbage("collect")
end
