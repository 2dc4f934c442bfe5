#!/usr/bin/env bash
# Runs the long scripts of tests/fixtures/torture-long/ to their end under the collector's torture
# mode: a full collection at each safe point makes each of them take minutes, so they stay out of
# the default suite. Says each script's time and peak memory; non-zero when a script does not
# print what its "; expect:" line says or its peak passes the bound.
# Usage: bash tools/torture-long.sh [qel-binary [peak-bound-MB]]
#   (default build/release/qel and 256; the sanitize build's doubles what is resident)
set -uo pipefail
cd "$(dirname "$0")/.."
qel=${1:-build/release/qel}
bound_mb=${2:-256}
failures=0
for script in tests/fixtures/torture-long/*.qel; do
  expected=$(sed -n 's/^; expect: //p' "$script")
  started=$SECONDS
  output=$(QEL_GC_TORTURE=1 "$qel" "$script" 2>&1)
  status=$?
  peak_kb=$(sed -n 's/^peak \([0-9]*\) kB$/\1/p' <<<"$output")
  result=$(head -n 1 <<<"$output")
  echo "$(basename "$script"): status $status, $((SECONDS - started)) s, peak $((${peak_kb:-0} / 1024)) MB"
  if [[ $status -ne 0 || "$result" != "$expected" ]]; then
    echo "  expected \"$expected\", got:"
    sed 's/^/  /' <<<"$output"
    failures=$((failures + 1))
  elif (( peak_kb > bound_mb * 1024 )); then
    echo "  peak above $bound_mb MB"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
