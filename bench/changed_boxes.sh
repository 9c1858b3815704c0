#!/usr/bin/env bash
# Pixels kob sends against pixels that changed, over the spinning intro: kob's own trace
# (KOB_TRACE) lists each frame's changed page pixels and the boxes it sent.
#   bench/changed_boxes.sh BUILD_DIR [SECONDS]
# The X display is the first free one of BENCH_DISPLAYS (default 300-399).
set -eu
build=${1:?usage: changed_boxes.sh BUILD_DIR [SECONDS]}
seconds=${2:-6}
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/bench/free_display.sh"
display=$(free_display)
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
cp "$(dirname "$0")/../objects/kob.k10" "$dir/"
Xvfb ":$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
build=$(cd "$build" && pwd)
(cd "$dir" && DISPLAY=":$display" KOB_TRACE="$dir/trace" timeout "$seconds" "$build/kob" >/dev/null 2>&1) || true
# The first frames send the whole page; the rest are the spin.
awk '/^boxes / { frames++; if (frames <= 2) next; changed += $2;
       for (i = 3; i <= NF; i++) { split($i, b, ","); sent += b[3] * b[4] } }
     END { n = frames - 2; if (n <= 0 || changed == 0) { print "no frames traced"; exit 1 }
           printf "frames %d  page pixels sent %d  changed %d  sent/changed %.2f  sent per frame %.0f (%.1f %% of the page)\n",
                  n, sent, changed, sent / changed, sent / n, 100 * sent / n / 76800 }' "$dir/trace"
