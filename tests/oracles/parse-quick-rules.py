#!/usr/bin/env python3
"""A repetition of a block of literal alternatives (`some [some digits | opt "-" | any #"x"]`),
which parse runs at once without its step machine, against the same rule with each alternative
in a block of its own, which the step machine runs: on the same seeded random inputs (text of
every unit width, blocks, /case, /part), each line prints "ok" when both give the same answer
and leave the input at the same position. Usage: parse-literal-alternatives.py path/to/qel"""
import os
import random
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "harness"))
from qel_script import qel_string, report, rounds, run_lines  # noqa: E402

SEED = 20261213
ROUNDS = rounds(600, 60)

ALPHABET = ["a", "b", "A", "1", "2", "-", " ", "\u00e9", "\u0100", "\U0001F600"]
LITERALS = ["digits", "alpha", "ab", "not-a1", "#\"a\"", "#\"-\"", "\"ab\"", "\"\"", "\"1-\"", "#\"^(E9)\""]
BLOCK_LITERALS = ["'w", "'v", "\"ab\"", "#\"a\""]  # on block input: words, strings, chars

rng = random.Random(SEED)


def alternatives(literals):
    """Alternatives of one literal repetition each, as the fast rule and as blocks of one."""
    picked = [f"{rng.choice(['some', 'any', 'opt'])} {rng.choice(literals)}" for _ in range(rng.randrange(1, 4))]
    return " | ".join(picked), " | ".join(f"[{alt}]" for alt in picked)


def line():
    block_input = rng.random() < 0.2
    if block_input:
        values = " ".join(rng.choice(["1", "2", "w", "v", "\"ab\"", "#\"a\""]) for _ in range(rng.randrange(8)))
        subject = f"[{values}]"
        fast, slow = alternatives(BLOCK_LITERALS)
    else:
        subject = qel_string("".join(rng.choice(ALPHABET) for _ in range(rng.randrange(25))))
        fast, slow = alternatives(LITERALS)
    outer = rng.choice(["some", "any", "opt", "some", "any"])
    after = rng.choice(["", "skip", "end", "to end", "#\"-\"", "some [skip]"])
    call = rng.choice(["parse", "parse", "parse/case"])
    part = rng.random() < 0.2
    rule = f"[{outer} [RULE] here: (at: index? here) {after}]"
    parse = f"{call}/part s {rule} {rng.randrange(30)}" if part else f"{call} s {rule}"
    run = f"s: {subject} at: none r: {parse} reduce [r at]"
    return f"agree [{run.replace('RULE', fast)}] [{run.replace('RULE', slow)}]"


def main():
    qel = sys.argv[1]
    setup = ("digits: charset \"0123456789\" alpha: charset [#\"a\" - #\"z\" #\"A\" - #\"Z\"] "
             "ab: charset \"ab\" not-a1: complement charset \"a1\" "
             "agree: func [a [block!] b [block!] /local x y] ["
             "x: mold/all/flat try/all a y: mold/all/flat try/all b "
             "print either x == y [\"ok\"] [rejoin [x \" against \" y]]]")
    lines = [line() for _ in range(ROUNDS)]
    results = run_lines(qel, [f"{setup} {lines[0]}"] + lines[1:])
    if results is None:
        return 1
    return report([f"{text}\n  {got}" for text, got in zip(lines, results) if got.strip() != "ok"])


if __name__ == "__main__":
    sys.exit(main())
