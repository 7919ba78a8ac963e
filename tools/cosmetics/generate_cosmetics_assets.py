#!/usr/bin/env python3
"""Writes the shipped cosmetics data: the catalogue of every built-in cosmetic id, the picture
cosmetics' index with one picture per family (the profile effect animated), and those pictures;
the angel wings border's two wing pages and their wings.json (angel_wings_art.py); the wave
border's loop, profile and two curl pages (wave_art.py).

    tools/cosmetics/generate_cosmetics_assets.py [--out app/assets/cosmetics]

The output is committed; run this again after changing the lists below. Pictures are drawn here
from simple shapes (no image library needed): PNG for still pictures, GIF for the animated one.
"""

import argparse
import json
import math
import os
import struct
import zlib

import angel_wings_art
import wave_art

BUILT_IN = {
    "border": "angelwings arcane aurora clockwork cloudnine crescent dragoncoil ember fairylights frost galaxy "
    "gold holly horizon jackolantern koi neon prism sakura soulfire storm sweetheart thornrose toadstool wave "
    "whitethorn",
    "avatar_effect": "antlers bats bunnyears catears crown dragon fairies foxears foxfire ghosts gingercat glitch "
    "goggles halo hearts holocat horns melody midnightcat monarch moonglow moonphases orbit puppyears raincloud "
    "refraction rosepetals sparkle wolfears",
    "profile_effect": "aurora bubbles butterflies confetti dandelion datastream embers fireflies fireworks "
    "jellyfish lanterns leaves lightleak moonbeams nightfall pumpkins rain rosefall sakura snow starfall sunbeams",
    "bubble": "aqua circuit comic ember frost gilded holofoil lace letter moonfiligree neon pixel rivets rosewater "
    "runes sakura silverlining slime snowcap spiderweb stainedglass starlit vines whiskers",
    "card_frame": "briar cathedral foiledge frost gearworks gilded grimoire neon questlog sakura seafoam "
    "silverfiligree starlight stringlights",
    "nameplate": "aurora cloudsea dragonhide glacier hearth hollow inkpeaks meadow midnightsparks nebula neonalley "
    "reef sakura synthwave tide velvet village",
    "name_font": "boldscript script boldgothic gothic outline bold italic bolditalic sans sansbold sansitalic "
    "sansbolditalic typewriter smallcaps wide circled blackcircled squared parens strike slash underline "
    "doubleunderline upsidedown tiny overline doubleoverline wavy sparkling crossabove crossbelow arrowbelow "
    "starsbelow ringsbelow fauxrussian fauxgreek brush currency",
    "name_frame": "flourish starwave corners sparkles wings bubbletrail swords boldbrackets hollowbrackets swirls "
    "stars openhearts flowers moons angles softbrackets stardust",
}

PREFIX = {
    "border": "border.",
    "avatar_effect": "avatar.",
    "profile_effect": "profile.",
    "bubble": "bubble.",
    "card_frame": "card.",
    "nameplate": "nameplate.",
    "name_font": "font.",
    "name_frame": "frame.",
}

BASE_PRICE = {
    "border": 120,
    "avatar_effect": 150,
    "profile_effect": 200,
    "bubble": 80,
    "card_frame": 140,
    "nameplate": 100,
    "name_font": 60,
    "name_frame": 40,
}

