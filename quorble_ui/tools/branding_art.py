#!/usr/bin/env python3
"""Draws the product's artwork: the application icon (1024 x 1024), the logo
(1024 x 1024), the welcome banner (1500 x 500) and the hicolor icons. The
mark is a ring with a tail (a "Q") and an orange keyframe diamond. Shapes
are signed distance fields, anti-aliased over one pixel; no imaging library
is needed. Run from the repository root:
    python3 quorble_ui/tools/branding_art.py quorble_ui/assets/branding
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def over(dst, src, coverage):
    """Straight-alpha source over straight-alpha destination."""
    sa = src[3] * coverage
    da = dst[3]
    oa = sa + da * (1.0 - sa)
    if oa <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    rgb = tuple((src[i] * sa + dst[i] * da * (1.0 - sa)) / oa for i in range(3))
    return rgb + (oa,)


def sd_round_box(x, y, cx, cy, half, radius):
    qx = abs(x - cx) - half + radius
    qy = abs(y - cy) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_ring(x, y, cx, cy, r, half_width):
    return abs(math.hypot(x - cx, y - cy) - r) - half_width


def sd_capsule(x, y, ax, ay, bx, by, half_width):
    pax, pay = x - ax, y - ay
    bax, bay = bx - ax, by - ay
    h = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay))
    return math.hypot(pax - bax * h, pay - bay * h) - half_width


def sd_diamond(x, y, cx, cy, r):
    return (abs(x - cx) + abs(y - cy) - r) / math.sqrt(2.0)


WHITE = (0.96, 0.95, 1.0, 1.0)
ORANGE = (1.0, 0.647, 0.239, 1.0)
TOP = (0.169, 0.184, 0.42, 1.0)
BOTTOM = (0.416, 0.247, 0.816, 1.0)


def mark(color, x, y, px):
    """The mark in a unit square; px is one pixel in unit lengths."""
    d_ring = sd_ring(x, y, 0.47, 0.47, 0.25, 0.0425)
    d_tail = sd_capsule(x, y, 0.66, 0.66, 0.76, 0.76, 0.0425)
    d_q = min(d_ring, d_tail)
    color = over(color, WHITE, clamp01(0.5 - d_q / px))
    d_key = sd_diamond(x, y, 0.77, 0.23, 0.085)
    return over(color, ORANGE, clamp01(0.5 - d_key / px))


def icon_pixel(x, y, px, background=True):
    color = (0.0, 0.0, 0.0, 0.0)
    if background:
        d_bg = sd_round_box(x, y, 0.5, 0.5, 0.44, 0.2)
        color = over(color, mix(TOP, BOTTOM, clamp01((y - 0.06) / 0.88)), clamp01(0.5 - d_bg / px))
    return mark(color, x, y, px)


def draw_square(size, background):
    px = 1.0 / size
    rows = []
    for j in range(size):
        y = (j + 0.5) * px
        row = bytearray()
        for i in range(size):
            c = icon_pixel((i + 0.5) * px, y, px, background)
            row += bytes(int(round(clamp01(v) * 255.0)) for v in c)
        rows.append(row)
    return rows


def draw_banner(width, height):
    rows = []
    left = (0.118, 0.125, 0.251, 1.0)
    right = (0.231, 0.165, 0.47, 1.0)
    scale = height * 0.8  # the mark's square, in pixels
    ox, oy = height * 0.1 + 40, height * 0.1
    tracks = [(0.30, 0.52, 0.86), (0.42, 0.60, 0.80), (0.54, 0.45, 0.92), (0.66, 0.58, 0.74)]
    for j in range(height):
        row = bytearray()
        for i in range(width):
            x, y = i + 0.5, j + 0.5
            color = mix(left, right, x / width)
            # timeline tracks with keyframes
            for k, (ty, start, end) in enumerate(tracks):
                cy = ty * height
                d_bar = sd_capsule(x, y, start * width, cy, end * width, cy, 7.0)
                color = over(color, (0.55, 0.5, 0.95, 0.55), clamp01(0.5 - d_bar))
                for f in (start, (start + end) / 2, end):
                    d_key = sd_diamond(x, y, f * width, cy, 20.0)
                    color = over(color, ORANGE if k % 2 == 0 else WHITE, clamp01(0.5 - d_key))
            u, v = (x - ox) / scale, (y - oy) / scale
            if -0.05 <= u <= 1.05 and -0.05 <= v <= 1.05:
                color = mark(color, u, v, 1.0 / scale)
            row += bytes(int(round(clamp01(c) * 255.0)) for c in color)
        rows.append(row)
    return rows


def main():
    out = sys.argv[1]
    write_png(os.path.join(out, "app_icon.png"), 1024, 1024, draw_square(1024, True))
    write_png(os.path.join(out, "logo.png"), 1024, 1024, draw_square(1024, False))
    write_png(os.path.join(out, "welcome_banner.png"), 1500, 500, draw_banner(1500, 500))
    for size in (16, 24, 32, 48, 64, 128, 256, 512):
        write_png(os.path.join(out, "hicolor", f"{size}x{size}", "apps", "quorble.png"), size, size,
                  draw_square(size, True))


if __name__ == "__main__":
    main()
