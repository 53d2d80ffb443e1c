#!/usr/bin/env python3
"""Draws the tutorial's ten pictures into content/textures/ui/tutorial0.png ...
tutorial9.png, one for each step text: what the text teaches, in the game's own
colours, with no words (the dialog's text is localised). Plain Python (zlib for the PNG),
4x4 supersampled shapes. Run it from the repository root."""
import math
import os
import struct
import sys
import zlib

W, H = 600, 400
SS = 4  # samples per pixel side

GEM = (64, 240, 255)
GOLD = (255, 200, 61)
DECK = (138, 158, 198)
EDGE = (112, 224, 255)
BALL = (232, 238, 248)
GREEN = (80, 255, 128)
RED = (255, 80, 96)
ORANGE = (255, 178, 46)
WHITE = (255, 255, 255)
BLUE = (58, 109, 240)
# The round's booster buttons.
JUMP_BLUE = (58, 162, 255)
SPEED_GOLD = (224, 165, 38)
SHIELD_TEAL = (47, 191, 159)


class Canvas:
    def __init__(self):
        self.px = [[0.0, 0.0, 0.0] for _ in range(W * H)]
        for y in range(H):
            t = y / H
            top, bottom = (10, 14, 34), (26, 31, 74)
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            for x in range(W):
                self.px[y * W + x] = list(c)
        # A few stars.
        seed = 7
        for _ in range(90):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            x = seed % W
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            y = seed % H
            b = 120 + seed % 120
            self.px[y * W + x] = [b, b, b + 20]

    def shape(self, inside, bbox, color, alpha=1.0, shade=None):
        x0, y0, x1, y1 = [int(v) for v in bbox]
        x0, y0 = max(0, x0 - 1), max(0, y0 - 1)
        x1, y1 = min(W - 1, x1 + 1), min(H - 1, y1 + 1)
        n = SS * SS
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / n
                c = shade(x + 0.5, y + 0.5) if shade else color
                p = self.px[y * W + x]
                for i in range(3):
                    p[i] = p[i] * (1 - a) + c[i] * a

    def circle(self, cx, cy, r, color, alpha=1.0, shade=None):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), color,
                   alpha, shade)

    def ring(self, cx, cy, r, w, color, alpha=1.0):
        self.shape(lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
                   (cx - r, cy - r, cx + r, cy + r), color, alpha)

    def poly(self, pts, color, alpha=1.0, shade=None):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), color, alpha, shade)

    def line(self, a, b, w, color, alpha=1.0):
        dx, dy = b[0] - a[0], b[1] - a[1]
        l = math.hypot(dx, dy) or 1
        nx, ny = -dy / l * w / 2, dx / l * w / 2
        self.poly([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)],
                  color, alpha)
        self.circle(a[0], a[1], w / 2, color, alpha)
        self.circle(b[0], b[1], w / 2, color, alpha)

    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color, alpha)

    def arrow(self, a, b, w, color, head=None):
        head = head or w * 2.6
        dx, dy = b[0] - a[0], b[1] - a[1]
        l = math.hypot(dx, dy)
        ux, uy = dx / l, dy / l
        base = (b[0] - ux * head, b[1] - uy * head)
        self.line(a, base, w, color)
        self.poly([b, (base[0] - uy * head * 0.7, base[1] + ux * head * 0.7),
                   (base[0] + uy * head * 0.7, base[1] - ux * head * 0.7)], color)

    def arc(self, cx, cy, r, a0, a1, w, color, head=True):
        steps = 28
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        for i in range(steps - (3 if head else 0)):
            self.line(pts[i], pts[i + 1], w, color)
        if head:
            self.arrow(pts[steps - 4], pts[steps], w, color)

    def save(self, path):
        raw = bytearray()
        for y in range(H):
            raw.append(0)
            for x in range(W):
                p = self.px[y * W + x]
                raw += bytes(max(0, min(255, int(round(v)))) for v in p) + b"\xff"
        def chunk(t, d):
            c = struct.pack(">I", len(d)) + t + d
            return c + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(png)
        os.replace(tmp, path)


# ---- the game's things ------------------------------------------------------------------

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def deck(c, x0, x1, y, depth=60, far_shrink=0.8, color=DECK):
    """A course deck seen from behind and above: a trapezoid with lit rims and a grid."""
    mid = (x0 + x1) / 2
    fx0, fx1 = mid + (x0 - mid) * far_shrink, mid + (x1 - mid) * far_shrink
    c.poly([(x0, y), (x1, y), (fx1, y - depth), (fx0, y - depth)], color,
           shade=lambda x, yy: mix(color, (60, 72, 110), (y - yy) / depth))
    c.poly([(x0, y), (x1, y), (x1, y + 12), (x0, y + 12)], (70, 86, 130))
    c.line((x0, y), (fx0, y - depth), 4, EDGE)
    c.line((x1, y), (fx1, y - depth), 4, EDGE)


