#!/usr/bin/env bash
# Builds the whole project, windows, tests and benchmarks included, with clang
# into build-clang/ (or $VERDALO_CLANG_BUILD_DIR). Warnings are errors, so a
# second compiler catches what the first lets through.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_CLANG_BUILD_DIR:-build-clang}"
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDALO_WERROR=ON \
  "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
