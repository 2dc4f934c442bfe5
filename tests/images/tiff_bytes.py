"""Little-endian TIFF files built entry by entry, for layouts and damage the writers at hand do not make."""
import struct

SHORT, LONG = 3, 4


def tiff_bytes(entries, data):
    """A file of `data` at offset 8, then one directory of (tag, type, values) entries in tag order."""
    data += b"\0" * (len(data) % 2)
    ifd_at = 8 + len(data)
    spill_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd, spill = struct.pack("<H", len(entries)), b""
    for tag, kind, values in entries:
        packed = b"".join(struct.pack("<H" if kind == SHORT else "<I", v) for v in values)
        if len(packed) <= 4:
            ifd += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack("<HHII", tag, kind, len(values), spill_at + len(spill))
            spill += packed
    return b"II*\0" + struct.pack("<I", ifd_at) + data + ifd + b"\0\0\0\0" + spill


def packed_rows(rows, bits):
    """Rows of samples packed at `bits`, the first sample in the high bits, each row to a whole byte."""
    data = b""
    for row in rows:
        value = int("".join(format(sample, f"0{bits}b") for sample in row) or "0", 2)
        length = (len(row) * bits + 7) // 8
        data += (value << (8 * length - len(row) * bits)).to_bytes(length, "big")
    return data


def strip_tiff(w, h, photometric, bits, rows, extra=(), colour_map=()):
    """An image of one uncompressed strip from rows of samples."""
    data = packed_rows(rows, bits)
    samples = len(rows[0]) // w
    entries = [(256, LONG, [w]), (257, LONG, [h]), (258, SHORT, [bits] * samples), (259, SHORT, [1]),
               (262, SHORT, [photometric]), (273, LONG, [8]), (277, SHORT, [samples]), (278, LONG, [h]),
               (279, LONG, [len(data)])]
    entries += [(320, SHORT, list(colour_map))] if colour_map else []
    entries += [(338, SHORT, list(extra))] if extra else []
    return tiff_bytes(entries, data)
