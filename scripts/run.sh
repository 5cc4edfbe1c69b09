#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts the suite.
# With no argument the suite starts on the built-in demo unit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
exec "$BUILD_DIR/src/shell/Verdalo_Suite" "$@"
