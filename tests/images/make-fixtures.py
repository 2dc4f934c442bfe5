"""Writes seeded image fixtures into a folder, each with the RGBA pixels a reference reader sees.

For every fixture NAME it writes NAME (the encoded file) and NAME.rgba (width and height as two
little-endian 32-bit words, then the RGBA bytes), and a line "NAME TOLERANCE" in manifest.txt:
the largest difference per channel the decoder may show. The reference is PIL, or ImageMagick
where PIL cannot read the file (CMYK JPEG, most TIFF layouts). Files are written by PIL,
ImageMagick or libjpeg's cjpeg; BMP, TIFF and PNG variants neither writes, or reads right, are
built byte by byte, and GIF ones edited.
Files every decoder must refuse (their pixels name no colour) are listed in refused.txt.
Usage: make-fixtures.py FOLDER
"""
import io
import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

from tiff_bytes import SHORT, packed_rows, strip_tiff

CONVERT = "/usr/bin/convert"
CJPEG = "/usr/bin/cjpeg"
out = sys.argv[1]
rng = random.Random(20261211)
# The fixtures of the kinds added since the first ones draw from a generator of their own, so the
# first ones stay as they were.
more = random.Random(20261213)
manifest = []
refused = []


def smooth(w, h, mode="RGB"):
    im = Image.new("RGB", (w, h))
    im.putdata([((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), ((x + y) * 7) % 256)
                for y in range(h) for x in range(w)])
    return im.convert(mode)


def noisy(w, h, mode="RGBA", source=rng):
    im = Image.new("RGBA", (w, h))
    im.putdata([tuple(source.randrange(256) for _ in range(4)) for _ in range(w * h)])
    return im.convert(mode)


def reference(name, rgba, w, h, tolerance, skipped=()):
    """The reference pixels, but for those at `skipped` (x, y), which the file leaves unset and the
    decoder transparent."""
    rgba = bytearray(rgba)
    for x, y in skipped:
        rgba[4 * (y * w + x):4 * (y * w + x) + 4] = bytes(4)
    with open(os.path.join(out, name + ".rgba"), "wb") as f:
        f.write(struct.pack("<II", w, h) + rgba)
    manifest.append(f"{name} {tolerance}")


def pil_fixture(name, data, tolerance=0, skipped=()):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    im = Image.open(io.BytesIO(data))
    im.seek(0)
    rgba = im.convert("RGBA")
    reference(name, rgba.tobytes(), rgba.width, rgba.height, tolerance, skipped)


# Files whose reference is ImageMagick's reading, read all at once at the end (one process
# rather than one a file): (name, width, height, tolerance, pixels left unset).
magick_readings = []


def magick_read_fixture(name, data, w, h, tolerance=0, skipped=()):
    """A file whose reference is ImageMagick's reading, turned as its orientation says (w x h is
    the size turned)."""
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    magick_readings.append((name, w, h, tolerance, skipped))


