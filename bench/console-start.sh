#!/usr/bin/env bash
# The GUI console's start as whole processes on an X server of its own: the time from the exec of
# `qel` (no arguments, as a user starts the console) to its first painted prompt, against a C
# program that maps a GTK 3 window with a text view of two lines and ends after its first draw
# (bench/console-start-peer.c), and Python's tkinter opening a window with a text of two lines
# when it is installed. Target: 3x the GTK program's median. Then the share of the start that
# loading and applying a settings file with a 100-entry history takes (target: under 5 %).
#
#   bash bench/console-start.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
if [[ -z "${CONSOLE_START_DISPLAY:-}" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target qel qel-gtk >/dev/null
  exec xvfb-run -a -s "-screen 0 1280x800x24" env CONSOLE_START_DISPLAY=1 bash "$0" "$runs"
fi
qel=$PWD/build/release/qel
source bench/peer-interpreters.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 HOME="$work/home" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
cc -O2 bench/console-start-peer.c $(pkg-config --cflags --libs gtk+-3.0) -o "$work/gtk-peer"
cat >"$work/tk-peer.py" <<'PY'
import tkinter
root = tkinter.Tk()
text = tkinter.Text(root, width=80, height=24)
text.insert("1.0", "--== Peer ==--\n>> ")
text.pack()
text.bind("<Expose>", lambda event: root.after_idle(root.quit))
root.mainloop()
PY

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
exec {pause}<> <(:)  # a descriptor nothing is written to: read -t on it sleeps without a process

# Microseconds from the exec of the console to the file its first painted prompt writes.
console_start() {
  rm -rf "$XDG_CACHE_HOME" "$work/painted"
  local start end pid
  start=$(date +%s%N)
  QEL_TEST_PROMPT_PAINTED="$work/painted" "$qel" </dev/null >/dev/null 2>&1 &
  pid=$!
  until [[ -e "$work/painted" ]]; do read -t 0.0005 -u "$pause" || true; done
  end=$(date +%s%N)
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000))
}

# Microseconds of a whole run of the program.
whole_run() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

tk=no
"$python" -c "import tkinter" 2>/dev/null && tk=yes
for _ in $(seq "$runs"); do
  console_start >>"$work/qel.times"
  whole_run "$work/gtk-peer" >>"$work/gtk.times"
  [[ $tk == yes ]] && whole_run "$python" "$work/tk-peer.py" >>"$work/tk.times"
done
[[ $tk == yes ]] && name_peers "$python"
qel_us=$(median <"$work/qel.times")
gtk_us=$(median <"$work/gtk.times")
awk -v q="$qel_us" -v p="$gtk_us" 'BEGIN { printf "%-50s %8.3f s  %8.3f s  qel/gtk-text-view %5.2f\n", "console start to its first painted prompt", q / 1e6, p / 1e6, q / p }'
if [[ $tk == yes ]]; then
  tk_us=$(median <"$work/tk.times")
  awk -v q="$qel_us" -v p="$tk_us" 'BEGIN { printf "%-50s %8.3f s  %8.3f s  qel/python3-tkinter %5.2f\n", "", q / 1e6, p / 1e6, q / p }'
fi

# Loading and applying the settings, 20 times in a console started by a script (its window not
# shown), against the start's median.
mkdir -p "$XDG_CACHE_HOME/qel/Qel-Console"
{
  echo 'Qel [Purpose: "Qel Console Configuration File"]'
  printf 'history: ['
  for i in $(seq 100); do printf '"print %d * %d" ' "$i" "$i"; done
  echo ']'
} >"$XDG_CACHE_HOME/qel/Qel-Console/console-cfg.qel"
cat >"$work/settings.qel" <<'QEL'
Qel []
c: gui-console-ctx
start: now/precise
loop 20 [c/load-cfg c/apply-cfg-position c/apply-cfg]
write %settings.out append form reduce [to integer! (to float! difference now/precise start) / 20 * 1e6 length? c/cfg/history] newline
QEL
(cd "$work" && "$qel" --gui settings.qel </dev/null >/dev/null 2>&1)
read -r settings_us history <"$work/settings.out"
awk -v s="$settings_us" -v q="$qel_us" -v h="$history" 'BEGIN { printf "%-50s %8.3f ms of %.3f s: %.1f %% (%d history lines)\n", "settings loaded and applied", s / 1e3, q / 1e6, 100 * s / q, h }'
