#!/usr/bin/env bash
# The whole program under Xvfb: CPU with a still picture, CPU while the intro spins against
# the bare SDL2 program, time to the first presented frame, peak memory.
#   bench/whole_program.sh [BUILD_DIR [SECONDS]]     (defaults: build, 10)
# Needs Xvfb, xdotool and GNU time; BUILD_DIR must hold kob, kob_bare_sdl and
# libkob_first_present.so (make build).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
secs=${2:-10}
settle=2
hz=$(getconf CLK_TCK)

for n in $(seq 91 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
done
Xvfb ":$display" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$secs" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

# measure NAME DIR COMMAND...: starts the command under GNU time in DIR, waits for its
# window, samples the CPU of the program and of the X server for SECONDS after a settling
# pause, and leaves the pids in $timer and $prog.
measure() {
  local name=$1 dir=$2
  shift 2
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
  local p0 x0 p1 x1
  kill -USR1 "$prog"
  p0=$(ticks "$prog"); x0=$(ticks "$xvfb")
  sleep "$secs"
  p1=$(ticks "$prog"); x1=$(ticks "$xvfb")
  kill -USR1 "$prog"
  eval "${name}_cpu=$(percent $((p1 - p0)))"
  eval "${name}_xcpu=$(percent $((x1 - x0)))"
}

finish() {  # keys typed into the window, then wait for the program to end
  local keys=$1
  if [ -n "$keys" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    for k in $keys; do xdotool key "$k"; sleep 0.3; done
  fi
  for _ in $(seq 50); do kill -0 "$timer" 2>/dev/null || break; sleep 0.1; done
  kill "$prog" 2>/dev/null || true
  wait "$timer" 2>/dev/null || true
}

mkdir -p "$work/still" "$work/intro"
cp "$src/objects/kob.k10" "$work/intro/"

# 1. The editor after start-up without an intro object: the default object, not spinning.
measure still "$work/still" "$build/kob"
finish "f q"
# 2. The intro spinning kob.k10 in the default window (as make run starts it).
measure intro "$work/intro" "$build/kob"
finish "space f q"
# 3. The bare SDL2 program: a 320x240 texture at 60 Hz in a window of the same size, as
# SDL2 and Mesa come, and with the one llvmpipe thread the editor asks Mesa for.
measure bare "$work" env -u LP_NUM_THREADS "$build/kob_bare_sdl" $((secs + settle + 2))
finish ""
measure bare1 "$work" env LP_NUM_THREADS=1 "$build/kob_bare_sdl" $((secs + settle + 2))
finish ""

rate() { awk -v s="$secs" 'NR == 1 { a = $1 } NR == 2 { printf "%.1f", ($1 - a) / s }' "$work/$1.presents" 2>/dev/null || echo "?"; }
field() { awk -v i="$2" '{print $i}' "$work/$1.time" 2>/dev/null || echo "?"; }
mb() { awk -v k="$(field "$1" 4)" 'BEGIN { printf "%.1f", k / 1024 }'; }
first() { cat "$work/$1.first" 2>/dev/null || echo "?"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }'; }
ratio=$(ratio "$intro_cpu" "$bare1_cpu")
ratio_default=$(ratio "$intro_cpu" "$bare_cpu")
verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = op == "<" ? v < t : v <= t; print (v == "?" ? "?" : ok ? "met" : "MISSED") }'; }

echo "Whole program under Xvfb ($secs s samples after $settle s; CPU of one core)"
printf '  %-50s %8s %%   target < 1 %%     %s (%s presents/s)\n' "CPU, still picture (editor, default object)" "$still_cpu" "$(verdict "$still_cpu" 1 "<")" "$(rate still)"
printf '  %-50s %8s %%   %s presents/s\n' "CPU, intro object spinning, 960x720 window" "$intro_cpu" "$(rate intro)"
printf '  %-50s %8s %%   %s presents/s\n' "CPU, bare SDL2 program, one llvmpipe thread" "$bare1_cpu" "$(rate bare1)"
printf '  %-50s %8s %%   %s presents/s\n' "CPU, bare SDL2 program, Mesa's default threads" "$bare_cpu" "$(rate bare)"
printf '  %-50s %8s x   target <= 1.1 x   %s\n' "intro CPU / bare SDL2 CPU (same Mesa setting)" "$ratio" "$(verdict "$ratio" 1.1 "<=")"
printf '  %-50s %8s x\n' "intro CPU / bare SDL2 CPU (bare as it comes)" "$ratio_default"
printf '  %-50s %8s ms  target < 150 ms   %s\n' "start to first presented frame (with intro)" "$(first intro)" "$(verdict "$(first intro)" 150 "<")"
printf '  %-50s %8s ms\n' "start to first presented frame (no intro)" "$(first still)"
printf '  %-50s %8s ms\n' "start to first presented frame, bare SDL2" "$(first bare1)"
printf '  %-50s %8s MB  (still) %s MB (intro), bare SDL2 %s MB\n' "peak memory (max RSS)" "$(mb still)" "$(mb intro)" "$(mb bare1)"
printf '  %-50s %8s %%  (still) %s %% (intro), bare SDL2 %s %%\n' "X server CPU in the same samples" "$still_xcpu" "$intro_xcpu" "$bare1_xcpu"
echo "  GNU time totals (elapsed s, user s, system s, max RSS KB):"
for n in still intro bare1 bare; do printf '    %-6s %s\n' "$n" "$(cat "$work/$n.time" 2>/dev/null | tail -1)"; done
