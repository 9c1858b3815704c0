#!/usr/bin/env bash
# Runs every fuzz target side by side: fuzz/run.sh BUILD_DIR SECONDS (0: until Ctrl-C).
# Seeds come from fuzz/corpus/<target>; what the fuzzer learns goes to BUILD_DIR/corpus,
# crashes to BUILD_DIR/crashes. Fails when any target finds a crash.
set -uo pipefail
src=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
targets=(k10_reader editor)
# The editor target's private directories go here; the fuzzer's workers may be killed
# before they can remove them.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes"
  dict=()
  [ -f "$src/$t.dict" ] && dict=(-dict="$src/$t.dict")
  # Absolute paths: the editor target works inside a private directory of its own.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$build/crashes/$t-" "$build/corpus/$t" "$src/corpus/$t" \
    >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz_${targets[$i]}: $(grep -E '^Done [0-9]+ runs' "$build/fuzz-${targets[$i]}.log" | tail -1), no crash"
  else
    status=1
    echo "fuzz_${targets[$i]}: FAILED, see $build/fuzz-${targets[$i]}.log; the input is in $build/crashes/" >&2
    grep -E 'ERROR|editor:|k10 reader:|SUMMARY' "$build/fuzz-${targets[$i]}.log" | head -5 >&2
  fi
done
exit $status
