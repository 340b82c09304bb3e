#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into build-asan/ (RelWithDebInfo) and
# runs each test program once through ctest, offscreen, with leak detection and full allocation stacks,
# printing one line per test program:
#
#   clean                  nothing reported
#   N leak reports         LeakSanitizer reported N leaks (each "Direct/Indirect leak of ..." block) at exit
#   error (...)            an AddressSanitizer or UBSan error, or the test itself failed
#
# The reports of each program (and of the programs it starts) are kept in build-asan/sanitize-logs/. It is not
# part of the normal test run: it is a second full build, and every test runs two to three times slower.
#
#   scripts/sanitize.sh                      every test
#   scripts/sanitize.sh 'tst_app|tst_history' the tests whose names match (a ctest -R expression)
#   scripts/sanitize.sh --no-suppressions    the same without scripts/lsan.supp, to see what it hides
#
# scripts/lsan.supp names the leaks of Qt's own that LeakSanitizer cannot tell from ours, each with its
# reason. The first lines printed run tools/texture-leak (Qt alone, none of this project's code) without and
# with it: when Qt no longer leaks there, the suppression can go.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VOREL_ASAN_BUILD:-$root/build-asan}"
suppressions="$root/scripts/lsan.supp"
filter=""
for arg in "$@"; do
  case "$arg" in
    --no-suppressions) suppressions="" ;;
    *) filter="$arg" ;;
  esac
done

sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build"

logs="$build/sanitize-logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1
export UBSAN_OPTIONS="print_stacktrace=1"

# Sets the sanitizers' options so that their reports for run `name` land in $logs/name.<pid>.
options_for() {
  local name="$1" supp="$2"
  export ASAN_OPTIONS="detect_leaks=1:log_path=$logs/$name"
  export UBSAN_OPTIONS="print_stacktrace=1:log_path=$logs/$name"
  export LSAN_OPTIONS="fast_unwind_on_malloc=0:print_suppressions=0${supp:+:suppressions=$supp}"
}

# One summary word for run `name` (whose own output is in $logs/name.log) that exited with `status`.
summary() {
  local name="$1" status="$2" reports errors leaks
  reports=$(find "$logs" -maxdepth 1 -name "$name.[0-9]*")
  errors=""
  leaks=0
  if [ -n "$reports" ]; then
    errors=$(grep -hoE "ERROR: AddressSanitizer: [a-z-]+|runtime error: [a-z ]+" $reports | sort -u |
      paste -sd ';' - || true)
    leaks=$(cat $reports | grep -cE "^(Direct|Indirect) leak of" || true)
  fi
  if [ -n "$errors" ]; then
    echo "error ($errors)"
  elif [ "$leaks" -gt 0 ]; then
    echo "$leaks leak reports"
  elif [ "$status" -ne 0 ]; then
    echo "error (the test failed, see $logs/$name.log)"
  else
    echo "clean"
  fi
}

failed=0
run_tool() {
  local label="$1" name="$2" supp="$3" status=0
  options_for "$name" "$supp"
  "$build/tools/texture-leak/texture-leak" closed >"$logs/$name.log" 2>&1 || status=$?
  # The tool exits with LeakSanitizer's status when it reports.
  [ "$status" -eq 23 ] && status=0
  printf '%-40s %s\n' "$label" "$(summary "$name" "$status")"
}
if [ -x "$build/tools/texture-leak/texture-leak" ]; then
  run_tool "texture-leak (Qt alone, unsuppressed)" texture-leak-raw ""
  [ -n "$suppressions" ] && run_tool "texture-leak (with lsan.supp)" texture-leak "$suppressions"
fi

mapfile -t tests < <(ctest --test-dir "$build" -N ${filter:+-R "$filter"} | sed -n 's/^ *Test *#[0-9]*: //p')
for test in "${tests[@]}"; do
  status=0
  options_for "$test" "$suppressions"
  ctest --test-dir "$build" -R "^${test}\$" --output-on-failure >"$logs/$test.log" 2>&1 || status=$?
  line=$(summary "$test" "$status")
  [ "$line" = clean ] || failed=1
  printf '%-40s %s\n' "$test" "$line"
done
exit $failed