NAMES = {
    "font.boldscript": "Bold Script", "font.boldgothic": "Bold Gothic", "font.bolditalic": "Bold Italic",
    "font.sansbold": "Sans Bold", "font.sansitalic": "Sans Italic", "font.sansbolditalic": "Sans Bold Italic",
    "font.smallcaps": "Small Caps", "font.blackcircled": "Black Circled", "font.doubleunderline": "Double Underline",
    "font.upsidedown": "Upside Down", "font.doubleoverline": "Double Overline", "font.crossabove": "Cross Above",
    "font.crossbelow": "Cross Below", "font.arrowbelow": "Arrow Below", "font.starsbelow": "Stars Below",
    "font.ringsbelow": "Rings Below", "font.fauxrussian": "Faux Cyrillic", "font.fauxgreek": "Faux Greek",
    "frame.starwave": "Star Wave", "frame.bubbletrail": "Bubble Trail", "frame.boldbrackets": "Bold Brackets",
    "frame.hollowbrackets": "Hollow Brackets", "frame.openhearts": "Open Hearts", "frame.softbrackets": "Soft Brackets",
    "border.angelwings": "Angel Wings", "border.cloudnine": "Cloud Nine", "border.dragoncoil": "Dragon Coil",
    "border.fairylights": "Fairy Lights", "border.jackolantern": "Jack-o'-Lantern", "border.soulfire": "Soul Fire",
    "border.thornrose": "Thorn Rose", "border.whitethorn": "White Thorn", "border.lunarhalo": "Lunar Halo",
    "avatar.bunnyears": "Bunny Ears", "avatar.catears": "Cat Ears", "avatar.foxears": "Fox Ears",
    "avatar.foxfire": "Fox Fire", "avatar.gingercat": "Ginger Cat", "avatar.holocat": "Holo Cat",
    "avatar.midnightcat": "Midnight Cat", "avatar.moonglow": "Moon Glow", "avatar.moonphases": "Moon Phases",
    "avatar.puppyears": "Puppy Ears", "avatar.raincloud": "Rain Cloud", "avatar.rosepetals": "Rose Petals",
    "avatar.wolfears": "Wolf Ears", "avatar.stickerstar": "Sticker Star",
    "profile.datastream": "Data Stream", "profile.lightleak": "Light Leak", "profile.moonbeams": "Moon Beams",
    "profile.rosefall": "Rose Fall", "profile.starfall": "Star Fall", "profile.sunbeams": "Sun Beams",
    "profile.glitter": "Glitter",
    "bubble.moonfiligree": "Moon Filigree", "bubble.rosewater": "Rose Water", "bubble.silverlining": "Silver Lining",
    "bubble.snowcap": "Snow Cap", "bubble.spiderweb": "Spider Web", "bubble.stainedglass": "Stained Glass",
    "bubble.washi": "Washi Tape",
    "card.foiledge": "Foil Edge", "card.questlog": "Quest Log", "card.seafoam": "Sea Foam",
    "card.silverfiligree": "Silver Filigree", "card.stringlights": "String Lights", "card.polaroid": "Instant Photo",
    "nameplate.cloudsea": "Cloud Sea", "nameplate.dragonhide": "Dragon Hide", "nameplate.inkpeaks": "Ink Peaks",
    "nameplate.midnightsparks": "Midnight Sparks", "nameplate.neonalley": "Neon Alley",
    "nameplate.watercolor": "Watercolour",
}


def name_of(item_id):
    return NAMES.get(item_id, item_id.split(".", 1)[1].capitalize())


def price_of(kind, item_id):
    spread = sum(ord(c) for c in item_id) % 5  # a little variety, the same on every run
    return BASE_PRICE[kind] + 10 * spread


# ---- pictures ----------------------------------------------------------------------------------

def png(width, height, pixel):
    """An RGBA PNG; pixel(x, y) answers (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def gif(width, height, frames, palette, delay_cs):
    """An endlessly looping GIF; frames are lists of palette indices (0 is transparent)."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # 256-colour global table
    for i in range(256):
        out += bytes(palette[i] if i < len(palette) else (0, 0, 0))
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay_cs, 0, 0)  # restore to background
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += bytes([8]) + sub_blocks(lzw(frame))
    out += b"\x3B"
    return bytes(out)


def lzw(indices):
    # Only literal codes, with a clear code before the table would grow past 9-bit codes: larger
    # than a real encoder's output, and valid.
    clear, end = 256, 257
    bits, buffer, count = [], 0, 0

    def emit(code):
        nonlocal buffer, count
        buffer |= code << count
        count += 9
        while count >= 8:
            bits.append(buffer & 0xFF)
            buffer >>= 8
            count -= 8

    emit(clear)
    since_clear = 0
    for index in indices:
        if since_clear == 254:
            emit(clear)
            since_clear = 0
        emit(index)
        since_clear += 1
    emit(end)
    if count:
        bits.append(buffer & 0xFF)
    return bytes(bits)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out.append(len(piece))
        out += piece
    out.append(0)
    return bytes(out)


