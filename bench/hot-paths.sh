#!/usr/bin/env bash
# Runs the library's hot paths as whole processes in qel and Python 3 (bench/hot-paths/: `split`
# of 200,000 lines, a word count of them, `clean-path` and `split-path` of 100,000 paths, each
# program reading its input with its own line reader) and prints one table: median seconds,
# qel's ratio, peak resident memory.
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
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

source bench/whole-process-runs.sh

cp bench/hot-paths/* "$scratch"
cd "$scratch"
"$python" make-input.py

status=0
name_peers "$python"
python_table_head 12
for workload in split word-count clean-path split-path; do
  python_table_row "$workload" 12 "$workload.qel" "$workload.py"
done
exit "$status"
