#!/usr/bin/env bash
# Unpacks the .deb (given, or the one in build/) into a scratch root and runs
# its programs from there, as an installed suite: versions, a connection to
# the simulated unit with the shipped settings, and the suite itself on the
# demo unit without a display. Needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VERDALO_BUILD_DIR:-build}"
DEB="${1:-$(ls "$BUILD_DIR"/verdalo-suite_*.deb | head -n1)}"
ROOT="$(mktemp -d)"
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

depends="$(dpkg-deb -f "$DEB" Depends)"
for lib in libqt6widgets6 qt6-qpa-plugins libc6 libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$DEB" "$ROOT"
BIN="$ROOT/usr/bin"
for f in usr/share/verdalo/Data/Config.ini usr/share/verdalo/help/index.htm \
         usr/share/applications/verdalo-suite.desktop \
         usr/share/icons/hicolor/scalable/apps/verdalo-suite.svg \
         usr/share/doc/verdalo-suite/README.md; do
  [ -f "$ROOT/$f" ] || fail "missing $f"
done

# A home of its own: the installed programs must not touch the caller's.
export HOME="$ROOT/home" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
for program in verdalo verdalo-unitsim Verdalo_Suite; do
  out="$("$BIN/$program" --version)"
  [[ "$out" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+\ \(git\ .+\)$ ]] || fail "$program --version: $out"
  echo "$out"
done

# The command line reads the shipped settings (no warning about a missing file).
err="$("$BIN/verdalo" connect --port demo:20 --json 2>&1 >"$ROOT/connect.json")" ||
  fail "verdalo connect failed: $err"
[ -z "$err" ] || fail "verdalo connect warned: $err"
grep -q '"ok": true' "$ROOT/connect.json" || fail "verdalo connect --json: $(cat "$ROOT/connect.json")"

# The suite starts on the demo unit and keeps running; its settings are
# copied from the shipped ones into the user's data folder.
status=0
timeout 5 "$BIN/Verdalo_Suite" --demo >"$ROOT/suite.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "Verdalo_Suite --demo ended with $status: $(cat "$ROOT/suite.log")"
cmp -s "$ROOT/usr/share/verdalo/Data/Config.ini" "$HOME/.local/share/verdalo/Data/Config.ini" ||
  fail "the user's settings were not copied from the shipped ones"
echo "package test: $(basename "$DEB") installs and runs"
