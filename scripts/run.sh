#!/usr/bin/env bash
# Sets up, builds and starts Vorel. Without a display (a bare server), it runs inside Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; starting Vorel inside a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/vorel "$@"
fi
exec ./build/vorel "$@"
