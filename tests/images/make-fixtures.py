"""Writes seeded image fixtures into a folder, each with the RGBA pixels a reference reader sees.

For every fixture NAME it writes NAME (the encoded file) and NAME.rgba (width and height as two
little-endian 32-bit words, then the RGBA bytes), and a line "NAME TOLERANCE" in manifest.txt:
the largest difference per channel the decoder may show. The reference is PIL, or ImageMagick
where PIL cannot read the file (CMYK JPEG, most TIFF layouts). BMP and TIFF variants neither
writes, or reads right, are built byte by byte.
Usage: make-fixtures.py FOLDER
"""
import io
import os
import random
import struct
import subprocess
import sys

from PIL import Image

from tiff_bytes import strip_tiff

CONVERT = "/usr/bin/convert"
out = sys.argv[1]
rng = random.Random(20261211)
manifest = []


def smooth(w, h, mode="RGB"):
    im = Image.new("RGB", (w, h))
    im.putdata([((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), ((x + y) * 7) % 256)
                for y in range(h) for x in range(w)])
    return im.convert(mode)


def noisy(w, h, mode="RGBA"):
    im = Image.new("RGBA", (w, h))
    im.putdata([tuple(rng.randrange(256) for _ in range(4)) for _ in range(w * h)])
    return im.convert(mode)


def reference(name, rgba, w, h, tolerance):
    with open(os.path.join(out, name + ".rgba"), "wb") as f:
        f.write(struct.pack("<II", w, h) + rgba)
    manifest.append(f"{name} {tolerance}")


def pil_fixture(name, data, tolerance=0):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    im = Image.open(io.BytesIO(data))
    im.seek(0)
    rgba = im.convert("RGBA")
    reference(name, rgba.tobytes(), rgba.width, rgba.height, tolerance)


def magick_read_fixture(name, data, w, h, tolerance=0, skipped=()):
    """A file whose reference is ImageMagick's reading, but for the pixels at `skipped` (x, y),
    which the file leaves unset and the decoder transparent."""
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(data)
    raw = bytearray(subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout)
    for x, y in skipped:
        raw[4 * (y * w + x):4 * (y * w + x) + 4] = bytes(4)
    reference(name, bytes(raw), w, h, tolerance)


def saved(im, fmt, **options):
    buffer = io.BytesIO()
    im.save(buffer, fmt, **options)
    return buffer.getvalue()


