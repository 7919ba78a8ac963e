#!/usr/bin/env python3
"""Makes the program's Windows icon file from the committed app icon (a square RGBA PNG).

    make_ico.py INPUT.png OUTPUT.ico [SIZE ...]

Writes one 32-bit image per size (default 256, 128, 64, 48, 32, 24 and 16 pixels), each scaled down from
the source by area averaging on premultiplied alpha, so edges keep no dark fringe. The images are stored
as 32-bit DIBs with their transparency mask, the form every Windows version and wine load. Standard
library only: the cross build runs it without any image package on the machine.
"""
import struct
import sys
import zlib

DEFAULT_SIZES = (256, 128, 64, 48, 32, 24, 16)


def read_png(path):
    """Returns (width, height, rows) of an 8-bit RGBA, non-interlaced PNG; rows are bytes of RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    idat = []
    width = height = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise ValueError(f"{path}: needs 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if width is None:
        raise ValueError(f"{path}: no image header")
    raw = zlib.decompress(b"".join(idat))
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[i] = (row[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: unknown row filter {kind}")
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def weights(source, target):
    """For each target index, the (source index, weight) pairs of the area it covers; weights sum to 1."""
    scale = source / target
    table = []
    for t in range(target):
        begin, end = t * scale, (t + 1) * scale
        pairs = []
        s = int(begin)
        while s < end and s < source:
            covered = min(end, s + 1) - max(begin, s)
            if covered > 0:
                pairs.append((s, covered / scale))
            s += 1
        table.append(pairs)
    return table


def scale_down(width, height, rows, size):
    """Returns size x size premultiplied-float RGBA pixels averaged from the source, row by row."""
    premultiplied = []
    for row in rows:
        line = []
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            f = a / 255.0
            line.append((r * f, g * f, b * f, float(a)))
        premultiplied.append(line)
    across = weights(width, size)
    narrowed = []
    for line in premultiplied:
        out = []
        for pairs in across:
            r = g = b = a = 0.0
            for s, w in pairs:
                pr, pg, pb, pa = line[s]
                r += pr * w
                g += pg * w
                b += pb * w
                a += pa * w
            out.append((r, g, b, a))
        narrowed.append(out)
    down = weights(height, size)
    result = []
    for pairs in down:
        out = []
        for x in range(size):
            r = g = b = a = 0.0
            for s, w in pairs:
                pr, pg, pb, pa = narrowed[s][x]
                r += pr * w
                g += pg * w
                b += pb * w
                a += pa * w
            out.append((r, g, b, a))
        result.append(out)
    return result


def dib(pixels, size):
    """A 32-bit icon DIB: header of double height, bottom-up BGRA, then the 1-bit transparency mask."""
    colour = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for line in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(line):
            alpha = min(255, int(round(a)))
            if alpha == 0:
                colour += b"\0\0\0\0"
                bits[x // 8] |= 0x80 >> (x % 8)
                continue
            unmultiply = 255.0 / a
            colour += bytes((min(255, int(round(b * unmultiply))), min(255, int(round(g * unmultiply))),
                             min(255, int(round(r * unmultiply))), alpha))
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def write_ico(path, images):
    """images: list of (size, dib bytes)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    payload = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset + len(payload))
        payload += data
    with open(path, "wb") as f:
        f.write(directory + entries + payload)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    sizes = [int(s) for s in argv[3:]] or list(DEFAULT_SIZES)
    width, height, rows = read_png(argv[1])
    if width != height:
        raise ValueError(f"{argv[1]}: the icon must be square, not {width}x{height}")
    images = []
    for size in sizes:
        if not 1 <= size <= min(256, width):
            raise ValueError(f"size {size} is outside 1..{min(256, width)}")
        images.append((size, dib(scale_down(width, height, rows, size), size)))
    write_ico(argv[2], images)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
