#!/usr/bin/env bash
# Counts the instructions of the line readers of bench/hot-paths.sh (split-lines and
# word-count-lines: 200,000 lines of 9 MB read with read/lines and split, or their words counted
# into a map!) in qel and in their Python 3 twins, with valgrind's callgrind, whose counts hold
# still on a loaded machine where CPU times do not. Prints per row: qel's whole process, its
# collector (every collection, from safe points and recycle) and the collector's share of the
# run, python3's whole process, and qel's count over python3's.
#
#   bash bench/collector-counts.sh [qel]
#
# Without an argument it times this checkout's release build; with one, that qel (an earlier
# build, for a before and after).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh bench/hot-paths/packages.txt >&2
if [[ $# -ge 1 ]]; then
  qel=$(realpath "$1")
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target qel >/dev/null
  qel=$PWD/build/release/qel
fi
source bench/peer-interpreters.sh
source bench/hot-paths-inputs.sh

# The instructions a program runs, whole and (second figure) inside the collector's cycle.
counts() {
  valgrind --tool=callgrind --callgrind-out-file=profile "$@" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes profile | awk '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
    /qel::\(anonymous namespace\)::collect\(\) / { gsub(",", "", $1); collector = $1 }
    END { print total, collector + 0 }'
}

name_peers "$python"
echo "qel timed: $qel"
printf '%-18s %12s %12s %9s %12s %8s\n' workload 'qel instr.' collector share 'python3' 'q/py'
for workload in split-lines word-count-lines; do
  read -r qel_total qel_collector < <(counts "$qel" "$workload.qel")
  read -r python_total _ < <(counts "$python" "$workload.py")
  awk -v w="$workload" -v q="$qel_total" -v c="$qel_collector" -v p="$python_total" \
    'BEGIN { printf "%-18s %11.1fM %11.1fM %8.1f%% %11.1fM %8.2f\n", w, q / 1e6, c / 1e6, 100 * c / q, p / 1e6, q / p }'
done
