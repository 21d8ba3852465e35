#!/usr/bin/env bash
# Benchmarks the viewer beside less -X -S and cat in an 80x25 pseudo-terminal.
#   bash bench/run.sh [--quick] [--json FILE] [--keep-fixtures]
# Builds a Release binary in build-bench/; fixtures go to build-bench/fixtures
# and are reused; --clean removes them after the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-bench
args=()
clean=0
while (($#)); do
    case $1 in
        --quick) args+=(--quick) ;;
        --json) args+=(--json "$(realpath -m "$2")"); shift ;;
        --clean) clean=1 ;;
        *) echo "usage: bash bench/run.sh [--quick] [--json FILE] [--clean]" >&2; exit 2 ;;
    esac
    shift
done
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOMEPEEK_TESTS=OFF >/dev/null
cmake --build "$out" --target tomepeek >/dev/null
cc -O2 -o "$out/floor" "$root/bench/floor.c"
python3 "$root/bench/bench.py" --viewer "$out/tomepeek" --floor "$out/floor" \
    --work "$out/fixtures" "${args[@]}"
if ((clean)); then rm -rf "$out/fixtures"; fi
