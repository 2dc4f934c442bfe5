# peer-interpreters.sh: the interpreters the whole-process benchmarks time qel against (sourced).
# Debian's own, by their full paths: a python3 earlier on PATH may be a version manager's shim
# whose own start costs ten times the interpreter's, which would make every ratio a lie.
python=/usr/bin/python3
lua=/usr/bin/lua5.4

# The option each interpreter answers its version to, by its path.
declare -A version_option=(["$python"]=-V ["$lua"]=-v)

# Prints which interpreters a benchmark times, each with the version it reports, before its rows.
name_peers() {
  local peer
  for peer in "$@"; do
    printf 'peer timed: %s (%s)\n' "$peer" "$("$peer" "${version_option[$peer]}" 2>&1 </dev/null | head -n 1)"
  done
}
