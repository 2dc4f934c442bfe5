#!/usr/bin/env bash
# Runs each workload of bench/gui/ as a whole process in qel (on the headless back end) and in its
# peer, Python 3, and prints one table: median seconds, qel's ratio to the peer, peak resident
# memory.
#
#   bash bench/gui.sh [runs] [workload-filter]
#
# The two programs of a workload take the same steps and print the same result; a workload whose
# outputs differ is marked and makes the command exit 1. Runs of the two are interleaved so that a
# machine that speeds up or slows down mid-run shifts them alike. Targets: every workload within
# 3x of the peer, layout included (docs/performance.md says where it stands).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
filter="${2:-}"
cmake --preset release >/dev/null
cmake --build --preset release --target qel >/dev/null
qel=build/release/qel
source bench/peer-interpreters.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QEL_VIEW=headless

source bench/whole-process-runs.sh

status=0
name_peers "$python"
printf '%-10s %8s %8s %7s %8s %8s\n' workload qel python3 q/py 'qel MB' 'py MB'
for script in bench/gui/*.qel; do
  workload=$(basename "$script" .qel)
  [[ -n "$filter" && "$workload" != *"$filter"* ]] && continue
  for _ in $(seq "$runs"); do
    run_once "$workload.qel" "$qel" "$script"
    run_once "$workload.py" "$python" "bench/gui/$workload.py"
  done
  mark=""
  if ! cmp -s "$scratch/$workload.qel.out" "$scratch/$workload.py.out"; then
    mark="  outputs differ"
    status=1
  fi
  awk -v w="$workload" -v mark="$mark" \
    -v q="$(median "$workload.qel" 1)" -v p="$(median "$workload.py" 1)" \
    -v qm="$(median "$workload.qel" 2)" -v pm="$(median "$workload.py" 2)" \
    'BEGIN { printf "%-10s %8.3f %8.3f %7.2f %8.1f %8.1f%s\n", w, q / 1e6, p / 1e6, q / p, qm / 1024, pm / 1024, mark }'
done
exit "$status"
