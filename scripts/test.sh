#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests use temporary data folders and render offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-format.sh
bash scripts/check-includes.sh
bash scripts/check-qml.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
