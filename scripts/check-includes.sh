#!/usr/bin/env bash
# Fails when a header under src/ is included other than as "folder/Name.h" (its path from src/), or when a
# folder of src/ includes a higher layer. Layers: store <- invoke <- engine <- analysis <- app, and
# ui <- analysis, ui <- app, and engine <- cli (the terminal commands). Helpers outside src/ (tests/support, tools/loopback, test fixtures) keep their
# bare names and are not checked here.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers each folder may include, its own among them.
layers='store:store
invoke:store invoke
engine:store invoke engine
cli:store invoke engine cli
ui:ui
analysis:store invoke engine ui analysis
app:store invoke engine ui analysis app'

# Files not yet committed count too, so a new file is checked before it lands.
listed() { git ls-files --cached --others --exclude-standard "$@"; }
mapfile -t files < <(listed 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

listed 'src/*.h' | awk -v layers="$layers" '
  BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) {
      split(rows[i], kv, ":")
      isLayer[kv[1]] = 1
      m = split(kv[2], below, " ")
      for (j = 1; j <= m; j++) allowed[kv[1], below[j]] = 1
    }
  }
  # First input: the headers under src/, mapped from their bare name.
  FNR == NR {
    path = substr($0, 5)
    name = path; sub(/.*\//, "", name)
    if (name in header) {
      printf "check-includes: two headers named %s: src/%s and src/%s\n", name, header[name], path
      bad = 1
    }
    header[name] = path
    next
  }
  /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    target = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", target)
    quoted = substr(target, 1, 1) == "\""
    target = substr(target, 2)
    sub(/[>"].*/, "", target)
    name = target; sub(/.*\//, "", name)
    if ((name in header) && (target == name || quoted) && (target != header[name] || !quoted)) {
      printf "%s:%d: #include of src/%s must read #include \"%s\"\n", FILENAME, FNR, header[name], header[name]
      bad = 1
    }
    if (quoted && FILENAME ~ /^src\/[^\/]+\//) {
      split(FILENAME, from, "/")
      split(target, to, "/")
      if (isLayer[from[2]] && isLayer[to[1]] && !allowed[from[2], to[1]]) {
        printf "%s:%d: %s includes %s, a layer above it\n", FILENAME, FNR, from[2], target
        bad = 1
      }
    }
  }
  END { exit bad }
' - "${files[@]}" || {
  echo "check-includes: project headers are included from src/ with their folder, never from a higher layer" >&2
  exit 1
}
echo "check-includes: ${#files[@]} files include by folder and downwards only"
