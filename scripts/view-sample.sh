#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the viewer and opens the bundled sample help file in it.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "view-sample: building the viewer in build-release/ (the first build may take up to a minute), then showing the sample" >&2
bash scripts/install-deps.sh build >&2
cmake --preset build-release >/dev/null
# The build's progress goes to standard error, so the wait shows.
cmake --build --preset build-release >&2
exec build-release/tomepeek build-release/tomepeek.hlp "${1:-23}"
