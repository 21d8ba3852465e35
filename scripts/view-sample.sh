#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the viewer and opens the bundled sample help file in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build >&2
cmake --preset build-release >/dev/null
cmake --build --preset build-release >/dev/null
exec build-release/tomepeek build-release/tomepeek.hlp "${1:-23}"