def lunar_halo_picture(size):
    # The lunar halo: a silver-blue crescent round a transparent hole of 0.6 of the width, thick on the
    # left and fading out towards the right (where the painter runs its comet along a hairline ring),
    # with a faint beaded rim. In units of the width w from the centre: the hole's radius is 0.3, the
    # crescent's outer circle has radius 0.36 about (-0.109, -0.031), the circle the glint sweeps.
    w = float(size)
    c = size / 2

    def cover(x, y):
        # Coverage (0..1) of the crescent and the ring at one sample, and the crescent's depth.
        px = (x - c) / w
        py = (y - c) / w
        hole = math.hypot(px, py)
        outer = math.hypot(px + 0.109, py + 0.031)
        crescent = 1.0 if hole >= 0.3 and outer <= 0.36 else 0.0
        ring = 1.0 if abs(hole - 0.306) <= 0.0035 else 0.0
        depth = max(0.0, min(1.0, (0.36 - outer) / 0.07))
        return crescent, ring, depth

    def pixel(x, y):
        n = 4
        cres = ring = depth = 0.0
        for sy in range(n):
            for sx in range(n):
                a, b, d = cover(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                cres += a
                ring += b
                depth += d * a
        cres /= n * n
        ring /= n * n
        if cres > 0:
            depth /= cres * n * n
        # The crescent: a pale silver inner edge deepening to cool blue at its outer rim.
        light = (236, 242, 255)
        deep = (120, 146, 214)
        t = 1 - depth
        cr = [light[k] + (deep[k] - light[k]) * t for k in range(3)]
        ring_colour = (214, 224, 250)
        a_c = cres
        a_r = ring * 0.75 * (1 - a_c)
        alpha = a_c + a_r
        if alpha <= 0:
            return (0, 0, 0, 0)
        rgb = [(cr[k] * a_c + ring_colour[k] * a_r) / alpha for k in range(3)]
        return (int(round(rgb[0])), int(round(rgb[1])), int(round(rgb[2])), int(round(255 * alpha)))

    return png(size, size, pixel)


def star_picture(size):
    c = size / 2

    def pixel(x, y):
        a = math.atan2(y + 0.5 - c, x + 0.5 - c)
        r = math.hypot(x + 0.5 - c, y + 0.5 - c) / c
        edge = 0.55 + 0.35 * math.cos(5 * a)
        return (255, 214, 64, 255) if r <= edge else (0, 0, 0, 0)

    return png(size, size, pixel)


def wash_picture(width, height, top, bottom):
    def pixel(x, y):
        t = y / max(1, height - 1)
        wave = 0.08 * math.sin(x / width * 6.28 * 2)
        t = min(1, max(0, t + wave))
        return tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)

    return png(width, height, pixel)


def frame_picture(width, height, border, colour):
    def pixel(x, y):
        inside = border <= x < width - border and border <= y < height - border
        return (0, 0, 0, 0) if inside else colour

    return png(width, height, pixel)


def glitter_frames(width, height, count):
    palette = [(0, 0, 0), (255, 255, 255), (255, 224, 130), (180, 220, 255)]
    frames = []
    for f in range(count):
        frame = [0] * (width * height)
        for i in range(40):
            seed = (i * 7919 + 104729) % 65521
            x = (seed * 31) % width
            y = (seed * 17 + f * (3 + i % 4)) % height
            colour = 1 + i % 3
            for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
                px, py = x + dx, y + dy
                if 0 <= px < width and 0 <= py < height:
                    frame[py * width + px] = colour
        frames.append(frame)
    return gif(width, height, frames, palette, 8)


ART = [
    {"id": "border.lunarhalo", "kind": "border", "file": "lunarhalo.png", "size": (256, 256),
     "draw": lambda: lunar_halo_picture(256), "ring": {"hole": [0.5, 0.5, 0.6], "picture": 1.0, "reach_below": 0.1}},
    {"id": "avatar.stickerstar", "kind": "avatar_effect", "file": "stickerstar.png", "size": (96, 96),
     "draw": lambda: star_picture(96), "hat": {"rect": [0.35, -1.15, 0.8], "layer": "front"}},
    {"id": "nameplate.watercolor", "kind": "nameplate", "file": "watercolor.png", "size": (340, 100),
     "draw": lambda: wash_picture(340, 100, (120, 170, 230), (236, 180, 210)),
     "backdrop": {"focus": [0.5, 0.5], "calm": "#1E2A44", "dark": False, "calm_strength": 0.6}},
    {"id": "profile.glitter", "kind": "profile_effect", "file": "glitter.gif", "size": (170, 166), "animated": True,
     "draw": lambda: glitter_frames(170, 166, 6)},
    {"id": "card.polaroid", "kind": "card_frame", "file": "polaroid.png", "size": (180, 190),
     "draw": lambda: frame_picture(180, 190, 10, (250, 248, 240, 255))},
    {"id": "bubble.washi", "kind": "bubble", "file": "washi.png", "size": (304, 85),
     "draw": lambda: frame_picture(304, 85, 6, (240, 170, 120, 255))},
]

