#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into build-asan/ (RelWithDebInfo) and
# runs each test program once as ctest would, offscreen, with leak detection and full allocation stacks,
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
#   scripts/sanitize.sh --no-build            the tests of the last build again
#
# scripts/lsan.supp names the leaks of Qt's own that LeakSanitizer cannot tell from ours, each with its
# reason. The first lines printed run tools/texture-leak (Qt alone, none of this project's code) without and
# with it: when Qt no longer leaks there, the suppression can go.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VOREL_ASAN_BUILD:-$root/build-asan}"
suppressions="$root/scripts/lsan.supp"
filter=""
build_first=1
for arg in "$@"; do
  case "$arg" in
    --no-suppressions) suppressions="" ;;
    --no-build) build_first=0 ;;
    *) filter="$arg" ;;
  esac
done

sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"
if [ "$build_first" = 1 ]; then
  # The sanitizers change what GCC warns about at -O2; the normal build is the warnings gate.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_BUILD_BENCH=OFF \
    -DVOREL_WARNINGS_AS_ERRORS=OFF -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
  cmake --build "$build"
fi

logs="$build/sanitize-logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1
# A test function may take several times as long as usual (QtTest stops one after 5 minutes by default).
export QTEST_FUNCTION_TIMEOUT=1800000
export UBSAN_OPTIONS="print_stacktrace=1"

# Sets the sanitizers' options so that their reports for run `name` land in $logs/name.<pid>.
options_for() {
  local name="$1" supp="$2"
  export ASAN_OPTIONS="detect_leaks=1:log_path=$logs/$name"
  export UBSAN_OPTIONS="print_stacktrace=1:log_path=$logs/$name"
  export LSAN_OPTIONS="fast_unwind_on_malloc=0:print_suppressions=1${supp:+:suppressions=$supp}"
}

# One summary line for run `name` (whose own output is in $logs/name.log) that exited with `status`.
summary() {
  local name="$1" status="$2" reports errors leaks suppressed note=""
  reports=$(find "$logs" -maxdepth 1 -name "$name.[0-9]*")
  errors=""
  leaks=0
  suppressed=0
  if [ -n "$reports" ]; then
    errors=$(grep -hoE "ERROR: AddressSanitizer: [a-z-]+|runtime error: [a-z ]+" $reports | sort -u |
      paste -sd ';' - || true)
    leaks=$(cat $reports | grep -cE "^(Direct|Indirect) leak of" || true)
    # The table LeakSanitizer prints of what the suppressions matched: "count bytes template".
    suppressed=$(cat $reports | awk '/^Suppressions used:/ { on = 1; next }
      on && $1 ~ /^[0-9]+$/ { n += $1 } /^-+$/ { on = 0 } END { print n + 0 }')
  fi
  [ "$suppressed" -gt 0 ] && note=" ($suppressed allocations suppressed by lsan.supp)"
  if [ -n "$errors" ]; then
    echo "error ($errors)$note"
  elif [ "$leaks" -gt 0 ]; then
    echo "$leaks leak reports$note"
  elif [ "$status" -ne 0 ]; then
    echo "error (the test failed, see $logs/$name.log)$note"
  else
    echo "clean$note"
  fi
}

failed=0
run_tool() {
  local label="$1" name="$2" supp="$3" status=0
  options_for "$name" "$supp"
  "$build/tools/texture-leak/texture-leak" closed >"$logs/$name.log" 2>&1 || status=$?
  printf '%-40s %s\n' "$label" "$(summary "$name" "$status")"
}
if [ -x "$build/tools/texture-leak/texture-leak" ]; then
  run_tool "texture-leak (Qt alone, unsuppressed)" texture-leak-raw ""
  [ -n "$suppressions" ] && run_tool "texture-leak (with lsan.supp)" texture-leak "$suppressions"
fi

# Each test program as ctest would start it (folder, environment, arguments), but without ctest's time limit:
# a sanitized run can take several times as long.
ctest --test-dir "$build" --show-only=json-v1 ${filter:+-R "$filter"} >"$logs/tests.json"
mapfile -t tests < <(python3 - "$logs/tests.json" <<'PY'
import json, shlex, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = " ".join(shlex.quote(e) for e in props.get("ENVIRONMENT", []))
    cmd = " ".join(shlex.quote(c) for c in test["command"])
    print("\t".join([test["name"], props.get("WORKING_DIRECTORY", "."), f"env {env} {cmd}"]))
PY
)
for entry in "${tests[@]}"; do
  IFS=$'\t' read -r test folder command <<<"$entry"
  status=0
  options_for "$test" "$suppressions"
  (cd "$folder" && eval "$command") >"$logs/$test.log" 2>&1 || status=$?
  line=$(summary "$test" "$status")
  [[ "$line" == clean* ]] || failed=1
  printf '%-40s %s\n' "$test" "$line"
done
exit $failed
