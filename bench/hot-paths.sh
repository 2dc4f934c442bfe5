#!/usr/bin/env bash
# Runs the library's hot paths as whole processes in qel and Python 3 (bench/hot-paths/: `split`
# of 200,000 lines, a word count of them, `clean-path` and `split-path` of 100,000 paths, each
# program reading its input with its own line reader; then the same `split` and word count over
# 9 MB of 200,000 lines against Python reading them as a Python user does, `for line in
# open(...)`, and 100,000 paths built with `rejoin` and `to file!`, cleaned and split; and
# `replace/all` of "at" by "og" in a copy of 1 MB of text, ten times, against `str.replace`; and
# the line-by-line word count again with `either` where it has `any`, against the same twin) and
# prints one table: median seconds, qel's ratio, the ratio of CPU times, peak resident memory.
#
#   bash bench/hot-paths.sh [runs]
#
# Both programs of a row print the same result; a row whose outputs differ is marked and makes
# the command exit 1. Runs of the two are interleaved.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
cmake --preset release >/dev/null
cmake --build --preset release --target qel >/dev/null
qel=$PWD/build/release/qel
source bench/peer-interpreters.sh
source bench/whole-process-runs.sh
source bench/hot-paths-inputs.sh

status=0
name_peers "$python"
python_table_head 23
for workload in split word-count clean-path split-path split-lines word-count-lines build-paths replace-all; do
  python_table_row "$workload" 23 "$workload.qel" "$workload.py"
done
python_table_row word-count-lines-either 23 word-count-lines-either.qel word-count-lines.py
exit "$status"
