#!/usr/bin/env python3
"""Prints the item lines of the sample app's map packages.

    python3 make_vmap_config.py        the map configuration, item 20 of vmap.rsm
    python3 make_vmap_config.py tr     the traffic items of trmap.rsm: protocol numbers
                                       (100, 101), areas (110), service path (120)

Paste the line into the manifest after changing a value below; vmap-config.md
explains the values.
"""
import sys
import struct

HALF = 200375083  # half the equator of the Mercator plane, dm

# Border A covers the whole plane for every level; border B names no level.
BORDER_A = (-HALF, -HALF, HALF, HALF, 1, 9)
BORDER_B = (-HALF, -HALF, HALF, HALF, 0, 0)
VALUE_P, VALUE_Q = 0, 0

# Levels: (level number, vector mesh edge in pixels at the level's first scale,
# vector mesh edge in dm). Every level's mesh is 256 px at its first scale.
# The navigation engine indexes the table by its levels 3 (region), 6 (city)
# and 9 (street); levels 4, 5, 7 and 8 have no scale and so no map data, but
# keep a mesh grid halfway between their neighbours' so every reader accepts
# the table.
LEVELS = [
    (1, 256, 256 * 327680),
    (2, 256, 256 * 20480),
    (3, 256, 256 * 2560),
    (4, 256, 256 * 1280),
    (5, 256, 256 * 640),
    (6, 256, 256 * 320),
    (7, 256, 256 * 160),
    (8, 256, 256 * 80),
    (9, 256, 256 * 40),
]

# Scales, coarse to fine: (dm per pixel at zoom 100, level number). The pixel
# zoom of a scale is its mesh's magnification against the level's first scale.
SCALES = [
    (327680, 1), (163840, 1), (81920, 1), (40960, 1),
    (20480, 2), (10240, 2), (5120, 2),
    (2560, 3), (1280, 3), (640, 3),
    (320, 6), (160, 6), (80, 6),
    (40, 9), (20, 9), (10, 9),
]

NAVI_SCALE_A, NAVI_SCALE_B = 13, 12      # scale ids
DEFAULT_SCALE = 11                       # scale id
TRAFFIC_FIRST, TRAFFIC_LAST = 9, 15      # scale ids
WALK_NAVI_A, WALK_NAVI_B = 14, 15        # stored as they are
# Base-map parameters of every level: block files per folder, units per block
# file and vector meshes per unit, each along x and y.
BASEMAP_PARAMS = (16, 16, 8, 8, 4, 4)
LAYERS = [(1, "land", 1), (2, "water", 1), (3, "road", 1), (4, "poi", 1)]


def item20():
    out = bytearray()
    for b in (BORDER_A, BORDER_B):
        out += struct.pack("<4i2B", *(v * 10 for v in b[:4]), b[4], b[5])
    out += struct.pack("<2i", VALUE_P * 10, VALUE_Q * 10)
    out += struct.pack("<B", len(LEVELS))
    first_dpp = {}
    for dpp, level in SCALES:
        first_dpp.setdefault(level, dpp)
    for number, px, dm in LEVELS:
        out += struct.pack("<BIHIHI", number, 0, px, dm * 10, px, dm * 10)
    out += struct.pack("<B", len(SCALES))
    last_dpp = {}
    for dpp, level in SCALES:
        last_dpp[level] = dpp
    for i, (dpp, level) in enumerate(SCALES):
        pixel_zoom = 100 * first_dpp[level] // dpp
        # Mesh data is in pixels of the level's finest scale; F / 100 turns it
        # into pixels of this scale (12.5 % rounds to 13 on the world level).
        factor = round(100 * last_dpp[level] / dpp)
        out += struct.pack("<BIBHHIB", i + 1, 0, 0, pixel_zoom, factor, dpp * 10, level)
    out += struct.pack("<2B", NAVI_SCALE_A + 1, NAVI_SCALE_B + 1)
    for _ in LEVELS:
        out += bytes(BASEMAP_PARAMS)
    out += struct.pack("<6B", DEFAULT_SCALE, TRAFFIC_FIRST + 1, TRAFFIC_LAST + 1, WALK_NAVI_A, WALK_NAVI_B,
                       len(LAYERS))
    for layer_id, name, flag in LAYERS:
        raw = name.encode("utf-8")
        out += struct.pack("<2B", layer_id, len(raw)) + raw + (bytes((flag,)) if raw else b"")
    return bytes(out)


# Areas with traffic data: (id, west, south, east, north) in degrees.
TRAFFIC_AREAS = [
    (1, 13.05, 52.33, 13.80, 52.68),   # Berlin
    (2, 11.35, 48.05, 11.75, 48.25),   # Munich
    (3, -0.55, 51.28, 0.30, 51.70),    # London, across the prime meridian
    (4, -85.70, 41.90, -85.55, 42.03),  # the demo town (Three Rivers, Michigan)
    (5, 9.95, 49.95, 10.06, 50.05),     # the small test town
]

# Protocol numbers A and B of traffic requests, and the path joined to the
# traffic service's base URL.
TRAFFIC_PROTOCOL_A, TRAFFIC_PROTOCOL_B = 20, 1
TRAFFIC_SERVICE_PATH = "rtmesh"


def item110():
    out = bytearray(struct.pack("<H", len(TRAFFIC_AREAS)))
    for area_id, west, south, east, north in TRAFFIC_AREAS:
        units = [int(v * 3600000) & 0xFFFFFFFF for v in (west, south, east, north)]
        out += struct.pack("<5I", area_id, *units)
    return bytes(out)


def line(item_id, data):
    return "%-4d stored bytes  %s" % (item_id, " ".join("%02x" % b for b in data))


def text_line(item_id, text):
    return "%-4d stored text   %s" % (item_id, text)


def traffic_lines():
    return [text_line(100, TRAFFIC_PROTOCOL_A), text_line(101, TRAFFIC_PROTOCOL_B), line(110, item110()),
            text_line(120, TRAFFIC_SERVICE_PATH)]


if __name__ == "__main__":
    print("\n".join(traffic_lines()) if sys.argv[1:] == ["tr"] else line(20, item20()))
