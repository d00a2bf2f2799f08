-- filelib, dblib and resourcelib against real files, the real database and a
-- generated package. The C++ side writes the inputs and reads the outputs.

function readWhole(path, count)
  local f = filelib.fopen(path, 0)
  check(f, "open " .. path)
  local s = filelib.fread(f, tonumber(count))
  eq(#s, tonumber(count), "bytes read")
  eq(filelib.fread(f, 10), nil, "read at the end")
  eq(filelib.fread(f, 0), "", "read of 0")
  filelib.fclose(f)
  filelib.fclose(f)
  eq(filelib.fread(f, 5), 0, "read of a closed file")
  eq(filelib.fwrite(f, "abc", 3), 0, "write to a closed file")
  eq(filelib.fseek(f, 0, 0), nil, "seek of a closed file")
  READ = s
end

function shortRead(path)
  local f = filelib.fopen(path, 0)
  eq(filelib.fread(f, 100), "0123456789", "short read")
  filelib.fclose(f)
end

function writeClamped(path)
  local f = filelib.fopen(path, 3)
  check(f, "create")
  eq(filelib.fwrite(f, "abc", 10), 3, "length past the string")
  eq(filelib.fwrite(f, "de", -4), 0, "negative length")
  eq(filelib.fwrite(f, 12, 2), 2, "a number is written as its text")
  local b = memorylib.malloc(4)
  memorylib.memset(b, 65, 4)
  eq(filelib.fwrite(f, b, 100), 4, "length past the block")
  filelib.fclose(f)
  eq(filelib.fgetsize(path), 9, "size")
  -- Reads into a block stop at the block's end.
  f = filelib.fopen(path, 0)
  local into = memorylib.malloc(5)
  eq(filelib.fmemread(f, into, 50), 5, "read into a block")
  filelib.fclose(f)
  eq(filelib.fmemread(f, into, 7), 7, "closed file: last argument")
  f = filelib.fopen(path .. ".copy", 3)
  eq(filelib.fwrite(f, into, 5), 5, "block written back")
  filelib.fclose(f)
end

function refused(path)
  eq(filelib.fopen(path, 3), nil, "fopen")
  eq(filelib.fopen(path, 0), nil, "fopen to read")
  eq(filelib.fexist(path), false, "fexist")
  eq(filelib.fmkdir(path), false, "fmkdir")
  eq(filelib.fremove(path), false, "fremove")
  eq(filelib.fgetsize(path), 0, "fgetsize")
  eq(filelib.frename("fs1:/ok.txt", path), false, "frename to")
  eq(filelib.frename(path, "fs1:/ok2.txt"), false, "frename from")
  local e = filelib.fenumstart(path, false)
  eq(filelib.fenumnext(e), nil, "enumeration of a refused folder")
  eq(janssonlib.j_dump_file(janssonlib.j_true(), path, 0), -1, "j_dump_file")
end

function allowed(path)
  local f = filelib.fopen(path, 3)
  check(f, "fopen " .. path)
  filelib.fwrite(f, "x", 1)
  filelib.fclose(f)
  eq(filelib.fexist(path), true, "fexist")
end

function enumerate(dir)
  local e = filelib.fenumstart(dir, false)
  local names = {}
  for name in function() return filelib.fenumnext(e) end do names[#names + 1] = name end
  table.sort(names)
  filelib.fenumend(e)
  filelib.fenumend(e)
  eq(select('#', filelib.fenumnext(e)), 0, "next after the end")
  ENUMERATED = table.concat(names, ",")
end

-- Values with quotes go in doubled: the text is passed on unchanged.
local function q(s) return "'" .. s:gsub("'", "''") .. "'" end

function database()
  dblib.open()
  check(dblib.execSQL("CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT)"), "create")
  local nasty = "O'Brien'); DROP TABLE kv; --"
  check(dblib.execSQL("INSERT INTO kv VALUES (" .. q("name") .. ", " .. q(nasty) .. ")"), "insert")
  eq(dblib.execSQL("INSERT INTO kv VALUES ('it's', 'x')"), false, "an undoubled quote fails")
  local rows = janssonlib.j_loads(dblib.Query("SELECT k, v FROM kv ORDER BY k"), 0)
  eq(janssonlib.j_array_size(rows), 1, "rows")
  local row = janssonlib.j_array_get(rows, 0)
  eq(janssonlib.j_string_value(janssonlib.j_object_get(row, "v")), nasty, "value read back")
  janssonlib.j_delete(rows)
  eq(dblib.Query("SELECT * FROM missing"), nil, "failed query")
  dblib.close()
  eq(dblib.execSQL("SELECT 1"), false, "closed database")
  eq(dblib.Query("SELECT 1"), nil, "query of a closed database")
end

function resources(path)
  local r = resourcelib.open(path)
  eq(resourcelib.str(r, 1), "hello", "stored text")
  eq(resourcelib.str(r, 2), string.rep("compressed ", 40), "gzip text")
  eq(resourcelib.data(r, 2, nil, 0), 440, "unpacked length")
  eq(resourcelib.data(r, 1, nil, 0), 5, "stored length")
  eq(resourcelib.data(r, 99, nil, 0), 0, "missing item")
  eq(resourcelib.str(r, 99), nil, "missing text")
  eq(resourcelib.str(r, 4), nil, "empty text")
  local b = memorylib.malloc(5)
  eq(resourcelib.data(r, 1, b, 5), 5, "item into a block")
  eq(resourcelib.data(r, 2, b, 5), 0, "block too small")
  -- A size past the block is clamped to it, so the read does not fit.
  eq(resourcelib.data(r, 2, b, 1000), 0, "size clamped to the block")
  memorylib.free(b)
  eq(select('#', resourcelib.data(r, 1, b, 5)), 0, "freed block: nothing")
  local w = resourcelib.wstr(r, 3)
  eq(wcharlib.unitoutf(w), "wide text", "wide item")
  eq(wcharlib.wcslen(w), 9, "wide length")
  local missing = resourcelib.wstr(r, 99)
  eq(select('#', wcharlib.wcslen(missing)), 0, "missing wide item holds no text")
  resourcelib.close(r)
  resourcelib.close(r)
  eq(select('#', resourcelib.str(r, 1)), 0, "closed package: nothing")
  eq(resourcelib.str_s(path, 1), "hello", "one-shot text")
  eq(wcharlib.unitoutf(resourcelib.wstr_s(path, 3)), "wide text", "one-shot wide")
  eq(resourcelib.data_s(path, 2, nil, 0), 440, "one-shot length")
  local none = resourcelib.open("fs0:/res/none.rs")
  eq(select('#', resourcelib.str(none, 1)), 0, "unopened package: nothing")
  eq(resourcelib.str_s("fs0:/res/none.rs", 1), nil, "one-shot of a missing package")
  resourcelib.__gc(none)
end
