#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop sees: the executable, a valid
# desktop entry, the icon in the hicolor theme and AppStream metadata that validates.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
for f in bin/vorel share/applications/app.vorel.Vorel.desktop \
         share/icons/hicolor/scalable/apps/app.vorel.Vorel.svg share/metainfo/app.vorel.Vorel.metainfo.xml; do
  if [ ! -s "$prefix/$f" ]; then echo "missing after install: $f"; fail=1; fi
done
[ -x "$prefix/bin/vorel" ] || { echo "bin/vorel is not executable"; fail=1; }

# The two main categories are asked for on purpose; the validator's hint about them is not an error.
desktop-file-validate "$prefix/share/applications/app.vorel.Vorel.desktop" | grep -v '^.*: hint: ' && fail=1
grep -qx 'Categories=Development;Utility;' "$prefix/share/applications/app.vorel.Vorel.desktop" || {
  echo "desktop entry categories changed"; fail=1; }
appstreamcli validate --no-net "$prefix/share/metainfo/app.vorel.Vorel.metainfo.xml" || fail=1

if [ "$fail" -eq 0 ]; then echo "install layout, desktop entry and metadata valid"; fi
exit "$fail"
