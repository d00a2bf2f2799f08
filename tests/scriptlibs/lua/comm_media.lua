-- commlib's notify shapes, bit operations and unzip; mediaplayerlib events and
-- streams; the inert speech, font and coordinate libraries. The C side
-- registers the callbacks (IDS, one per shape) and a user (USER).

-- Each notify function with the values of its shape, for a callback id fn.
NOTIFIES = {
  httpnotify = function(fn, u) return commlib.httpnotify(fn, "h", u, 1, -2, 4294967295) end,
  timernotify = function(fn, u) return commlib.timernotify(fn, "t", u) end,
  gpsnotify = function(fn, u) return commlib.gpsnotify(fn, u, 1.5, 2, 3, 4) end,
  locationnotify = function(fn, u) return commlib.locationnotify(fn, u, 1, 2, 3, 4, 5, 6.5, 7) end,
  platgpsnotify = function(fn, u) return commlib.platgpsnotify(fn, "p", u, 1, 2, 3) end,
  initNotifyFun = function(fn, u) return commlib.initNotifyFun(fn, u, 5, -6, "i") end,
  socketnotify = function(fn, u) return commlib.socketnotify(fn, "s", u, 7, 8, 9) end,
  universalnotifyFun = function(fn, u) return commlib.universalnotifyFun(fn, "u", u, 1, 2, "u2") end,
}

-- Every notify function with every shape's id.
function crossShapes()
  for name, notify in pairs(NOTIFIES) do
    for _, id in pairs(IDS) do eq(notify(id, USER), 1, name) end
  end
end

function notifyEdges()
  eq(commlib.initNotifyFun(0, USER, 1, 2, "x"), 1, "address 0 still answers 1")
  -- Only two arguments: the user reads as nil, a null user.
  eq(commlib.timernotify(IDS.timernotify, "two"), 1, "timernotify without a user")
  -- A user id that was never registered reaches nothing.
  eq(commlib.timernotify(IDS.timernotify, "lost", 987654321), 1, "unknown user")
  -- initNotifyFun takes its text only when it is a string or a number.
  commlib.initNotifyFun(IDS.initNotifyFun, USER, 1, 2, {})
  commlib.initNotifyFun(IDS.initNotifyFun, USER, 1, 2, 42)
  commlib.universalnotifyFun(IDS.universalnotifyFun, "u", nil, 1, 2)
end

function bits()
  eq(commlib.mathoperateFun("&", 12, 10), 8, "and")
  eq(commlib.mathoperateFun("|", 12, 10), 14, "or")
  eq(commlib.mathoperateFun("^", 12, 10), 6, "xor")
  eq(select('#', commlib.mathoperateFun("+", 1, 2)), 0, "another operator")
  eq(commlib.mathoperateFun("&", 4294967295, 65280), 65280, "32-bit masks")
  eq(commlib.mathoperateFun("|", 2 ^ 40, 1), 2 ^ 40 + 1, "beyond 32 bits")
  eq(commlib.calljavascript(1, "two"), "two", "calljavascript: last argument")
  local a, b = encryptiongpslib.encryptiongps(116.3, 39.9)
  eq(a, 0, "encryptiongps")
  eq(b, 0, "encryptiongps")
  check(not pcall(encryptiongpslib.encryptiongps, 1), "encryptiongps needs two numbers")
end

function unzip(path) UNZIPPED = commlib.unzip(path) end

EVENTS = {}
function onMedia(context, a, b, c) EVENTS[#EVENTS + 1] = table.concat({tostring(context), a, b, c}, " ") end

function mediaStart()
  P = mediaplayerlib.create()
  eq(mediaplayerlib.notify(P, "onMedia", "ctx"), "ctx", "notify: last argument")
  eq(mediaplayerlib.init(P), true, "init")
  eq(mediaplayerlib.getstate(P), 1, "ready")
end

function mediaStreams(id, unknown)
  eq(mediaplayerlib.playstream(P, tonumber(unknown), 32000), 0, "unknown stream plays nothing")
  eq(mediaplayerlib.getstate(P), 1, "still ready")
  eq(mediaplayerlib.playstream(P, tonumber(id), 1e12), 1, "registered stream, length clamped")
  eq(mediaplayerlib.getstate(P), 2, "playing")
  eq(mediaplayerlib.pause(P), 1, "pause")
  eq(mediaplayerlib.resume(P), 1, "resume")
  eq(mediaplayerlib.stop(P), 1, "stop")
  eq(mediaplayerlib.playlocalfile(P, "fs1:/none.wav"), 0, "missing file")
end

function playOne(id) PLAYED = mediaplayerlib.playstream(P, tonumber(id), 1e12) end

function mediaDestroy()
  mediaplayerlib.destroy(P)
  mediaplayerlib.destroy(P)
  mediaplayerlib.__gc(P)
end

function inert()
  local t = ttslib.create()
  eq(ttslib.registnotify(t, "never", "ctx"), "ctx", "registnotify")
  eq(ttslib.init(t), t, "init")
  eq(ttslib.player_start(t, "hello"), "hello", "player_start")
  eq(ttslib.player_pause(t, 9), 9, "player_pause")
  eq(select('#', ttslib.set_voicetype(t, "female")), 0, "set_voicetype")
  check(not pcall(ttslib.player_start, t), "a missing text")
  local ok, why = pcall(ttslib.init, 5)
  check(not ok and why:find("TTSMetaTableName expected"), "a wrong handle: " .. tostring(why))
  eq(ttslib.destroy(t), t, "destroy")
  eq(ttslib.__gc(t), t, "__gc after destroy")

  local m = ttsmanagerlib.create()
  eq(ttsmanagerlib.play(m, "text"), "text", "play")
  eq(ttsmanagerlib.isbusy(m), m, "isbusy")
  eq(ttsmanagerlib.registnotify(m, "f", "c"), "c", "registnotify")
  check(not pcall(ttsmanagerlib.play, t, "x"), "a tts handle is no manager handle")
  ttsmanagerlib.destroy(m)

  for _, name in ipairs({"create", "destroy", "setstyle", "drawtext", "getfontsize", "getheight", "measuretext",
                         "drawbegin", "drawtext2", "drawend", "__gc"}) do
    eq(select('#', fontlib[name](1, "x", {})), 0, "fontlib." .. name)
  end
end
