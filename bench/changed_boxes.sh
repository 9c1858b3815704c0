#!/usr/bin/env bash
# Pixels kob sends against pixels that changed, over the spinning intro: kob's own trace
# (KOB_TRACE) lists each frame's changed page pixels and the boxes it sent. Two objects
# spin in the intro: objects/kob.k10, and a small one, a cube 40 units across (made with
# k10 import) at the intro's own depth.
#   bench/changed_boxes.sh BUILD_DIR [SECONDS]
# The X display is the first free one of BENCH_DISPLAYS (default 300-399).
set -eu
build=${1:?usage: changed_boxes.sh BUILD_DIR [SECONDS]}
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/bench/counts.sh"
seconds=$(count SECONDS "${2:-6}")
build=$(cd "$build" && pwd)
. "$src/bench/free_display.sh"
dir=$(mktemp -d)
xvfb=
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
start_xvfb -screen 0 1280x1024x24

mkdir "$dir/intro" "$dir/cube"
cp "$src/objects/kob.k10" "$dir/intro/"
printf 'v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n%s\n' \
  'f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 3 4 8 7
f 2 3 7 6
f 1 5 8 4' >"$dir/cube.obj"
"$build/k10" import "$dir/cube.obj" --size 40 -o "$dir/cube/kob.k10" >/dev/null

# sent NAME: the figures of one object's trace. The first frames send the whole page; the
# rest are the spin.
sent() {
  (cd "$dir/$1" && DISPLAY=":$display" KOB_TRACE="$dir/$1.trace" timeout "$seconds" "$build/kob" >/dev/null 2>&1) || true
  awk -v name="$1" '/^boxes / { frames++; if (frames <= 2) next; changed += $2; boxes += NF - 2;
       for (i = 3; i <= NF; i++) { split($i, b, ","); sent += b[3] * b[4] } }
     END { n = frames - 2; if (n <= 0 || changed == 0) { print name ": no frames traced"; exit 1 }
           printf "%-6s frames %d  page pixels sent %d  changed %d  sent/changed %.2f  boxes per frame %.1f  sent per frame %.0f (%.1f %% of the window)\n",
                  name, n, sent, changed, sent / changed, boxes / n, sent / n, 100 * sent / n / 76800 }' "$dir/$1.trace"
}
sent intro
sent cube
