#!/usr/bin/env bash
# Windows of buttons as whole processes on an X server of its own (Xvfb, no window manager): qel
# against wish, Python's tkinter and a GTK 3 program (bench/gui-buttons-peer.c), each doing the
# same thing, timed by what the X server saw (bench/x-screen-watch.c: the first MapNotify of a
# top-level window and the damage of the screen after it, in microseconds from the exec).
#
#   bash bench/gui-windows.sh [runs]
#
# GUI_WINDOWS_QEL names another qel to time (a copy of an earlier build, its qel-gtk.so beside it).
# Workloads: `one-button`, one button "ok" to its first paint; `buttons-1000`, 1,000 buttons
# "Button i" ten to a row, to the last paint. Both also give the time the window was mapped, the
# number of paints (bursts of damage) and the peak resident memory. Runs are interleaved and the
# medians printed with qel's ratio to each peer. Targets: qel within 1.0x tkinter and 1.1x the GTK
# program in time, within 1.15x the GTK program in memory with 1,000 buttons; one paint.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
if [[ -z "${GUI_WINDOWS_DISPLAY:-}" ]]; then
  bash tools/install-packages.sh bench/packages.txt >&2
  cmake --preset release >/dev/null
  cmake --build --preset release --target qel qel-gtk >/dev/null
  exec xvfb-run -a -s "-screen 0 1920x1080x24" env GUI_WINDOWS_DISPLAY=1 bash "$0" "$runs"
fi
qel=${GUI_WINDOWS_QEL:-$PWD/build/release/qel}
source bench/peer-interpreters.sh
wish=/usr/bin/wish
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 HOME="$work/home" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$work/times"
cc -O2 bench/x-screen-watch.c $(pkg-config --cflags --libs x11 xdamage) -o "$work/watch"
cc -O2 bench/gui-buttons-peer.c $(pkg-config --cflags --libs gtk+-3.0) -o "$work/gtk-peer"

# The same programs in each language: one button "ok"; 1,000 buttons "Button i" ten to a row.
cat >"$work/one-button.qel" <<'QEL'
Qel []
view [button "ok"]
QEL
cat >"$work/buttons-1000.qel" <<'QEL'
Qel []
spec: make block! 1100
repeat i 1000 [
	append spec reduce ['button rejoin ["Button " i]]
	if i // 10 = 0 [append spec 'return]
]
view layout spec
QEL
cat >"$work/one-button.py" <<'PY'
import tkinter
root = tkinter.Tk()
tkinter.Button(root, text="ok").pack()
root.mainloop()
PY
cat >"$work/buttons-1000.py" <<'PY'
import tkinter
root = tkinter.Tk()
for i in range(1000):
    tkinter.Button(root, text="Button %d" % (i + 1)).grid(row=i // 10, column=i % 10, padx=5, pady=5)
root.mainloop()
PY
cat >"$work/one-button.tcl" <<'TCL'
pack [button .b -text ok]
TCL
cat >"$work/buttons-1000.tcl" <<'TCL'
for {set i 0} {$i < 1000} {incr i} {
  grid [button .b$i -text "Button [expr {$i + 1}]"] -row [expr {$i / 10}] -column [expr {$i % 10}] -padx 5 -pady 5
}
TCL

declare -A count=([one-button]=1 [buttons-1000]=1000)
# A program is done once the screen has stayed undamaged this long after its window mapped: longer
# than any gap between two paints of one start.
quiet_ms=1500
peers=(qel tkinter wish gtk)

run() {
  local workload="$1" peer="$2"
  case "$peer" in
    qel) "$work/watch" "$quiet_ms" "$qel" "$work/$workload.qel" ;;
    tkinter) "$work/watch" "$quiet_ms" "$python" "$work/$workload.py" ;;
    wish) "$work/watch" "$quiet_ms" "$wish" "$work/$workload.tcl" ;;
    gtk) "$work/watch" "$quiet_ms" "$work/gtk-peer" "${count[$workload]}" ;;
  esac
}

name_peers "$python"
echo "peer timed: $wish (Tk $(echo 'puts [info patchlevel]; exit' | "$wish"))"
echo "peer timed: bench/gui-buttons-peer.c (GTK $(pkg-config --modversion gtk+-3.0))"
for workload in one-button buttons-1000; do
  for _ in $(seq "$runs"); do
    for peer in "${peers[@]}"; do
      run "$workload" "$peer" >>"$work/times/$workload.$peer" </dev/null || true  # a failed run is said and left out
    done
  done
done

# Median of a column of a workload's records (1 map, 2 first paint, 3 last paint, 4 paints, 5 KB).
median() {
  cut -d' ' -f"$3" "$work/times/$1.$2" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

printf '%-26s %9s %9s %9s %9s %7s %7s %7s\n' measure qel tkinter wish gtk q/tk q/wish q/gtk
row() {
  local label="$1" workload="$2" column="$3" scale="$4" format="$5"
  awk -v label="$label" -v s="$scale" -v f="$format" \
    -v q="$(median "$workload" qel "$column")" -v t="$(median "$workload" tkinter "$column")" \
    -v w="$(median "$workload" wish "$column")" -v g="$(median "$workload" gtk "$column")" \
    'function r(a, b) { return b > 0 ? sprintf("%7.2f", a / b) : sprintf("%7s", "-") }
    BEGIN { printf "%-26s " f " " f " " f " " f " %s %s %s\n", label, q / s, t / s, w / s, g / s, r(q, t), r(q, w), r(q, g) }'
}
row "one button: mapped ms" one-button 1 1000 "%9.1f"
row "one button: first paint ms" one-button 2 1000 "%9.1f"
row "one button: last paint ms" one-button 3 1000 "%9.1f"
row "one button: paints" one-button 4 1 "%9d"
row "one button: peak MB" one-button 5 1024 "%9.1f"
row "1,000 buttons: mapped ms" buttons-1000 1 1000 "%9.1f"
row "1,000 buttons: last paint ms" buttons-1000 3 1000 "%9.1f"
row "1,000 buttons: paints" buttons-1000 4 1 "%9d"
row "1,000 buttons: peak MB" buttons-1000 5 1024 "%9.1f"
