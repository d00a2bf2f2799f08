-- httplib, httpuploadlib and socketlib against loopback peers.

events = {}
body = {}
done = false

local function record(context, kind, a, data)
  events[#events + 1] = {context = context, kind = kind, a = a, data = data}
  if kind == 3 and type(data) == "string" then body[#body + 1] = data end
end

function onhttp(context, kind, a, data)
  record(context, kind, a, data)
  if kind == 3 then check(type(data) == "string" and #data == a, "a body piece holds exactly a bytes") end
  if kind == 4 or kind == 5 then done = true end
  if kind == 2 and on_status then on_status() end
end

function http_get(url)
  events, body, done = {}, {}, false
  h = httplib.create()
  httplib.registernotify(h, "onhttp", "ctx")
  check(httplib.get(h, url) == true, "get queued")
end

function check_body(want)
  eq(events[#events].kind, 4, "the last event")
  eq(table.concat(body), want, "the body")
  for _, e in ipairs(events) do
    check(e.kind ~= 1, "the start event stays native")
    eq(e.context, "ctx", "the context comes first")
  end
  eq(events[1].kind, 2, "the status event first")
  eq(events[1].a, 200, "the status code")
end

function check_failure()
  eq(events[#events].kind, 5, "a failure")
  eq(type(events[#events].a), "number", "its reason")
end

function refused_urls()
  eq(httplib.get(httplib.create(), "ftp://127.0.0.1/x"), false, "not http://")
  local p = httplib.create()
  eq(httplib.post(p, "text/plain", "https://x/", "b", 1), false, "not http://")
end

function http_post(url, text, length)
  events, body, done = {}, {}, false
  h = httplib.create()
  httplib.registernotify(h, "onhttp", "ctx")
  check(httplib.post(h, "text/plain", url, text, tonumber(length)), "post queued")
end

function cancel_on_status(url, how)
  http_get(url)
  on_status = function()
    on_status = nil
    if how == "cancel" then httplib.cancel(h) else httplib.destroy(h) end
    stopped = #events
  end
end

-- uploads

function onupload(context, kind, a, data)
  events[#events + 1] = {context = context, kind = kind, a = a, data = data}
  if kind == 4 or kind == 5 then done = true end
end

function upload_file(url, path)
  events, done = {}, false
  u = httpuploadlib.create()
  httpuploadlib.registernotify(u, "onupload", "up")
  check(httpuploadlib.seturl(u, url, "application/octet-stream"), "seturl")
  check(httpuploadlib.pushfile(u, path), "pushfile")
end

function check_file_upload(size)
  local progress, last = nil, events[#events]
  for _, e in ipairs(events) do if e.kind == 3 then progress = e end end
  check(progress, "a progress event")
  eq(progress.a, tonumber(size), "progress carries the file size")
  eq(progress.data, tonumber(size), "and the acknowledged offset plus one, as a number")
  eq(last.kind, 4, "the end")
  eq(last.data, "pics/1.jpg", "the picture path as a string")
end

function upload_data(url, how, text, length)
  events, done = {}, false
  u = httpuploadlib.create()
  httpuploadlib.registernotify(u, "onupload", "up")
  if how == "post" then
    httpuploadlib.post(u, url, "text/plain", 0, text, tonumber(length))
  else
    httpuploadlib.data(u, url, "text/plain", text, tonumber(length))
  end
end

function check_data_upload(want)
  local got = {}
  for _, e in ipairs(events) do
    if e.kind == 3 then
      check(type(e.data) == "string", "a data request's piece is a string")
      got[#got + 1] = e.data
    end
  end
  eq(table.concat(got), want, "the response")
  eq(events[#events].kind, 4, "the end")
end

-- sockets

function onsocket(context, event, data, n)
  events[#events + 1] = {context = context, event = event, data = data, n = n}
  if event == 1 and to_send then socketlib.send(s, to_send, send_length) end
  if event == 3 then
    check(type(data) == "string" and #data == n, "received bytes hold exactly n bytes")
    received = (received or "") .. data
  end
end

function tcp(port, text, length)
  events, received = {}, nil
  to_send, send_length = text, tonumber(length)
  s = socketlib.open(0, "onsocket", "tcp")
  socketlib.connect(s, "127.0.0.1", tonumber(port))
end

function udp(port, text, length)
  events, received = {}, nil
  s = socketlib.open(1, "onsocket", "udp")
  socketlib.sendto(s, "127.0.0.1", tonumber(port), text, tonumber(length))
end

function check_connected()
  eq(events[1].event, 1, "connected first")
  eq(events[1].data, 0, "connected carries 0")
  eq(events[1].context, "tcp", "the context")
end
