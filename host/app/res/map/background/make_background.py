#!/usr/bin/env python3
"""Writes grid.png, the map's background tile (item 110 of vmap.rs).

A 64 x 64 opaque tile: a light ground with a one-pixel darker line along its
top row and left column, so that repeated tiles draw a 64-pixel grid. The
size is a power of two because the tile is drawn with GL's repeat wrap.
Run it again only to change the tile; the PNG is committed.
"""
import os
import struct
import zlib

SIZE = 64
GROUND = (0xF2, 0xEF, 0xE9)
LINE = (0xD9, 0xD4, 0xCC)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows.extend(LINE if x == 0 or y == 0 else GROUND)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "grid.png"), "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
