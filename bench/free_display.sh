# free_display: the first X display number of BENCH_DISPLAYS (FIRST-LAST, default 300-399,
# as TEST_DISPLAYS is for the tests) with no live server; a lock left by a server that was
# killed (a script's own, from an interrupted run) is cleared.
# Sourced by the benchmark scripts that start Xvfb servers of their own.
free_display() {
  local n pid range=${BENCH_DISPLAYS:-300-399}
  case $range in
    *[!0-9-]* | -* | *- | *-*-* | [!0-9]*) echo "$(basename "$0"): BENCH_DISPLAYS=$range is not FIRST-LAST" >&2; exit 1 ;;
  esac
  set -- "${range%-*}" "${range#*-}"
  for n in $(seq "$1" "$2"); do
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
