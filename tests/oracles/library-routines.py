#!/usr/bin/env python3
"""The library functions whose inner loops (or whole work) became routines, against those loops as the language
wrote them (tests/fixtures/library-loops/loops.qel), on the same seeded random inputs: each line
runs both and prints "ok" when their values (or errors) mold alike. Usage: library-routines.py
path/to/qel"""
import os
import random
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "harness"))
from qel_script import qel_string, report, rounds, run_lines  # noqa: E402

SEED = 20261212
ROUNDS = rounds(400, 40)
LOOPS = os.path.join(os.path.dirname(__file__), "..", "fixtures", "library-loops", "loops.qel")

# Letters of both cases, the delimiters the cases use, and code points of every unit width; half
# the texts keep to one byte a code point, which the routines scan sixteen bytes at a time.
LATIN1 = ["a", "A", "b", "B", ",", " ", "/", ".", "-", "\u00e9", "\u00c9", "\u00ff"]
ALPHABET = LATIN1 + ["\u0100", "\u0178", "\u03c3", "\U0001F600"]
# Tags and emails are taken as the text is (as): make and to refuse a text whose literal would not
# load back, and the routines must meet every text.
TEXT_TYPES = ["", "to file! ", "as tag! ", "to url! ", "as email! "]

rng = random.Random(SEED)


def random_text(most):
    alphabet = rng.choice([LATIN1, ALPHABET])
    return "".join(rng.choice(alphabet) for _ in range(rng.randrange(most + 1)))


def text_value(most, fresh=""):
    """A text value of a random type, at a random index; `fresh` ("copy ") makes one to change."""
    text = random_text(most)
    value = f"{fresh}{rng.choice(TEXT_TYPES)}{qel_string(text)}"
    return f"skip {value} {rng.randrange(3)}" if text and rng.random() < 0.3 else value


def delimiter():
    kind = rng.randrange(4)
    if kind == 0:
        return f"to char! {ord(rng.choice(ALPHABET))}"
    if kind == 1:
        return qel_string(random_text(3))
    charset = f"charset {qel_string(random_text(3) or 'a')}"
    return f"complement {charset}" if kind == 3 and rng.random() < 0.3 else charset


def split_lines():
    return [f"agree [split {value} {dlm}] [loop-split {value} {dlm}]"
            for value, dlm in ((text_value(rng.choice([6, 20, 70])), delimiter()) for _ in range(ROUNDS))]


def pattern():
    kind = rng.randrange(6)
    if kind == 0:
        return f"to char! {ord(rng.choice(ALPHABET))}"
    if kind == 1:
        return f"as tag! {qel_string(random_text(2))}"
    if kind == 2:
        return str(rng.randrange(3))  # an integer, formed
    return f"{rng.choice(TEXT_TYPES)}{qel_string(random_text(3))}"


def replacement():
    kind = rng.randrange(8)
    if kind == 0:
        return f"to char! {ord(rng.choice(ALPHABET))}"
    if kind == 1:
        return "[1 #\"x\"]"  # a block: its elements formed
    if kind == 2:
        return "does [\"f\"]"  # a function: called at each change
    if kind == 3:
        return "12:30"
    if kind == 4:
        return "s"  # the series itself
    return f"{rng.choice(TEXT_TYPES)}{qel_string(random_text(4))}"


def replace_lines():
    lines = []
    for _ in range(ROUNDS):
        series, pat, value = text_value(rng.choice([6, 30, 80]), "copy "), pattern(), replacement()
        call = rng.choice(["replace/all", "replace/all/case", "replace"])
        run = f"s: {series} r: {{call}} s {pat} {value} reduce [r head r]"
        lines.append(f"agree [{run.format(call=call)}] [{run.format(call='loop-' + call)}]")
    return lines


def join_value():
    kind = rng.randrange(10)
    if kind == 0:
        return f"to char! {ord(rng.choice(ALPHABET))}"
    if kind == 1:
        return str(rng.randrange(-5, 100))
    if kind == 2:
        return rng.choice(["none", "()", "1.5", "12:30", "[1 #\"x\" [y]]", "'w", "#{41}", "@r"])
    return text_value(6)


def rejoin_lines():
    """Blocks of values as they stand and of expressions (a word, a paren) to reduce first."""
    lines = []
    for _ in range(ROUNDS):
        values = [join_value() for _ in range(rng.randrange(5))]
        if values and rng.random() < 0.3:
            values.insert(rng.randrange(len(values) + 1), rng.choice(["w", "(1 + 2)", "first [x]"]))
        run = f"w: 7 b: reduce [{' '.join(values)}] r: CALL [{' '.join(values)}] reduce [r b]"
        lines.append(f"agree [{run.replace('CALL', 'rejoin')}] [{run.replace('CALL', 'loop-rejoin')}]")
    return lines


def repend_lines():
    """Blocks, parens, texts and binaries, at an index, with blocks of values and expressions, single
    values, words and parens appended, with and without /only."""
    lines = []
    for _ in range(ROUNDS):
        series = rng.choice(["copy [a]", "next copy [a b]", "copy quote (p)", "copy \"s\"", "copy %d/", "copy #{00}",
                             "copy <t>", "next copy \"\u00e9x\""])
        values = [join_value() for _ in range(rng.randrange(4))]
        if rng.random() < 0.3:
            values.insert(rng.randrange(len(values) + 1), rng.choice(["w", "(1 + 2)", "first [x]"]))
        value = rng.choice([f"[{' '.join(values)}]", f"[{' '.join(values)}]", join_value(), "'w", "quote (1 + 2)"])
        call = rng.choice(["repend", "repend/only"])
        run = f"w: 7 s: {series} r: CALL s {value} reduce [r s]"
        lines.append(f"agree [{run.replace('CALL', call)}] [{run.replace('CALL', 'loop-' + call)}]")
    return lines


# Path texts: segments of names, dots and nothing (doubled slashes), wide characters and "%".
SEGMENTS = ["a", "bc", ".", "..", "...", "", "\u00e9", "\u263a", "%41", "x y"]


def path_text():
    text = "/".join(rng.choice(SEGMENTS) for _ in range(rng.randrange(6)))
    return "/" * rng.choice([0, 0, 1, 1, 2, 3]) + text


def path_value(types):
    kind = rng.choice(types)
    text = path_text()
    if kind == "url":
        text = rng.choice(["http://h.com", "http://", "x:", "ftp://u@h:8", ""]) + text
        value = f"append make url! 0 {qel_string(text)}"
    else:
        value = f"{'' if kind == 'string' else 'to file! '}{qel_string(text)}"
    return f"skip {value} {rng.randrange(3)}" if text and rng.random() < 0.2 else value


def path_lines():
    lines = []
    for _ in range(ROUNDS):
        value = path_value(["file", "file", "url", "string"])
        call = rng.choice(["clean-path", "clean-path/only", "clean-path/dir", "clean-path/dir/only"])
        lines.append(f"agree [{call} {value}] [loop-{call} {value}]")
        target = path_value(["file", "file", "url"])
        lines.append(f"agree [split-path {target}] [loop-split-path {target}]")
    return lines


def main():
    qel = sys.argv[1]
    lines = split_lines() + replace_lines() + rejoin_lines() + repend_lines() + path_lines()
    # the loops are loaded on the first line, which prints only its own comparison
    script = [f"do to file! {qel_string(os.path.abspath(LOOPS))} {lines[0]}"] + lines[1:]
    results = run_lines(qel, script)
    if results is None:
        return 1
    return report([f"{line}\n  {got}" for line, got in zip(lines, results) if got.strip() != "ok"])


if __name__ == "__main__":
    sys.exit(main())
