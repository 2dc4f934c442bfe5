#!/usr/bin/env bash
# Completion and syntax highlighting of console input as whole processes against Python 3 on
# the same work: qel-complete-input against rlcompleter over a namespace of the same names, and
# highlight/add-styles against tokenize over the same lines.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/process-timing.sh
make_work_folder
qel=$PWD/$qel

# The start-up's set words, and 100,000 more: the same names for both.
(cd "$work" && echo 'write %start-names.txt form collect [foreach w words-of system/words [if value? w [keep w]]]' |
  "$qel" --cli >/dev/null)
seq -f "zq%g" 100000 | tr '\n' ' ' >"$work/zq-names.txt"

# completion_twins CASE NAMES TOKEN TIMES: the Qel script sets every name of the file NAMES (on
# top of its own words) and completes TOKEN as the console asks (sorted, the common part first)
# TIMES times; the Python one makes a namespace of the names and sorts rlcompleter's matches.
completion_twins() {
  echo "Qel [] foreach word load %$2 [unless value? word [set word 0]] loop $4 [qel-complete-input tail \"$3\" true]" \
    >"$work/$1.qel"
  cat >"$work/$1.py" <<PY
import rlcompleter
completer = rlcompleter.Completer(dict.fromkeys(open("$2").read().split(), 0))
for _ in range($4):
    sorted(completer.global_matches("$3"))
PY
}
completion_twins pri start-names.txt pri 1000
completion_twins zq zq-names.txt zq 10

# 60 lines of console input, coloured line by line as the terminal paints them, 200 times.
for _ in $(seq 6); do cat <<'LINES'
x: 10 + length? "abc"
print ["total:" x * 2.5 'done]
data: [1 2 3 4.5 50% 3x4 1.2.3 http://example.com/a]
foreach item data [if integer? item [print item]]
f: func [a [integer!] b] [a + b] ; adds two numbers
probe f 1 2
s: copy "hello world" uppercase s
m: make map! [a 1 b 2] select m 'a
either x > 5 ["big"] ["small"]
repeat i 10 [append s i]
LINES
done >"$work/lines.txt"
cat >"$work/styles.qel" <<'QEL'
Qel []
lines: read/lines %lines.txt
theme: make map! [
	string! [120.120.61] integer! [255.0.0] float! [255.0.0] pair! [255.0.0]
	percent! [255.128.128] datatype! [0.222.0] lit-word! [0.0.255 bold] set-word! [0.0.255]
	tuple! [0.0.0] url! [0.0.255 underline] comment! [128.128.128]
]
styles: make block! 64
loop 200 [foreach line lines [highlight/add-styles line clear styles theme]]
QEL
cat >"$work/styles.py" <<'PY'
import io, tokenize
lines = open("lines.txt").read().splitlines()
for _ in range(200):
    for line in lines:
        try:
            list(tokenize.generate_tokens(io.StringIO(line).readline))
        except (tokenize.TokenError, SyntaxError):
            pass
PY

cd "$work"
for case in pri zq styles; do
  declare "${case}_qel=$(time_runs "$qel" "$case.qel")"
  declare "${case}_py=$(time_runs "$python" "$case.py")"
done
name_peers "$python"
ratio_row "qel-complete-input of pri, 1,000 times" "rlcompleter" "$pri_qel" "$pri_py"
ratio_row "qel-complete-input of zq among 10^5 words, 10x" "rlcompleter" "$zq_qel" "$zq_py"
ratio_row "add-styles of 60 lines, 200 times" "tokenize" "$styles_qel" "$styles_py"
