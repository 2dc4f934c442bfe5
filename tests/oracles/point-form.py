#!/usr/bin/env python3
"""point2D! and point3D! forms of random doubles against '%.7g' of the value rounded to float32,
the exponent written without "+" and leading zeros; a double beyond float32 becomes an infinity.
Their molds give each coordinate the fewest digits that read back to the same float32.
Usage: point-form.py path/to/qel"""
import os
import random
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "harness"))
from qel_script import report, run_lines  # noqa: E402

SEED = 19650218
COUNT = 400

rng = random.Random(SEED)


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def expected_text(x):
    v = float32(x)
    if v == 0.0:
        return "0"
    if v in (float("inf"), float("-inf")):  # beyond the largest float32
        return "1.#INF" if v > 0 else "-1.#INF"
    text = "%.7g" % v
    mantissa, e, exponent = text.partition("e")
    return mantissa + ("e" + str(int(exponent)) if e else "")


def fewest_digits(v):
    """The fewest significant digits whose '%g' text reads back to the float32 v."""
    for digits in range(1, 10):
        if float32(float("%.*g" % (digits, v))) == v:
            return digits
    return 9


def mold_reads_back(text, x):
    """Whether a molded coordinate is the float32 of x in its fewest digits."""
    v = float32(x)
    if v == 0.0 or v in (float("inf"), float("-inf")):
        return text == expected_text(x)
    mantissa = text.partition("e")[0].lstrip("-").replace(".", "").lstrip("0")
    return float32(float(text)) == v and len(mantissa.rstrip("0") or "0") <= fewest_digits(v)


def random_double():
    magnitude = 10.0 ** rng.uniform(-40, 38)
    return rng.choice([-1, 1]) * rng.uniform(1.0, 10.0) * magnitude


def main():
    qel = sys.argv[1]
    values = [random_double() for _ in range(COUNT * 3)]
    lines = []
    points = []
    for i in range(0, len(values), 3):
        x, y, z = values[i:i + 3]
        points += [("point2D!", [x, y]), ("point3D!", [x, y, z])]
    for word in ("form", "mold"):
        lines += [f"print {word} make {kind} [{' '.join(repr(v) for v in coordinates)}]" for kind, coordinates in points]
    results = run_lines(qel, lines)
    if results is None:
        return 1
    failures = []
    for n, text in enumerate(results):
        coordinates = points[n % len(points)][1]
        if n < len(points):
            want = "(" + ", ".join(expected_text(v) for v in coordinates) + ")"
            good = text == want
        else:
            want = "each coordinate the float32 in its fewest digits"
            parts = text.strip("()").split(", ")
            good = len(parts) == len(coordinates) and all(map(mold_reads_back, parts, coordinates))
        if not good:
            failures.append(f"{lines[n]}\n  got  {text}\n  want {want}")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
