#!/usr/bin/env python3
"""Writes the two chat sounds (app/assets/sounds/chat_send.wav and chat_receive.wav): short soft
tones, 16-bit mono at 44.1 kHz, made from sines with a quick attack and an exponential fade.

    tools/sounds/make_chat_sounds.py            # rewrites both files beside the app's assets

The output is committed; run this again only to change the tones.
"""
import math
import os
import struct
import wave

RATE = 44_100


def tone(parts, length_s, volume=0.35):
    """parts: (start s, frequency Hz, decay per second) notes summed into one clip."""
    n = int(RATE * length_s)
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for start, freq, decay in parts:
            if t < start:
                continue
            u = t - start
            attack = min(1.0, u / 0.006)
            v += math.sin(2 * math.pi * freq * u) * attack * math.exp(-decay * u)
        # The last 10 ms fade to silence so the clip never ends on a click.
        tail = min(1.0, (n - i) / (RATE * 0.010))
        out.append(max(-1.0, min(1.0, v * volume * tail)))
    return out


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "..", "app", "assets", "sounds")
    os.makedirs(folder, exist_ok=True)
    # Sending: one rising pair of notes, quick.
    write(os.path.join(folder, "chat_send.wav"), tone([(0.0, 880.0, 28.0), (0.045, 1318.5, 24.0)], 0.16))
    # Receiving: a softer falling pair, a little longer.
    write(os.path.join(folder, "chat_receive.wav"),
          tone([(0.0, 1046.5, 14.0), (0.08, 783.99, 12.0)], 0.32, volume=0.3))


if __name__ == "__main__":
    main()
