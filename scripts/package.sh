#!/usr/bin/env bash
# Builds the .deb of the suite into build/ (or $VERDALO_BUILD_DIR) and prints
# its path. Install it with: sudo apt install ./build/verdalo-suite_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
bash scripts/build.sh
rm -f "$BUILD_DIR"/verdalo-suite_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$BUILD_DIR"/verdalo-suite_*.deb
