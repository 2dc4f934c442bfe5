#!/usr/bin/env python3
"""Repetitions that parse runs at once without its step machine when no tracer watches (`any skip`,
`3 skip`, `some [some digits | opt "-" | #"x" (n: n + 1) | skip]`: alternatives of a literal or
`skip`, once or repeated, each with an action or not), against the same parse with a tracer that
lets every step go on, which the step machine runs: on the same seeded random inputs (text of
every unit width, binary, blocks, /case, /part), with actions that count, read and change the
input, redefine a word the rules read, or change the rule block while it runs, and with words that
have no value. Each line prints "ok" when both give the same answer, leave the input at the same
position and leave the same state (an error by its type, id and arguments: the near lines differ
by the call). Usage: parse-quick-rules.py path/to/qel"""
import os
import random
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "harness"))
from qel_script import qel_string, report, rounds, run_lines  # noqa: E402

SEED = 20261213
ROUNDS = rounds(600, 60)

ALPHABET = ["a", "b", "A", "1", "2", "-", " ", "\u00e9", "\u0100", "\U0001F600"]
LITERALS = ["digits", "alpha", "ab", "not-a1", "w", "zz", "#\"a\"", "#\"-\"", "\"ab\"", "\"\"", "\"1-\"", "#\"^(E9)\"",
            "skip"]
BLOCK_LITERALS = ["'w", "'v", "\"ab\"", "#\"a\"", "skip"]  # on block input: words, strings, chars
BINARY_LITERALS = ["digits", "ab", "#{61}", "skip"]
ACTIONS = ["(n: n + 1)", "(n: n + 1)", "(w: pick [#\"b\" #\"1\" digits] n // 3 + 1 n: n + 1)",
           "(if n > 1 [append rb [| #\"-\"]] n: n + 1)", "(if n = 2 [clear next rb] n: n + 1)",
           "(if 2 < length? s [poke s 2 first s] n: n + 1)", "(unless empty? s [remove back tail s] n: n + 1)"]


def alternative(literals):
    """One alternative: a literal or skip, once or repeated, with an action or not."""
    rule = rng.choice(literals)
    if rng.random() < 0.5:
        rule = f"{rng.choice(['some', 'any', 'opt'])} {rule}"
    if rng.random() < 0.4:
        rule += " " + rng.choice(ACTIONS)
    return rule


def line():
    kind = rng.random()
    if kind < 0.2:
        values = " ".join(rng.choice(["1", "2", "w", "v", "\"ab\"", "#\"a\""]) for _ in range(rng.randrange(8)))
        subject, literals = f"[{values}]", BLOCK_LITERALS
    elif kind < 0.3:
        subject = "#{" + "".join(rng.choice(["61", "62", "31", "20", "FF"]) for _ in range(rng.randrange(12))) + "}"
        literals = BINARY_LITERALS
    else:
        subject = qel_string("".join(rng.choice(ALPHABET) for _ in range(rng.randrange(25))))
        literals = LITERALS
    alternatives = " | ".join(alternative(literals) for _ in range(rng.randrange(1, 4)))
    outer = rng.choice(["some", "any", "opt", "some", "any", "3", "1 4", "0 2"])
    body = rng.choice(["rb", "rb", "skip", f"{rng.choice(literals)}"])
    after = rng.choice(["", "skip", "end", "to end", "#\"-\"", "some [skip]"])
    part = f" {rng.randrange(30)}" if rng.random() < 0.2 else ""
    case = "/case" if rng.random() < 0.3 else ""
    rule = f"[{outer} {body} here: (at: index? here) {after}]"
    setup = f"s: {subject} w: #\"a\" n: 0 at: none rb: copy [{alternatives}]"
    fast = f"{setup} r: parse{case}{'/part' if part else ''} s {rule}{part} reduce [r at n s rb]"
    slow = f"{setup} r: parse{case}{'/part' if part else ''}/trace s {rule}{part} :pass reduce [r at n s rb]"
    return f"agree [{fast}] [{slow}]"


rng = random.Random(SEED)


def main():
    qel = sys.argv[1]
    setup = ("digits: charset \"0123456789\" alpha: charset [#\"a\" - #\"z\" #\"A\" - #\"Z\"] "
             "ab: charset \"ab\" not-a1: complement charset \"a1\" pass: func [e m r i s] [true] "
             "outcome: func [code [block!] /local r] ["
             "r: try/all code mold/all/flat either error? r [reduce [r/type r/id r/arg1 r/arg2 r/arg3]] [r]] "
             "agree: func [a [block!] b [block!] /local x y] ["
             "x: outcome a y: outcome b "
             "print either x == y [\"ok\"] [rejoin [x \" against \" y]]]")
    lines = [line() for _ in range(ROUNDS)]
    results = run_lines(qel, [f"{setup} {lines[0]}"] + lines[1:])
    if results is None:
        return 1
    return report([f"{text}\n  {got}" for text, got in zip(lines, results) if got.strip() != "ok"])


if __name__ == "__main__":
    sys.exit(main())
