#!/usr/bin/env python3
"""Writes the small icon and cursor the widget tests load as resources (run once; the outputs are committed)."""
import struct


def icon_image(size, bgra):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytes(bgra) * (size * size)
    mask = b'\0' * (((size + 31) // 32) * 4 * size)
    return header + pixels + mask


def write(path, kind, size, bgra, hotspot=(0, 0)):
    image = icon_image(size, bgra)
    planes_or_x, bits_or_y = (1, 32) if kind == 1 else hotspot
    entry = struct.pack('<BBBBHHII', size, size, 0, 0, planes_or_x, bits_or_y, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, kind, 1) + entry + image)


write('green.ico', 1, 16, (0, 200, 0, 255))          # RGB(0, 200, 0)
write('blue.ico', 1, 16, (200, 0, 0, 255))           # RGB(0, 0, 200)
write('hover.cur', 2, 32, (0, 0, 255, 255), (1, 1))  # a red cursor
