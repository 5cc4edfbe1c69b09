#!/usr/bin/env bash
# Builds the core libraries and their tests (no windows) with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-asan/ (or $VERDALO_ASAN_BUILD_DIR)
# and runs those tests, the line-fault soak included. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_ASAN_BUILD_DIR:-build-asan}"
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDALO_WERROR=ON "${LAUNCHER[@]}" \
  -DVERDALO_BUILD_GUI=OFF -DVERDALO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
export ASAN_OPTIONS="halt_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
