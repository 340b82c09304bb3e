#!/usr/bin/env bash
# Fails when a QML file of the project does not declare its components bound, or when qmllint warns about
# one. Lints through the build's *_qmllint targets, which know the modules' import paths and resources, so
# ./build must be configured and built first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.qml')
unbound=()
for f in "${files[@]}"; do
  grep -q '^pragma ComponentBehavior: Bound$' "$f" || unbound+=("$f")
done
if [ ${#unbound[@]} -gt 0 ]; then
  printf '%s\n' "${unbound[@]}" >&2
  echo "check-qml: the files above lack 'pragma ComponentBehavior: Bound'" >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# qmllint ends non-zero on a warning; -k 0 lints every module even after one fails, so one run lists all.
if ! cmake --build build --target all_qmllint -- -k 0 >"$log" 2>&1; then
  if grep -q '^Warning:' "$log"; then
    grep -A2 '^Warning:' "$log" >&2
  else
    cat "$log" >&2
  fi
  echo "check-qml: qmllint found $(grep -c '^Warning:' "$log") warnings" >&2
  exit 1
fi
echo "check-qml: ${#files[@]} QML files declare bound components and lint clean"
