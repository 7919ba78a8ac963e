#!/usr/bin/env python3
"""Writes the pictures and sounds of the stand-in's seeded world into testing/fake_service/seed/files/.

The files are committed; run this again only to change them. Plain Python (zlib, struct, wave), no
packages: avatars are round faces on a coloured ground, pictures are landscapes, the voice
clip is a short spoken-like tone pattern.

    tools/seed_media/make_seed_media.py [OUT_DIR]
"""

import math
import os
import subprocess
import struct
import sys
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "testing", "fake_service", "seed", "files")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def avatar(path, ground, face, size=96):
    c = size / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        top = mix(ground, (255, 255, 255), 0.25)
        color = mix(top, ground, y / size)
        # Head and shoulders.
        if math.hypot(x - c, y - c * 0.8) < size * 0.2:
            color = face
        if y > c * 1.25 and math.hypot(x - c, y - size * 1.05) < size * 0.42:
            color = mix(face, (40, 40, 60), 0.35)
        if d > c - 1:
            color = mix(color, (255, 255, 255), 0.6)
        return color

    png(path, size, size, pixel)


def landscape(path, sky, hill, sun, width=960, height=600):
    # Drawn in picture units (160 across) and sampled 3 × 3 per pixel, so the sun and the ridge keep
    # smooth edges when a chat's background stretches the picture over a wide window.
    unit = 160.0 / width
    offsets = [(i + 0.5) / 3 - 0.5 for i in range(3)]

    def sample(u, v):
        color = mix(sky, (255, 255, 255), v / 100 * 0.6)
        if math.hypot(u - 120, v - 30) < 12:
            color = sun
        ridge = 62 + math.sin(u / 17.0) * 8 + math.sin(u / 7.0) * 3
        if v > ridge:
            color = mix(hill, (20, 30, 20), (v - ridge) / 100)
        return color

    def pixel(x, y):
        u0, v0 = (x + 0.5) * unit, (y + 0.5) * unit
        # Away from the sun's rim and the ridge one sample is the pixel.
        ridge = 62 + math.sin(u0 / 17.0) * 8 + math.sin(u0 / 7.0) * 3
        if abs(math.hypot(u0 - 120, v0 - 30) - 12) > unit and abs(v0 - ridge) > unit * 2:
            return sample(u0, v0)
        total = [0, 0, 0]
        for dy in offsets:
            for dx in offsets:
                c = sample(u0 + dx * unit, v0 + dy * unit)
                for i in range(3):
                    total[i] += c[i]
        return tuple(int(t / 9 + 0.5) for t in total)

    png(path, width, height, pixel)


def voice(path, seconds=1.6, rate=8000):
    frames = bytearray()
    for i in range(int(seconds * rate)):
        t = i / rate
        syllable = 0.5 - 0.5 * math.cos(2 * math.pi * (t * 3.1 % 1))
        pitch = 180 + 40 * math.sin(2 * math.pi * 0.7 * t)
        value = syllable * (0.6 * math.sin(2 * math.pi * pitch * t) + 0.25 * math.sin(4 * math.pi * pitch * t))
        frames.append(int(128 + 100 * value))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def voice_m4a(path):
    # AAC needs an encoder: ffmpeg's (installed by scripts/setup for the video plug-in).
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    "sine=frequency=523.25:duration=1.2:sample_rate=44100", "-af",
                    "volume=0.3,afade=t=out:st=1.0:d=0.2", "-ac", "1", "-c:a", "aac", "-b:a", "48k",
                    "-movflags", "+faststart", "-y", path], check=True)


def video_mp4(path, fast):
    # A short H.264 and AAC clip; one with its index in front (fast start), one with it at the end.
    flags = ["-movflags", "+faststart"] if fast else []
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=320x180:rate=15:duration=3", "-f", "lavfi", "-i",
                    "sine=frequency=392:duration=3:sample_rate=44100", "-c:v", "libx264", "-preset", "veryslow",
                    "-crf", "34", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "32k", "-ac", "1", "-shortest"]
                   + flags + ["-y", path], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    people = {
        "demo": ((70, 110, 200), (240, 200, 170)),
        "mira": ((180, 70, 120), (230, 190, 160)),
        "tobin": ((60, 150, 110), (200, 160, 130)),
        "sela": ((210, 140, 50), (160, 110, 80)),
        "oren": ((100, 80, 170), (235, 205, 180)),
        "kestrel": ((50, 60, 80), (190, 200, 220)),
        "bram": ((150, 100, 60), (220, 180, 150)),
        "lyra": ((40, 130, 160), (250, 220, 200)),
    }
    for name, (ground, face) in people.items():
        avatar(os.path.join(OUT, "avatar_%s.png" % name), ground, face)
    landscape(os.path.join(OUT, "picture_harbour.png"), (110, 160, 220), (60, 110, 70), (250, 230, 120))
    landscape(os.path.join(OUT, "picture_dusk.png"), (200, 110, 90), (70, 50, 90), (255, 200, 120))
    voice(os.path.join(OUT, "voice_greeting.wav"))
    voice_m4a(os.path.join(OUT, "voice_tone.m4a"))
    video_mp4(os.path.join(OUT, "video_clip.mp4"), True)
    video_mp4(os.path.join(OUT, "video_clip_slow.mp4"), False)


if __name__ == "__main__":
    main()
