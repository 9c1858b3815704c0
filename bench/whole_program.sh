#!/usr/bin/env bash
# The whole program under Xvfb, each figure as min / median / max over repeated runs (ratios:
# of the run-by-run ratios): CPU with a still picture; CPU of kob and of the X server while
# the intro spins, against the floor of its present (kob_bare_sdl --boxes: the boxes kob
# itself sent, recorded with KOB_TRACE from the intro before the runs, filled on the window's
# surface and sent with SDL_UpdateWindowSurfaceRects and nothing else), against the renderer
# floor (kob_bare_sdl: a whole 320x240 texture a frame through kob's renderer, texture format,
# blending and hints) and against a naive bare program (kob_bare_sdl --naive: the GL renderer
# on llvmpipe); time to the first presented frame; peak memory; and, from kob_bench when it is
# built, the two parts of kob's frame the present floor does not do, each on its own and both
# after a frame's sleep.
# The X display is the first free one of BENCH_DISPLAYS (default 300-399).
#   bench/whole_program.sh [BUILD_DIR [SECONDS [RUNS]]]     (defaults: build, 10, 3)
# Needs Xvfb, xdotool and GNU time; BUILD_DIR must hold kob, kob_bare_sdl and
# libkob_first_present.so (make build).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
. "$src/bench/counts.sh"
secs=$(count SECONDS "${2:-10}")
runs=$(count RUNS "${3:-3}")
settle=2

. "$src/bench/free_display.sh"
xvfb=
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb -screen 0 1280x1024x24 -noreset -nolisten tcp
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# cpu_ns PID: the nanoseconds the process's threads have run, from the scheduler's own
# account (exact, where the tick counts of /proc/PID/stat are sampled at 100 a second).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'; }

# measure NAME DIR COMMAND...: starts the command under GNU time in DIR, waits for its
# window, samples the CPU of the program and of the X server for SECONDS after a settling
# pause, and leaves the pids in $timer and $prog, the CPU nanoseconds in $prog_ns and $x_ns
# and the sampled nanoseconds in $sampled_ns.
measure() {
  local name=$1 dir=$2
  shift 2
  rm -f "$work/$name.presents" "$work/$name.first"
  /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" env -C "$dir" KOB_T0="$(date +%s%N)" \
    KOB_FIRST_PRESENT_LOG="$work/$name.first" KOB_PRESENT_COUNT_LOG="$work/$name.presents" LD_PRELOAD="$build/libkob_first_present.so" "$@" >/dev/null &
  timer=$!
  prog=
  for _ in $(seq 200); do
    prog=$(pgrep -P "$timer" || true)
    [ -n "$prog" ] && break
    sleep 0.02
  done
  window=$(xdotool search --sync --onlyvisible --pid "$prog" 2>/dev/null | head -1)
  sleep "$settle"
  kill -USR1 "$prog"
  local t0 p0 x0
  t0=$(date +%s%N); p0=$(cpu_ns "$prog"); x0=$(cpu_ns "$xvfb")
  sleep "$secs"
  prog_ns=$(($(cpu_ns "$prog") - p0)); x_ns=$(($(cpu_ns "$xvfb") - x0)); sampled_ns=$(($(date +%s%N) - t0))
  kill -USR1 "$prog"
}

