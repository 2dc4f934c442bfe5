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


# struct codes of whole-byte samples by (SampleFormat, bits): unsigned, signed, floating point.
WHOLE_SAMPLES = {(1, 8): "B", (1, 16): "H", (1, 32): "I", (2, 8): "b", (2, 16): "h", (2, 32): "i", (3, 32): "f",
                 (3, 64): "d"}


def packed_rows(rows, bits, sample_format=1):
    """Rows of samples: below 8 bits packed, the first sample in the high bits, each row to a whole
    byte; whole-byte samples little-endian, as the file's byte order."""
    if bits >= 8:
        code = "<" + WHOLE_SAMPLES[(sample_format, bits)]
        return b"".join(struct.pack(code, sample) for row in rows for sample in row)
    data = b""
    for row in rows:
        value = int("".join(format(sample, f"0{bits}b") for sample in row) or "0", 2)
        length = (len(row) * bits + 7) // 8
        data += (value << (8 * length - len(row) * bits)).to_bytes(length, "big")
    return data


def strip_tiff(w, h, photometric, bits, rows, extra=(), colour_map=(), sample_format=1, tags=()):
    """An image of one uncompressed strip from rows of samples; `tags` adds (tag, type, values)
    entries (orientation, YCbCr subsampling, ...)."""
    data = packed_rows(rows, bits, sample_format)
    samples = len(rows[0]) // w
    entries = [(256, LONG, [w]), (257, LONG, [h]), (258, SHORT, [bits] * samples), (259, SHORT, [1]),
               (262, SHORT, [photometric]), (273, LONG, [8]), (277, SHORT, [samples]), (278, LONG, [h]),
               (279, LONG, [len(data)])]
    entries += [(320, SHORT, list(colour_map))] if colour_map else []
    entries += [(338, SHORT, list(extra))] if extra else []
    entries += [(339, SHORT, [sample_format] * samples)] if sample_format != 1 else []
    return tiff_bytes(sorted(entries + list(tags)), data)
