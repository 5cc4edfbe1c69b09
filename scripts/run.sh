#!/usr/bin/env bash
# The run command: installs what is missing, builds the programs (not the
# tests and benchmarks: scripts/test.sh builds those), and starts the suite.
# With no argument the suite starts on the built-in demo unit (a simulated
# G6 STD field unit); any arguments go to the suite as they are, e.g.
#   bash scripts/run.sh --demo 10     # a simulated hub
#   bash scripts/run.sh               # the demo unit
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs: the suite, its command line, the simulator and the radio
# diagnostics program it starts.
cmake --build "$BUILD_DIR" -j "$(nproc)" \
  --target Verdalo_Suite verdalo verdalo-unitsim SLU_RSSI_Monitor
SUITE="$BUILD_DIR/src/shell/Verdalo_Suite"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The suite is built ($SUITE), but this machine has no display to show it on."
  echo "Run it under a virtual display with:"
  echo "    xvfb-run -a bash scripts/run.sh"
  exit 0
fi

if [ $# -eq 0 ]; then
  set -- --demo
fi
exec "$SUITE" "$@"
