#!/usr/bin/env bash
# make mutate: puts each fault of tests/mutations.txt into the source, one at a time, rebuilds
# the fast tests in the build folder, runs them, and says whether they caught it; then prints
# how many were caught. Each source file is put back as it was after its fault, on Ctrl-C too.
#
#   tests/mutate.sh BUILD [TABLE]
#
# The table holds one block a fault, blocks apart by blank lines:
#   # what the fault breaks
#   file: path/from/the/top
#   - the text as it is (one line, or part of one, found exactly once)
#   + the text with the fault
# and, for a fault that only the window tests see, "window: yes": such faults are tried only
# with KOB_MUTATE_WINDOW=1, against the window tests (Xvfb, KOB_TEST_DISPLAYS as for ctest).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: mutate.sh BUILD [TABLE]}" && pwd)
table=${2:-$top/tests/mutations.txt}
jobs=${JOBS:-4}
keep=$build/mutate-original
mkdir -p "$keep"
current=""

restore() {
  if [ -n "$current" ]; then
    cat "$keep/source" >"$top/$current"  # a new time stamp, so the next build takes it
    current=""
  fi
}
trap 'restore; exit 130' INT TERM
trap restore EXIT

build_tests() { cmake --build "$build" -j "$jobs" --target kob_tests k10_tests k10 >"$build/mutate-build.log" 2>&1; }
run_tests() { (cd "$build" && ctest -LE 'soak|window' -j "$jobs" --timeout 120 >"$build/mutate-test.log" 2>&1); }
build_window_tests() { cmake --build "$build" -j "$jobs" --target kob kob_window_tests >"$build/mutate-build.log" 2>&1; }
run_window_tests() { (cd "$build" && ctest -L window -j 2 --timeout 300 >"$build/mutate-test.log" 2>&1); }

build_tests || { echo "the build fails without any fault: see $build/mutate-build.log"; exit 2; }
run_tests || { echo "the tests fail without any fault: see $build/mutate-test.log"; exit 2; }

killed=0 survived=0 broken=0 skipped=0
what="" file="" original="" faulty="" window=""
try_fault() {
  [ -n "$file" ] || return 0
  local build_them=build_tests run_them=run_tests
  if [ -n "$window" ]; then
    if [ "${KOB_MUTATE_WINDOW:-}" != 1 ]; then
      skipped=$((skipped + 1))
      return 0
    fi
    build_them=build_window_tests run_them=run_window_tests
  fi
  local path=$top/$file count
  if [ ! -f "$path" ]; then
    echo "NO FILE   $file: $what"
    broken=$((broken + 1))
    return 0
  fi
  count=$(grep -cF -- "$original" "$path")
  if [ "$count" != 1 ]; then
    echo "NOT FOUND $file ($count times): $what"
    broken=$((broken + 1))
    return 0
  fi
  cp "$path" "$keep/source"
  current=$file
  local text
  text=$(cat "$path"; printf x)
  text=${text%x}
  printf '%s' "${text/"$original"/"$faulty"}" >"$path"
  if ! $build_them; then
    echo "NO BUILD  $file: $what"
    broken=$((broken + 1))
  elif $run_them; then
    echo "SURVIVED  $file: $what"
    survived=$((survived + 1))
  else
    echo "KILLED    $file: $what"
    killed=$((killed + 1))
  fi
  restore
}

while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    "") try_fault; what="" file="" original="" faulty="" window="" ;;
    "# "*) what=${line#\# } ;;
    "file: "*) file=${line#file: } ;;
    "window: yes") window=yes ;;
    "- "*) original=${line#- } ;;
    "+ "*) faulty=${line#+ } ;;
    "+") faulty="" ;;
  esac
done <"$table"
try_fault

build_tests  # the build as the sources are
[ "${KOB_MUTATE_WINDOW:-}" != 1 ] || build_window_tests
tried=$((killed + survived))
echo "$killed of $tried faults killed ($((tried ? 100 * killed / tried : 0)) %)$([ "$broken" = 0 ] || echo ", $broken not tried: see above")$([ "$skipped" = 0 ] || echo ", $skipped for the window tests left out (KOB_MUTATE_WINDOW=1)")"
[ "$broken" = 0 ]
