#!/usr/bin/env python3
"""Draws content/video/heart_refill/, the short looping clip the out-of-lives offer plays:
a heart that fills up from the bottom, beats once when full and empties again. Frames are
PNG pictures (frame_000.png ...) beside clip.json, which gives their count and rate. Run
from the repository root."""
import json
import math
import os
import struct
import zlib

SIZE = 128
FRAMES = 36
FPS = 12
SS = 3  # samples per pixel side, for smooth edges


def inside_heart(x, y):
    # The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y up, about 1.2 units wide.
    a = x * x + y * y - 1
    return a * a * a - x * x * y * y * y <= 0


def frame(i):
    t = i / FRAMES
    # Fill rises over the first two thirds, holds with a beat, then drains quickly.
    if t < 0.6:
        level = t / 0.6
        beat = 1.0
    elif t < 0.8:
        level = 1.0
        beat = 1.0 + 0.08 * math.sin((t - 0.6) / 0.2 * math.pi)
    else:
        level = 1.0 - (t - 0.8) / 0.2
        beat = 1.0
    px = []
    for py in range(SIZE):
        row = []
        for pxl in range(SIZE):
            red = rim = 0
            for sy in range(SS):
                for sx in range(SS):
                    u = (pxl + (sx + 0.5) / SS) / SIZE
                    v = 1 - (py + (sy + 0.5) / SS) / SIZE
                    x = (u - 0.5) * 2.9 / beat
                    y = (v - 0.47) * 2.9 / beat
                    if inside_heart(x, y):
                        # Fill height in the heart's own span (-1 .. 1.15).
                        if (y + 1.0) / 2.15 <= level:
                            red += 1
                        else:
                            rim += 1
            n = SS * SS
            cover = (red + rim) / n
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            fr = red / (red + rim)
            r = int(255 * fr + 90 * (1 - fr))
            g = int(77 * fr + 32 * (1 - fr))
            b = int(109 * fr + 48 * (1 - fr))
            row.append((r, g, b, int(255 * cover)))
        px.append(row)
    return px


def png(px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.join("content", "video", "heart_refill")
    os.makedirs(root, exist_ok=True)
    for i in range(FRAMES):
        with open(os.path.join(root, "frame_%03d.png" % i), "wb") as f:
            f.write(png(frame(i)))
    with open(os.path.join(root, "clip.json"), "w") as f:
        json.dump({"frames": FRAMES, "fps": FPS, "loop": True}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
