#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: with warnings fatal, the lint checks,
# valgrind memcheck, what a packager's configure gets, the Debian package and
# lintian, a short bounded fuzzing run, a quick benchmark run, then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# included).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# xterm.js, the end-to-end tests' second terminal, from its lock file (which
# vouches for the package by hash; install scripts stay off). Named here, the
# test that needs it fails rather than skips when it is missing; so does a
# test that needs a tool install-deps.sh installs (Xvfb and xterm, GNU screen).
(cd tests/xterm && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline >/dev/null)
export TOMEPEEK_XTERM_MODULES=$PWD/tests/xterm/node_modules
export TOMEPEEK_TOOLS_INSTALLED=1

run_suite() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
}

echo "== build and test"
run_suite build
echo "== release program, link-time optimised, through the end-to-end viewer tests, the signals from outside and the cost of its end"
cmake --preset build-release >/dev/null
cmake --build --preset build-release -j "$jobs"
(cd tests/e2e && TOMEPEEK_BINARY="$PWD/../../build-release/tomepeek" TOMEPEEK_SOURCE="$PWD/../.." \
    python3 -m unittest -q test_viewer test_reliability.Endings.test_signals_from_outside test_end_cost)
bash scripts/lint.sh build
bash scripts/memcheck.sh build
echo "== what a packager's plain configure gets"
bash scripts/build-tests.sh
echo "== the Debian package, through lintian"
bash scripts/package.sh >/dev/null
echo "== fuzzing, briefly"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
echo "== benchmark, quick (prints figures, asserts none)"
bash bench/run.sh --quick
echo "== build and test with sanitizers"
run_suite build-sanitize
