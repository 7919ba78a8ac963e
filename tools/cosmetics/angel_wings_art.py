"""The angel wings border's pictures: one page per size holding a left wing (its feathers, drawn as
layered soft ovals) and its shoulder, and wings.json describing both sizes and the breath.

Page space: the wing's root sits at the right of the page, its arm runs left to the wrist, and the
tip lies up and to the left (50 degrees above the arm), so that placed on an avatar the feathers hang outward and the lowest
stays above the avatar's bottom. The feathers layer is drawn in page space as it is placed (its
target equals its source); the shoulder is kept at the right of the page and placed over the root.
"""

import math

# The card size; the chat size is the same at half scale.
CARD = {
    "page": (384, 300),
    "root": (300.0, 210.0),
    "wrist": (200.0, 210.0),
    "tip": (300.0 - 240.0 * math.cos(math.radians(50)), 210.0 - 240.0 * math.sin(math.radians(50))),
    "wing": (0, 0, 316, 300, 0, 0),
    "shoulder": (320, 0, 64, 96, 264, 166),
}

BREATH = {"period": 4.8, "moments": [[0, 0], [1.6, 9], [2.4, 10], [4.0, 0.5], [4.8, 0]]}


def _feathers(scale):
    """Soft ovals (cx, cy, rx, ry, angle, shade) in drawing order, longest first."""
    rx0, ry0 = CARD["root"]
    tx, ty = CARD["tip"]
    out = []

    def arm(u):  # the leading edge from root (0) to tip (1), bowed upwards
        x = rx0 + (tx - rx0) * u
        y = ry0 + (ty - ry0) * u - 26 * math.sin(math.pi * u)
        return x, y

    # Primaries fanning from the outer half, from the tip inwards so the inner ones lie on top.
    for i in range(12):
        u = 1.0 - 0.55 * i / 11
        x, y = arm(u)
        length = 92 - 22 * (i / 11) ** 2
        angle = math.radians(158 - 50 * i / 11)
        out.append((x + 0.5 * length * math.cos(angle), y + 0.5 * length * math.sin(angle), 0.5 * length, 8.0,
                    angle, 0.9))
    # Secondaries from the wrist back to the root, hanging down.
    for i in range(9):
        u = 0.45 - 0.4 * i / 8
        x, y = arm(u)
        length = 62 - 16 * i / 8
        angle = math.radians(104 - 10 * i / 8)
        out.append((x + 0.5 * length * math.cos(angle), y + 0.5 * length * math.sin(angle), 0.5 * length, 9.0,
                    angle, 0.95))
    # Two rows of coverts along the arm, short and broad, over the roots of the long feathers.
    for row, (size, depth) in enumerate(((34, 0.5), (20, 0.35))):
        for i in range(16):
            u = 0.03 + 0.92 * i / 15
            x, y = arm(u)
            length = size * (1 - 0.35 * i / 15)
            angle = math.radians(98 + 40 * i / 15)
            out.append((x + depth * length * math.cos(angle), y + depth * length * math.sin(angle), 0.5 * length,
                        (8.5 - 2.5 * i / 15) * (1 - 0.2 * row), angle, 0.97 + 0.03 * row))
    return [(cx * scale, cy * scale, rx * scale, ry * scale, a, s) for cx, cy, rx, ry, a, s in out]


def _stamp(pixels, width, height, oval, offset=(0, 0), tint=(250, 248, 242)):
    cx, cy, rx, ry, angle, shade = oval
    ca, sa = math.cos(angle), math.sin(angle)
    reach = max(rx, ry) + 1
    x0, x1 = max(0, int(cx - reach)), min(width - 1, int(cx + reach) + 1)
    y0, y1 = max(0, int(cy - reach)), min(height - 1, int(cy + reach) + 1)
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u = (dx * ca + dy * sa) / rx
            v = (-dx * sa + dy * ca) / ry
            d = math.hypot(u, v)
            a = min(1.0, max(0.0, 0.5 + (1 - d) * min(rx, ry)))
            if a <= 0:
                continue
            # Pale at the shaft, a cool grey towards the edge and the tip.
            k = shade * (1 - 0.22 * d ** 3 - 0.08 * max(0.0, u))
            colour = (tint[0] * k, tint[1] * k, (tint[2] + 8 * d) * k)
            i = (y + offset[1]) * width + x + offset[0]
            r, g, b, old = pixels[i]
            out = a + old * (1 - a)
            if out > 0:
                pixels[i] = tuple((colour[c] * a + (r, g, b)[c] * old * (1 - a)) / out for c in range(3)) + (out,)


def page(png, scale):
    """The page of one size as PNG bytes (card at scale 1, chat at 0.5)."""
    width, height = (int(round(v * scale)) for v in CARD["page"])
    pixels = [(0.0, 0.0, 0.0, 0.0)] * (width * height)
    for oval in _feathers(scale):
        _stamp(pixels, width, height, oval)
    # The shoulder: a rounded lump over the root, kept in its own rectangle at the right of the page.
    sx, sy, sw, sh, dx, dy = (v * scale for v in CARD["shoulder"])
    rx0, ry0 = (v * scale for v in CARD["root"])
    lump = (rx0 - dx - 4 * scale, ry0 - dy + 6 * scale, 28 * scale, 22 * scale, math.radians(90), 0.97)
    region = [(0.0, 0.0, 0.0, 0.0)] * (int(sw) * int(sh))
    _stamp(region, int(sw), int(sh), lump)
    for y in range(int(sh)):
        for x in range(int(sw)):
            pixels[(int(sy) + y) * width + int(sx) + x] = region[y * int(sw) + x]

    def pixel(x, y):
        r, g, b, a = pixels[y * width + x]
        return (int(round(r)), int(round(g)), int(round(b)), int(round(255 * a)))

    return png(width, height, pixel)


def size_entry(name, scale):
    def pt(p):
        return [round(p[0] * scale, 3), round(p[1] * scale, 3)]

    def layer(values):
        return [round(v * scale, 3) for v in values]

    return {
        "page": name,
        "cell": [round(CARD["page"][0] * scale), round(CARD["page"][1] * scale)],
        "root": pt(CARD["root"]),
        "wrist": pt(CARD["wrist"]),
        "tip": pt(CARD["tip"]),
        "wing": layer(CARD["wing"]),
        "shoulder": layer(CARD["shoulder"]),
    }


def wings_json():
    return {"breath": BREATH, "sizes": {"card": size_entry("wings_card.png", 1), "chat": size_entry("wings_chat.png", 0.5)}}
