#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (in build-fuzz) and runs each for a bounded
# time, starting from its seed corpus. Exits non-zero if any target failed.
#
#   scripts/fuzz.sh [seconds-per-target]     (default 20)
#
# FUZZ_CXX picks the compiler (default clang++-16: std::source_location
# needs clang 15 or later with this standard library).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cxx=${FUZZ_CXX:-clang++-16}
build=build-fuzz
bash scripts/install-deps.sh

cmake --preset build-fuzz -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build --preset build-fuzz

# Longest input per target: enough for what the target reads, short enough
# that each run stays cheap (the numeric conversion keeps 800 digits).
declare -A max_len=(
    [numeric_value]=2048
    [command_line]=256
    [screen]=512
    [key_decoder]=512
    [record_reads]=1024
)

failed=()
summary=()
for target in numeric_value command_line screen key_decoder record_reads; do
    work="$build/corpus/$target"
    logs="$build/logs"
    artifacts="$build/artifacts/$target"
    mkdir -p "$work" "$logs" "$artifacts"
    log="$logs/$target.log"
    echo "== fuzz $target for ${seconds}s"
    status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if ((status != 0)); then
        failed+=("$target")
        summary+=("$target: FAILED after ${runs:-?} executions (log $log, inputs in $artifacts)")
        tail -n 40 "$log"
    else
        summary+=("$target: ${runs:-?} executions, no failure")
    fi
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
((${#failed[@]} == 0))
