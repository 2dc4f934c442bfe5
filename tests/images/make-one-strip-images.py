"""Writes TIFFs whose pixels lie in one strip of the whole image (a plane's strip each, for planes),
each with a PNG of the same pixels, SIDE x SIDE:
  grey-strip.tif    8-bit grey, one deflate strip          grey-strip.png
  planes-strip.tif  8-bit RGB in three planes, one deflate strip a plane   planes-strip.png
  group4.tif        1-bit white, one Group 4 strip (a bit a row)           group4.png
The decoder tests take a small SIDE; docs/performance.md measures the largest image a load
takes, SIDE 16384 (2^28 pixels).
Usage: make-one-strip-images.py FOLDER SIDE   (SIDE a multiple of 256)
"""
import os
import struct
import sys
import zlib

from tiff_bytes import LONG, SHORT, tiff_bytes

out, side = sys.argv[1], int(sys.argv[2])


def pattern_row(y, shift):
    return bytes(((x + y) * 3 // 4 + shift) & 255 for x in range(256)) * (side // 256)


def deflated(rows, prefix=b""):
    """The rows as one zlib stream, each after `prefix` (a PNG row's filter byte)."""
    packer = zlib.compressobj(6)
    return b"".join(packer.compress(prefix + row) for row in rows) + packer.flush()


def png(name, bits, colour_type, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", side, side, bits, colour_type, 0, 0, 0)
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", deflated(rows, b"\0")) +
                chunk(b"IEND", b""))


def one_strip_tiff(name, bits, compression, photometric, strips, tags=()):
    """The image in `strips`, one a plane, after one another from offset 8."""
    offsets = [8 + sum(len(s) for s in strips[:i]) for i in range(len(strips))]
    entries = [(256, LONG, [side]), (257, LONG, [side]), (258, SHORT, [bits] * len(strips)),
               (259, SHORT, [compression]), (262, SHORT, [photometric]), (273, LONG, offsets),
               (277, SHORT, [len(strips)]), (278, LONG, [side]), (279, LONG, [len(s) for s in strips])]
    with open(os.path.join(out, name), "wb") as f:
        f.write(tiff_bytes(sorted(entries + list(tags)), b"".join(strips)))


DEFLATE, GROUP4, PLANAR_CONFIGURATION = 8, 4, 284
rows = [[pattern_row(y, shift) for y in range(256)] for shift in (0, 85, 170)]  # the pattern repeats every 256 rows


def plane(shift):
    return (rows[shift][y % 256] for y in range(side))


one_strip_tiff("grey-strip.tif", 8, DEFLATE, 1, [deflated(plane(0))])
png("grey-strip.png", 8, 0, plane(0))
one_strip_tiff("planes-strip.tif", 8, DEFLATE, 2, [deflated(plane(shift)) for shift in range(3)],
               [(PLANAR_CONFIGURATION, SHORT, [2])])
interleaved = [bytes(v for pixel in zip(*(rows[shift][y] for shift in range(3))) for v in pixel) for y in range(256)]
png("planes-strip.png", 8, 2, (interleaved[y % 256] for y in range(side)))
# Group 4 codes a white row under a white one as one vertical-mode bit; two end-of-line codes end
# the data. 0 is white in the TIFF, 1 in the PNG.
one_strip_tiff("group4.tif", 1, GROUP4, 0, [bytes(side // 8 * [0xFF]) + bytes([0x00, 0x10, 0x01])])
png("group4.png", 1, 0, (bytes([0xFF]) * (side // 8) for _ in range(side)))
