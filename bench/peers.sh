#!/usr/bin/env bash
# kob side by side with other 3D editors, each started as a user starts it (no file) on an
# Xvfb of its own, each figure as min / median / max over RUNS runs:
#   - start to a finished picture: from the start of the program to the first moment after
#     which its window stays the same (or only blinks between two pictures) for 5 s and
#     its CPU stays under 2 % of a core, found by grabbing the program's own window every
#     10 ms (kob_window_grab; the script prints how often the grabs really came); kob's
#     start is also given by its own probe of its first present;
#   - CPU of the program (all its processes) and of the X server over SECONDS, once the
#     picture is finished;
#   - peak memory: the sum of the peak RSS of the program's processes.
#   bench/peers.sh [BUILD_DIR [RUNS [SECONDS]]]     (defaults: build, 5, 10)
# The peers are Debian's blender, wings3d and meshlab; as root the script installs those
# missing, otherwise it prints the command and measures the ones it has. Needs Xvfb and xwd.
# The X displays are the first free ones of BENCH_DISPLAYS (default 300-399).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
. "$src/bench/counts.sh"
runs=$(count RUNS "${2:-5}")
secs=$(count SECONDS "${3:-10}")
stable_ms=5000
cpu_quiet=2
width=1280
height=1024
timeout_s=90
hz=$(getconf CLK_TCK)
peers=(blender wings3d meshlab)

missing=()
for p in "${peers[@]}"; do command -v "$p" >/dev/null || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  else
    echo "peers.sh: not installed: ${missing[*]} (sudo apt-get install ${missing[*]}); measuring the rest" >&2
  fi
fi

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

. "$src/bench/free_display.sh"

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}  # microseconds, without starting a process
  echo $((t / 1000))
}
# tree PID: PID and all its descendants.
tree() {
  echo "$1"
  for c in $(pgrep -P "$1" || true); do tree "$c"; done
}
ticks_of() { for p in "$@"; do awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || true; done | awk '{s += $1} END {print s + 0}'; }
peak_rss_kb() { for p in "$@"; do awk '/^VmHWM:/ {print $2}' "/proc/$p/status" 2>/dev/null || true; done | awk '{s += $1} END {print s + 0}'; }

# measure NAME DIR COMMAND...: one run; appends "start_ms cpu% xcpu% rss_mb" to NAME.runs.
measure() {
  local name=$1 dir=$2
  shift 2
  local display home
  start_xvfb -screen 0 "${width}x${height}x24" -noreset -nolisten tcp
  export DISPLAY=":$display"
  for _ in $(seq 100); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.05; done
  home=$(mktemp -d "$work/home.XXXX")  # a first start every run, with no settings left over
  local t0 prog preload=
  # kob's own probe of its first present (LD_PRELOAD), beside the grabs.
  [ "$name" = kob ] && preload="LD_PRELOAD=$build/libkob_first_present.so"
  rm -f "$work/$name.first"
  t0=$(now_ms)
  env -C "$dir" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" KOB_T0="${t0}000000" \
    KOB_FIRST_PRESENT_LOG="$work/$name.first" $preload "$@" >/dev/null 2>&1 &
  prog=$!
  # The program's own window grabbed every 10 ms until it has shown one picture, or two
  # taking turns, for stable_ms and the program's CPU has fallen under cpu_quiet % of a
  # core: the picture was finished at the first grab of that stretch.
  local finished grab_ms
  read -r finished grab_ms < <("$build/kob_window_grab" "$prog" "$t0" "$stable_ms" "$cpu_quiet" "$timeout_s")
  echo "$grab_ms" >>"$work/grab_ms"
  local procs p0 x0 cpu xcpu rss
  mapfile -t procs < <(tree "$prog")
  p0=$(ticks_of "${procs[@]}")
  x0=$(ticks_of "$xvfb")
  sleep "$secs"
  mapfile -t procs < <(tree "$prog")
  cpu=$(($(ticks_of "${procs[@]}") - p0))
  xcpu=$(($(ticks_of "$xvfb") - x0))
  rss=$(peak_rss_kb "${procs[@]}")
  for p in "${procs[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.5
  for p in "${procs[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait "$prog" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  local first
  first=$(cat "$work/$name.first" 2>/dev/null || echo nan)
  awk -v f="$finished" -v p="$cpu" -v x="$xcpu" -v hz="$hz" -v s="$secs" -v m="$rss" -v fp="${first:-nan}" \
    'BEGIN { printf "%s %.2f %.2f %.1f %s\n", f, 100 * p / hz / s, 100 * x / hz / s, m / 1024, fp }' >>"$work/$name.runs"
}

mkdir -p "$work/empty"
names=(kob)
for p in "${peers[@]}"; do command -v "$p" >/dev/null && names+=("$p"); done
for run in $(seq "$runs"); do
  for name in "${names[@]}"; do
    if [ "$name" = kob ]; then
      measure kob "$work/empty" "$build/kob"  # the editor, still, with no object file
    else
      measure "$name" "$work/empty" "$name"
    fi
  done
  echo "run $run of $runs done" >&2
done

spread() {
  sort -g | awk '$1 != "nan" { v[++n] = $1 } END { if (!n) { printf "%9s %9s %9s", "-", "-", "-"; exit }
    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    printf "%9.1f %9.1f %9.1f", v[1], m, v[n] }'
}
stats() { awk -v c="$2" '{ print $c }' "$work/$1.runs" | spread; }
median_of() { stats "$1" "$2" | awk '{ print $2 }'; }
unfinished() { awk '$1 == "nan"' "$work/$1.runs" | wc -l; }

echo "Side by side under Xvfb, each program on its own server, started with no file: $runs runs, CPU over $secs s"
printf '  %-10s %-31s %-31s %-31s %-31s\n' "" "start to finished picture, ms" "CPU % of a core" "X server CPU %" "peak RSS, MiB"
printf '  %-10s %-31s %-31s %-31s %-31s\n' "" "  min median max" "  min median max" "  min median max" "  min median max"
for name in "${names[@]}"; do
  printf '  %-10s %s  %s  %s  %s' "$name" "$(stats "$name" 1)" "$(stats "$name" 2)" "$(stats "$name" 3)" "$(stats "$name" 4)"
  u=$(unfinished "$name")
  [ "$u" -gt 0 ] && printf '   (%s runs with no finished picture in %s s)' "$u" "$timeout_s"
  echo
done
printf '  %-10s %s\n' "grabs" "one every $(spread <"$work/grab_ms") ms (min / median / max of the runs' means)"
printf '  %-10s %s\n' "kob" "start to its first present, by its own probe: $(stats kob 5) ms (min / median / max)"
# ratio NAME COLUMN: NAME's figure over kob's in the same run, run by run, as min / median / max.
ratio() {
  paste -d ' ' "$work/$1.runs" "$work/kob.runs" |
    awk -v c="$2" '{ a = $c; b = $(c + NF / 2); if (a != "nan" && b != "nan" && b > 0) printf "%.2f\n", a / b }' |
    sort -g | awk '{ v[++n] = $1 } END { if (!n) { printf "-"; exit }
      m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%.1f / %.1f / %.1f", v[1], m, v[n] }'
}
for name in "${names[@]}"; do
  [ "$name" = kob ] && continue
  printf '  %-10s start-up %s x kob'"'"'s, peak memory %s x kob'"'"'s (min / median / max of the run-by-run ratios)\n' \
    "$name" "$(ratio "$name" 1)" "$(ratio "$name" 4)"
done
