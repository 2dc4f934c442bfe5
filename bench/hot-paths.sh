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
printf '%-12s %8s %8s %7s %8s %8s\n' workload qel python3 q/py 'qel MB' 'py MB'
for workload in split word-count clean-path split-path; do
  for _ in $(seq "$runs"); do
    run_once "$workload.qel" "$qel" "$workload.qel"
    run_once "$workload.py" "$python" "$workload.py"
  done
  mark=""
  if ! cmp -s "$workload.qel.out" "$workload.py.out"; then
    mark="  outputs differ"
    status=1
  fi
  awk -v w="$workload" -v mark="$mark" -v q="$(median "$workload.qel" 1)" -v p="$(median "$workload.py" 1)" \
    -v qm="$(median "$workload.qel" 2)" -v pm="$(median "$workload.py" 2)" \
    'BEGIN {printf "%-12s %8.3f %8.3f %7.2f %8.1f %8.1f%s\n", w, q / 1e6, p / 1e6, q / p, qm / 1024, pm / 1024, mark}'
done
exit "$status"
