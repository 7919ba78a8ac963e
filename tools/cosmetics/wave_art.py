"""The wave border's art: one loop of a wave that swells over the upper arc of the sea band, breaks
and rolls clockwise along it. wave.json describes the loop and two size classes ("card" and
"chat", the chat one at half scale); profile.bin holds the sea edge's height per frame and sample
(int16, little-endian, frame-major, the surface and the surface under the open curl interleaved);
each class has one page of curl sprites, one per breaking frame.

Heights are fractions of the calm sea radius. The first FIRST frames are the swell (no picture).
"""

import math
import struct

FRAMES = 60
FIRST = 20
SAMPLES = 48
A0, A1 = -2.7, -0.45
SCALE = 0.3 / 32767
STILL = 38
FPS = 10.0
PERIOD = 6.0
SEA = 100.0  # the card clip's calm sea radius in pixels
CELL = 64    # the card sprite's side
COLUMNS = 8


def crest(f):
    """Where the crest stands along the arc (0..1), how high and how far it broke (0..1)."""
    p = f / (FRAMES - 1)
    u = 0.12 + 0.76 * p
    rise = min(1.0, p / 0.42)
    broken = max(0.0, (f - FIRST) / (FRAMES - FIRST))
    height = 0.22 * (rise ** 1.5) * (1 - 0.65 * broken ** 1.2)
    return u, height, broken


def heights(f):
    u0, h, broken = crest(f)
    width = 0.1 + 0.05 * broken
    surface, curl = [], []
    for j in range(SAMPLES):
        u = j / (SAMPLES - 1)
        d = (u - u0) / width
        # The face is steeper ahead of the crest (clockwise) than behind it.
        g = math.exp(-d * d * (2.2 if d > 0 else 0.8))
        surface.append(h * g)
        curl.append(h * g * 0.35 - 0.02 * g)
    return surface, curl


def profile():
    out = bytearray()
    for f in range(FRAMES):
        surface, curl = heights(f)
        for j in range(SAMPLES):
            for v in (surface[j], curl[j]):
                out += struct.pack("<h", max(-32768, min(32767, int(round(v / SCALE)))))
    return bytes(out)


def _curl_sprite(f, scale):
    """RGBA rows of the curl of frame f, its sprite box at `cell` px, and where the box lies."""
    cell = int(CELL * scale)
    sea = SEA * scale
    u, h, broken = crest(f)
    angle = A0 + u * (A1 - A0)
    tip = sea * (1 + h)
    px, py = math.cos(angle) * tip, math.sin(angle) * tip  # relative to the ring centre
    ahead = (-math.sin(angle), math.cos(angle))            # clockwise along the ring
    out = (math.cos(angle), math.sin(angle))
    size = (10 + 9 * (1 - broken)) * scale
    left, top = px - cell / 2, py - cell / 2
    pixels = []
    for y in range(cell):
        row = []
        for x in range(cell):
            qx, qy = left + x + 0.5 - px, top + y + 0.5 - py
            a = qx * ahead[0] + qy * ahead[1]      # along the travel
            b = qx * out[0] + qy * out[1]          # outward
            # The lip: a disc leaning ahead, hollowed by a smaller disc under it.
            lip = math.hypot(a - 0.35 * size, b + 0.1 * size) - size * 0.75
            hollow = math.hypot(a - 0.55 * size, b + 0.55 * size) - size * 0.5
            d = max(lip, -hollow)
            cover = max(0.0, min(1.0, 0.5 - d))
            # Spray ahead of the lip once it broke.
            spray = 0.0
            for k in range(5):
                sx = (0.9 + 0.25 * k) * size * (0.4 + broken)
                sy = (0.2 - 0.12 * k) * size
                r = (0.16 - 0.02 * k) * size
                spray = max(spray, max(0.0, min(1.0, 0.5 - (math.hypot(a - sx, b - sy) - r))) * broken)
            foam = max(0.0, min(1.0, (b + 0.1 * size) / (0.9 * size) + 0.3))
            colour = [28 + (244 - 28) * foam, 138 + (251 - 138) * foam, 160 + (252 - 160) * foam]
            alpha = cover * 0.95
            if spray > alpha:
                colour, alpha = [244, 251, 252], spray * 0.8
            row.append((int(colour[0]), int(colour[1]), int(colour[2]), int(round(255 * alpha))))
        pixels.append(row)
    return pixels, cell, (left, top)


def page(png, scale):
    """The page of one class as PNG bytes and its frame objects."""
    count = FRAMES - FIRST
    rows = (count + COLUMNS - 1) // COLUMNS
    cell = int(CELL * scale)
    width, height = COLUMNS * cell, rows * cell
    canvas = [[(0, 0, 0, 0)] * width for _ in range(height)]
    frames = []
    centre = 2 * SEA * scale
    for i, f in enumerate(range(FIRST, FRAMES)):
        pixels, side, (left, top) = _curl_sprite(f, scale)
        x0, y0 = (i % COLUMNS) * cell, (i // COLUMNS) * cell
        for y in range(side):
            canvas[y0 + y][x0:x0 + side] = pixels[y]
        u, _, broken = crest(f)
        open_from = max(0.0, u - 0.1 * (0.3 + broken))
        frames.append({"k": f, "page": 0, "x": x0, "y": y0, "w": side, "h": side,
                       "dx": round(centre + left, 3), "dy": round(centre + top, 3),
                       "u0": round(open_from, 4), "u1": round(u + 0.02, 4)})
    data = png(width, height, lambda x, y: canvas[y][x])
    return data, frames, centre


def describe(card_frames, chat_frames, card_centre, chat_centre):
    def clip(name, file, frames, centre, scale):
        return {"name": name, "cx": centre, "cy": centre, "sea": SEA * scale, "pages": [{"file": file}],
                "frames": frames}

    return {
        "loop": {"period": PERIOD, "fps": FPS, "frames": FRAMES, "a0": A0, "a1": A1, "samples": SAMPLES,
                 "scale": SCALE, "still": STILL},
        "classes": [clip("card", "wave_card.png", card_frames, card_centre, 1),
                    clip("chat", "wave_chat.png", chat_frames, chat_centre, 0.5)],
    }
