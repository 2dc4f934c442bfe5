"""Writes a hostile progressive JPEG: one DC scan over a large grey frame, then one more scan
again and again. Each repeat is a few bytes, yet a decoder that runs every scan visits every block
of the frame once more: the work grows with scans x blocks, not with the bytes. The file in
tests/fixtures/images and the jpeg fuzz corpus is its default output.
Huffman-coded, the DC scan spends one bit a block and each repeat is an AC scan of end-of-band
runs of 32,767 blocks (15 bits a run): valid data, every block's AC coefficients zero. With
--arithmetic the frame is arithmetic-coded, which spends next to nothing on a flat block: the DC
scan's data is empty, and so is each repeat of it.
Padding that holds no blocks makes the file larger without adding to its scans: zero bytes after
the end marker, comment segments before the frame.
Usage: make-repeated-scans-jpeg.py FILE [SIDE [REPEATS]] [--arithmetic] [--zeros-after-end BYTES]
                                   [--comment-bytes BYTES]      (defaults 4000, 3000, Huffman)
"""
import argparse
import struct

parser = argparse.ArgumentParser()
parser.add_argument("path")
parser.add_argument("side", type=int, nargs="?", default=4000)
parser.add_argument("repeats", type=int, nargs="?", default=3000)
parser.add_argument("--arithmetic", action="store_true")
parser.add_argument("--zeros-after-end", type=int, default=0)
parser.add_argument("--comment-bytes", type=int, default=0)
options = parser.parse_args()


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def one_code_table(table_class, symbol):
    """A Huffman table of one code, the single bit 0, for `symbol`."""
    return segment(0xC4, bytes([table_class << 4, 1] + [0] * 15 + [symbol]))


def scan(first, last):
    """The header of a scan of the one component over coefficients first to last."""
    return segment(0xDA, bytes([1, 1, 0x00, first, last, 0x00]))


def stuffed(bits):
    """Bits as entropy-coded bytes: padded with ones, a zero after each 0xFF."""
    bits += "1" * (-len(bits) % 8)
    out = bytearray()
    for at in range(0, len(bits), 8):
        out.append(int(bits[at:at + 8], 2))
        if out[-1] == 0xFF:
            out.append(0)
    return bytes(out)


def comments(total):
    out = b""
    while total > 0:
        size = min(total, 65533)
        out += segment(0xFE, bytes(size))
        total -= size
    return out


blocks = ((options.side + 7) // 8) ** 2
quantisation = segment(0xDB, bytes([0]) + bytes([1]) * 64)
frame = segment(0xCA if options.arithmetic else 0xC2,
                struct.pack(">BHHB", 8, options.side, options.side, 1) + bytes([1, 0x11, 0]))
if options.arithmetic:
    tables, dc_data, repeat = b"", b"", scan(0, 0)
else:
    # The DC code 0 says "no difference" (one bit a block); the AC code 0 is an end-of-band run
    # of 2^14 blocks and more, the 14 bits after it (all ones) adding 16,383.
    tables = one_code_table(0, 0x00) + one_code_table(1, 0xE0)
    dc_data = bytes((blocks + 7) // 8)
    repeat = scan(1, 63) + stuffed(("0" + "1" * 14) * -(-blocks // 32767))

with open(options.path, "wb") as f:
    f.write(b"\xFF\xD8" + comments(options.comment_bytes) + quantisation + frame + tables + scan(0, 0) + dc_data +
            repeat * options.repeats + b"\xFF\xD9" + bytes(options.zeros_after_end))
