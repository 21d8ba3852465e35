#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the pictures in docs/ again with the tool of a build (by default the
# build preset's, configured if need be): the README's picture is the
# sample's first screen. A unit test fails while it differs from what the
# tool draws now.
#   scripts/make-pictures.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    [ "$build" = build ] || { echo "make-pictures: $build is not a configured build folder" >&2; exit 2; }
    cmake --preset build
fi
cmake --build "$build" --target tomepeek-hlp sample
"$build/tomepeek-hlp" picture "$build/tomepeek.hlp" docs/sample-screen.png