def ball(c, x, y, r=34):
    c.circle(x + 6, y + r * 0.9, r * 0.9, (0, 0, 0), 0.25)
    c.circle(x, y, r, BALL, shade=lambda px, py: mix(BALL, (90, 100, 130),
                                                      min(1, math.hypot(px - (x - r * 0.35), py - (y - r * 0.35)) / (r * 1.6))))
    c.circle(x - r * 0.35, y - r * 0.4, r * 0.22, WHITE, 0.8)


def gem(c, x, y, s=22):
    c.circle(x, y, s * 1.6, GEM, 0.12)
    c.poly([(x, y - s), (x + s * 0.8, y), (x, y + s), (x - s * 0.8, y)], GEM)
    c.poly([(x, y - s * 0.55), (x + s * 0.4, y), (x, y + s * 0.55), (x - s * 0.4, y)], (216, 255, 255))


def coin(c, x, y, r=30):
    c.circle(x, y, r, GOLD)
    c.ring(x, y, r * 0.78, r * 0.12, (200, 140, 20))
    c.rect(x - r * 0.12, y - r * 0.45, x + r * 0.12, y + r * 0.45, (200, 140, 20))


def clock(c, x, y, r=48, left=0.75, color=GREEN):
    c.circle(x, y, r, (20, 28, 60))
    if left > 0:
        steps = max(2, int(40 * left))
        pts = [(x, y)] + [(x + r * 0.86 * math.sin(2 * math.pi * left * i / steps),
                           y - r * 0.86 * math.cos(2 * math.pi * left * i / steps)) for i in range(steps + 1)]
        c.poly(pts, color, 0.85)
    c.ring(x, y, r, r * 0.14, WHITE)
    c.line((x, y), (x, y - r * 0.6), 6, WHITE)
    c.line((x, y), (x + r * 0.4, y + r * 0.1), 6, WHITE)
    c.rect(x - r * 0.2, y - r * 1.3, x + r * 0.2, y - r * 1.05, WHITE)


def stick(c, x, y, r=62, dx=0, dy=-1):
    c.circle(x, y, r, WHITE, 0.18)
    c.ring(x, y, r, 5, WHITE, 0.7)
    c.circle(x + dx * r * 0.45, y + dy * r * 0.45, r * 0.42, WHITE, 0.9)


def booster(c, x, y, color, symbol):
    c.circle(x, y, 44, color)
    c.ring(x, y, 44, 5, WHITE, 0.8)
    symbol(x, y)


def checkpoint_pillars(c, x, y, color=GREEN):
    for px in (x - 70, x + 70):
        c.rect(px - 9, y - 110, px + 9, y, color)
        c.circle(px, y - 112, 14, color)


# ---- the pictures -----------------------------------------------------------------------

def phone(c, x, y, tilt=-18):
    """A phone held in landscape, tilted forward, with curved arrows for the tilt."""
    a = math.radians(tilt)
    def at(px, py):
        return (x + px * math.cos(a) - py * math.sin(a), y + px * math.sin(a) + py * math.cos(a))
    c.poly([at(-62, -34), at(62, -34), at(62, 34), at(-62, 34)], (200, 210, 235))
    c.poly([at(-52, -26), at(52, -26), at(52, 26), at(-52, 26)], (24, 34, 70))
    c.circle(*at(0, 0), 9, BALL)
    c.arc(x, y, 84, 200, 250, 6, ORANGE)
    c.arc(x, y, 84, 20, 70, 6, ORANGE)


def p0(c):  # roll the ball and take two gems, with the stick or by tilting
    deck(c, 170, 430, 360, 260, 0.35)
    gem(c, 300, 140, 18)
    gem(c, 300, 215, 24)
    ball(c, 300, 305, 36)
    c.arrow((300, 262), (300, 240), 8, ORANGE)
    stick(c, 88, 300, 58, 0, -1)
    phone(c, 512, 300)


def p1(c):  # turn the camera to find gems aside
    deck(c, 60, 540, 330, 130, 0.7)
    ball(c, 300, 270, 34)
    gem(c, 110, 250, 22)
    gem(c, 490, 250, 22)
    c.arc(300, 255, 120, 200, 340, 9, ORANGE)
    c.line((220, 90), (380, 90), 10, WHITE, 0.6)
    c.arrow((220, 90), (400, 90), 8, WHITE)
    c.circle(220, 90, 16, WHITE, 0.9)


