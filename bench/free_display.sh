# The benchmark scripts' own X servers, on the displays of BENCH_DISPLAYS (FIRST-LAST,
# default 300-399, as TEST_DISPLAYS is for the tests). Sourced by the scripts that start Xvfb.

# free_display [FROM]: the first display number of BENCH_DISPLAYS, from FROM on, with no live
# server; a lock left by a server that was killed (a script's own, from an interrupted run)
# is cleared.
free_display() {
  local n pid range=${BENCH_DISPLAYS:-300-399}
  case $range in
    *[!0-9-]* | -* | *- | *-*-* | [!0-9]*) echo "$(basename "$0"): BENCH_DISPLAYS=$range is not FIRST-LAST" >&2; exit 1 ;;
  esac
  # In base 10: a leading 0 would make the shell's arithmetic read octal.
  set -- "$((10#${range%-*}))" "$((10#${range#*-}))" "$((10#${1:-${range%-*}}))"
  for n in $(seq "$(($3 > $1 ? $3 : $1))" "$2"); do
    if [ -e "/tmp/.X$n-lock" ]; then
      pid=$(tr -dc 0-9 <"/tmp/.X$n-lock")
      { [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; } && continue
      rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
    fi
    [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
  done
  echo "$(basename "$0"): no free display in $1-$2" >&2
  exit 1
}

# start_xvfb ARGS...: an Xvfb of the script's own, ARGS after its display, on the first free
# display; sets display, and xvfb to its pid, once its socket is there. The benchmark
# scripts choose and start their servers one at a time, under a lock, since two started
# together would both find one display free; a display whose server will not start (another
# program's, started meanwhile) is passed over for the next.
start_xvfb() {
  local n from= lock
  exec {lock}>>"${TMPDIR:-/tmp}/kob-bench-displays.$(id -u).lock"
  flock "$lock"
  while n=$(free_display $from); do
    Xvfb ":$n" "$@" >/dev/null 2>&1 {lock}>&- &
    xvfb=$!
    for _ in $(seq 200); do
      if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null; then
        display=$n
        exec {lock}>&-
        return
      fi
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    from=$((n + 1))
  done
  exit 1
}