def read_with_magick():
    first_frames = [os.path.join(out, name) + "[0]" for name, *_ in magick_readings]
    raw = subprocess.run([CONVERT] + first_frames + ["-auto-orient", "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    at = 0
    for name, w, h, tolerance, skipped in magick_readings:
        reference(name, raw[at:at + 4 * w * h], w, h, tolerance, skipped)
        at += 4 * w * h
    assert at == len(raw), "ImageMagick read other sizes than the files declare"


def saved(im, fmt, **options):
    buffer = io.BytesIO()
    im.save(buffer, fmt, **options)
    return buffer.getvalue()


def magick_fixture(name, source, arguments, tolerance=0, read_by_magick=False, turned=False):
    """A file ImageMagick writes from a PIL-made source; PIL reads the result as reference, or
    ImageMagick where PIL cannot (16-bit grey with alpha), `turned` when its orientation makes
    its rows columns."""
    src = os.path.join(out, name + ".src.png")
    source.save(src)
    path = os.path.join(out, name)
    subprocess.run([CONVERT, src] + arguments + [path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(src)
    if read_by_magick:
        w, h = (source.height, source.width) if turned else source.size
        magick_read_fixture(name, data, w, h, tolerance)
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


def cjpeg_fixture(name, source, arguments):
    """A JPEG libjpeg's own cjpeg writes from a PIL-made source; PIL reads it as reference."""
    ppm = saved(source, "PPM")
    pil_fixture(name, subprocess.run([CJPEG] + arguments, input=ppm, check=True, capture_output=True).stdout)


# Written by cjpeg: arithmetic coding, sequential and progressive, and over one flat colour, where
# it spends next to nothing on a block (2048 x 2048 in 216 bytes); RGB samples with no colour
# transform; 4:4:0 with a restart marker after every block.
cjpeg_fixture("arithmetic.jpg", smooth(24, 16), ["-arithmetic"])
cjpeg_fixture("arithmetic-flat-2048.jpg", Image.new("RGB", (2048, 2048), (40, 90, 200)), ["-arithmetic"])
cjpeg_fixture("arithmetic-progressive.jpg", smooth(24, 16), ["-arithmetic", "-progressive"])
cjpeg_fixture("rgb.jpg", smooth(24, 16), ["-rgb"])
cjpeg_fixture("restarts-440.jpg", smooth(24, 16), ["-restart", "1B", "-sample", "1x2,1x1,1x1"])
# Sequential, a scan for each component: a file cut between them lacks whole components.
component_scans = os.path.join(out, "component-scans.txt")
with open(component_scans, "w") as f:
    f.write("0;\n1;\n2;\n")
cjpeg_fixture("sequential-scan-per-component.jpg", smooth(24, 16), ["-scans", component_scans])
os.remove(component_scans)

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
random_rows = lambda n: lambda y: bytes(more.randrange(256) for _ in range(n))


def core_bmp(w, h, bits, pixels, palette=b""):
    """A BMP with the 12-byte core header: 16-bit sizes, palette entries of three bytes."""
    info = struct.pack("<IHHHH", 12, w, h, 1, bits)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


# The core header at 1, 8 and 24 bits; a V4 header's alpha mask; bit fields PIL does not read
# (10-10-10), read by ImageMagick, which rounds where the codec scales down.
pil_fixture("core1.bmp", core_bmp(9, 3, 1, rows(9, 3, random_rows(2)), bytes([0, 0, 255, 255, 255, 0])))
pil_fixture("core8.bmp", core_bmp(5, 3, 8, rows(5, 3, random_rows(5)), random_rows(3 * 256)(0)))
pil_fixture("core24.bmp", core_bmp(5, 3, 24, rows(5, 3, random_rows(15))))
pil_fixture("v4alpha.bmp", bmp(4, 3, 32, 3, rows(4, 3, random_rows(16)),
                               masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF), header=108, alpha_mask=0xFF000000))
magick_read_fixture("bitfields-10-10-10.bmp", bmp(4, 3, 32, 3, rows(4, 3, random_rows(16)),
                                                  masks=struct.pack("<III", 0x3FF00000, 0xFFC00, 0x3FF)), 4, 3, 1)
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



# Lacking only the last row's padding, every pixel is there (PIL reads them whole).
def without_last_row_padding(name, width, bits):
    with open(os.path.join(out, name), "rb") as f:
        whole = f.read()
    padding = (width * bits + 31) // 32 * 4 - (width * bits + 7) // 8
    assert padding > 0, name
    pil_fixture(name.replace(".bmp", "-without-last-row-padding.bmp"), whole[:-padding])


for name, width, bits in (("bits1.bmp", 21, 1), ("bits4.bmp", 5, 4), ("bits24.bmp", 7, 24), ("core24.bmp", 5, 24)):
    without_last_row_padding(name, width, bits)

# --- GIF ----------------------------------------------------------------------------------------
gif_image = noisy(11, 9, "RGB").quantize(32)
pil_fixture("plain.gif", saved(gif_image, "GIF", interlace=False))
pil_fixture("interlaced.gif", saved(noisy(12, 20, "RGB").quantize(64), "GIF", interlace=True))
pil_fixture("transparent.gif", saved(gif_image, "GIF", transparency=3, interlace=False))
second = noisy(11, 9, "RGB").quantize(32)
pil_fixture("frames.gif", saved(gif_image, "GIF", save_all=True, append_images=[second], interlace=False))


def with_local_table(gif):
    """The GIF with its global colour table moved into its first image's descriptor."""
    flags = gif[10]
    table_end = 13 + 3 * (2 << (flags & 7))
    assert gif[table_end] == 0x2C, "an extension before the first image"
    descriptor = bytearray(gif[table_end:table_end + 10])
    descriptor[9] |= 0x80 | (flags & 7)
    return gif[:10] + bytes([flags & 0x70]) + gif[11:13] + bytes(descriptor) + gif[13:table_end] + gif[table_end + 10:]


def on_screen(gif, screen, at):
    """The GIF with a logical screen of `screen` (w, h) and its first image at `at` (x, y)."""
    gif = bytearray(gif)
    gif[6:10] = struct.pack("<HH", *screen)
    descriptor = 13 + 3 * (2 << (gif[10] & 7))
    gif[descriptor + 1:descriptor + 5] = struct.pack("<HH", *at)
    return bytes(gif)


# A colour table of the image's own and none for the screen; two colours (the narrowest codes);
# an image on a 0x0 screen, which takes the image's own size as both readers do; an image at an
# offset on a larger screen, where PIL fills what the image leaves with the background colour
# and the decoder leaves it transparent.
pil_fixture("local-colour-table.gif", with_local_table(saved(gif_image, "GIF")))
pil_fixture("two-colours.gif", saved(noisy(13, 6, "RGB", source=more).quantize(2), "GIF"))
pil_fixture("screen-0x0.gif",
            on_screen(saved(noisy(23, 17, "RGB", source=more).quantize(40), "GIF"), (0, 0), (0, 0)))
pil_fixture("image-on-a-larger-screen.gif", on_screen(saved(gif_image, "GIF"), (20, 15), (4, 3)),
            skipped=[(x, y) for y in range(15) for x in range(20) if not (4 <= x < 15 and 3 <= y < 12)])
# An image that reaches past the screen: wider than it (red, its right half blue), and lying past
# its right and bottom edges. Both readers show the whole image: PIL grows the screen to hold it.
half_blue = Image.new("RGB", (20, 10), (255, 0, 0))
half_blue.paste((0, 0, 255), (10, 0, 20, 10))
half_blue = saved(half_blue.quantize(2), "GIF")
pil_fixture("image-wider-than-its-screen.gif", on_screen(half_blue, (10, 10), (0, 0)))
pil_fixture("image-past-the-screen-edge.gif", on_screen(half_blue, (61, 37), (50, 30)),
            skipped=[(x, y) for y in range(40) for x in range(70) if not (x >= 50 and y >= 30)])
# Cut after the last block of pixel data, the block terminator and the trailer missing: every
# pixel is there (plain and interlaced, whose last rows come in the last pass).
for name in ("plain", "interlaced"):
    with open(os.path.join(out, name + ".gif"), "rb") as f:
        whole = f.read()
    assert whole.endswith(b"\0;")
    pil_fixture(name + "-without-terminator-and-trailer.gif", whole[:-2])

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
# RGB, a sample of unspecified meaning, then unassociated alpha (ExtraSamples 0, 2): the labelled
# alpha is the alpha, the other sample data no pixel shows (R, G, B, X, A = 0, 0, 100, 128, 7 is
# 0.0.100 at alpha 7).
pixels = [(0, 0, 100, 128, 7)] + [(i * 23, 255 - i * 19, i * 7, 255 - i * 11, i * 21) for i in range(1, 12)]
with open(os.path.join(out, "rgb-unspecified-then-alpha.tif"), "wb") as f:
    f.write(strip_tiff(4, 3, 2, 8, [sum(pixels[y * 4:(y + 1) * 4], ()) for y in range(3)], extra=[0, 2]))
reference("rgb-unspecified-then-alpha.tif", bytes(v for r, g, b, _, a in pixels for v in (r, g, b, a)), 4, 3, 0)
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

# Every orientation, through the codec's own reading of the samples (8-bit RGB, and RGBA in tiles
# whose right and bottom ones reach past the image) and through the library's RGBA reader (YCbCr,
# which ImageMagick turns into RGB a unit apart): ImageMagick turns the raster as the tag says, a
# quarter turn for 5 to 8.
ORIENTATION, YCBCR_SUBSAMPLING = 274, 530
for orientation in range(1, 9):
    turned = (3, 5) if orientation >= 5 else (5, 3)
    tags = [(ORIENTATION, SHORT, [orientation])]
    for kind, photometric, tolerance, extra_tags in (("rgb", 2, 0, []),
                                                     ("ycbcr", 6, 1, [(YCBCR_SUBSAMPLING, SHORT, [1, 1])])):
        samples = [[more.randrange(256) for _ in range(15)] for _ in range(3)]
        magick_read_fixture(f"orientation{orientation}-{kind}.tif",
                            strip_tiff(5, 3, photometric, 8, samples, tags=tags + extra_tags), *turned, tolerance)
magick_fixture("orientation7-tiled-rgba.tif", noisy(40, 35, "RGBA", source=more),
               tiles + ["-orient", "RightBottom"], read_by_magick=True, turned=True)


def sample_rows(per_row, values):
    return [values[at:at + per_row] for at in range(0, len(values), per_row)]


def random_samples(count, bits):
    return [more.randrange(1 << bits) for _ in range(count)]


def grey_rgba(levels):
    return bytes(v for level in levels for v in (level, level, level, 255))


# Signed samples, mapped in order onto 0-255: the least black (or transparent), the greatest white
# (or opaque). PIL reads the values of 16- and 32-bit grey, mapped here. Neither reader at hand
# reads the sign of 8-bit samples (ImageMagick takes them unsigned, PIL refuses them) nor of RGBA
# (both): their reference is the values written, every 8-bit one from -128 to 127.
SIGNED, FLOATING_POINT = 2, 3


def in_order(value, bits):
    low = -(1 << (bits - 1))
    return round((value - low) * 255 / ((1 << bits) - 1))


def signed_fixture(name, w, h, photometric, bits, values, extra=(), read_by_pil=False):
    samples = len(values) // (w * h)
    with open(os.path.join(out, name), "wb") as f:
        f.write(strip_tiff(w, h, photometric, bits, sample_rows(w * samples, values), extra,
                           sample_format=SIGNED))
    if read_by_pil:
        values = Image.open(os.path.join(out, name)).getdata()
    levels = [in_order(v, bits) for v in values]
    reference(name, grey_rgba(levels) if samples == 1 else bytes(levels), w, h, 0 if bits == 8 else 1)


for bits in (16, 32):
    low, high = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    values = [low, -1, 0, high] + [more.randint(low, high) for _ in range(16)]
    signed_fixture(f"grey-signed{bits}.tif", 5, 4, 1, bits, values, read_by_pil=True)
signed_fixture("grey-signed8.tif", 16, 16, 1, 8, list(range(-128, 128)))
signed_fixture("rgba-signed16.tif", 4, 3, 2, 16, [more.randint(-32768, 32767) for _ in range(48)], extra=[2])

# Grey at 2, 16 and 32 bits and in floating point (values outside 0-1 clamped); 0 as white at 1
# bit (fax-coded) and at 8; palettes of 4 and 16 bits (8-bit colours, as writers make them);
# PackBits; deflate with a predictor; YCbCr subsampled and JPEG-coded; CIE L*a*b*, whose colours
# the readers render apart (PIL's and ImageMagick's up to 30 units apart), so muted ones here.
for bits in (2, 16, 32):
    magick_read_fixture(f"grey{bits}.tif", strip_tiff(7, 3, 1, bits, sample_rows(7, random_samples(21, bits))),
                        7, 3, 1)
float_samples = [more.uniform(-0.25, 1.25) for _ in range(21)]
magick_read_fixture("grey-float.tif",
                    strip_tiff(7, 3, 1, 32, sample_rows(7, float_samples), sample_format=FLOATING_POINT), 7, 3, 1)
magick_fixture("white-is-zero-fax.tif", noisy(30, 9, "L", source=more), ["-monochrome", "-compress", "Group4"])
pil_fixture("white-is-zero8.tif", strip_tiff(7, 3, 0, 8, sample_rows(7, random_samples(21, 8))))
for bits in (4, 16):
    colour_map = [257 * more.randrange(256) for _ in range(3 << bits)]
    magick_read_fixture(f"palette{bits}.tif", strip_tiff(7, 3, 3, bits, sample_rows(7, random_samples(21, bits)),
                                                         colour_map=colour_map), 7, 3)
magick_fixture("packbits.tif", noisy(17, 11, "RGB", source=more), ["-compress", "RLE"])
magick_fixture("deflate-predictor.tif", noisy(17, 11, "RGB", source=more),
               ["-compress", "zip", "-define", "tiff:predictor=2"])
magick_fixture("ycbcr-subsampled.tif", smooth(24, 20), ["-colorspace", "YCbCr", "-compress", "none",
                                                        "-sampling-factor", "2x1"], 1, read_by_magick=True)
magick_fixture("ycbcr-jpeg.tif", smooth(24, 20), ["-colorspace", "YCbCr", "-compress", "jpeg"], read_by_magick=True)
muted = Image.new("RGB", (24, 20))
muted.putdata([(64 + x * 5, 64 + y * 6, 192 - (x + y) * 2) for y in range(20) for x in range(24)])
magick_fixture("cie-lab.tif", muted, ["-colorspace", "Lab", "-depth", "8"], 6, read_by_magick=True)


# Palettes whose colour map is missing, one entry short or cut off by the file's end, at 1, 2, 4
# and 8 bits (the library reads an 8-bit one as grey), and one of three samples, which it reads
# as RGB: every index names no colour.
def refused_fixture(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    refused.append(name)


for bits in (1, 2, 4, 8):
    indexes = sample_rows(4, [i % (1 << bits) for i in range(8)])
    whole_map = [65535] * (3 << bits)
    refused_fixture(f"palette{bits}-without-colour-map.tif", strip_tiff(4, 2, 3, bits, indexes))
    refused_fixture(f"palette{bits}-colour-map-short.tif",
                    strip_tiff(4, 2, 3, bits, indexes, colour_map=whole_map[:-3]))
    refused_fixture(f"palette{bits}-colour-map-cut-off.tif",
                    strip_tiff(4, 2, 3, bits, indexes, colour_map=whole_map)[:-2])
refused_fixture("palette8-three-samples-without-colour-map.tif", strip_tiff(2, 1, 3, 8, [[0, 1, 2, 3, 4, 5]]))

# --- PNG ----------------------------------------------------------------------------------------
pil_fixture("rgba.png", saved(noisy(13, 9, "RGBA"), "PNG"))
# A palette with tRNS alpha, interlaced, written by ImageMagick: the codec colours the indexes.
magick_fixture("magick-palette-alpha.png", noisy(19, 13, "RGBA"), ["-colors", "12", "-type", "PaletteAlpha", "-interlace",
                                                                  "PNG"])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(w, h, colour_type, bits, rows, palette=b"", transparency=b"", extra_data=b"",
              after_stream=b""):
    """A PNG of rows of samples (16-bit ones big-endian), unfiltered, with `extra_data` deflated
    after the rows and `after_stream` after the deflate stream, in the same IDAT."""
    packed = [packed_rows([row], bits) if bits < 16 else struct.pack(f">{len(row)}H", *row) for row in rows]
    idat = zlib.compress(b"".join(b"\0" + row for row in packed) + extra_data) + after_stream
    chunks = [(b"IHDR", struct.pack(">IIBBBBB", w, h, bits, colour_type, 0, 0, 0)), (b"PLTE", palette),
              (b"tRNS", transparency), (b"IDAT", idat), (b"IEND", b"")]
    return b"\x89PNG\r\n\x1a\n" + b"".join(png_chunk(kind, data) for kind, data in chunks if data or kind == b"IEND")


# Every colour type at every depth it allows, and tRNS for grey, RGB and a palette. PIL reads
# them but for 16-bit grey, which it cannot turn into RGBA: ImageMagick reads that (it rounds
# where the codec keeps the high byte).
GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
SAMPLES = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}


def png_kind(colour_type, bits, transparency=b""):
    samples = [[more.randrange(1 << bits) for _ in range(5 * SAMPLES[colour_type])] for _ in range(3)]
    if transparency and colour_type != PALETTE:  # the first pixel of the transparent colour
        samples[0][:len(transparency) // 2] = struct.unpack(f">{len(transparency) // 2}H", transparency)
    palette = random_rows(3 << bits)(0) if colour_type == PALETTE else b""
    data = png_bytes(5, 3, colour_type, bits, samples, palette, transparency)
    name = f"colour-type{colour_type}-{bits}{'-trns' if transparency else ''}.png"
    if colour_type == GREY and bits == 16:
        magick_read_fixture(name, data, 5, 3, 1)
    else:
        pil_fixture(name, data)


for colour_type, depths in ((GREY, (1, 2, 4, 8, 16)), (RGB, (8, 16)), (PALETTE, (1, 2, 4, 8)), (GREY_ALPHA, (8, 16)),
                            (RGBA, (16,))):
    for bits in depths:
        png_kind(colour_type, bits)
png_kind(GREY, 8, struct.pack(">H", 77))
png_kind(RGB, 8, struct.pack(">HHH", 10, 20, 30))
png_kind(PALETTE, 4, bytes([0, 128, 255, 64]))
magick_fixture("interlaced-rgba.png", noisy(19, 13, "RGBA", source=more), ["-interlace", "PNG"])

# Rows all there with more compressed data after the last: more rows' worth, and bytes past the
# end of the deflate stream. Both readers take the rows and leave the rest.
rows_of_png = [[more.randrange(256) for _ in range(15)] for _ in range(3)]
pil_fixture("data-past-the-last-row.png", png_bytes(5, 3, RGB, 8, rows_of_png, extra_data=bytes(16 * 4)))
pil_fixture("bytes-past-the-deflate-stream.png", png_bytes(5, 3, RGB, 8, rows_of_png, after_stream=b"past the end"))

read_with_magick()
with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
with open(os.path.join(out, "refused.txt"), "w") as f:
    f.write("\n".join(refused) + "\n")
