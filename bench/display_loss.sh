#!/usr/bin/env bash
# How fast kob ends when its X server dies: the time from killing the Xvfb (SIGKILL) to the
# program's exit, over RUNS runs that take turns at the intro, the editor, a dialog and the
# command shell. Prints each time, then the median and the slowest.
#   bench/display_loss.sh [BUILD_DIR [RUNS]]     (defaults: build, 20)
# Needs Xvfb and xdotool.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
. "$src/bench/counts.sh"
runs=$(count RUNS "${2:-20}")
states=(intro editor dialog shell)
work=$(mktemp -d)
kob= xvfb=
# Stopped or failed midway, the script takes its server and kob with it, so that no display
# stays busy for the runs after.
trap 'kill $kob $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy SHELL=/bin/sh XDG_STATE_HOME="$work/state"

. "$src/bench/free_display.sh"

times=()
for i in $(seq "$runs"); do
  state=${states[$(( (i - 1) % ${#states[@]} ))]}
  dir="$work/run$i"
  mkdir -p "$dir"
  [ "$state" = intro ] && cp "$src/objects/kob.k10" "$dir/"
  start_xvfb -screen 0 1280x1024x24 -noreset -nolisten tcp
  export DISPLAY=":$display"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
  (cd "$dir" && exec "$build/kob") >"$dir/out" 2>"$dir/err" &
  kob=$!
  window=$(timeout 10 xdotool search --sync --name '^KOB$' | head -1)
  xdotool windowfocus --sync "$window"
  case $state in
    editor) xdotool type 8 ;;
    dialog) xdotool type 8fl ;;
    shell) xdotool type 8fd ;;
  esac
  sleep 0.7
  t0=$(date +%s%N)
  kill -KILL "$xvfb"
  status=0
  { wait "$kob" || status=$?; } 2>/dev/null   # quiet about the killed server
  t1=$(date +%s%N)
  { wait "$xvfb" || true; } 2>/dev/null
  rm -f "/tmp/.X$display-lock" "/tmp/.X11-unix/X$display"  # a killed server leaves them behind
  ms=$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f", d / 1e6 }')
  echo "run $i ($state): ${ms} ms, status $status, stderr: $(cat "$dir/err")"
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
  m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
  printf "median %.1f ms, slowest %.1f ms over %d runs\n", m, t[NR], NR }'