# Picture items the catalogue lists; the others arrive as the shop's offers.
ART_IN_CATALOGUE = {"border.lunarhalo", "avatar.stickerstar", "nameplate.watercolor", "profile.glitter",
                    "card.polaroid"}


def catalogue():
    items = []
    for kind, ids in BUILT_IN.items():
        for short in ids.split():
            item_id = PREFIX[kind] + short
            items.append({"kind": kind, "id": item_id, "name": name_of(item_id), "price": price_of(kind, item_id)})
    for art in ART:
        if art["id"] in ART_IN_CATALOGUE:
            items.append({"kind": art["kind"], "id": art["id"], "name": name_of(art["id"]),
                          "price": price_of(art["kind"], art["id"]), "still": not art.get("animated", False)})
    return {"animated_picture_credits": 15, "items": items}


def index():
    entries = []
    for art in ART:
        entry = {"format": 1, "id": art["id"], "kind": art["kind"], "picture": "assets/cosmetics/art/" + art["file"],
                 "width": art["size"][0], "height": art["size"][1]}
        if art.get("animated"):
            entry["animated"] = True
        for key in ("ring", "hat", "backdrop"):
            if key in art:
                entry[key] = art[key]
        entries.append(entry)
    return {"items": entries}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(root, "app", "assets", "cosmetics"))
    out = parser.parse_args().out
    os.makedirs(os.path.join(out, "art"), exist_ok=True)
    with open(os.path.join(out, "catalog.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue(), f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(out, "art", "index.json"), "w", encoding="utf-8") as f:
        json.dump(index(), f, indent=1)
        f.write("\n")
    for art in ART:
        with open(os.path.join(out, "art", art["file"]), "wb") as f:
            f.write(art["draw"]())
    os.makedirs(os.path.join(out, "angelwings"), exist_ok=True)
    with open(os.path.join(out, "angelwings", "wings.json"), "w", encoding="utf-8") as f:
        json.dump(angel_wings_art.wings_json(), f, indent=1)
        f.write("\n")
    wing_pages = {"wings_card.png": 1, "wings_chat.png": 0.5}
    for name, scale in wing_pages.items():
        with open(os.path.join(out, "angelwings", name), "wb") as f:
            f.write(angel_wings_art.page(png, scale))
    os.makedirs(os.path.join(out, "wave"), exist_ok=True)
    card_page, card_frames, card_centre = wave_art.page(png, 1)
    chat_page, chat_frames, chat_centre = wave_art.page(png, 0.5)
    wave_files = {"wave_card.png": card_page, "wave_chat.png": chat_page, "profile.bin": wave_art.profile()}
    for name, data in wave_files.items():
        with open(os.path.join(out, "wave", name), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "wave", "wave.json"), "w", encoding="utf-8") as f:
        json.dump(wave_art.describe(card_frames, chat_frames, card_centre, chat_centre), f, indent=1)
        f.write("\n")
    with open(os.path.join(out, "cosmetics.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n')
        f.write('  <!-- Written by tools/cosmetics/generate_cosmetics_assets.py; read as "assets/cosmetics/...". -->\n')
        f.write('  <qresource prefix="/assets/cosmetics">\n    <file>catalog.json</file>\n')
        f.write('    <file>art/index.json</file>\n')
        for art in ART:
            f.write("    <file>art/%s</file>\n" % art["file"])
        f.write("    <file>angelwings/wings.json</file>\n")
        for name in wing_pages:
            f.write("    <file>angelwings/%s</file>\n" % name)
        f.write("    <file>wave/wave.json</file>\n")
        for name in wave_files:
            f.write("    <file>wave/%s</file>\n" % name)
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