# finish NAME KEYS: keys typed into the window, then wait for the program to end; one line
# of figures appended to NAME.runs: CPU %, X server CPU %, presents/s, ms to the first
# present, peak RSS in MiB (2^20 bytes).
finish() {
  local name=$1 keys=$2
  if [ -n "$keys" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    for k in $keys; do xdotool key "$k"; sleep 0.3; done
  fi
  for _ in $(seq 50); do kill -0 "$timer" 2>/dev/null || break; sleep 0.1; done
  kill "$prog" 2>/dev/null || true
  wait "$timer" 2>/dev/null || true
  local rate first rss
  rate=$(awk -v s="$secs" 'NR == 1 { a = $1 } NR == 2 { printf "%.1f", ($1 - a) / s }' "$work/$name.presents" 2>/dev/null)
  first=$(cat "$work/$name.first" 2>/dev/null || echo nan)
  rss=$(awk '{ printf "%.1f", $4 / 1024 }' "$work/$name.time" 2>/dev/null | tail -1)
  awk -v p="$prog_ns" -v x="$x_ns" -v t="$sampled_ns" -v r="${rate:-nan}" -v f="$first" -v m="${rss:-nan}" \
    'BEGIN { printf "%.3f %.3f %s %s %s\n", 100 * p / t, 100 * x / t, r, f, m }' >>"$work/$name.runs"
}

mkdir -p "$work/still" "$work/intro" "$work/record"
cp "$src/objects/kob.k10" "$work/intro/"
cp "$src/objects/kob.k10" "$work/record/"
# kob's own boxes of the intro, for the floor of its present to send.
(cd "$work/record" && KOB_TRACE="$work/intro.trace" timeout $((secs + settle + 2)) "$build/kob" >/dev/null 2>&1) || true
grep -q '^boxes ' "$work/intro.trace" || { echo "whole_program.sh: kob traced no boxes" >&2; exit 1; }
for run in $(seq "$runs"); do
  # The editor after start-up without an intro object: the default object, not spinning.
  measure still "$work/still" "$build/kob"
  finish still "f q"
  # The intro spinning kob.k10 in the default 960x720 window (as make run starts it).
  measure intro "$work/intro" "$build/kob"
  finish intro "space f q"
  # The floor of kob's present: kob's boxes, nothing else.
  measure boxes "$work" "$build/kob_bare_sdl" --boxes "$work/intro.trace" $((secs + settle + 2))
  finish boxes ""
  # The renderer floor, and the naive bare program with Mesa as it comes.
  measure bare "$work" "$build/kob_bare_sdl" $((secs + settle + 2))
  finish bare ""
  measure naive "$work" env -u LP_NUM_THREADS "$build/kob_bare_sdl" --naive $((secs + settle + 2))
  finish naive ""
  echo "run $run of $runs done" >&2
done

# spread: min / median / max of the numbers on standard input, one a line.
spread() {
  sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%8.3f %8.3f %8.3f", v[1], m, v[NR] }'
}
# stats NAME COLUMN: the spread of a column over the runs.
stats() { awk -v c="$2" '{ print $c }' "$work/$1.runs" | spread; }
# ratio A B: (CPU + X server CPU) of A over that of B, run by run.
ratio() { paste -d ' ' "$work/$1.runs" "$work/$2.runs" | awk '{ print ($1 + $2) / ($6 + $7) }' | spread; }
# per_present NAME: the program's CPU milliseconds per presented frame, run by run.
per_present() { awk '{ if ($3 > 0) print 10 * $1 / $3 }' "$work/$1.runs" | spread; }
median_of() { stats "$1" "$2" | awk '{ print $2 }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "MISSED") }'; }

echo "Whole program under Xvfb: $runs runs, $secs s samples after $settle s; CPU in % of one core"
printf '  %-62s %8s %8s %8s\n' "" min median max
printf '  %-62s %s\n' "kob, still picture: kob CPU %" "$(stats still 1)   target <= 0.6  $(verdict "$(median_of still 1)" 0.6)"
printf '  %-62s %s\n' "kob, still picture: X server CPU %" "$(stats still 2)"
printf '  %-62s %s\n' "kob, intro (kob.k10) spinning: kob CPU %" "$(stats intro 1)"
printf '  %-62s %s\n' "kob, intro spinning: X server CPU %" "$(stats intro 2)"
printf '  %-62s %s\n' "kob, intro spinning: presents/s" "$(stats intro 3)"
printf '  %-62s %s\n' "kob, intro spinning: kob CPU ms per presented frame" "$(per_present intro)"
printf '  %-62s %s\n' "present floor (kob's boxes on the window surface): its CPU %" "$(stats boxes 1)"
printf '  %-62s %s\n' "present floor: X server CPU %" "$(stats boxes 2)"
printf '  %-62s %s\n' "present floor: presents/s" "$(stats boxes 3)"
printf '  %-62s %s\n' "renderer floor (whole texture, kob's renderer): its CPU %" "$(stats bare 1)"
printf '  %-62s %s\n' "renderer floor: X server CPU %" "$(stats bare 2)"
printf '  %-62s %s\n' "renderer floor: presents/s" "$(stats bare 3)"
printf '  %-62s %s\n' "naive bare SDL2 program (GL on llvmpipe): its CPU %" "$(stats naive 1)"
printf '  %-62s %s\n' "naive bare SDL2 program: X server CPU %" "$(stats naive 2)"
r=$(ratio intro boxes)
printf '  %-62s %s\n' "(kob + X) / (present floor + X), intro spinning, same run" "$r   target <= 1.10  $(verdict "$(echo "$r" | awk '{print $2}')" 1.10)"
# above A B: (CPU + X server CPU) of A less that of B, in microseconds per frame of A, run by run.
above() { paste -d ' ' "$work/$1.runs" "$work/$2.runs" | awk '{ if ($3 > 0) print 1e4 * (($1 + $2) - ($6 + $7)) / $3 }' | spread; }
# room NAME: a tenth of (CPU + X server CPU) of NAME, in microseconds per frame, run by run.
room() { awk '{ if ($3 > 0) print 1e3 * ($1 + $2) / $3 }' "$work/$1.runs" | spread; }
printf '  %-62s %s\n' "(kob + X) - (present floor + X), us per presented frame" "$(above intro boxes)"
printf '  %-62s %s\n' "room under 1.10: 0.10 x (present floor + X), us per frame" "$(room boxes)"
r=$(ratio intro bare)
printf '  %-62s %s\n' "(kob + X) / (renderer floor + X), intro spinning, same run" "$r   target <= 0.6  $(verdict "$(echo "$r" | awk '{print $2}')" 0.6)"
printf '  %-62s %s\n' "(kob + X) / (naive bare + X), intro spinning, same run" "$(ratio intro naive)"
printf '  %-62s %s\n' "start to first presented frame, kob with the intro, ms" "$(stats intro 4)"
printf '  %-62s %s\n' "start to first presented frame, kob without the intro, ms" "$(stats still 4)"
printf '  %-62s %s\n' "start to first presented frame, renderer floor, ms" "$(stats bare 4)"
printf '  %-62s %s\n' "start to first presented frame, naive bare program, ms" "$(stats naive 4)"
printf '  %-62s %s\n' "peak RSS, kob still picture, MiB" "$(stats still 5)"
printf '  %-62s %s\n' "peak RSS, kob intro spinning, MiB" "$(stats intro 5)"
printf '  %-62s %s\n' "peak RSS, present floor, MiB" "$(stats boxes 5)"
printf '  %-62s %s\n' "peak RSS, renderer floor, MiB" "$(stats bare 5)"
printf '  %-62s %s\n' "peak RSS, naive bare program, MiB" "$(stats naive 5)"

# The two parts of kob's frame the present floor does not do, on their own (kob_bench), and
# both as the window runs them, each frame starting after the sleep that paces it, or after a
# busy wait as long.
if [ -x "$build/kob_bench" ]; then
  echo "kob's work the present floor does not do, us a frame (kob_bench, min / median / max of its repetitions):"
  "$build/kob_bench" --benchmark_filter='^IntroFrame/' 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
    awk '/^IntroFrame\// && /_(min|median|max) / { split($1, n, "/"); k = $1; sub(/.*_/, "", k); v[n[2], k] = $4 }
         END { printf "  %-62s %8.1f %8.1f %8.1f\n", "drawing the intro frame (IntroFrame/draw)", v["draw", "min"], v["draw", "median"], v["draw", "max"]
               printf "  %-62s %8.1f %8.1f %8.1f\n", "finding its changed boxes (IntroFrame/find_boxes)", v["find_boxes", "min"], v["find_boxes", "median"], v["find_boxes", "max"]
               printf "  %-62s %8.1f %8.1f %8.1f\n", "both, each frame after a 1/60 s sleep (IntroFrame/after_sleep)", v["after_sleep", "min"], v["after_sleep", "median"], v["after_sleep", "max"]
               printf "  %-62s %8.1f %8.1f %8.1f\n", "both, each after a 1/60 s busy wait (IntroFrame/after_spin)", v["after_spin", "min"], v["after_spin", "median"], v["after_spin", "max"] }'
fi
