#!/usr/bin/env python3
"""Draws the logic package's marker images as small RGBA PNG files.

Run from this folder: python3 make_images.py. The PNGs are kept in the
repository, so the build needs no Python; rerun after changing a shape.
"""
import math
import struct
import zlib

SUPER = 4  # samples per pixel side


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) or None, sampled SUPER x SUPER per pixel."""
    out = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = shade(px + (sx + 0.5) / SUPER, py + (sy + 0.5) / SUPER)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SUPER * SUPER
            alpha = acc[3] / n
            if alpha > 0:
                out += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)]
            else:
                out += [0, 0, 0, 0]
    return out


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def direction_icon(fill, size=40):
    cx = cy = size / 2
    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        if inside_triangle(x, y, (cx, 1.0), (cx - 7, cy - 8), (cx + 7, cy - 8)):
            return fill + (255,)
        if d <= 10:
            return fill + (255,)
        if d <= 13:
            return (255, 255, 255, 255)
        return None
    return render(size, size, shade)


def dot_icon(fill, size=32):
    c = size / 2
    def shade(x, y):
        d = math.hypot(x - c, y - c)
        if d <= 9:
            return fill + (255,)
        if d <= 12:
            return (255, 255, 255, 255)
        return None
    return render(size, size, shade)


def pin(fill, width=24, height=30):
    cx, cy, r = width / 2, 11.0, 10.0
    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        if d <= 4:
            return (255, 255, 255, 255)
        if d <= r or inside_triangle(x, y, (cx - 7, cy + 7), (cx + 7, cy + 7), (cx, height - 1.0)):
            return fill + (255,)
        return None
    return render(width, height, shade)


BODY = (45, 52, 64, 235)  # the position bubble's body


def body_cap(left, width=8, height=48, radius=8.0):
    """A bubble end: the body colour with the outer corners rounded."""
    def shade(x, y):
        cx = radius if left else width - radius
        outer = x < cx if left else x > cx
        for cy in (radius, height - radius):
            near = y < cy if cy == radius else y > cy
            if outer and near and math.hypot(x - cx, y - cy) > radius:
                return None
        return BODY
    return render(width, height, shade)


def solid(width, height, colour):
    return render(width, height, lambda x, y: colour)


def bubble_button(fill, size=36):
    c = size / 2
    def shade(x, y):
        d = math.hypot(x - c, y - c)
        if d <= 5 or (abs(x - c) <= 2 and c - 11 <= y <= c + 11) or (abs(y - c) <= 2 and c - 11 <= x <= c + 11):
            return (255, 255, 255, 255)
        if d <= 16:
            return fill + (255,)
        return None
    return render(size, size, shade)


def bubble_pointer(width=24, body=48, height=56):
    """Clear over the body (the fill tiles lie beneath), the triangle below it."""
    def shade(x, y):
        if y < body:
            return None
        if inside_triangle(x, y, (0.0, body), (float(width), body), (width / 2, float(height))):
            return BODY
        return None
    return render(width, height, shade)


def main():
    images = {
        3000: (40, 40, direction_icon((30, 136, 229))),
        3001: (40, 40, direction_icon((144, 202, 249))),
        3002: (32, 32, dot_icon((30, 136, 229))),
        3003: (32, 32, dot_icon((144, 202, 249))),
        2003: (24, 30, pin((229, 57, 53))),
        2004: (24, 30, pin((67, 160, 71))),
        2043: (40, 40, direction_icon((251, 140, 0))),
        # Position bubble: button, pressed button, left and right caps, fill
        # tile (its height is the body's), separator, pointer (the picture's height).
        5101: (36, 36, bubble_button((30, 136, 229))),
        5102: (36, 36, bubble_button((21, 101, 192))),
        5103: (8, 48, body_cap(True)),
        5104: (8, 48, body_cap(False)),
        5105: (2, 48, solid(2, 48, BODY)),
        5106: (2, 36, solid(2, 36, (120, 130, 145, 255))),
        5107: (24, 56, bubble_pointer()),
    }
    for item, (w, h, pixels) in images.items():
        png("images/%d.png" % item, w, h, pixels)


if __name__ == "__main__":
    main()
