#!/usr/bin/env bash
# Takes the README's screenshots from the demo unit under a virtual display
# (Xvfb) into docs/images/: the main window with a unit's summary and the
# send window. Builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
[ -d "$BUILD_DIR" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target verdalo-screenshots
mkdir -p docs/images
# A home of its own, so that the run leaves the user's settings alone.
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
HOME="$HOME_DIR" XDG_DATA_HOME="" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1160x780x24" "$BUILD_DIR/tools/verdalo-screenshots" docs/images
