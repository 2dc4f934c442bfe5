#!/usr/bin/env bash
# Runs the long scripts of tests/fixtures/torture-long/ to their end under the collector's torture
# mode, side by side: a collection at each safe point makes each of them take many minutes, so
# they stay out of the default suite. Says each script's time and peak memory; non-zero when a
# script does not print what its "; expect:" line says or its peak passes the bound.
# Usage: bash tools/torture-long.sh [qel-binary [peak-bound-MB]]
#   (default build/release/qel and 256)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qel=$(realpath "${1:-$root/build/release/qel}")  # named from where the command was given
bound_mb=${2:-256}
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one script; its output, then its status and seconds, go to files named after it.
run_one() {
  local name started=$SECONDS
  name=$(basename "$1")
  QEL_GC_TORTURE=1 "$qel" "$1" >"$work/$name.out" 2>&1
  echo "$? $((SECONDS - started))" >"$work/$name.status"
}

scripts=(tests/fixtures/torture-long/*.qel)
for script in "${scripts[@]}"; do run_one "$script" & done
wait
failures=0
for script in "${scripts[@]}"; do
  name=$(basename "$script")
  expected=$(sed -n 's/^; expect: //p' "$script")
  read -r status seconds <"$work/$name.status"
  output=$(cat "$work/$name.out")
  peak_kb=$(sed -n 's/^peak \([0-9]*\) kB$/\1/p' <<<"$output")
  echo "$name: status $status, $seconds s, peak $((${peak_kb:-0} / 1024)) MB"
  if [[ $status -ne 0 || "$(head -n 1 <<<"$output")" != "$expected" ]]; then
    echo "  expected \"$expected\", got:"
    sed 's/^/  /' <<<"$output"
    failures=$((failures + 1))
  elif ((${peak_kb:-0} > bound_mb * 1024)); then
    echo "  peak above $bound_mb MB"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