def magick_fixture(name, source, arguments, tolerance=0, read_by_magick=False):
    """A file ImageMagick writes from a PIL-made source; PIL reads the result as reference, or
    ImageMagick where PIL cannot (16-bit grey with alpha)."""
    src = os.path.join(out, name + ".src.png")
    source.save(src)
    path = os.path.join(out, name)
    subprocess.run([CONVERT, src] + arguments + [path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(src)
    if read_by_magick:
        magick_read_fixture(name, data, source.width, source.height, tolerance)
    else:
        pil_fixture(name, data, tolerance)


# --- JPEG ---------------------------------------------------------------------------------------
pil_fixture("baseline.jpg", saved(smooth(61, 37), "JPEG", quality=85))
pil_fixture("progressive.jpg", saved(smooth(40, 33), "JPEG", quality=80, progressive=True))
pil_fixture("gray.jpg", saved(smooth(23, 19, "L"), "JPEG"), 1)
magick_read_fixture("cmyk.jpg", saved(smooth(24, 16).convert("CMYK"), "JPEG", quality=95), 24, 16, 3)
# Written by ImageMagick: sequential 4:2:2 and progressive 4:4:4.
magick_fixture("magick-422.jpg", smooth(45, 29), ["-quality", "85", "-sampling-factor", "4:2:2"])
magick_fixture("magick-progressive-444.jpg", smooth(45, 29), ["-interlace", "JPEG", "-sampling-factor", "4:4:4"])

# --- BMP ----------------------------------------------------------------------------------------
palette_image = noisy(13, 7, "RGB").quantize(16)
pil_fixture("bits1.bmp", saved(noisy(21, 5, "L").convert("1"), "BMP"))
pil_fixture("bits8.bmp", saved(noisy(9, 6, "RGB").quantize(200), "BMP"))
pil_fixture("bits24.bmp", saved(noisy(7, 5, "RGB"), "BMP"))
pil_fixture("bits32.bmp", saved(noisy(6, 4, "RGBA"), "BMP"))


def bmp(w, h, bits, compression, pixels, palette=b"", masks=b"", header=40, alpha_mask=0, colours=0):
    info = struct.pack("<IiiHHIIiiII", header, w, h, 1, bits, compression, len(pixels), 2835, 2835, colours, 0)
    if header > 40:
        info += masks[:12] + struct.pack("<I", alpha_mask) + b"\0" * (header - 56)
        masks = b""
    offset = 14 + len(info) + len(masks) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + palette + pixels


def grey_palette(n):
    return b"".join(struct.pack("<BBBB", i * 255 // (n - 1), (i * 37) % 256, 255 - i * 255 // (n - 1), 0) for i in range(n))


def rows(w, h, row_bytes):
    data = b""
    for y in range(h):
        row = row_bytes(y)
        data += row + b"\0" * (-len(row) % 4)
    return data


# 4 bits a pixel, uncompressed, bottom-up.
pil_fixture("bits4.bmp", bmp(5, 3, 4, 0, rows(5, 3, lambda y: bytes([0x12 + y, 0x34, 0x50])), grey_palette(16)))
# 16 bits: the default 5-5-5 layout and 5-6-5 through bit fields.
words = lambda y: b"".join(struct.pack("<H", rng.randrange(65536)) for _ in range(5))
pil_fixture("bits16.bmp", bmp(5, 2, 16, 0, rows(5, 2, words)))
pil_fixture("bitfields565.bmp", bmp(5, 2, 16, 3, rows(5, 2, words), masks=struct.pack("<III", 0xF800, 0x7E0, 0x1F)))
# Top-down 24 bits.
pil_fixture("topdown.bmp", bmp(4, -3, 24, 0, rows(4, 3, lambda y: bytes(rng.randrange(256) for _ in range(12)))))
# A V5 header with bit fields and an alpha mask.
quads = lambda y: bytes(rng.randrange(256) for _ in range(16))
pil_fixture("v5alpha.bmp", bmp(4, 3, 32, 3, rows(4, 3, quads), masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF),
                               header=124, alpha_mask=0xFF000000))
# Run-length BMPs: runs, absolute runs, a delta, line ends. PIL loses what follows a delta and
# refuses an end of bitmap before the last row: ImageMagick reads it as the format says, but
# for the pixels no run writes (the delta skips one, the line end three), which it gives palette
# index 0 and the decoder leaves transparent.
rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 0, 2, 5, 0, 0, 6, 7, 0, 1])
magick_read_fixture("rle8.bmp", bmp(6, 3, 8, 1, rle8, grey_palette(8), colours=8), 6, 3,
                    skipped=[(0, 1), (3, 1), (4, 1), (5, 1)])
rle4 = bytes([4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 7, 0x67, 0, 1])
magick_read_fixture("rle4.bmp", bmp(7, 2, 4, 2, rle4, grey_palette(16), colours=16), 7, 2)


def rle4_padded(w, h, index):
    """RLE4 rows as encoders write them: every row run to its padded width (a multiple of 8
    pixels), an absolute run of four first, then runs of one colour."""
    padded = (w + 7) // 8 * 8
    data = b""
    for y in reversed(range(h)):
        row = [index(x, y) for x in range(w)]
        row += [row[-1]] * (padded - w)
        data += bytes([0, 4, row[0] << 4 | row[1], row[2] << 4 | row[3]])
        x = 4
        while x < padded:
            n = 1
            while x + n < padded and row[x + n] == row[x]:
                n += 1
            data += bytes([n, row[x] << 4 | row[x]])
            x += n
        data += b"\0\0"
    return data + b"\0\1"


# A width that is no multiple of 4, beside one that is: the runs reach into the row's padding and
# the pixels past the row's end drop. RLE8 as ImageMagick writes it, RLE4 as built above.
for w in (30, 32):
    magick_fixture(f"rle8-width{w}.bmp", smooth(w, 6).quantize(40), ["-compress", "RLE"])
    pil_fixture(f"rle4-width{w}.bmp", bmp(w, 6, 4, 2, rle4_padded(w, 6, lambda x, y: (x // 3 + y * 5) % 16),
                                          grey_palette(16), colours=16))

# --- GIF ----------------------------------------------------------------------------------------
gif_image = noisy(11, 9, "RGB").quantize(32)
pil_fixture("plain.gif", saved(gif_image, "GIF", interlace=False))
pil_fixture("interlaced.gif", saved(noisy(12, 20, "RGB").quantize(64), "GIF", interlace=True))
pil_fixture("transparent.gif", saved(gif_image, "GIF", transparency=3, interlace=False))
second = noisy(11, 9, "RGB").quantize(32)
pil_fixture("frames.gif", saved(gif_image, "GIF", save_all=True, append_images=[second], interlace=False))

# --- TIFF ---------------------------------------------------------------------------------------
pil_fixture("lzw-rgb.tif", saved(noisy(17, 11, "RGB"), "TIFF", compression="tiff_lzw"))
pil_fixture("unassociated.tif", saved(noisy(9, 7, "RGBA"), "TIFF", compression="tiff_lzw"))
magick_fixture("associated.tif", noisy(9, 7, "RGBA"), ["-define", "tiff:alpha=associated"], 1)
pil_fixture("gray.tif", saved(noisy(8, 5, "L"), "TIFF"))
magick_fixture("big-endian.tif", noisy(10, 6, "RGB"), ["-endian", "MSB"])
magick_fixture("tiled.tif", noisy(40, 35, "RGB"), ["-define", "tiff:tile-geometry=16x16", "-compress", "lzw"])
# Grey with alpha: 16 bits a sample, and in 16x16 tiles (uncompressed, and LZW with a predictor)
# whose right and bottom tiles reach past the image; tiled RGBA, grey and palette beside them.
magick_fixture("grey-alpha16.tif", noisy(9, 7, "LA"), ["-depth", "16"], read_by_magick=True)
tiles = ["-define", "tiff:tile-geometry=16x16"]
magick_fixture("tiled-grey-alpha.tif", noisy(40, 35, "LA"), tiles + ["-compress", "none"], read_by_magick=True)
magick_fixture("tiled-grey-alpha-lzw.tif", noisy(40, 35, "LA"), tiles + ["-compress", "lzw", "-define",
                                                                         "tiff:predictor=2"], read_by_magick=True)
magick_fixture("tiled-rgba.tif", noisy(40, 35, "RGBA"), tiles + ["-compress", "lzw"], read_by_magick=True)
magick_fixture("tiled-grey.tif", noisy(40, 35, "L"), tiles + ["-compress", "lzw"], read_by_magick=True)
magick_fixture("tiled-palette.tif", noisy(40, 35, "RGB").quantize(16), tiles + ["-type", "palette"],
               read_by_magick=True)

# Layouts the library's RGBA reader refuses or reads without their alpha, each against
# ImageMagick's reading: 16-bit RGB in tiles of uncompressed data, whole and cut by the image's
# edges (ImageMagick cuts a 16-bit sample of a gradient down to 8 bits, the codec rounds it); CMYK at 8 and 16 bits, with alpha too; palettes with alpha at 1, 2 and 8 bits (the
# 8-bit one as large as a logo, most of it transparent); RGBA at 1, 2, 16 and 32 bits and in
# floating point; grey with alpha at 4 bits; RGBA in planes, in strips and in tiles.
def magick_written(name, arguments, w, h, tolerance):
    """A file ImageMagick writes from what its own arguments make, read back by ImageMagick."""
    path = os.path.join(out, name)
    subprocess.run([CONVERT] + arguments + [path], check=True)
    with open(path, "rb") as f:
        magick_read_fixture(name, f.read(), w, h, tolerance)


def transparent_where(im, opaque):
    im = im.convert("RGBA")
    im.putdata([p[:3] + ((255,) if opaque(i % im.width, i // im.width) else (0,)) for i, p in enumerate(im.getdata())])
    return im


for w, h in ((32, 32), (33, 33), (48, 16), (20, 40)):
    magick_written(f"tiled-rgb16-{w}x{h}.tif", ["-size", f"{w}x{h}", "gradient:red-blue"] + tiles, w, h, 1)
gradient = ["-size", "24x20", "gradient:red-blue"]
magick_written("cmyk16.tif", gradient + ["-colorspace", "CMYK"], 24, 20, 1)
magick_fixture("cmyk8.tif", smooth(24, 20), ["-colorspace", "CMYK", "-depth", "8"], 1, read_by_magick=True)
magick_fixture("cmyk-alpha.tif", noisy(24, 20, "RGBA"), ["-colorspace", "CMYK"], 1, read_by_magick=True)


# A 1-bit palette with 1-bit alpha, built here: ImageMagick reads back the file it writes of
# that kind wrong. Red and blue, every third pixel transparent.
indexes = [[(x * y + y) % 2, 0 if (x + y) % 3 == 0 else 1] for y in range(7) for x in range(13)]
colours = [(255, 0, 0), (0, 0, 255)]
colour_map = [c[channel] * 257 for channel in range(3) for c in colours]
with open(os.path.join(out, "palette1-alpha.tif"), "wb") as f:
    f.write(strip_tiff(13, 7, 3, 1, [sum(indexes[y * 13:(y + 1) * 13], []) for y in range(7)], extra=[2],
                       colour_map=colour_map))
reference("palette1-alpha.tif", bytes(v for i, a in indexes for v in colours[i] + (255 * a,)), 13, 7, 0)
magick_fixture("palette2-alpha.tif", noisy(15, 9, "RGBA"), ["-type", "PaletteAlpha", "-depth", "1"],
               read_by_magick=True)
ring = lambda x, y: 900 < (x - 56) ** 2 + (y - 87) ** 2 < 2500
logo = transparent_where(smooth(113, 175).quantize(60), ring)
magick_fixture("palette8-alpha.tif", logo, ["-type", "PaletteAlpha", "-compress", "None"], read_by_magick=True)
for bits in (1, 2, 16):
    magick_fixture(f"rgba{bits}.tif", noisy(11, 7, "RGBA"), ["-depth", str(bits), "-type", "TrueColorAlpha"],
                   read_by_magick=True)
magick_fixture("grey4-alpha.tif", noisy(11, 7, "LA"), ["-depth", "4"], read_by_magick=True)
# Wide and floating-point samples and 16-bit associated alpha, from a gradient whose alpha falls
# to 0, where colours premultiplied at 16 bits come back to plain at 16 bits, not at 8.
fading = ["-size", "24x20", "gradient:red-blue", "(", "-size", "24x20", "gradient:white-black", ")", "-alpha", "off",
          "-compose", "copy_opacity", "-composite"]
floats = ["-define", "quantum:format=floating-point"]
zip = ["-compress", "zip"]  # ImageMagick refuses to write floating point of 16 or 64 bits uncompressed
for name, arguments in (("rgba32.tif", ["-depth", "32"]), ("rgba-half.tif", floats + ["-depth", "16"] + zip),
                        ("rgba-float.tif", floats + ["-depth", "32", "-compress", "lzw", "-define", "tiff:predictor=3"]),
                        ("rgba-double.tif", floats + ["-depth", "64"] + zip),
                        ("associated16.tif", ["-define", "tiff:alpha=associated", "-depth", "16"])):
    magick_written(name, fading + arguments, 24, 20, 1)
magick_fixture("rgba-planes.tif", noisy(11, 7, "RGBA"), ["-interlace", "plane"], read_by_magick=True)
magick_fixture("tiled-rgba-planes.tif", noisy(40, 35, "RGBA"), tiles + ["-interlace", "plane", "-compress", "lzw"],
               read_by_magick=True)

# --- PNG ----------------------------------------------------------------------------------------
pil_fixture("rgba.png", saved(noisy(13, 9, "RGBA"), "PNG"))
# A palette with tRNS alpha, interlaced, written by ImageMagick: the codec colours the indexes.
magick_fixture("magick-palette-alpha.png", noisy(19, 13, "RGBA"), ["-colors", "12", "-type", "PaletteAlpha", "-interlace",
                                                                  "PNG"])

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
