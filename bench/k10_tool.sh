#!/usr/bin/env bash
# Time and peak memory of the k10 tool on its two heavy commands, RUNS times each (default 3):
# import of a 20,000-triangle sphere made here, and a 180-frame turntable of objects/kob.k10.
#   bench/k10_tool.sh [BUILD_DIR [RUNS]]     (defaults: build, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/counts.sh"
k10=$(cd "${1:-$root/build}" && pwd)/k10
runs=$(count RUNS "${2:-3}")
[ -x "$k10" ] || { echo "k10_tool.sh: no k10 in ${1:-$root/build} (make build)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A unit sphere of 100 slices and 101 rings: 100 x 100 x 2 = 20,000 triangles.
awk 'BEGIN {
  pi = atan2(0, -1); s = 100; r = 101
  for (i = 0; i <= r; i++) for (j = 0; j < s; j++) {
    t = pi * i / r; p = 2 * pi * j / s
    printf "v %.6f %.6f %.6f\n", sin(t) * cos(p), cos(t), sin(t) * sin(p)
  }
  for (i = 0; i < r; i++) for (j = 0; j < s; j++) {
    a = i * s + j + 1; b = i * s + (j + 1) % s + 1; c = a + s; d = b + s
    if (i > 0) printf "f %d %d %d\n", a, b, d
    if (i < r - 1) printf "f %d %d %d\n", a, d, c
  }
}' > "$work/sphere.obj"
echo "sphere: $(grep -c '^f ' "$work/sphere.obj") triangles"

# Prints min / median / max of the wall time and of the peak memory over the runs.
measure() {
  local name=$1; shift
  : > "$work/times"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$work/one" "$@" > /dev/null 2>&1
    cat "$work/one" >> "$work/times"
  done
  # GNU time's %M is in KiB; the median of the memories is taken apart from the times'.
  awk -v n="$name" '{ t[NR] = $1; m[NR] = $2 }
    function sort(a, k,   i, j, v) { for (i = 2; i <= k; i++) { v = a[i]; for (j = i - 1; j > 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v } }
    function median(a, k) { return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
    END { sort(t, NR); sort(m, NR)
          printf "%s: %.2f / %.2f / %.2f s, peak memory %.1f / %.1f / %.1f MiB (min / median / max of %d)\n",
                 n, t[1], median(t, NR), t[NR], m[1] / 1024, median(m, NR) / 1024, m[NR] / 1024, NR }' "$work/times"
}

measure "k10 import, 20,000-triangle sphere" "$k10" import "$work/sphere.obj" -o "$work/sphere.k10"
measure "k10 turntable kob.k10, 180 frames" "$k10" turntable "$root/objects/kob.k10" -o "$work/kob.gif" --frames 180
