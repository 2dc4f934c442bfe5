#!/usr/bin/env bash
# Counts the instructions of the line readers of bench/hot-paths.sh (split-lines and
# word-count-lines: 200,000 lines of 9 MB read with read/lines and split, or their words counted
# into a map!) in qel and in their Python 3 twins, with valgrind's callgrind, whose counts hold
# still on a loaded machine where CPU times do not. Prints per row: qel's whole process, its
# collector (every collection, from safe points and recycle) and the collector's share of the
# run, the map!'s key lookups (the instructions of the functions that hash and probe keys) and
# their share, python3's whole process (its dict's lookups carry no names in its binary, so their
# share is not told apart), and qel's count over python3's.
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

# The map!'s key lookups: the functions that hash and probe keys, their own instructions.
map_lookups='hashtable_(find|place|found)_key|probe_map_key|probed_place|hash_text|hash_string_value|value_hash'

# The instructions a program runs, whole, inside the collector's cycle, and in the map!'s key
# lookups.
counts() {
  valgrind --tool=callgrind --callgrind-out-file=profile "$@" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes profile | awk '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
    /qel::\(anonymous namespace\)::collect\(\) / { gsub(",", "", $1); collector = $1 }
    END { printf "%s %d ", total, collector + 0 }'
  callgrind_annotate profile | awk -v pattern="qel::(\\(anonymous namespace\\)::)?($map_lookups)\\(" '
    $0 ~ pattern { gsub(",", "", $1); lookups += $1 }
    END { print lookups + 0 }'
}

name_peers "$python"
echo "qel timed: $qel"
printf '%-18s %12s %12s %9s %12s %9s %12s %8s\n' workload 'qel instr.' collector share 'map lookups' share \
  'python3' 'q/py'
for workload in split-lines word-count-lines; do
  read -r qel_total qel_collector qel_lookups < <(counts "$qel" "$workload.qel")
  read -r python_total _ _ < <(counts "$python" "$workload.py")
  awk -v w="$workload" -v q="$qel_total" -v c="$qel_collector" -v m="$qel_lookups" -v p="$python_total" \
    'BEGIN { printf "%-18s %11.1fM %11.1fM %8.1f%% %11.1fM %8.1f%% %11.1fM %8.2f\n", w, q / 1e6, c / 1e6,
             100 * c / q, m / 1e6, 100 * m / q, p / 1e6, q / p }'
done
