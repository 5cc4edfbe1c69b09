#!/usr/bin/env bash
# Takes the screenshots of the windows from the demo unit under a virtual
# display (Xvfb), so that anyone can look at them without a unit. Builds what
# it needs first.
#
#   scripts/screenshots.sh            the README's screenshots, into docs/images/
#   scripts/screenshots.sh --all DIR  also the main window on a 1366x768 and a
#                                     1920x1080 screen at 100 % and 150 %, the
#                                     Connection Manager mid-read and the port
#                                     dialog, into DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
[ -d "$BUILD_DIR" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDALO_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" --target verdalo-screenshots
TOOL="$BUILD_DIR/tools/verdalo-screenshots"

# Each run gets a home of its own, so that it leaves the user's settings
# (and the window places the suite remembers) alone.
shot() {  # shot SCREEN SCALE OUT_DIR SCENE [NAME]
  local screen="$1" scale="$2" out="$3"
  shift 3
  local home
  home="$(mktemp -d)"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="" QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 ${screen}x24" "$TOOL" "$out" "$@" || { rm -rf "$home"; return 1; }
  rm -rf "$home"
}

if [ "${1:-}" = "--all" ]; then
  OUT="${2:?usage: scripts/screenshots.sh --all DIR}"
  mkdir -p "$OUT"
  for screen in 1366x768 1920x1080; do
    for scale in 1 1.5; do
      shot "$screen" "$scale" "$OUT" main "main-window-${screen}-x${scale}"
    done
  done
  shot 1366x768 1 "$OUT" reading
  shot 1366x768 1 "$OUT" port
  exit 0
fi

mkdir -p docs/images
shot 1160x780 1 docs/images readme
