#!/usr/bin/env bash
# Builds the viewer and opens the bundled sample help file in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOMEPEEK_TESTS=OFF >/dev/null
cmake --build build-release --target tomepeek sample >/dev/null
exec build-release/tomepeek build-release/tomepeek.hlp "${1:-23}"
