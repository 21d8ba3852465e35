#!/usr/bin/env bash
# Builds everything and runs every test: with warnings fatal, the lint checks,
# valgrind memcheck, a short bounded fuzzing run, a quick benchmark run, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks included).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMEPEEK_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== build and test"
run_suite build
bash scripts/lint.sh build
bash scripts/memcheck.sh build
echo "== fuzzing, briefly"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
echo "== benchmark, quick (prints figures, asserts none)"
bash bench/run.sh --quick
echo "== build and test with sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-sanitize -DTOMEPEEK_SANITIZE=ON
