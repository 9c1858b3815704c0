#!/usr/bin/env bash
# Runs every fuzz target side by side: fuzz/run.sh BUILD_DIR SECONDS [JOBS]
# SECONDS 0 runs until Ctrl-C; JOBS (1 by default) fuzzing processes run for each target.
# Seeds come from fuzz/corpus/<target>; what the fuzzer learns goes to BUILD_DIR/corpus,
# crashes to BUILD_DIR/crashes, logs to BUILD_DIR/fuzz-<target>.log and, with several
# jobs, BUILD_DIR/logs/<target>/fuzz-<job>.log. Fails when any target finds a crash.
set -uo pipefail
src=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd -P)
seconds=$2
jobs=${3:-1}
targets=(k10_reader editor k10_import k10_file)
# The editor target's private directories go here; the fuzzer's workers may be killed
# before they can remove them.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

# The runs a target made: the last count each of its fuzzing processes reported, added up.
# With several jobs those are the jobs' own logs (the main log holds copies of them).
runs_of() {
  local t=$1 total=0 n f logs=("$build/fuzz-$1.log")
  [ "$jobs" -gt 1 ] && logs=("$build/logs/$t"/fuzz-*.log)
  for f in "${logs[@]}"; do
    [ -f "$f" ] || continue
    n=$(grep -aoE '^Done [0-9]+ runs' "$f" | tail -1 | grep -oE '[0-9]+')
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

# The import target's reader runs in k10's cage, a child process, where an allocation too
# large ends the child (the cage says so) and not the fuzzer: libFuzzer's own limit on one
# allocation would end it there with a report of its own.
limits_of() {
  case $1 in
    k10_import) echo "-timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=1000000" ;;
    *) echo "-timeout=10 -rss_limit_mb=2048" ;;
  esac
}
asan_of() {
  case $1 in
    k10_import) echo "${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1" ;;
    *) echo "${ASAN_OPTIONS:-}" ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes"
  rm -rf "$build/logs/$t" && mkdir -p "$build/logs/$t"
  dict=()
  [ -f "$src/$t.dict" ] && dict=(-dict="$src/$t.dict")
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  # libFuzzer writes each job's log into the folder it runs in, and starts each job with the
  # command line it was given: a relative one, as a user would type, must work there too.
  (cd "$build/logs/$t" && export ASAN_OPTIONS="$(asan_of "$t")" &&
    exec "../../fuzz/fuzz_$t" -max_total_time="$seconds" $(limits_of "$t") -print_final_stats=1 \
      "${parallel[@]}" "${dict[@]}" -artifact_prefix="$build/crashes/$t-" "$build/corpus/$t" "$src/corpus/$t") \
    >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(runs_of "$t")
    if [ "$runs" -gt 0 ]; then
      echo "fuzz_$t: $runs runs in $jobs job(s), no crash"
    else
      status=1
      echo "fuzz_$t: FAILED, no log in $build/logs/$t/ says how many runs it made" >&2
    fi
  else
    status=1
    echo "fuzz_$t: FAILED, see $build/fuzz-$t.log and $build/logs/$t/; the input is in $build/crashes/" >&2
    cat "$build/fuzz-$t.log" "$build/logs/$t"/fuzz-*.log 2>/dev/null | grep -aE 'ERROR|editor:|k10 reader:|k10 import:|k10 file:|SUMMARY' | head -5 >&2
  fi
done
exit $status