def p2(c):  # coins buy things in the shop
    for i, (x, y) in enumerate([(130, 250), (210, 200), (290, 250)]):
        coin(c, x, y, 42)
    c.arrow((350, 225), (410, 225), 10, WHITE)
    # A shop bag.
    c.poly([(430, 170), (550, 170), (565, 320), (415, 320)], ORANGE)
    c.ring(490, 170, 34, 8, ORANGE)
    c.rect(450, 150, 530, 172, (20, 28, 60))
    c.rect(450, 168, 530, 172, ORANGE)
    coin(c, 490, 250, 26)


def p3(c):  # clocks give extra time
    deck(c, 120, 480, 360, 160, 0.6)
    ball(c, 200, 300, 32)
    c.arrow((240, 300), (290, 280), 8, ORANGE)
    clock(c, 380, 210, 62, 0.85)
    c.rect(455, 120, 525, 136, GREEN)
    c.rect(482, 93, 498, 163, GREEN)


def p4(c):  # mind the edges: a fall goes back to the checkpoint
    deck(c, 40, 360, 330, 150, 0.75)
    checkpoint_pillars(c, 150, 280)
    c.arc(280, 250, 150, 20, -150, 7, GREEN)
    ball(c, 470, 300, 30)
    c.arrow((420, 220), (462, 262), 7, WHITE)
    c.arrow((470, 340), (470, 390), 8, RED)


def p5(c):  # the jump booster clears gaps
    deck(c, 20, 250, 340, 70, 0.9)
    deck(c, 350, 580, 340, 70, 0.9)
    pts = [(150 + 300 * t, 300 - 220 * t * (1 - t) * 1.6) for t in [i / 12 for i in range(13)]]
    for i in range(0, 12, 2):
        c.line(pts[i], pts[i + 1], 6, WHITE, 0.7)
    ball(c, 300, 175, 32)
    booster(c, 520, 90, JUMP_BLUE, lambda x, y: c.arrow((x, y + 22), (x, y - 26), 10, WHITE))


def p6(c):  # speed and shield
    for i, y in enumerate([170, 200, 230]):
        c.line((40 + i * 15, y), (150 + i * 5, y), 8, GOLD, 0.8)
    ball(c, 190, 200, 36)
    booster(c, 190, 320, SPEED_GOLD, lambda x, y: [c.arrow((x - 24, y), (x + 6, y), 8, WHITE),
                                            c.arrow((x - 4, y), (x + 26, y), 8, WHITE)])
    # The shielded ball beside a live band.
    c.rect(330, 265, 570, 285, (120, 220, 255))
    for x in range(345, 570, 40):
        c.poly([(x, 262), (x + 18, 240), (x + 10, 250), (x + 26, 228), (x + 8, 246), (x + 14, 238)], (200, 245, 255))
    c.circle(450, 190, 58, (120, 200, 255), 0.3)
    c.ring(450, 190, 58, 6, (160, 220, 255))
    ball(c, 450, 195, 34)
    booster(c, 450, 340, SHIELD_TEAL, lambda x, y: c.poly([(x - 20, y - 22), (x + 20, y - 22), (x + 18, y + 4), (x, y + 24),
                                                    (x - 18, y + 4)], WHITE))


def p7(c):  # five gems against the clock
    for i in range(5):
        gem(c, 80 + i * 75, 150 + (i % 2) * 50, 24)
    clock(c, 490, 250, 70, 1.0, ORANGE)
    ball(c, 240, 310, 34)


def p8(c):  # done: on to a round
    for i in range(12):
        a = 2 * math.pi * i / 12
        c.line((300 + 70 * math.cos(a), 200 + 70 * math.sin(a)), (300 + 150 * math.cos(a), 200 + 150 * math.sin(a)),
               7, GOLD, 0.5)
    star = [(300 + (100 if k % 2 == 0 else 42) * math.sin(math.pi * k / 5),
             200 - (100 if k % 2 == 0 else 42) * math.cos(math.pi * k / 5)) for k in range(10)]
    c.poly(star, GOLD)
    c.arrow((420, 330), (540, 330), 12, WHITE)
    ball(c, 370, 330, 26)


def p9(c):  # time's up: again
    clock(c, 230, 210, 90, 0.0, RED)
    c.ring(230, 210, 90, 12, RED)
    c.arc(440, 210, 70, -60, 250, 12, ORANGE)
    for i in range(3):
        gem(c, 400 + i * 40, 330, 14)


PICTURES = [p0, p1, p2, p3, p4, p5, p6, p7, p8, p9]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    out = os.path.join(root, "content", "textures", "ui")
    os.makedirs(out, exist_ok=True)
    only = [int(a) for a in sys.argv[2:]]
    for i, draw in enumerate(PICTURES):
        if only and i not in only:
            continue
        c = Canvas()
        draw(c)
        c.save(os.path.join(out, "tutorial%d.png" % i))
        print("wrote tutorial%d.png" % i)


if __name__ == "__main__":
    main()
