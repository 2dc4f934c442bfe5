# whole-process-runs.sh: the timing helpers of the benchmarks that run whole programs (sourced).
# They keep their records in the folder $scratch names.

# One run: appends "microseconds kilobytes" to $scratch/<name>.times, keeps the output of the first.
run_once() {
  local name="$1"; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$scratch/rss" "$@" >"$scratch/out" 2>&1 </dev/null || true
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$scratch/rss")" >>"$scratch/$name.times"
  [[ -e "$scratch/$name.out" ]] || cp "$scratch/out" "$scratch/$name.out"
}

# Median of a column of $scratch/<name>.times (1: microseconds, 2: kilobytes).
median() {
  cut -d' ' -f"$2" "$scratch/$1.times" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}
