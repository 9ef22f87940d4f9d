#!/usr/bin/env bash
# Takes the KeyLoom dialog's picture for the README under Xvfb:
# docs/screenshots/keyloom.png, after a test run on a Japanese plain file.
# Usage: scripts/keyloom_screenshot.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target keyloom-screenshot
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/bin/keyloom-screenshot" docs/screenshots/keyloom.png
echo "wrote docs/screenshots/keyloom.png"
