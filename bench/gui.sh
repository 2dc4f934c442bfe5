#!/usr/bin/env bash
# Runs each workload of bench/gui/ as a whole process in qel (on the headless back end) and in its
# peer, Python 3, and prints one table: median seconds, qel's ratio to the peer, the ratio of CPU
# times, peak resident memory.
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
python_table_head 10
for script in bench/gui/*.qel; do
  workload=$(basename "$script" .qel)
  [[ -n "$filter" && "$workload" != *"$filter"* ]] && continue
  python_table_row "$workload" 10 "$script" "bench/gui/$workload.py"
done
exit "$status"
