#!/usr/bin/env python3
"""Draws content/textures/ui/share_logo.png, the badge stamped on shared screenshots: the
game's name in blocky letters on a dark band, beside a ball. Opaque where it must read,
half-opaque (alpha above 0.5: it darkens the picture beneath) around the band, and
clear elsewhere. Run from the repository root."""
import math
import os
import struct
import sys
import zlib

W, H = 420, 96

# 5x7 letters, one string of five bits per row.
FONT = {
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}


def draw():
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    # The band: a rounded rectangle, dark and three-quarters opaque (multiplies the shot).
    r = 30
    for y in range(H):
        for x in range(W):
            cx = min(max(x, r), W - 1 - r)
            cy = min(max(y, r), H - 1 - r)
            if math.hypot(x - cx, y - cy) <= r:
                px[y][x] = (40, 60, 110, 190)

    # The ball: an opaque sphere with a highlight.
    bx, by, br = 52, H // 2, 32
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - bx, y - by)
            if d <= br:
                shade = 1 - 0.55 * d / br
                hi = max(0.0, 1 - math.hypot(x - bx + 11, y - by + 11) / 14)
                c = (int(min(255, 57 * shade + 200 * hi)), int(min(255, 208 * shade + 47 * hi)),
                     int(min(255, 255 * shade)), 255)
                px[y][x] = c

    # The name, opaque white with a cyan underline.
    scale = 8
    x = 104
    top = (H - 7 * scale) // 2
    for ch in "KELVORA":
        rows = FONT[ch]
        for ry, bits in enumerate(rows):
            for rx, b in enumerate(bits):
                if b == "1":
                    for yy in range(scale):
                        for xx in range(scale):
                            px[top + ry * scale + yy][x + rx * scale + xx] = (255, 255, 255, 255)
        x += 6 * scale - 6
    for yy in range(top + 7 * scale + 3, top + 7 * scale + 6):
        for xx in range(104, x - 6):
            px[yy][xx] = (57, 208, 255, 255)
    return px


def png(px):
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    path = os.path.join(root, "content", "textures", "ui", "share_logo.png")
    with open(path, "wb") as f:
        f.write(png(draw()))
    print("wrote", path)


if __name__ == "__main__":
    main()
