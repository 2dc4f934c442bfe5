# whole-process-runs.sh: the timing helpers of the benchmarks that run whole programs (sourced).
# They keep their records in the folder $scratch names.

# One run: appends "microseconds kilobytes cpu-milliseconds" (user + system) to $scratch/<name>.times,
# keeps the output of the first.
run_once() {
  local name="$1"; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$scratch/rss" "$@" >"$scratch/out" 2>&1 </dev/null || true
  end=$(date +%s%N)
  local kilobytes user system
  read -r kilobytes user system < <(tail -n 1 "$scratch/rss")
  echo "$(((end - start) / 1000)) $kilobytes $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')" \
    >>"$scratch/$name.times"
  [[ -e "$scratch/$name.out" ]] || cp "$scratch/out" "$scratch/$name.out"
}

# Median of a column of $scratch/<name>.times (1: microseconds, 2: kilobytes, 3: CPU milliseconds).
median() {
  cut -d' ' -f"$2" "$scratch/$1.times" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

# The head of a table of qel against Python 3, its first column `width` wide.
python_table_head() {
  printf "%-$1s %8s %8s %7s %7s %8s %8s\n" workload qel python3 q/py 'CPU q/py' 'qel MB' 'py MB'
}

# A row of that table: the workload's qel program and its Python 3 twin run $runs times each,
# interleaved, by $qel and $python; median seconds, qel's ratio, the ratio of the median CPU times
# (user + system: what a loaded machine's waiting does not inflate), median peak MB. A workload whose
# outputs differ is marked and sets status=1.
python_table_row() {
  local workload="$1" width="$2" qel_program="$3" python_program="$4" mark=""
  for _ in $(seq "$runs"); do
    run_once "$workload.qel" "$qel" "$qel_program"
    run_once "$workload.py" "$python" "$python_program"
  done
  if ! cmp -s "$scratch/$workload.qel.out" "$scratch/$workload.py.out"; then
    mark="  outputs differ"
    status=1
  fi
  awk -v w="$workload" -v width="$width" -v mark="$mark" \
    -v q="$(median "$workload.qel" 1)" -v p="$(median "$workload.py" 1)" \
    -v qc="$(median "$workload.qel" 3)" -v pc="$(median "$workload.py" 3)" \
    -v qm="$(median "$workload.qel" 2)" -v pm="$(median "$workload.py" 2)" \
    'BEGIN { printf "%-*s %8.3f %8.3f %7.2f %7.2f %8.1f %8.1f%s\n", width, w, q / 1e6, p / 1e6, q / p, qc / (pc > 0 ? pc : 1), qm / 1024, pm / 1024, mark }'
}
