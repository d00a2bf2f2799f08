-- memorylib, packedlib, wcharlib and md5lib, as tables of cases.

local function block(bytes)
  local b = memorylib.malloc(#bytes)
  for i = 1, #bytes do packedlib.writeuint8(b, i - 1, bytes:byte(i)) end
  return b
end

local function bytes(b, n)
  local out = {}
  for i = 0, n - 1 do out[#out + 1] = string.char(packedlib.readuint8(b, i)) end
  return table.concat(out)
end

local function wide(text, n)
  local w = wcharlib.create(n or #text)
  wcharlib.utftouni(text, w)
  return w
end

function test_memory()
  local a, b = memorylib.malloc(8), block("abcdefgh")
  check(rawequal(memorylib.memcpy(a, b, 8), a), "memcpy returns its destination")
  eq(bytes(a, 8), "abcdefgh", "memcpy")
  check(rawequal(memorylib.memset(a, 0x41, 3), a), "memset returns its block")
  eq(bytes(a, 8), "AAAdefgh", "memset")
  eq(memorylib.memcmp(a, b, 0), 0, "memcmp of nothing")
  check(memorylib.memcmp(a, b, 8) < 0, "memcmp orders")
  eq(memorylib.memchr(b, "d", 8), 3, "memchr gives a 0-based offset")
  eq(memorylib.memchr(b, "z", 8), nil, "memchr without a match")
  eq(memorylib.memchr(b, "h", 7), nil, "memchr looks at length bytes only")
  memorylib.memmove(b, b, 8)
  eq(bytes(b, 8), "abcdefgh", "memmove onto itself")
  -- realloc keeps the record and the bytes, and the new size is checked
  check(rawequal(memorylib.realloc(b, 16), b), "realloc returns its block")
  eq(bytes(b, 8), "abcdefgh", "realloc keeps the bytes")
  packedlib.writeuint8(b, 15, 7)
  eq(packedlib.readuint8(b, 15), 7, "realloc grows the size")
  memorylib.realloc(b, 4)
  eq(packedlib.readuint8(b, 4), 4, "realloc shrinks the size: a read past it gives its last argument")
  -- out of range: a null block, nothing written
  local c = block("xyz")
  check(rawequal(memorylib.memcpy(c, a, 8), c), "an oversized memcpy still returns its destination")
  eq(bytes(c, 3), "xyz", "an oversized memcpy copies nothing")
  memorylib.memset(c, 0, 4)
  eq(bytes(c, 3), "xyz", "an oversized memset writes nothing")
  memorylib.memset(c, 0, -1)
  eq(bytes(c, 3), "xyz", "a negative memset writes nothing")
  eq(memorylib.memcmp(c, a, 4), 4, "an oversized memcmp gives its last argument")
  eq(memorylib.memchr(c, "y", 9), nil, "an oversized memchr finds nothing")
  -- free: the record stays, holding nothing
  check(rawequal(memorylib.free(c), c), "free gives its argument")
  eq(packedlib.readuint8(c, 0), 0, "a freed block reads as null")
  memorylib.free(c)
  memorylib.__gc(a)
  eq(packedlib.readuint8(a, 1), 1, "__gc releases like free")
  -- sizes the allocator cannot take
  eq(packedlib.readuint8(memorylib.malloc(-1), 0), 0, "a negative malloc is a null block")
  eq(packedlib.readuint8(memorylib.calloc(65536, 65536), 0), 0, "an overflowing calloc is a null block")
  local z = memorylib.calloc(4, 2)
  eq(bytes(z, 8), string.rep("\0", 8), "calloc zero-fills")
end

function test_packed()
  local b = memorylib.malloc(16)
  local writes = {
    -- write, read, offset, value, stored bytes, read back
    {"writeuint16", "readuint16", 0, 0x1234, "3412", 0x1234},
    {"writeuint8", "readuint8", 0, 0x1FF, "ff", 255},
    {"writeint8", "readint8", 0, -56, "c8", -56},
    {"writechar", "readchar", 0, 200, "c8", 200},
    {"writeint16", "readint16", 0, -32513, "ff80", -32513},
    {"writeuint32", "readuint32", 0, 4294967295, "ffffffff", 4294967295},
    {"writeuint32", "readuint32", 0, -1, "ffffffff", 4294967295},
    {"writeuint32", "readuint32", 0, 1e300, "ffffffff", 4294967295},
    {"writeuint32", "readuint32", 0, 0/0, "00000000", 0},
    {"writeint32", "readint32", 0, -2, "feffffff", -2},
    {"writeuint64", "readuint64", 0, 2^63, "0000000000000080", 2^63},
    {"writeint64", "readint64", 0, -2^53, "000000000000e0ff", -2^53},
    {"writeint64", "readint64", 0, 1e300, "ffffffffffffff7f", 2^63},
    {"writedouble", "readdouble", 0, 1.5, "000000000000f83f", 1.5},
    {"writebool", "readbool", 0, "yes", "01", true},
    {"writebool", "readbool", 0, nil, "00", false},
    {"writewchar", "readwchar", 0, 0x10041, "4100", 0x41},
    {"writeuint16", "readuint16", 14, 0xBEEF, "efbe", 0xBEEF},
  }
  for i, c in ipairs(writes) do
    local w, r, at, value, stored, back = unpack(c, 1, 6)
    memorylib.memset(b, 0, 16)
    packedlib[w](b, at, value)
    eq(hex(bytes(b, 16)):sub(at * 2 + 1, at * 2 + #stored), stored, "case " .. i .. " " .. w .. " bytes")
    eq(packedlib[r](b, at), back, "case " .. i .. " " .. r)
  end
  local reads = {
    {"ff80", "readint16", -32513}, {"8001", "readint16", 384}, {"c8", "readchar", 200}, {"c8", "readint8", -56},
  }
  for _, c in ipairs(reads) do
    local bb = block(unhex(c[1]))
    eq(packedlib[c[2]](bb, 0), c[3], c[2] .. " of " .. c[1])
  end
  -- every width checks the offset: out of range reads the last argument, writes nothing
  local names = {"uint8", "uint16", "uint32", "uint64", "int8", "int16", "int32", "int64", "double", "bool",
                 "char", "wchar"}
  local width = {uint8 = 1, uint16 = 2, uint32 = 4, uint64 = 8, int8 = 1, int16 = 2, int32 = 4, int64 = 8,
                 double = 8, bool = 1, char = 1, wchar = 2}
  memorylib.memset(b, 0x5a, 16)
  for _, n in ipairs(names) do
    for _, at in ipairs({16 - width[n] + 1, 16, -1, 2^31, -2^31, 2^40, 1e300, -1e300}) do
      eq(packedlib["read" .. n](b, at), at, "read" .. n .. " at " .. at)
      packedlib["write" .. n](b, at, 1)
    end
    check(packedlib["read" .. n](b, 16 - width[n]) ~= nil, "read" .. n .. " at the last place")
  end
  eq(bytes(b, 16), string.rep("Z", 16), "no out-of-range write landed")
  -- a type error names the argument counted from the top
  local ok, message = pcall(packedlib.writeuint8, b, 0, "x")
  check(not ok and message:find("#%-1"), "a bad value is argument #-1: " .. tostring(message))
end

function test_wide()
  -- create(n) holds n units and the terminator: utftouni stops there
  local w = wcharlib.create(4)
  eq(wcharlib.utftouni("abcdefghij", w), 4, "utftouni into create(4)")
  eq(wcharlib.unitoutf(w), "abcd", "unitoutf")
  eq(wcharlib.wcslen(w), 4, "wcslen")
  eq(wcharlib.unitoutf(wcharlib.create(3)), "", "unitoutf of an empty text")
  eq(wcharlib.unitoutf(wide("h\195\169\226\130\172")), "h\195\169\226\130\172", "unitoutf of 1-, 2- and 3-byte UTF-8")
  eq(#wcharlib.unitoutf(wide(string.rep("\226\130\172", 300))), 510, "unitoutf stops at a whole character in 511")
  -- writes are capped to the destination's capacity
  local cases = {
    -- function, a, capacity of a, b, n, expected text of a
    {"wcscpy", "", 3, "abcdef", nil, "abc"},
    {"wcscpy", "xyz", 8, "ab", nil, "ab"},
    {"wcscat", "ab", 4, "cdef", nil, "abcd"},
    {"wcscat", "ab", 8, "cd", nil, "abcd"},
    {"wcsncat", "ab", 8, "cdef", 2, "abcd"},
    {"wcsncat", "ab", 3, "cdef", 9, "abc"},
    {"wcsncpy", "", 8, "abcdef", 3, "abc"},
    {"wcsncpy", "", 2, "abcdef", 9, "ab"},
  }
  for i, c in ipairs(cases) do
    local fn, a0, cap, b0, n, want = unpack(c, 1, 6)
    local a, b = wide(a0, cap), wide(b0)
    local r
    if n then r = wcharlib[fn](a, b, n) else r = wcharlib[fn](a, b) end
    check(rawequal(r, a), "case " .. i .. " " .. fn .. " returns a")
    eq(wcharlib.unitoutf(a), want, "case " .. i .. " " .. fn)
    eq(wcharlib.wcslen(a), #want, "case " .. i .. " " .. fn .. " stays terminated")
  end
  local abc, b, z = wide("abcabc"), wide("b"), wide("z")
  check(rawequal(wcharlib.wcschr(abc, b), abc), "wcschr found")
  eq(wcharlib.wcschr(abc, z), nil, "wcschr not found")
  check(rawequal(wcharlib.wcsrchr(abc, b), abc), "wcsrchr found")
  check(rawequal(wcharlib.wcsstr(abc, wide("ca")), abc), "wcsstr found")
  eq(wcharlib.wcsstr(abc, wide("cb")), nil, "wcsstr not found")
  check(rawequal(wcharlib.wcspbrk(abc, wide("xc")), abc), "wcspbrk found")
  eq(wcharlib.wcscmp(wide("abc"), wide("abc")), 0, "wcscmp")
  check(wcharlib.wcscmp(wide("abc"), wide("abd")) < 0, "wcscmp orders")
  eq(wcharlib.wcsicmp(wide("ABC"), wide("abc")), 0, "wcsicmp")
  eq(wcharlib.wcsncmp(wide("abcx"), wide("abcy"), 3), 0, "wcsncmp")
  eq(wcharlib.wcsnicmp(wide("ABcx"), wide("abcy"), 3), 0, "wcsnicmp")
  eq(wcharlib.wcsspn(abc, wide("ab")), 2, "wcsspn")
  eq(wcharlib.wcscspn(abc, wide("c")), 2, "wcscspn")
  -- wcsdup keeps a capacity of (length + 1) x 2
  local d = wcharlib.wcsdup(wide("abc", 10))
  eq(wcharlib.utftouni("wxyzuv", d), 3, "utftouni into a wcsdup copy stays inside it")
  eq(wcharlib.unitoutf(d), "wxy", "the copy")
  -- a wcsto* rest designates the owner's storage, and keeps it alive
  local conversions = {
    {"wcstoi", "12ab", 10, 12, "ab"}, {"wcstoi", "12", 10, 12, nil}, {"wcstoi", "", 10, 0, nil},
    {"wcstoi", "ff", 16, 255, nil}, {"wcstol", "-9000000000x", 10, -9000000000, "x"},
    {"wcstoui", "4294967295", 10, 4294967295, nil}, {"wcstoul", "12345678901234", 10, 12345678901234, nil},
    {"wcstod", "2.5e1q", nil, 25, "q"}, {"wcstold", "-0.25", nil, -0.25, nil}, {"wcstoi", "x", 10, 0, "x"},
  }
  for _, c in ipairs(conversions) do
    local fn, text, base, value, rest = unpack(c, 1, 5)
    local r
    if base then r = pack(wcharlib[fn](wide(text), base)) else r = pack(wcharlib[fn](wide(text))) end
    eq(r[1], value, fn .. "(" .. text .. ")")
    eq(r.n, rest and 2 or 1, fn .. "(" .. text .. ") results")
    if rest then eq(wcharlib.unitoutf(r[2]), rest, fn .. "(" .. text .. ") rest") end
  end
  local _, rest = wcharlib.wcstoi(wide("7 left"), 10)
  collectgarbage("collect")
  collectgarbage("collect")
  eq(wcharlib.unitoutf(rest), " left", "a rest whose owner is unreachable")
  local _, rest2 = wcharlib.wcstoi(rest, 10)
  eq(wcharlib.unitoutf(rest2), " left", "a rest of a rest")
  local owner = wide("5xy")
  local _, r3 = wcharlib.wcstoi(owner, 10)
  wcharlib.destroy(owner)
  eq(wcharlib.unitoutf(r3), nil, "a rest of a destroyed owner holds nothing")
  -- null wide strings do nothing
  local gone = wide("abc")
  wcharlib.destroy(gone)
  eq(wcharlib.wcslen(gone), nil, "wcslen of a destroyed text")
  eq(wcharlib.wcscat(gone, b), nil, "wcscat into a destroyed text")
  eq(pack(wcharlib.wcstoi(gone, 10)).n, 0, "wcstoi of a destroyed text")
  wcharlib.__gc(gone)
  -- create refuses what its 2n + 2 cannot hold
  eq(wcharlib.wcslen(wcharlib.create(2^31)), nil, "create(2^31) holds nothing")
  eq(wcharlib.wcslen(wcharlib.create(-1)), nil, "create(-1) holds nothing")
end

function test_md5()
  local vectors = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
  }
  for _, v in ipairs(vectors) do
    eq(md5lib.md5_passwd(v[1]), v[2], "md5_passwd(" .. v[1] .. ")")
    eq(md5lib.md5_passwd_byte(v[1], #v[1]), v[2], "md5_passwd_byte(" .. v[1] .. ")")
  end
  eq(md5lib.md5_passwd("abc\0def"), vectors[3][2], "md5_passwd stops at a zero byte")
  check(md5lib.md5_passwd_byte("abc\0def", 7) ~= vectors[3][2], "md5_passwd_byte digests the zero byte")
  eq(md5lib.md5_passwd_byte("abc", 1000), vectors[3][2], "a length past the string is clamped to it")
  eq(md5lib.md5_passwd_byte("abc", -5), vectors[1][2], "a negative length digests nothing")
end
