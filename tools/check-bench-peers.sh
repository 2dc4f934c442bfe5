#!/usr/bin/env bash
# The benchmarks time Debian's interpreters, never the python3 or lua5.4 found first on PATH (a
# version manager's shim there would be timed in their place): a fake of each first on PATH is
# never run by the peers' helper, and no benchmark starts either interpreter by its bare name.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for name in python3 lua5.4; do
  printf '#!/bin/sh\ntouch "%s/%s.ran"\n' "$scratch" "$name" >"$scratch/$name"
  chmod +x "$scratch/$name"
done
named=$(cd "$root" && PATH="$scratch:$PATH" bash -c 'source bench/peer-interpreters.sh; name_peers "$python" "$lua"')
status=0
for peer in /usr/bin/python3 /usr/bin/lua5.4; do
  grep -q "^peer timed: $peer (" <<<"$named" || { echo "not named: $peer in: $named"; status=1; }
done
if compgen -G "$scratch/*.ran" >/dev/null; then
  echo "a fake interpreter first on PATH was run"
  status=1
fi
# A bare name where a command starts, or handed to a timing helper; in C++, as a program's name.
command='(^|\$\(|&&|\|\||;|\||\bexec|\btime_runs|\bwhole_run|\brun_once[[:space:]]+[^[:space:]]+)[[:space:]]*(python3|lua5\.4)([[:space:]]|$)'
if grep -nE "$command" "$root"/bench/*.sh | grep -vE '^[^:]+:[0-9]+:[[:space:]]*#'; then
  status=1
fi
if grep -nE '"(python3|lua5\.4)"' "$root"/bench/*.cpp "$root"/bench/*.h; then
  status=1
fi
exit "$status"
