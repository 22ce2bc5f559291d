#!/usr/bin/env python3
"""Writes the small bitmaps and the icon of the menu tests (run once; the outputs are committed)."""
import struct

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]


def bmp(path, width, height, bits, palette, pixel):
    """pixel(x, y) -> palette index, y from the top."""
    stride = ((width * bits + 31) // 32) * 4
    rows = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            if bits == 8:
                row[x] = v
            else:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
        rows += bytes(row)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 0, 0, len(palette), 0)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + header + table + rows)


def square(colour, background=7, frame=None):
    def pixel(x, y):
        if 3 <= x <= 12 and 3 <= y <= 11:
            if frame is not None and (x in (3, 12) or y in (3, 11)):
                return frame
            return colour
        return background
    return pixel


# A toolbar strip of three 16x15 images on light grey (transparent): red; blue framed in dark grey; green.
images = [square(9), square(12, frame=8), square(10)]
bmp("toolbar.bmp", 48, 15, 4, VGA, lambda x, y: images[x // 16](x % 16, y))
# A 256-colour image: the same framed blue square, whose dark grey must stay dark grey.
bmp("palette256.bmp", 16, 15, 8, VGA + [(0, 0, 0)] * 240, square(12, frame=8))

# A 16x16 icon: a magenta square, transparent around it.
width = height = 16
xor = b""
for y in reversed(range(height)):
    inside = [13 if 3 <= y <= 12 and 3 <= x <= 12 else 0 for x in range(width)]
    xor += bytes(inside[2 * i] << 4 | inside[2 * i + 1] for i in range(width // 2))
and_rows = b""
for y in reversed(range(height)):
    bitsrow = 0
    for x in range(width):
        if not (3 <= y <= 12 and 3 <= x <= 12):
            bitsrow |= 1 << (15 - x)
    and_rows += struct.pack(">H", bitsrow) + b"\0\0"
table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(and_rows), 0, 0, 16, 0)
image = header + table + xor + and_rows
with open("magenta.ico", "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 16, 0, 1, 4, len(image), 22) + image)
