#!/usr/bin/env bash
# check-layers-refuses.sh: the layer check passes a small tree whose includes point down, and
# fails it, naming file, line and both layers, once a wrong include or a stray source is added.
# Usage: check-layers-refuses.sh SOURCE-ROOT
set -uo pipefail
root=$1
check="$root/tools/check-layers.py"
fixture="$root/tests/fixtures/layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
cp -r "$fixture" "$work/tree"
if ! python3 "$check" "$work/tree" > "$work/output"; then
  echo "the check refused the fixture tree itself:"
  cat "$work/output"
  status=1
fi
# Each case: the file written or appended to, its new line, what the check says.
cases=(
  'low/base.h|#include "high/top.h"|low/base.h:5: includes "high/top.h": low (layer 1) may not include high (layer 2)'
  'low/inner/detail.h|#include "high/top.h"|low/inner/detail.h:3: includes "high/top.h": low (layer 1) may not include high (layer 2)'
  'high/top.h|#include "tests/helper.h"|high/top.h:6: includes "tests/helper.h", which no layer of the table holds'
  'stray/lost.h|#pragma once|stray/lost.h: in a folder no layer of the table holds'
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<< "$row"
  rm -rf "$work/tree"
  cp -r "$fixture" "$work/tree"
  mkdir -p "$work/tree/tests" "$(dirname "$work/tree/$file")"
  touch "$work/tree/tests/helper.h"
  printf '%s\n' "$line" >> "$work/tree/$file"
  python3 "$check" "$work/tree" > "$work/output"
  found=$?
  if [[ $found -ne 1 ]]; then
    echo "for $line in $file the check answered status $found, not 1"
    status=1
  fi
  if ! grep -qxF -- "$expected" "$work/output"; then
    echo "for $line in $file, expected: $expected"
    cat "$work/output"
    status=1
  fi
done
exit $status
