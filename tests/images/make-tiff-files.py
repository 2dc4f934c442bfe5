"""Writes the TIFF files kept in tests/fixtures/images that no writer at hand makes.
Usage: make-tiff-files.py FOLDER
"""
import os
import sys
import zlib

from tiff_bytes import LONG, SHORT, tiff_bytes

out = sys.argv[1]

# One RGBA pixel in a tile of 8192 x 8192 (256 MiB decoded), whose deflate data holds 64 KiB of
# it: a tile out of all proportion to its image, to be refused before its memory is taken.
data = zlib.compress(bytes(64 << 10), 9)
with open(os.path.join(out, "tiff-tile-far-larger-than-the-image.tif"), "wb") as f:
    f.write(tiff_bytes([(256, LONG, [1]), (257, LONG, [1]), (258, SHORT, [8] * 4), (259, SHORT, [8]),
                        (262, SHORT, [2]), (277, SHORT, [4]), (322, LONG, [8192]), (323, LONG, [8192]),
                        (324, LONG, [8]), (325, LONG, [len(data)]), (338, SHORT, [2])], data))
