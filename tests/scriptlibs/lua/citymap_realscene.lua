-- citymaplib and navirealscenelib from a script: calls that reach the
-- services, results as the libraries shape them, and city-map events.

local function err(f, ...)
  local ok, message = pcall(f, ...)
  check(not ok, "expected an error")
  return message
end

function test_citymap_calls()
  local h = citymaplib.create()
  eq(type(h), "userdata", "create")
  eq(citymaplib.enumByCode(h, 0, 3, false), false, "enumByCode of code 0")
  eq(citymaplib.checkMapRsByCode(h, 110105, true), 0, "nothing installed")
  eq(citymaplib.getNewVersion(), 0, "no version stamp")
  check(string.find(err(citymaplib.allCity, navirealscenelib.create(), 0), "CityMapMetaTableName expected", 1, true),
        "another library's handle is refused")
  eq(citymaplib.destroy(h), h, "destroy reports its last argument")
  eq(citymaplib.destroy(h), h, "a second destroy does nothing")
  eq(citymaplib.enumByCode(h, 110105, 3, false), false, "a destroyed handle fails cleanly")
  eq(citymaplib.getNewRsStr(h), nil, "no text from a destroyed handle")
end

events = {}
others = {}
function on_map(kind, code, value) events[#events + 1] = kind .. " " .. code .. " " .. value end
function on_other(kind, code, value) others[#others + 1] = kind end

function setup_citymap()
  map = citymaplib.create()
  other = citymaplib.create()
  eq(citymaplib.notify(map, "on_map"), "on_map", "notify reports its last argument")
  citymaplib.notify(other, "on_other")
end

function destroy_in_callback(kind) citymaplib.destroy(map); destroyed_kind = kind end

function setup_destroy_in_callback()
  citymaplib.notify(map, "destroy_in_callback")
end

function test_realscene_calls()
  local h = navirealscenelib.create()
  eq(type(h), "userdata", "create")
  eq(navirealscenelib.checkmapstate(h, 7), 1, "installed package")
  eq(navirealscenelib.checkmapstate(h, 8), 3, "partial package")
  eq(navirealscenelib.checkmapstate(h, 9), 0, "no package")
  eq(navirealscenelib.checkmapstate(h, 4294967295), 0, "the largest id")
  eq(pack(navirealscenelib.checkallmapstate(h)).n, 0, "checkallmapstate returns nothing")
  eq(navirealscenelib.pauserequest(h, 0), true, "pause with nothing running")
  eq(navirealscenelib.cancelrequest(h, 8), true, "cancel")
  eq(navirealscenelib.checkmapstate(h, 8), 0, "cancel removes the partial file")
  eq(navirealscenelib.delmap(h, 7), true, "delmap")
  eq(navirealscenelib.checkmapstate(h, 7), 0, "delmap removes the package")
  eq(navirealscenelib.getNewVersion(), 0, "no version stamp")
  check(string.find(err(navirealscenelib.pauserequest, h, "x"), "number expected", 1, true), "pause reads a number")
  check(string.find(err(navirealscenelib.delmap, citymaplib.create(), 1), "NaviRealSceneMetaTableName expected", 1,
                    true), "another library's handle is refused")
  eq(pack(navirealscenelib.destroy(h)).n, 0, "destroy returns nothing")
  navirealscenelib.destroy(h)
  eq(pack(navirealscenelib.requestmap(h, 7)).n, 0, "a destroyed handle requests nothing")
  eq(navirealscenelib.delallmaps(h), true, "delallmaps")
end
