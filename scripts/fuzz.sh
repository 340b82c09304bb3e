#!/usr/bin/env bash
# Fuzzes the parsers of untrusted text with libFuzzer for a while.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# Builds with clang into build-fuzz/ (address and undefined-behaviour sanitizers), then runs each target (all
# of them by default: store_values reply_reader http_reply scores markdown_blocks inline_markdown ngrams) for
# the given time, 60 seconds by default. New inputs go to build-fuzz/corpus/<target>/, so the saved corpus in
# fuzz/corpus/ stays small; a crash leaves its input in build-fuzz/crashes/. To keep a crash fixed, copy its
# input into fuzz/corpus/<target>/: the test run replays every saved input.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(store_values reply_reader http_reply scores markdown_blocks inline_markdown ngrams)
fi
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: run scripts/install-deps.sh" >&2
  exit 1
fi

build="$root/build-fuzz"
# clang 14 cannot build coroutines with the function sanitizer ("Cannot represent a difference across sections").
sanitizers="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVOREL_FUZZ=ON \
  -DVOREL_SUBSYSTEMS="store;invoke;engine;ui;analysis" -DVOREL_BUILD_TESTS=OFF -DVOREL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" --parallel 2 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/crashes"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target for ${seconds}s"
  QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target-" "$build/corpus/$target" "$root/fuzz/corpus/$target" || status=1
done
exit $status
